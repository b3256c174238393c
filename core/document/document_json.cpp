/*
 * Turns stored JSON into the typed document and back while keeping what the program does not
 * interpret. On reading, each node or link is normalised, its known members go into typed fields,
 * and preserve keeps the member order and the remaining members. On writing, writeMembers merges
 * the two again, asking a callback for the typed values first. The rule that ties both halves
 * together is that a member must either be supplied by the writer's callback or sit in the extras;
 * one that is in neither place disappears from the file.
 */
#include "document/document_json.h"

#include <cmath>
#include <functional>
#include <optional>

#include "document/normalise.h"
#include "support/js_number.h"

namespace genogram::document {

namespace {

// Kept as a double here because it is compared with JSON numbers before they are cast to integers.
constexpr double kMaxCounter = 9007199254740991.0;

using KnownMember = std::function<std::optional<Json>(std::string_view)>;

// Members in the order they were read, then the known ones that are new, in
// their stored order, then any unknown member not yet written.
Json writeMembers(const Preserved& preserved, std::initializer_list<std::string_view> canonical,
                  const KnownMember& known) {
    // With the read order id, foo, data and the canonical order id, position, data, the result is
    // id, foo, data, position: members already in the file keep their places and new ones follow.
    Json out = Json::object();
    // Room for every member at once: growing would copy those already written.
    roomForMembers(out, preserved.order.size() + canonical.size() + preserved.extras.size());
    // A typed value wins over a preserved one of the same name, and a name with neither is left
    // out, so a field cleared since reading vanishes. The test for an existing key also means the
    // callback is not asked again once it has given a value; callers that move their value out
    // depend on that.
    auto emit = [&](std::string_view name) {
        const std::string key(name);
        if (out.contains(key))
            return;
        if (auto v = known(name)) {
            out[key] = std::move(*v);
        } else if (const auto it = preserved.extras.find(key); it != preserved.extras.end()) {
            out[key] = *it;
        }
    };
    for (const auto& name : preserved.order)
        emit(name);
    for (std::string_view name : canonical)
        emit(name);
    // Catches extras that code added without listing them in the order.
    for (auto it = preserved.extras.begin(); it != preserved.extras.end(); ++it)
        emit(it.key());
    return out;
}

// Records every member's name and keeps the ones the caller does not know.
Preserved preserve(const Json& object, std::initializer_list<std::string_view> known) {
    // Known names enter the order too, since that is how their places are remembered. A name
    // listed as known has its value dropped here, so the caller must read it into a field or put
    // it back into the extras.
    Preserved p;
    for (auto it = object.begin(); it != object.end(); ++it) {
        p.order.push_back(it.key());
        if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
            p.extras[it.key()] = it.value();
        }
    }
    return p;
}

// A numeric id becomes text, for nodes and link ends alike, so that they can still be matched as
// strings; it is then written back as a string. Any other kind of value gives an empty id.
std::string idText(const Json& v) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number())
        return support::jsNumberToString(v.get<double>());
    return {};
}

// Each coordinate falls back to 0 by itself: x 12 with a y that is text gives (12, 0).
Position readPosition(const Json& node) {
    const auto it = node.find("position");
    if (it == node.end() || !it->is_object())
        return {};
    const auto x = it->find("x");
    const auto y = it->find("y");
    Position p;
    if (x != it->end() && x->is_number())
        p.x = x->get<double>();
    if (y != it->end() && y->is_number())
        p.y = y->get<double>();
    if (!std::isfinite(p.x))
        p.x = 0;
    if (!std::isfinite(p.y))
        p.y = 0;
    return p;
}

Json numberJson(double v) {
    // Whole values are stored without a fraction, 12.0 as 12, while 12.5 stays a double. The range
    // test also guards the cast, which is undefined for a double that does not fit the integer;
    // infinity fails it, and NaN fails the comparison before it.
    if (std::trunc(v) == v && std::fabs(v) <= kMaxCounter) {
        return Json(static_cast<std::int64_t>(v));
    }
    return Json(v);
}

