// Feeds arbitrary bytes through everything that reads a genogram file: the
// limited reader, validation, normalisation, and the rule operations that
// walk the structure (generations, kinship, guards, pruning, connectors).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/document_json.h"
#include "document/generations.h"
#include "document/kinship.h"
#include "document/relations.h"
#include "document/union_fields.h"
#include "document/validation.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::document;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parseAndValidateGenogram(text);
    if (!parsed.content)
        return 0;
    (void)newerVersion(*parsed.content);
    GenogramDocument doc = readDocument(*parsed.content);
    (void)support::toJsonText(writeDocument(doc));

    const auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
    const auto& nodes = pruned.nodes;
    const auto links = applyUnionFields(pruned.links);
    (void)assignGenerations(nodes, links, patientId(nodes));
    (void)withKinshipMarks(nodes, links);

    // A few operations from the first two persons, whatever the file holds.
    std::string a, b;
    for (const auto& n : nodes) {
        if (n->person() == nullptr)
            continue;
        (a.empty() ? a : b) = n->id();
        if (!b.empty())
            break;
    }
    if (a.empty())
        return 0;
    IdCounter ids(doc.nextId);
    for (std::string_view kind : kRelationKinds) {
        (void)relationGuard(kind, a, nodes, links);
        (void)addRelation(kind, a, {}, nodes, links, ids);
    }
    (void)descendantsOf(a, links);
    (void)linkHalfSiblings(nodes, links, ids);
    if (!b.empty()) {
        (void)addTransversalRelation(a, b, std::string("proche"), nodes, links, ids);
        (void)addTransversalRelation(a, b, std::nullopt, nodes, links, ids, "jumeaux");
        (void)linkAsCouple(a, b, nodes, links, ids);
        (void)addFiliation(a, b, std::nullopt, nodes, links, ids);
        (void)kinshipOf(a, b, nodes, links);
    }
    return 0;
}
