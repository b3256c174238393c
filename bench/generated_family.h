#pragma once
// Realistic families of a chosen size, built through the relationship
// operations the editor uses: several generations, remarriages with children
// of several unions, half-siblings, twins, in-law families with their own
// parents, and a few pinned persons. The same seed gives the same family.
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/document_json.h"
#include "document/relations.h"
#include "document/validation.h"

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

// Dense documents the import accepts though no family looks like them:
// 1,400 persons, 600 union points and 6,000 links drawn at random.
// `partners`: mostly couple lines, so each union point has about eight
// partners; `mixed`: couples, children, and direct relations.
inline document::GenogramDocument denseDocument(bool partners, unsigned seed) {
    std::mt19937 rng(seed);
    constexpr int kPersons = 1400, kUnions = 600, kLinks = 6000;
    std::string text = R"({"nextId": 100000, "nodes": [)";
    for (int i = 0; i < kPersons; ++i) {
        text += (i > 0 ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) +
                R"(","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"identity":{"firstName":"P)" +
                std::to_string(i) + R"(","birthDate":")" + std::to_string(1900 + rng() % 120) +
                R"(","gender":")" + (rng() % 2 == 0 ? "homme" : "femme") + R"("},"isPatient":)" +
                (i == 0 ? "true" : "false") + "}}}";
    }
    for (int j = 0; j < kUnions; ++j) {
        text += R"(,{"id":"u)" + std::to_string(j) + R"(","type":"union","position":{"x":0,"y":0},"data":{}})";
    }
    text += R"(], "edges": [)";
    int links = 0;
    auto add = [&](const std::string& from, const std::string& to, const char* type) {
        if (links > 0) text += ",";
        text += R"({"id":"e)" + std::to_string(links++) + R"(","source":")" +
                from + R"(","target":")" + to + R"(","data":{"structuralType":")" + type + R"("}})";
    };
    auto person = [&] { return "p" + std::to_string(rng() % kPersons); };
    auto unionPoint = [&] { return "u" + std::to_string(rng() % kUnions); };
    if (!partners) {
        for (int j = 0; j < kUnions; ++j) {
            add(person(), "u" + std::to_string(j), "mariage");
            add(person(), "u" + std::to_string(j), "mariage");
        }
    }
    while (links < kLinks) {
        const unsigned roll = rng() % 10;
        if (partners ? roll < 8 : roll >= 6) {
            add(person(), unionPoint(), "mariage");
        } else if (partners || roll < 4) {
            add(unionPoint(), person(), "filiation");
        } else {
            add(person(), person(), "normal");
        }
    }
    text += "]}";
    auto parsed = document::parseAndValidateGenogram(text);
    if (!parsed.content) throw std::runtime_error("dense document refused: " + parsed.message.value_or(""));
    return document::readDocument(*parsed.content);
}

}  // namespace genogram::generated
