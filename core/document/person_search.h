#pragma once
// Finding a person of the genogram by name while typing.
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace genogram::document {

// A person as the search box matches it: its display name folded once.
struct SearchCandidate {
    std::string id;
    std::string folded;
};

// Every person in node order, with its name as entered (`personName`).
std::vector<SearchCandidate> searchCandidates(const std::vector<NodePtr>& nodes);

// The ids of the candidates whose folded name holds the folded, trimmed
// query, in node order, at most `limit`; none for a blank query.
std::vector<std::string> matchCandidates(const std::vector<SearchCandidate>& candidates,
                                         std::string_view query, std::size_t limit = 8);

}  // namespace genogram::document
