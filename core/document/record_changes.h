#pragma once
// What a clinician would read as changed between two states of a record
// (the record at an earlier opening and now): persons, links, couples'
// fields and dated events. Where things stand on the canvas, the stored
// layout order and the canvas's own members are not changes.
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace genogram::document {

struct RecordChange {
    enum class Kind {
        PersonAdded,
        PersonChanged,
        PersonRemoved,
        LinkAdded,
        LinkChanged,
        LinkRemoved,
        EventAdded,
        EventChanged,
        EventRemoved,
    };
    Kind kind = Kind::PersonChanged;
    // The person or link (for an event: the person or link it belongs to).
    std::string nodeId;
    // Stored field names that changed (PersonChanged, LinkChanged, EventChanged).
    std::vector<std::string> fields;
    bool onLink = false;  // an event of a link rather than of a person
    // Events: the event as it stands now (as it stood, when removed), and
    // its place in that timeline.
    std::optional<TimelineEvent> event;
    std::size_t eventIndex = 0;
    bool operator==(const RecordChange&) const = default;
};

// In a fixed order: persons in the order of the later document (removed
// ones after, in the earlier document's order), each followed by its
// events; then links the same way. The two partner links of a couple carry
// the same couple fields: a change to them is reported once, on the first
// partner link of the union still present.
std::vector<RecordChange> changesBetween(const GenogramDocument& before, const GenogramDocument& after);

// The ids a change concerns on the canvas of the later document, each once,
// in the order of the changes: the person, or the link — for a couple, its
// union point and every partner link. A removed element is not there and
// gives nothing.
std::vector<std::string> highlightedIds(const std::vector<RecordChange>& changes,
                                        const GenogramDocument& after);

// One line for the list of changes, from the catalogue in the current
// language: «Personne ajoutée : Léa Martin», «Modifié : Paul Roy — date de
// décès, foyer». Names are read from the document where the element stands
// (the earlier one for a removal).
std::string describeChange(const RecordChange& change, const GenogramDocument& before,
                           const GenogramDocument& after);

}  // namespace genogram::document
