#pragma once
// One stored patient record: the record's own fields around its genogram.
#include <cstdint>
#include <optional>
#include <string>

#include "document/document.h"
#include "support/json.h"

namespace genogram::storage {

struct PatientRecord {
    std::string id;
    std::string firstName;
    std::string lastName;
    std::string birthDate;
    std::string createdAt;
    std::string updatedAt;
    document::GenogramDocument document;
    std::optional<bool> exemple;
    std::optional<std::string> lastExportAt;
    Json extras = Json::object();  // other members, kept as read
    // Not stored in the object: the row's count of writes when it was read.
    // A save that carries one replaces the row only while it is unchanged.
    std::optional<std::int64_t> revision;
};

// The stored JSON object, members in their stored order.
Json recordToJson(const PatientRecord& record);
// Nothing when the object is not a record (no text id).
std::optional<PatientRecord> recordFromJson(const Json& object);

// One entry of the record list.
struct RecordSummary {
    std::string id;
    bool illisible = false;
    std::string firstName;
    std::string lastName;
    std::string birthDate;
    std::string createdAt;
    std::optional<std::string> updatedAt;
    bool exemple = false;
};

// The summary of an unsealed record object: the index person's names when
// its identity holds them, else the record's top-level copies. Nothing when
// the object cannot be summarised.
std::optional<RecordSummary> summarise(const Json& record);
// The summary kept beside a record, and back; nothing when it is not one.
Json summaryToJson(const RecordSummary& summary);
std::optional<RecordSummary> summaryFromJson(const Json& object);

// "patient-" + milliseconds + "-" + 6 random characters of [0-9a-z].
std::string newRecordId();

}  // namespace genogram::storage
