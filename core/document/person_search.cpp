#include "document/person_search.h"

#include "i18n/folding.h"
#include "i18n/translate.h"
#include "support/text.h"

namespace genogram::document {

std::string personDisplayName(const PersonNode& person) {
    const std::string first = support::jsTrim(person.metadata.identity.firstName);
    const std::string last = support::jsTrim(person.metadata.identity.lastName);
    if (first.empty() && last.empty())
        return i18n::translate("notation.sansNom");
    if (first.empty())
        return last;
    if (last.empty())
        return first;
    return first + " " + last;
}

std::vector<SearchCandidate> searchCandidates(const std::vector<NodePtr>& nodes) {
    std::vector<SearchCandidate> out;
    out.reserve(nodes.size());
    for (const auto& n : nodes) {
        if (const auto* p = n->person())
            out.push_back({p->id, i18n::foldText(personDisplayName(*p))});
    }
    return out;
}

std::vector<std::string> matchCandidates(const std::vector<SearchCandidate>& candidates,
                                         std::string_view query, std::size_t limit) {
    const std::string folded = i18n::foldText(support::jsTrim(query));
    std::vector<std::string> out;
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
