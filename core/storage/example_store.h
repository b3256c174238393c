#pragma once
// Opening the example record: the one the store already holds, in whatever
// state the user left it, or a fresh one built by its script and stored.
#include <string>

#include "storage/record_store.h"
#include "support/result.h"

namespace genogram::storage {

struct ExampleRecord {
    std::string id;
    bool created = false;
};

// At most one example exists: a record flagged `exemple` is found again
// rather than built twice. A new one is built completely, then written in one
// step, so a failed build or write leaves no half-made record behind.
Result<ExampleRecord> findOrCreateExample(RecordStore& store);

}  // namespace genogram::storage
