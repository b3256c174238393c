#pragma once
// The anonymised copy of a genogram: names become initials or codes, notes
// and event descriptions are emptied, households get neutral labels. The
// record itself is never changed.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"

namespace genogram::storage {

enum class AnonymizeMode { aucun, initiales, codes };
std::optional<AnonymizeMode> anonymizeModeFrom(std::string_view name);

struct AnonymousNames {
    std::string firstName;
    std::string lastName;
};

struct AnonymizedCopy {
    std::vector<document::NodePtr> nodes;
    std::vector<document::LinkPtr> edges;
    // From each anonymous household label back to the real label.
    std::vector<std::pair<std::string, std::string>> households;
};

// Its initial with a full stop ("J."), or "" for a blank name.
std::string initialOf(std::string_view name);
// Nothing when both names are blank or the mode does not anonymise.
std::optional<AnonymousNames> anonymizeNames(std::string_view firstName, std::string_view lastName,
                                             AnonymizeMode mode, int number);
// A, B, … Z, AA, AB, …
std::string householdLetters(std::size_t k);

AnonymizedCopy anonymize(const std::vector<document::NodePtr>& nodes,
                         const std::vector<document::LinkPtr>& edges, AnonymizeMode mode);

}  // namespace genogram::storage
