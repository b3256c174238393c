#pragma once
// The safety copies of the record store: once a day of use, a compact copy
// of the whole database file (its records sealed as they are in the store)
// is written beside it; the three newest are kept. When the store is damaged
// or found emptied, the newest sound copy can take its place, so a disk fault
// costs at most the edits of one day.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"
#include "storage/patient_record.h"
#include "storage/vault_session.h"
#include "support/result.h"

namespace genogram::storage {

inline constexpr int kCopiesKept = 3;

struct StoreCopy {
    std::string path;
    std::string day;   // YYYY-MM-DD, the local day it was taken
    int records = 0;   // records it holds
    bool vault = false;  // it holds a vault configuration
};

// The folder of the copies: "copies" beside the database file.
std::string copiesFolder(std::string_view databasePath);

// Takes the copy of `day` unless it exists; refused (nothing written) when
// the store fails its own check, so a damaged store never replaces a sound
// copy. Keeps the newest kCopiesKept. True when a copy was written.
Result<bool> takeDailyCopy(Database& db, std::string_view day);

// The copies that open and pass their check, newest first.
std::vector<StoreCopy> soundCopies(std::string_view databasePath);

// The summaries of a copy's records that open under the session's key.
std::vector<RecordSummary> copyRecords(const StoreCopy& copy, const VaultSession& session);

// A store whose vault configuration is gone while sealed records remain
// (the settings row deleted): nothing in it can open them again.
bool vaultConfigurationLost(Database& db);
// The copy whose configuration opens the current records: the newest copy
// with a configuration that shares a sealed row with the store (rows keep
// their ciphertext until next saved, so a shared one was sealed under the
// same master key), else the newest with a configuration.
std::optional<StoreCopy> copyForConfiguration(Database& db);
// Puts the copy's configuration back into the store; the records are not
// touched.
Result<Done> takeConfigurationFrom(Database& db, const StoreCopy& copy);

// With the store closed: the damaged file (and its log) is kept beside under
// ".endommage-<stamp>", the copy takes its place. When `config` is given (the
// vault's configuration in force), it replaces the copy's, so the current
// password opens the restored store.
Result<Done> putCopyInPlace(std::string_view databasePath, const StoreCopy& copy, std::string_view stamp,
                            const std::optional<Json>& config);

}  // namespace genogram::storage