Json writePosition(const Position& p) {
    return Json{{"x", numberJson(p.x)}, {"y", numberJson(p.y)}};
}

// Entries are not checked for their form because the list comes from a person that normalisePerson
// has already handled. An absent type stays unset, so writing does not add an empty one.
std::vector<TimelineEvent> readNormalisedTimeline(const Json& list) {
    std::vector<TimelineEvent> out;
    for (const Json& e : list) {
        TimelineEvent ev;
        ev.date = e.value("date", "");
        ev.description = e.value("description", "");
        if (e.contains("type"))
            ev.type = e.value("type", "");
        out.push_back(std::move(ev));
    }
    return out;
}

// A link's timeline is typed only when every entry has the event form;
// anything else is kept as stored.
std::optional<std::vector<TimelineEvent>> readLinkTimeline(const Json& v) {
    // It is all or nothing: one entry that does not fit makes the whole list untyped, and readLink
    // then keeps the raw value. An empty array is accepted and gives an empty typed list.
    if (!v.is_array())
        return std::nullopt;
    std::vector<TimelineEvent> out;
    for (const Json& e : v) {
        if (!e.is_object())
            return std::nullopt;
        TimelineEvent ev;
        // A value that is not a string, or a member with any other name, has no place in
        // TimelineEvent and would be lost on writing, so it refuses the list.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!it->is_string())
                return std::nullopt;
            if (it.key() == "date")
                ev.date = it->get<std::string>();
            else if (it.key() == "description")
                ev.description = it->get<std::string>();
            else if (it.key() == "type")
                ev.type = it->get<std::string>();
            else
                return std::nullopt;
        }
        // Typed events are written date, description, type: only take those in that order.
        std::vector<std::string> names;
        for (auto it = e.begin(); it != e.end(); ++it)
            names.push_back(it.key());
        std::vector<std::string> expected;
        if (e.contains("date"))
            expected.push_back("date");
        if (e.contains("description"))
            expected.push_back("description");
        if (e.contains("type"))
            expected.push_back("type");
        // The entry must be one that writeTimeline reproduces member for member. Description
        // before date gives names that differ from expected and is refused; a missing date or
        // description is refused as well, because the writer always emits both.
        if (names != expected || !e.contains("date") || !e.contains("description")) {
            return std::nullopt;
        }
        out.push_back(std::move(ev));
    }
    return out;
}

}  // namespace

// The order date, description, type is the one readLinkTimeline demands, so changing it here would
// make the links' own written timelines come back untyped.
Json writeTimeline(const std::vector<TimelineEvent>& events) {
    Json out = Json::array();
    for (const auto& e : events) {
        Json j = Json{{"date", e.date}, {"description", e.description}};
        if (e.type)
            j["type"] = *e.type;
        out.push_back(std::move(j));
    }
    return out;
}

// --- Nodes -----------------------------------------------------------------

