#pragma once
// Generation numbers: which row of the diagram each node belongs to, the
// index person on row 0, children one row below their parents, partners on
// the row of their union point.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"

namespace genogram::document {

using Generations = std::unordered_map<std::string, int>;

// The id of the index person: the first person marked as patient.
std::optional<std::string> patientId(const std::vector<NodePtr>& nodes);

// Every node gets a number; a family not connected to the index person
// starts at 0 at its first node in node order.
Generations assignGenerations(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                              const std::optional<std::string>& patient);

// The generation of a node, 0 for a node without a number.
int generationOf(const Generations& generations, std::string_view id);

}  // namespace genogram::document
