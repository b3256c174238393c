#pragma once
// Realistic families of a chosen size, built through the relationship
// operations the editor uses: several generations, remarriages with children
// of several unions, half-siblings, twins, in-law families with their own
// parents, and a few pinned persons. The same seed gives the same family.
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/relations.h"

namespace genogram::generated {

inline std::size_t personCount(const document::GenogramDocument& doc) {
    std::size_t n = 0;
    for (const auto& node : doc.nodes) n += node->person() != nullptr ? 1 : 0;
    return n;
}

inline document::GenogramDocument family(std::size_t persons, unsigned seed) {
    using namespace document;
    std::mt19937 rng(seed);
    GenogramDocument doc = newRecordDocument("Camille", "Martin", "1985");
    std::vector<std::string> people{doc.nodes.front()->id()};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    int tries = 0;
    while (personCount(doc) < persons && ++tries < static_cast<int>(persons) * 40) {
        // Recent persons are picked more often, so the tree grows in depth too.
        const std::size_t span = std::min<std::size_t>(people.size(), 40);
        const std::string from = rng() % 3 == 0 ? people[pick(people.size())] : people[people.size() - 1 - pick(span)];
        const unsigned roll = rng() % 100;
        std::string kind = roll < 42 ? "enfant"
                           : roll < 58 ? "conjoint"
                           : roll < 68 ? "pere"
                           : roll < 76 ? "mere"
                           : roll < 84 ? "frere"
                           : roll < 90 ? "soeur"
                           : roll < 95 ? "demi-frere"
                                       : "jumeau";
        const bool twin = kind == "jumeau";
        if (twin) kind = "enfant";
        const auto guard = relationGuard(kind, from, doc.nodes, doc.edges);
        if (guard.blocked) continue;
        RelationRequest request;
        request.firstName = "P" + std::to_string(people.size());
        request.birthDate = std::to_string(1900 + static_cast<int>(rng() % 120));
        request.gender = rng() % 2 == 0 ? "homme" : "femme";
        if (guard.choices) {
            const auto& options = guard.choices->options;
            if (options.empty()) continue;
            const std::string chosen = options[pick(options.size())].id;
            if (guard.choices->key == "unionId") {
                request.unionId = rng() % 6 == 0 ? std::string(kNewUnion) : chosen;
            } else {
                request.sharedParentId = chosen;
            }
        }
        IdCounter ids(doc.nextId);
        auto change = addRelation(kind, from, request, doc.nodes, doc.edges, ids);
        if (!change.ok()) continue;
        applyChange(doc, change.value(), ids);
        const std::string added = *change.value().newPersonId;
        people.push_back(added);
        if (twin) {
            // A twin of the new child: a sibling born the same year, joined by a twins line.
            IdCounter more(doc.nextId);
            RelationRequest same = request;
            same.firstName += "b";
            auto sibling = addRelation("frere", added, same, doc.nodes, doc.edges, more);
            if (!sibling.ok()) continue;
            applyChange(doc, sibling.value(), more);
            const std::string other = *sibling.value().newPersonId;
            people.push_back(other);
            IdCounter third(doc.nextId);
            auto line = addTransversalRelation(added, other, std::nullopt, doc.nodes, doc.edges, third, "jumeaux");
            if (line.ok()) applyChange(doc, line.value(), third);
        }
    }
    return doc;
}

// Pins about one person in fifty where they stand, moved a little aside, as a
// user who dragged them would.
inline void pinSome(document::GenogramDocument& doc, unsigned seed) {
    std::mt19937 rng(seed);
    for (auto& node : doc.nodes) {
        const auto* p = node->person();
        if (p == nullptr || p->metadata.isPatient || rng() % 50 != 0) continue;
        document::PersonNode copy = *p;
        copy.metadata.pinned = true;
        copy.position.x += 40;
        node = document::makeNode(std::move(copy));
    }
}

}  // namespace genogram::generated