NodePtr readNode(const Json& raw) {
    // Each node passes through normalisePerson before its type is known. A type that is missing or
    // not a string becomes empty text, and the node ends as an OtherNode.
    const Json node = normalisePerson(raw);
    const std::string type = node.is_object() ? node.value("type", Json()).is_string()
                                                    ? node["type"].get<std::string>()
                                                    : std::string()
                                              : std::string();
    if (type == "genogram") {
        PersonNode p;
        p.id = idText(node.value("id", Json()));
        p.position = readPosition(node);
        // Width and height count as known, so preserve remembers their places but not their
        // values; the loop below must store them one way or the other.
        p.node = preserve(node, {"id", "position", "data", "width", "height"});
        for (const char* dim : {"width", "height"}) {
            const auto it = node.find(dim);
            if (it == node.end())
                continue;
            if (it->is_number() && std::isfinite(it->get<double>())) {
                (std::string_view(dim) == "width" ? p.width : p.height) = it->get<double>();
            } else {
                // A width such as "120" in quotes cannot go into the double. It goes back to the
                // extras, and as the typed width stays unset, writeMembers finds it there and
                // writes it unchanged.
                p.node.extras[dim] = *it;
            }
        }
        // From here on members are looked up on const objects with no fallback, so normalisePerson
        // must have supplied each of them with the right type. A field added to this list needs
        // its default there first.
        const Json& data = node["data"];
        p.data = preserve(data, {"metadata"});
        const Json& m = data["metadata"];
        const Json& id = m["identity"];
        Identity& i = p.metadata.identity;
        i.firstName = id["firstName"];
        i.lastName = id["lastName"];
        i.birthDate = id["birthDate"];
        i.deathDate = id["deathDate"];
        i.manualAge = id["manualAge"];
        i.gender = id["gender"];
        i.genderHistory = id["genderHistory"];
        i.isDeceased = id["isDeceased"];
        i.lifeSymbol = id["lifeSymbol"];
        i.clinical = id["clinical"].get<std::vector<std::string>>();
        p.metadata.isPatient = m["isPatient"];
        p.metadata.pinned = m["pinned"];
        p.metadata.household = m["household"];
        p.metadata.clinicalNotes = m["clinicalNotes"];
        p.metadata.timeline = readNormalisedTimeline(m["timeline"]);
        return makeNode(std::move(p));
    }
    if (type == "union") {
        UnionNode u;
        u.id = idText(node.value("id", Json()));
        u.position = readPosition(node);
        // Type, data and draggable are not listed as known, so they stay in the extras, the only
        // place writeUnion can take them from.
        u.node = preserve(node, {"id", "position"});
        return makeNode(std::move(u));
    }
    // The id is copied out so that Node::id works for this kind too; a value that is not an object
    // keeps an empty id. Writing gives back raw alone, so changing the copied id would not reach
    // the file.
    OtherNode other;
    if (node.is_object())
        other.id = idText(node.value("id", Json()));
    other.raw = node;
    return std::make_shared<const Node>(Node{std::move(other)});
}

Json writePerson(const PersonNode& p) {
    const Identity& i = p.metadata.identity;
    Json identity = Json::object();
    // The ten members set below; the metadata object further down has six. Keep these counts in
    // step when a member is added, so that the object does not have to grow.
    roomForMembers(identity, 10);
    identity["firstName"] = i.firstName;
    identity["lastName"] = i.lastName;
    identity["birthDate"] = i.birthDate;
    identity["deathDate"] = i.deathDate;
    identity["manualAge"] = i.manualAge;
    identity["gender"] = i.gender;
    identity["genderHistory"] = i.genderHistory;
    identity["isDeceased"] = i.isDeceased;
    identity["lifeSymbol"] = i.lifeSymbol;
    identity["clinical"] = i.clinical;
    Json metadata = Json::object();
    roomForMembers(metadata, 6);
    metadata["identity"] = std::move(identity);
    metadata["isPatient"] = p.metadata.isPatient;
    metadata["pinned"] = p.metadata.pinned;
    metadata["household"] = p.metadata.household;
    metadata["clinicalNotes"] = p.metadata.clinicalNotes;
    metadata["timeline"] = writeTimeline(p.metadata.timeline);

    // The object is built from the inside out, identity into metadata into data into the node, and
    // each level is moved into the next. The unknown members stored beside metadata are merged
    // back at this step.
    Json data =
        writeMembers(p.data, {"metadata"}, [&](std::string_view name) -> std::optional<Json> {
            if (name == "metadata")
                return std::move(metadata);
            return std::nullopt;
        });
    return writeMembers(p.node, {"id", "type", "position", "data", "width", "height"},
                        [&](std::string_view name) -> std::optional<Json> {
                            if (name == "id")
                                return Json(p.id);
                            if (name == "type")
                                return Json("genogram");
                            if (name == "position")
                                return writePosition(p.position);
                            if (name == "data")
                                return std::move(data);
                            // An unset width or height gives no value here, which lets
                            // writeMembers fall back to one that was kept in the extras because it
                            // was not a usable number.
                            if (name == "width" && p.width)
                                return numberJson(*p.width);
                            if (name == "height" && p.height)
                                return numberJson(*p.height);
                            return std::nullopt;
                        });
}

