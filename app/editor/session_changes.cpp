/*
 * Turns the differences between two documents into text rows and into marks keyed by id. The
 * differences are found on the documents as given; copies put through the anonymisation mode serve
 * only to word the rows, so the mode cannot change which differences are listed.
 */
#include "editor/session_changes.h"

#include "document/record_changes.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;
using Kind = doc::RecordChange::Kind;

namespace {

doc::GenogramDocument shownAs(const doc::GenogramDocument& d,
                              genogram::storage::AnonymizeMode mode) {
    // With no anonymisation the copy is returned as it stands; otherwise only nodes and edges are
    // replaced, and the rest of the document stays as in `d`.
    if (mode == genogram::storage::AnonymizeMode::aucun)
        return d;
    doc::GenogramDocument out = d;
    auto view = genogram::storage::anonymize(d.nodes, d.edges, mode);
    out.nodes = std::move(view.nodes);
    out.edges = std::move(view.edges);
    return out;
}

// An added event does not count here: its row is not flagged as added and its mark is that of an
// edit.
bool added(Kind k) {
    return k == Kind::PersonAdded || k == Kind::LinkAdded;
}
bool removed(Kind k) {
    return k == Kind::PersonRemoved || k == Kind::LinkRemoved;
}
// Event kinds serve persons and links alike, so `onLink` decides for them; link kinds fall to the
// default.
bool ofPerson(const doc::RecordChange& c) {
    switch (c.kind) {
        case Kind::PersonAdded:
        case Kind::PersonChanged:
        case Kind::PersonRemoved:
            return true;
        case Kind::EventAdded:
        case Kind::EventChanged:
        case Kind::EventRemoved:
            return !c.onLink;
        default:
            return false;
    }
}

}  // namespace

SessionComparison compareWithSession(const doc::GenogramDocument& before,
                                     const doc::GenogramDocument& after,
                                     genogram::storage::AnonymizeMode mode) {
    SessionComparison out;
    const auto changes = doc::changesBetween(before, after);
    if (changes.empty())
        return out;
    const doc::GenogramDocument shownBefore = shownAs(before, mode);
    const doc::GenogramDocument shownAfter = shownAs(after, mode);
    for (const auto& change : changes) {
        ChangeRow row;
        row.id = change.nodeId;
        row.person = ofPerson(change);
        row.added = added(change.kind);
        // What is gone is listed, but there is nothing left to select.
        row.selectable =
            !removed(change.kind) && !(change.kind == Kind::EventRemoved && change.nodeId.empty());
        row.text = qs(doc::describeChange(change, shownBefore, shownAfter));
        out.rows.push_back(std::move(row));
        // Changes are passed one at a time so that each id takes its mark from its own change. An
        // id met twice ends as added if either change adds it, in whichever order they come.
        for (const auto& id : doc::highlightedIds({change}, after)) {
            auto [it, fresh] =
                out.marks.emplace(id, added(change.kind) ? ChangeMark::added : ChangeMark::changed);
            // New beats edited: a person added today and then filled in is new.
            if (!fresh && added(change.kind))
                it->second = ChangeMark::added;
        }
    }
    return out;
}

}  // namespace duradozedi::editor
