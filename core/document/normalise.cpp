/*
 * Brings stored person nodes and links, as JSON, into the shape that normal reading expects.
 * normalisePerson builds new metadata field by field, with helpers that fall back to an empty
 * text, false or an empty list when a value is missing or of the wrong type. normaliseLink has two
 * paths: a link whose data has structuralType is kept or has its bad fields replaced, and any
 * other link object is translated from its relationType through a table. Inputs are never
 * modified, and values that are not objects come back as they are.
 */
#include "document/normalise.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "document/document.h"

namespace genogram::document {

namespace {

// The result refers into parent or to one shared empty object, so calls can be chained over
// missing levels; it must not outlive parent.
const Json& objectOrEmpty(const Json& parent, const char* name) {
    static const Json empty = Json::object();
    if (parent.is_object()) {
        const auto it = parent.find(name);
        if (it != parent.end() && it->is_object()) {
            return *it;
        }
    }
    return empty;
}

// A copy of an object's members in their order, `name` given `value` in its
// place (added last when missing) and the `dropped` ones left out; the old
// value of `name` is never copied.
Json withMember(const Json& object, std::string_view name, Json value, std::span<const char* const> dropped = {}) {
    Json out = Json::object();
    // One place more than the object has, because `name` may have to be added.
    roomForMembers(out, object.size() + 1);
    auto& members = out.get_ref<Json::object_t&>();
    bool placed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        // Tested before `name`, so a name that is also in the dropped list loses its place and is
        // added last.
        if (std::any_of(dropped.begin(), dropped.end(), [&](const char* d) { return key == d; })) continue;
        if (key == name) {
            members.emplace_back(key, std::move(value));
            placed = true;
        } else {
            members.emplace_back(key, it.value());
        }
    }
    if (!placed) members.emplace_back(std::string(name), std::move(value));
    return out;
}

std::string textOrEmpty(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it != object.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return {};
}

// Only a JSON boolean counts: the text "true" or the number 1 gives false.
bool strictTrue(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool isEventType(const std::string& t) {
    return std::find(std::begin(kEventTypes), std::end(kEventTypes), t) != std::end(kEventTypes);
}

Json normaliseIdentity(const Json& identity) {
    Json out = Json::object();
    // Each of these fields is written even when absent. A manualAge stored as the number 42
    // becomes an empty text, since numbers are not converted.
    for (const char* name : {"firstName", "lastName", "birthDate", "deathDate", "manualAge",
                             "gender", "genderHistory"}) {
        out[name] = textOrEmpty(identity, name);
    }
    out["isDeceased"] = strictTrue(identity, "isDeceased");
    out["lifeSymbol"] = textOrEmpty(identity, "lifeSymbol");
    Json clinical = Json::array();
    const auto it = identity.find("clinical");
    if (it != identity.end() && it->is_array()) {
        // Walking the known keys instead of the stored list gives a fixed order, keeps a repeated
        // key once and leaves out unknown entries.
        for (std::string_view key : kClinicalKeys) {
            const bool present = std::any_of(it->begin(), it->end(), [&](const Json& v) {
                return v.is_string() && v.get_ref<const std::string&>() == key;
            });
            if (present)
                clinical.push_back(std::string(key));
        }
    }
    out["clinical"] = std::move(clinical);
    return out;
}

Json normaliseTimeline(const Json& metadata) {
    Json out = Json::array();
    const auto it = metadata.find("timeline");
    if (it == metadata.end() || !it->is_array()) {
        return out;
    }
    static const Json empty = Json::object();
    for (const Json& entry : *it) {
        // An entry that is not an object still yields an entry, with empty texts and type "autre",
        // so the number and order of entries are preserved.
        const Json& e = entry.is_object() ? entry : empty;
        std::string type = textOrEmpty(e, "type");
        out.push_back(Json{{"date", textOrEmpty(e, "date")},
                           {"description", textOrEmpty(e, "description")},
                           {"type", isEventType(type) ? type : std::string("autre")}});
    }
    return out;
}

}  // namespace

Json normalisePerson(const Json& node) {
    if (!node.is_object()) {
        return node;
    }
    const auto type = node.find("type");
    if (type == node.end() || !type->is_string() ||
        type->get_ref<const std::string&>() != "genogram") {
        return node;
    }
    // Both references point into node or to the shared empty object. A node without data or
    // metadata therefore gets a full set of default fields.
    const Json& metadata = objectOrEmpty(objectOrEmpty(node, "data"), "metadata");
    const Json& identity = objectOrEmpty(metadata, "identity");

    Json rebuilt = Json::object();
    rebuilt["identity"] = normaliseIdentity(identity);
    rebuilt["isPatient"] = strictTrue(metadata, "isPatient");
    rebuilt["pinned"] = strictTrue(metadata, "pinned");
    rebuilt["household"] = textOrEmpty(metadata, "household");
    rebuilt["clinicalNotes"] = textOrEmpty(metadata, "clinicalNotes");
    rebuilt["timeline"] = normaliseTimeline(metadata);

    // The node and its data copied member by member: the old metadata is
    // never copied.
    Json data = withMember(objectOrEmpty(node, "data"), "metadata", std::move(rebuilt), kComputedPersonData);
    // Other members of the node stay in their order. If it had no data object, one holding just
    // the new metadata is put in place.
    return withMember(node, "data", std::move(data));
}

namespace {

bool isOneOf(const Json& v, std::initializer_list<std::string_view> allowed) {
    if (!v.is_string())
        return false;
    const auto& s = v.get_ref<const std::string&>();
    return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

struct OldRelation {
    std::string_view relationType, structural, emotional;
};

// Splits the old single type in two: "mariage" becomes structural "mariage" with emotional
// "normale", while "proche" becomes structural "normal" with emotional "proche".
constexpr OldRelation kOldRelations[] = {
    {"normal", "normal", "normale"},
    {"mariage", "mariage", "normale"},
    {"union-libre", "union-libre", "normale"},
    {"filiation", "filiation", "normale"},
    {"divorce", "divorce", "normale"},
    {"proche", "normal", "proche"},
    {"fusionnelle", "normal", "fusionnelle"},
    {"distante", "normal", "distante"},
    {"rompue", "normal", "rompue"},
    {"conflictuelle", "normal", "conflictuelle"},
    {"fusionnelle-conflictuelle", "normal", "fusionnelle-conflictuelle"},
};

}  // namespace

Json normaliseLink(const Json& link) {
    if (!link.is_object()) {
        return link;
    }
    const auto dataIt = link.find("data");
    const bool hasData = dataIt != link.end() && dataIt->is_object();
    // The presence of structuralType alone selects this path; its value is not checked here.
    if (hasData && dataIt->contains("structuralType")) {
        const Json& data = *dataIt;
        const auto direction = data.find("direction");
        const auto consanguinity = data.find("consanguinity");
        // A missing direction or consanguinity is not bad by itself, so it does not cause a
        // rebuild.
        const bool badDirection =
            direction != data.end() && !isOneOf(*direction, {"aToB", "bToA", "mutuelle", ""});
        const bool badConsanguinity =
            consanguinity != data.end() && !isOneOf(*consanguinity, {"auto", "force", "off"});
        const bool computed =
            std::any_of(std::begin(kComputedLinkFields), std::end(kComputedLinkFields),
                        [&](const char* f) { return data.contains(f); });
        if (!badDirection && !badConsanguinity && !computed) {
            return link;
        }
        // Fields are erased from a copy, so the iterators direction and consanguinity, which point
        // into the original link, remain valid below.
        Json rebuilt = data;
        for (const char* f : kComputedLinkFields)
            rebuilt.erase(f);
        // Once a rebuild happens, both fields are filled in: a link with an unknown direction and
        // no consanguinity ends with an empty direction and "auto".
        rebuilt["direction"] =
            (direction != data.end() && !badDirection) ? *direction : Json(std::string());
        rebuilt["consanguinity"] =
            (consanguinity != data.end() && !badConsanguinity) ? *consanguinity : Json("auto");
        Json out = link;
        out["data"] = std::move(rebuilt);
        return out;
    }

    // The oldest format: one field relationType.
    static const Json empty = Json::object();
    const Json& old = hasData ? *dataIt : empty;
    // These values stand when relationType is missing, is not a text or is not in the table.
    std::string_view structural = "normal", emotional = "normale";
    if (const auto rt = old.find("relationType"); rt != old.end() && rt->is_string()) {
        for (const auto& r : kOldRelations) {
            if (r.relationType == rt->get_ref<const std::string&>()) {
                structural = r.structural;
                emotional = r.emotional;
            }
        }
    }
    Json data = Json::object();
    data["structuralType"] = std::string(structural);
    data["emotionalType"] = std::string(emotional);
    data["direction"] = "";
    data["consanguinity"] = "auto";
    // Copies the old value without checking its type. Old data members not named here,
    // relationType included, are not carried over.
    const auto keep = [&](const char* name, Json fallback) {
        const auto it = old.find(name);
        data[name] = it != old.end() ? *it : std::move(fallback);
    };
    keep("eventLabel", "");
    keep("clinicalNotes", "");
    keep("timeline", Json::array());
    Json out = link;
    out["data"] = std::move(data);
    return out;
}

}  // namespace genogram::document
