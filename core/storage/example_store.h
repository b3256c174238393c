#pragma once
// Opening the example record: the one the store already holds, in whatever
// state the user left it, or a fresh one built by its script and stored.
#include <functional>
#include <string>

#include "document/example_record.h"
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
// `build` makes the example's document from the new record's; the program
// builds it beforehand on the thread whose language is in use.
using ExampleBuild = std::function<Result<document::GenogramDocument>(document::GenogramDocument)>;
Result<ExampleRecord> findOrCreateExample(RecordStore& store,
                                          const ExampleBuild& build = [](document::GenogramDocument start) {
                                              return document::buildExample(std::move(start));
                                          });

}  // namespace genogram::storage