// Only the id and position can change in the typed form; for the other canonical names the
// callback gives nothing and the preserved value is used.
Json writeUnion(const UnionNode& u) {
    return writeMembers(u.node, {"id", "type", "position", "data", "draggable"},
                        [&](std::string_view name) -> std::optional<Json> {
                            if (name == "id")
                                return Json(u.id);
                            if (name == "position")
                                return writePosition(u.position);
                            return std::nullopt;
                        });
}

Json writeNode(const Node& node) {
    if (const auto* p = node.person())
        return writePerson(*p);
    if (const auto* u = node.unionPoint())
        return writeUnion(*u);
    // After the two tests only OtherNode is left. A fourth kind of node added to the variant would
    // make this throw until it gets a branch of its own.
    return std::get<OtherNode>(node.value).raw;
}

// --- Links -----------------------------------------------------------------

Link readLink(const Json& raw) {
    const Json link = normaliseLink(raw);
    Link l;
    // A value that is not an object gives a link with empty ids; readDocument filters such values
    // out before calling.
    if (!link.is_object())
        return l;
    l.id = idText(link.value("id", Json()));
    l.source = idText(link.value("source", Json()));
    l.target = idText(link.value("target", Json()));
    l.sourceHandle = idText(link.value("sourceHandle", Json()));
    l.targetHandle = idText(link.value("targetHandle", Json()));
    l.members = preserve(link, {"id", "source", "target", "sourceHandle", "targetHandle", "data"});
    const auto dataIt = link.find("data");
    if (dataIt == link.end() || !dataIt->is_object())
        return l;
    const Json& data = *dataIt;
    LinkData& d = l.data;
    d.members.order.clear();
    // Each member ends in exactly one place, a typed field or the extras, and its name is recorded
    // either way. A known field of another type goes to the extras: a direction stored as 3 leaves
    // the typed direction unset and is written back as 3.
    for (auto it = data.begin(); it != data.end(); ++it) {
        d.members.order.push_back(it.key());
        if (it.key() == "timeline") {
            if (auto t = readLinkTimeline(*it)) {
                d.timeline = std::move(*t);
                continue;
            }
        } else if (auto* field = d.textField(it.key()); field != nullptr && it->is_string()) {
            *field = it->get<std::string>();
            continue;
        }
        d.members.extras[it.key()] = *it;
    }
    return l;
}

Json writeLinkData(const LinkData& d) {
    // This order applies to fields the link did not have when read: a dateFin set later is written
    // after the members already there. A typed field missing from this list would be written only
    // if the file already contained it.
    std::initializer_list<std::string_view> canonical = {
        "structuralType", "emotionalType", "direction",     "eventLabel",  "clinicalNotes",
        "timeline",       "consanguinity", "filiationKind", "dateUnion",   "dateSeparation",
        "dateDivorce",    "dateDebut",     "dateFin",       "siblingClass"};
    return writeMembers(d.members, canonical, [&](std::string_view name) -> std::optional<Json> {
        if (name == "timeline") {
            if (d.timeline)
                return writeTimeline(*d.timeline);
            return std::nullopt;
        }
        if (const auto* field = d.textField(name); field != nullptr && field->has_value()) {
            return Json(**field);
        }
        return std::nullopt;
    });
}

