/*
 * Looks through the store's list for a usable example and returns its id, building and inserting
 * one only when none is found.
 */
#include "storage/example_store.h"

namespace genogram::storage {

Result<ExampleRecord> findOrCreateExample(RecordStore& store, const ExampleBuild& build) {
    auto records = store.listRecords();
    if (!records.ok()) return records.failure();
    for (const auto& r : records.value()) {
        // An example marked `illisible` is passed over, so when it is the only one a new one is
        // built.
        if (r.exemple && !r.illisible) return ExampleRecord{r.id, false};
    }
    PatientRecord record;
    record.firstName = std::string(document::kExampleFirstName);
    record.lastName = std::string(document::kExampleLastName);
    record.birthDate = std::string(document::kExampleBirthDate);
    auto built = build(document::newRecordDocument(record.firstName, record.lastName, record.birthDate));
    if (!built.ok()) return built.failure();
    record.document = std::move(built).value();
    record.exemple = true;
    // `record` is moved away here, so the id is taken from the store's answer.
    auto stored = store.insertNewRecord(std::move(record));
    if (!stored.ok()) return stored.failure();
    return ExampleRecord{stored.value().id, true};
}

}  // namespace genogram::storage
