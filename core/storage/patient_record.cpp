/*
 * Converts patient records and their list summaries to and from JSON, and makes new record ids.
 * recordFromJson sorts the members it knows into fields and keeps the rest in extras, which
 * recordToJson writes back, so unknown members survive a load and save. summarise works on the
 * record's JSON directly, without building a PatientRecord; summaryToJson and summaryFromJson
 * carry its result.
 */
#include "storage/patient_record.h"

#include "document/document_json.h"
#include "storage/crypto.h"
#include "support/iso_time.h"

namespace genogram::storage {

namespace {
// These are the members kept out of extras. A field added to recordFromJson needs its name here
// too, or its value also lands in extras and comes back from there once the field is cleared.
constexpr const char* kKnown[] = {"id",        "firstName", "lastName",         "birthDate",
                                  "createdAt", "updatedAt", "nodes",            "edges",
                                  "nextId",    "ordreDisposition", "exemple",   "lastExportAt"};
}  // namespace

Json recordToJson(const PatientRecord& r) {
    Json j = Json::object();
    j["id"] = r.id;
    j["firstName"] = r.firstName;
    j["lastName"] = r.lastName;
    j["birthDate"] = r.birthDate;
    j["createdAt"] = r.createdAt;
    j["updatedAt"] = r.updatedAt;
    document::writeDocumentInto(j, r.document);
    if (r.exemple) j["exemple"] = *r.exemple;
    if (r.lastExportAt) j["lastExportAt"] = *r.lastExportAt;
    // Extras come last and only fill free names, so an old extra cannot replace a field or a
    // document member.
    for (auto it = r.extras.begin(); it != r.extras.end(); ++it) {
        if (!j.contains(it.key())) j[it.key()] = it.value();
    }
    return j;
}

std::optional<PatientRecord> recordFromJson(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    const auto id = o.find("id");
    // The id is the one member whose absence rejects the record here; an empty string is accepted.
    if (id == o.end() || !id->is_string()) return std::nullopt;
    PatientRecord r;
    r.id = id->get<std::string>();
    r.firstName = textMember(o, "firstName");
    r.lastName = textMember(o, "lastName");
    r.birthDate = textMember(o, "birthDate");
    r.createdAt = textMember(o, "createdAt");
    r.updatedAt = textMember(o, "updatedAt");
    r.document = document::readDocument(o, {2});
    if (const auto e = o.find("exemple"); e != o.end() && e->is_boolean()) r.exemple = e->get<bool>();
    if (const auto x = o.find("lastExportAt"); x != o.end() && x->is_string()) {
        r.lastExportAt = x->get<std::string>();
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (std::find(std::begin(kKnown), std::end(kKnown), it.key()) == std::end(kKnown)) {
            r.extras[it.key()] = it.value();
        }
    }
    return r;
}

std::optional<RecordSummary> summarise(const Json& o) {
    if (!o.is_object() || o.empty()) return std::nullopt;
    const auto id = o.find("id");
    const auto nodes = o.find("nodes");
    if (id == o.end() || !id->is_string() || nodes == o.end() || !nodes->is_array()) {
        return std::nullopt;
    }
    RecordSummary s;
    s.id = id->get<std::string>();
    const Json* identity = nullptr;
    for (const auto& n : *nodes) {
        if (!n.is_object()) continue;
        const auto data = n.find("data");
        if (data == n.end() || !data->is_object()) continue;
        const auto metadata = data->find("metadata");
        if (metadata == data->end() || !metadata->is_object()) continue;
        const auto patient = metadata->find("isPatient");
        if (patient == metadata->end() || *patient != true) continue;
        // The first node whose isPatient is exactly true ends the search, even when it has no
        // identity object. identity points into o, not into a copy.
        if (const auto i = metadata->find("identity"); i != metadata->end() && i->is_object()) {
            identity = &*i;
        }
        break;
    }
    // Each name is chosen on its own: if identity holds only firstName, lastName and birthDate
    // still come from the record itself. Presence decides, so an empty name in identity wins over
    // a filled one in the record.
    for (auto [field, target] : {std::pair{"firstName", &s.firstName},
                                 std::pair{"lastName", &s.lastName},
                                 std::pair{"birthDate", &s.birthDate}}) {
        if (identity != nullptr && identity->contains(field)) {
            *target = textMember(*identity, field);
        } else {
            *target = textMember(o, field);
        }
    }
    s.createdAt = textMember(o, "createdAt");
    if (const auto u = o.find("updatedAt"); u != o.end() && u->is_string()) s.updatedAt = u->get<std::string>();
    const auto exemple = o.find("exemple");
    s.exemple = exemple != o.end() && *exemple == true;
    return s;
}

Json summaryToJson(const RecordSummary& s) {
    Json o = Json::object();
    o["id"] = s.id;
    o["firstName"] = s.firstName;
    o["lastName"] = s.lastName;
    o["birthDate"] = s.birthDate;
    o["createdAt"] = s.createdAt;
    if (s.updatedAt) o["updatedAt"] = *s.updatedAt;
    o["exemple"] = s.exemple;
    return o;
}

std::optional<RecordSummary> summaryFromJson(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    RecordSummary s;
    for (auto [field, target] : {std::pair{"id", &s.id}, std::pair{"firstName", &s.firstName},
                                 std::pair{"lastName", &s.lastName}, std::pair{"birthDate", &s.birthDate},
                                 std::pair{"createdAt", &s.createdAt}}) {
        // Stricter than recordFromJson: one missing or mistyped member rejects the whole summary.
        // Only updatedAt may be absent, as summaryToJson leaves it out when unset.
        const auto it = o.find(field);
        if (it == o.end() || !it->is_string()) return std::nullopt;
        *target = it->get<std::string>();
    }
    if (const auto u = o.find("updatedAt"); u != o.end()) {
        if (!u->is_string()) return std::nullopt;
        s.updatedAt = u->get<std::string>();
    }
    const auto e = o.find("exemple");
    if (e == o.end() || !e->is_boolean()) return std::nullopt;
    s.exemple = e->get<bool>();
    return s;
}

std::string newRecordId() {
    static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tail;
    // One draw of 12 bytes is usually enough for 6 characters; the loop draws again when too many
    // were rejected. Byte 251 gives 251 % 36 = 35, the letter z, while 252 would start again at 0
    // and is skipped.
    while (tail.size() < 6) {
        for (std::uint8_t b : randomBytes(12)) {
            // 252 = 7 × 36: bytes above it would favour the first characters.
            if (b < 252 && tail.size() < 6) tail += kChars[b % 36];
        }
    }
    return "patient-" + std::to_string(support::nowMillis()) + "-" + tail;
}

}  // namespace genogram::storage
