#pragma once
// The stored JSON form of the document. Reading normalises every node and
// link; writing puts members back in the order they were read, with new
// members in the stored order.
#include <cstdint>

#include "document/document.h"
#include "support/json.h"

namespace genogram::document {

struct ReadOptions {
    // The counter to use when the document has no usable nextId: 2 when a
    // record is opened or restored, 1 when a backup is imported into one.
    std::int64_t defaultNextId = 2;
};

// Reads a document (or any object holding nodes, edges, nextId and
// ordreDisposition at its top level). nextId is taken only as an integer
// from 0 to 2^53 - 1 and is always raised above the numbers of the ids
// already present, so new ids never collide with old ones.
GenogramDocument readDocument(const Json& object, const ReadOptions& options = {});

// Writes nodes, edges, nextId and (when present) ordreDisposition.
Json writeDocument(const GenogramDocument& doc);
// Writes the same members into an existing object (a stored record).
void writeDocumentInto(Json& object, const GenogramDocument& doc);

NodePtr readNode(const Json& node);
Json writeNode(const Node& node);
Json writePerson(const PersonNode& person);
Json writeUnion(const UnionNode& unionNode);

Link readLink(const Json& link);
Json writeLink(const Link& link);
Json writeLinkData(const LinkData& data);
Json writeTimeline(const std::vector<TimelineEvent>& events);

}  // namespace genogram::document
