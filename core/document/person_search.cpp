/*
 * Splits a name search in two: names are folded once, when the candidate list is built, and each
 * later query folds only its own text and scans for substrings. Both sides must use the same
 * `i18n::foldText`, or names that should match would be missed.
 */
#include "document/person_search.h"

#include "document/queries.h"
#include "i18n/folding.h"
#include "support/text.h"

namespace genogram::document {

std::vector<SearchCandidate> searchCandidates(const std::vector<NodePtr>& nodes) {
    std::vector<SearchCandidate> out;
    out.reserve(nodes.size());
    for (const auto& n : nodes) {
        if (const auto* p = n->person())
            out.push_back({p->id, i18n::foldText(personName(*p))});
    }
    return out;
}

std::vector<std::string> matchCandidates(const std::vector<SearchCandidate>& candidates,
                                         std::string_view query, std::size_t limit) {
    const std::string folded = i18n::foldText(support::jsTrim(query));
    std::vector<std::string> out;
    // An empty string is found in every name, so a blank query has to stop here.
    if (folded.empty())
        return out;
    for (const auto& c : candidates) {
        if (out.size() >= limit)
            break;
        if (c.folded.find(folded) != std::string::npos)
            out.push_back(c.id);
    }
    return out;
}

}  // namespace genogram::document
