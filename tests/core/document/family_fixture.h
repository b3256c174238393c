/*
 * Holds a document that starts with the patient alone and grows through addRelation and
 * applyChange. An operation works out a Change from the current nodes and links, and the change is
 * then applied together with the counter that numbered it. Tests read doc directly between steps.
 */
#pragma once
// Builds small families through the relationship operations themselves, the
// way the editor does, so tests read like the user's actions.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/queries.h"
#include "document/relations.h"

namespace genogram::document::testing {

class Family {
public:
    Family() : doc(newRecordDocument("Camille", "Martin", "1985")) {}

    // Adds a relative and returns the new person's id.
    std::string add(std::string_view kind, std::string_view from, RelationRequest request = {}) {
        // The counter continues from the document's nextId and is handed on to applyChange, so
        // later ids can follow on from the ones given here.
        IdCounter ids(doc.nextId);
        auto change = addRelation(kind, from, request, doc.nodes, doc.edges, ids);
        EXPECT_TRUE(change.ok()) << (change.ok() ? "" : change.failure().key);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is reported
        // above and an empty id returned.
        if (!change.ok())
            return {};
        applyChange(doc, change.value(), ids);
        // The kind must be one that adds a person, as newPersonId is read unchecked.
        return *change.value().newPersonId;
    }

    void apply(Result<Change> change, IdCounter& ids) {
        ASSERT_TRUE(change.ok()) << change.failure().key;
        applyChange(doc, change.value(), ids);
    }

    void moveTo(std::string_view id, double x) {
        for (auto& n : doc.nodes) {
            if (n->id() == id && n->person() != nullptr) {
                // Nodes are shared, so a changed copy takes the old one's place. An unknown id or
                // a union changes nothing.
                PersonNode p = *n->person();
                p.position.x = x;
                n = makeNode(std::move(p));
            }
        }
    }

    // The pointer belongs to doc and lasts only while that link stays in it.
    const Link* link(std::string_view id) const {
        for (const auto& l : doc.edges) {
            if (l->id == id)
                return l.get();
        }
        return nullptr;
    }

    std::string unionOf(std::string_view person) const {
        const auto unions = unionsOf(person, NodeIndex(doc.nodes), doc.edges);
        return unions.empty() ? std::string() : unions.front();
    }

    GenogramDocument doc;
};

}  // namespace genogram::document::testing
