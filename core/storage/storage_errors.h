#pragma once
// What the user is told when the database fails: a catalogue text chosen by
// the kind of fault, never SQLite's own English message, which stays in the
// failure's "detail" for the journal.
#include <exception>
#include <string_view>

#include "support/result.h"

namespace genogram::storage {

inline constexpr std::string_view kStoreDamaged = "stockage.err.endommage";

// The catalogue key for an SQLite result code (extended codes are accepted).
std::string_view storageErrorKey(int sqliteCode);
// A failure for a caught exception: database faults get their catalogue key
// with SQLite's message as "detail"; anything else stays a technical failure.
Failure storageFailure(const std::exception& e);
// The original message of a failure, for the journal ("" when none).
std::string_view failureDetail(const Failure& f);

}  // namespace genogram::storage