Json writeLink(const Link& l) {
    Json data = writeLinkData(l.data);
    // The link is const, so the type is added to a copy. An empty order marks a link made by the
    // program, which gets "relation"; one read from a file without a type has a filled order and
    // stays without it. The callback does not know type, so the extras are where the value must
    // be.
    Preserved members = l.members;
    if (members.order.empty() && !members.extras.contains("type")) {
        members.extras["type"] = "relation";
    }
    return writeMembers(members,
                        {"id", "source", "target", "sourceHandle", "targetHandle", "type", "data"},
                        [&](std::string_view name) -> std::optional<Json> {
                            if (name == "id")
                                return Json(l.id);
                            if (name == "source")
                                return Json(l.source);
                            if (name == "target")
                                return Json(l.target);
                            if (name == "sourceHandle")
                                return Json(l.sourceHandle);
                            if (name == "targetHandle")
                                return Json(l.targetHandle);
                            if (name == "data")
                                return std::move(data);
                            return std::nullopt;
                        });
}

// --- Document --------------------------------------------------------------

GenogramDocument readDocument(const Json& object, const ReadOptions& options) {
    GenogramDocument doc;
    if (!object.is_object()) {
        doc.nextId = options.defaultNextId;
        return doc;
    }
    if (const auto nodes = object.find("nodes"); nodes != object.end() && nodes->is_array()) {
        doc.nodes.reserve(nodes->size());
        for (const Json& n : *nodes)
            doc.nodes.push_back(readNode(n));
    }
    if (const auto edges = object.find("edges"); edges != object.end() && edges->is_array()) {
        doc.edges.reserve(edges->size());
        for (const Json& e : *edges) {
            // Only objects become links, so readLink can count on getting one.
            if (e.is_object())
                doc.edges.push_back(makeLink(readLink(e)));
        }
    }
    doc.nextId = options.defaultNextId;
    if (const auto next = object.find("nextId"); next != object.end() && next->is_number()) {
        const double v = next->get<double>();
        // The counter must be a whole number from 0 to the limit, otherwise the default stands:
        // 7.5 or -1 is ignored. The tests come before the cast because casting a double out of
        // range is undefined.
        if (std::isfinite(v) && std::trunc(v) == v && v >= 0 && v <= kMaxCounter) {
            doc.nextId = static_cast<std::int64_t>(v);
        }
    }
    // Runs after the nodes and links are loaded, since it looks at their ids. A stored counter of
    // 5 beside a node-9 becomes 10, so the next id made from it does not repeat one in use.
    doc.nextId = std::max(doc.nextId, counterAboveIds(doc));
    if (const auto order = object.find("ordreDisposition");
        order != object.end() && order->is_object()) {
        // An empty object gives an empty list of rows, not an unset one, so it is written back as
        // an empty object. Entries of a row that are not strings are skipped one by one.
        std::vector<RowOrder> rows;
        for (auto it = order->begin(); it != order->end(); ++it) {
            if (!it->is_array())
                continue;  // a row that is not a list is no preference
            std::vector<std::string> ids;
            for (const Json& id : *it) {
                if (id.is_string())
                    ids.push_back(id.get<std::string>());
            }
            rows.emplace_back(it.key(), std::move(ids));
        }
        doc.ordreDisposition = std::move(rows);
    }
    return doc;
}

// Replaces only the document's own members and leaves the object's others alone, so a caller can
// pass the object it read from a file or an empty one.
void writeDocumentInto(Json& object, const GenogramDocument& doc) {
    // Room for the members written below, made while the object is small.
    roomForMembers(object, 4);
    Json nodes = Json::array();
    for (const auto& n : doc.nodes)
        nodes.push_back(writeNode(*n));
    Json edges = Json::array();
    for (const auto& l : doc.edges)
        edges.push_back(writeLink(*l));
    object["nodes"] = std::move(nodes);
    object["edges"] = std::move(edges);
    object["nextId"] = doc.nextId;
    if (doc.ordreDisposition) {
        Json order = Json::object();
        for (const auto& [row, ids] : *doc.ordreDisposition)
            order[row] = ids;
        object["ordreDisposition"] = std::move(order);
    } else {
        // The object may still hold the order it was read with; without the erase, an order
        // removed from the document would come back in the file.
        object.erase("ordreDisposition");
    }
}

Json writeDocument(const GenogramDocument& doc) {
    Json out = Json::object();
    writeDocumentInto(out, doc);
    return out;
}

}  // namespace genogram::document
