#pragma once
// A damaged or emptied record store, told to the user and mended from the
// newest sound safety copy when the user agrees.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/storage_service.h"

namespace duradozedi {

struct StoreState {
    bool damaged = false;  // the file fails its check or cannot be opened as a database
    bool emptied = false;  // no vault and no record, while a copy holds both
    // Sealed records and no vault configuration: they cannot be opened, and
    // a new vault cannot take them. The copy offered gives its configuration.
    bool configurationLost = false;
    std::optional<genogram::storage::StoreCopy> copy;  // the copy to offer
    std::vector<std::string> names;  // its records' names, when the vault is open
    bool needsAttention() const { return damaged || emptied || configurationLost; }
    bool offer() const { return copy.has_value() && needsAttention(); }
};

// On the storage thread. `listingFailed`: the list of records could not be
// read whole (a failure or an unreadable record), which calls for the check.
// `vaultExists`: what the caller already read of the vault's existence.
StoreState inspectStore(StorageContext& c, bool listingFailed,
                        std::optional<genogram::Result<bool>> vaultExists = std::nullopt);

// On the GUI thread: journals the damage, asks whether to go back to the
// copy (or, for a lost configuration, to take the copy's) and, on yes, puts
// it in place; `done(true)` once the store was mended (the vault is then
// locked), `done(false)` otherwise.
void offerStoreCopy(QWidget* host, StorageService& storage, const StoreState& state,
                    std::function<void(bool)> done);

// Takes today's safety copy on the storage thread when the store is open and
// sound; a failure is journalled.
void takeDailyStoreCopy(StorageService& storage, QObject* context);

}  // namespace duradozedi
