/*
 * Creates, opens and re-keys the vault. In version 2 a password or recovery code only opens a key
 * slot holding the master key, so changing a secret rewrites the configuration and no record. The
 * public operations here begin by reading the stored configuration, which also updates the
 * session's state. Those that write do so before they start or alter the session, so a failed
 * write leaves it on the key and configuration it had. A version 1 configuration becomes version 2
 * when its password is accepted.
 */
#include "storage/vault.h"

#include "storage/storage_errors.h"
#include "support/base64.h"

namespace genogram::storage {

// An empty value means that no vault is stored, while a Failure means that this could not be
// settled; callers must keep the two apart.
Result<std::optional<VaultConfig>> Vault::readVaultConfig() {
    auto stored = store_.getSetting(kSettingVaultConfig);
    if (!stored.ok()) {
        session_.noteConfigReadFailed();
        return stored.failure();
    }
    if (!stored.value()) {
        session_.noteConfigRead(false);
        return std::optional<VaultConfig>();
    }
    auto config = configFromJson(*stored.value());
    if (!config) {
        // Noted as a failed read, not as an absence: unless the session is unlocked, its state
        // becomes unknown, so a vault that cannot be read is not mistaken for none.
        session_.noteConfigReadFailed();
        return technicalFailure("vault configuration cannot be used by this version");
    }
    session_.noteConfigRead(true);
    return std::optional<VaultConfig>(std::move(*config));
}

// Looks only at whether the setting is there, without parsing it. A configuration this version
// cannot use therefore still counts, and createVault will not write over it.
Result<bool> Vault::vaultExists() {
    auto stored = store_.getSetting(kSettingVaultConfig);
    if (!stored.ok()) {
        session_.noteConfigReadFailed();
        return stored.failure();
    }
    session_.noteConfigRead(stored.value().has_value());
    return stored.value().has_value();
}

Result<bool> Vault::hasRecoveryCode() {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    return config.value() && config.value()->version == 2 && config.value()->recovery.has_value();
}

Result<Done> Vault::storeConfig(const VaultConfig& config) {
    return store_.putSetting(kSettingVaultConfig, configToJson(config));
}

Result<std::optional<std::string>> Vault::createVault(std::string_view password, bool recoveryCode) {
    auto existing = vaultExists();
    if (!existing.ok()) return existing.failure();
    if (existing.value()) return technicalFailure("a vault already exists");
    try {
        auto records = store_.getAllRecords();
        // Stops before anything is sealed or written, since a partial list would leave records out
        // of the vault.
        if (!records.ok()) return records.failure();
        NewVault v = makeVault(password, recoveryCode);
        std::vector<std::pair<std::string, Json>> rows;
        rows.reserve(records.value().size());
        for (const auto& r : records.value()) {
            // Each record keeps its own updatedAt, so the list keeps its order.
            rows.emplace_back(r.id, sealRecordWith(v.masterKey, recordToJson(r)));
        }
        // The snapshots were kept in clear, as the records were: sealed with
        // them, in the same transaction.
        std::vector<StoredSnapshot> snapshots;
        for (auto& snapshot : store_.rawSnapshots()) {
            // No vault exists yet, so unseal returns a snapshot in clear only when its id matches
            // its record and day; others are not passed to the commit.
            auto plain = session_.unseal(snapshot.object, snapshotRowId(snapshot.recordId, snapshot.day));
            if (!plain.ok()) continue;
            snapshot.object = sealRecordWith(v.masterKey, plain.value());
            snapshots.push_back(std::move(snapshot));
        }
        store_.commitSealedRows(configToJson(v.config), rows, snapshots);
        session_.start(std::move(v.masterKey), std::move(v.config));
        // The configuration keeps only a slot that the code opens, so this is the one chance to
        // show the code itself.
        return v.recoveryCode;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// Moves a version 1 vault, whose records are sealed directly under the password key, to a random
// master key. False means a wrong password or a salt that does not decode; nothing has been
// written then.
Result<bool> Vault::convertVersion1(std::string_view password, const VaultConfig& config) {
    try {
        const auto salt = support::base64Decode(config.salt);
        if (!salt) return false;
        // Uses the stored iteration count, as any other would derive a different key and the
        // verifier would not open.
        const SecureBytes oldKey = deriveKey(password, *salt, config.iterations);
        auto marker = open(oldKey, config.verifier);
        // Opening the verifier proves the password before a single record is touched.
        if (!marker || *marker != kVersion1Marker) return false;
        // The converted vault has no recovery code; regenerateRecoveryCode can add one afterwards.
        NewVault v = makeVault(password, false);
        std::vector<std::pair<std::string, Json>> rows;
        for (const auto& [id, stored] : store_.rawRows()) {
            std::optional<Json> record;
            if (isSealedRecord(stored)) {
                // A record that does not open is left as it is, reported unreadable.
                record = openRecordWith(oldKey, stored, id);
            } else if (stored.is_object()) {
                record = stored;
            }
            if (record) rows.emplace_back(id, sealRecordWith(v.masterKey, *record));
        }
        // Snapshots under the old key are re-sealed the same way; one that
        // does not open is dropped (it is only a comparison aid).
        std::vector<StoredSnapshot> snapshots;
        for (auto& snapshot : store_.rawSnapshots()) {
            // The id inside a snapshot must equal this one in both branches below, so a snapshot
            // placed under another record or day is not taken over.
            const std::string rowId = snapshotRowId(snapshot.recordId, snapshot.day);
            std::optional<Json> plain;
            if (isSealedRecord(snapshot.object)) {
                plain = openRecordWith(oldKey, snapshot.object, rowId);
            } else if (snapshot.object.is_object() && snapshot.object.value("id", Json("")) == Json(rowId)) {
                plain = snapshot.object;
            }
            if (!plain) continue;
            snapshot.object = sealRecordWith(v.masterKey, *plain);
            snapshots.push_back(std::move(snapshot));
        }
        // The new configuration and the re-sealed records land together: an
        // interruption leaves the version 1 vault as it was.
        store_.commitSealedRows(configToJson(v.config), rows, snapshots);
        session_.start(std::move(v.masterKey), std::move(v.config));
        return true;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// False covers both a missing vault and a wrong password. For version 2 nothing is written; for
// version 1 success also converts the store.
Result<bool> Vault::unlockWithPassword(std::string_view password) {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value()) return false;
    VaultConfig c = std::move(*config.value());
    if (c.version == 1) return convertVersion1(password, c);
    auto master = openKeySlot(password, c.password, c.iterations);
    if (!master) return false;
    session_.start(std::move(*master), std::move(c));
    return true;
}

// The master key stays the same, so no record is sealed again. The recovery slot is kept too, and
// the same code goes on working after the new password is set.
Result<bool> Vault::unlockWithRecoveryCode(std::string_view code, std::string_view newPassword) {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value() || config.value()->version != 2 || !config.value()->recovery) return false;
    VaultConfig c = std::move(*config.value());
    // Slots are made from the normalised code, so typed variants must be normalised as well:
    // "ab-ol" becomes "AB01".
    auto master = openKeySlot(normalizeRecoveryCode(code), *c.recovery, c.iterations);
    if (!master) return false;
    c.password = makeKeySlot(newPassword, *master, c.iterations);
    // Stored before the session starts; otherwise the user could work under a new password that
    // the store had never received.
    auto stored = storeConfig(c);
    if (!stored.ok()) return stored.failure();
    session_.start(std::move(*master), std::move(c));
    return true;
}

Result<bool> Vault::changePassword(std::string_view current, std::string_view next) {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value()) return false;
    if (config.value()->version != 2) {
        auto converted = unlockWithPassword(current);
        if (!converted.ok() || !converted.value()) return converted;
        // The conversion replaced the stored configuration, so the copy read earlier has no
        // password slot to open and must be read again.
        config = readVaultConfig();
        if (!config.ok()) return config.failure();
        if (!config.value()) return false;
    }
    VaultConfig c = std::move(*config.value());
    auto master = openKeySlot(current, c.password, c.iterations);
    if (!master) return false;
    // One iteration count serves both slots. The new slot keeps it, because changing it here alone
    // would make the recovery slot impossible to open.
    c.password = makeKeySlot(next, *master, c.iterations);
    auto stored = storeConfig(c);
    if (!stored.ok()) return stored.failure();
    // Starts the session even if it was locked, so a successful change also unlocks the vault.
    session_.start(std::move(*master), std::move(c));
    return true;
}

Result<std::optional<std::string>> Vault::regenerateRecoveryCode(std::string_view current) {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value()) return std::optional<std::string>();
    if (config.value()->version != 2) {
        auto converted = unlockWithPassword(current);
        if (!converted.ok()) return converted.failure();
        if (!converted.value()) return std::optional<std::string>();
        config = readVaultConfig();
        if (!config.ok()) return config.failure();
        if (!config.value()) return std::optional<std::string>();
    }
    VaultConfig c = std::move(*config.value());
    auto master = openKeySlot(current, c.password, c.iterations);
    if (!master) return std::optional<std::string>();
    std::string code = generateRecoveryCode();
    // Replaces any earlier recovery slot, so the previous code stops working once this is stored.
    // The caller gets the grouped form, the slot the normalised one.
    c.recovery = makeKeySlot(normalizeRecoveryCode(code), *master, c.iterations);
    auto stored = storeConfig(c);
    if (!stored.ok()) return stored.failure();
    // A locked session stays locked; only one that already has the key takes the new
    // configuration.
    if (session_.hasKey()) session_.replaceConfig(std::move(c));
    return std::optional<std::string>(std::move(code));
}

// Needs no password, since the password slot is left as it was. False means there was no code to
// remove.
Result<bool> Vault::removeRecoveryCode() {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value() || config.value()->version != 2 || !config.value()->recovery) return false;
    VaultConfig c = std::move(*config.value());
    c.recovery.reset();
    auto stored = storeConfig(c);
    if (!stored.ok()) return stored.failure();
    if (session_.hasKey()) session_.replaceConfig(std::move(c));
    return true;
}

// Only tests the code: the master key it opens is discarded, and neither the key in the session
// nor the store changes.
Result<bool> Vault::verifyRecoveryCode(std::string_view code) {
    auto config = readVaultConfig();
    if (!config.ok()) return config.failure();
    if (!config.value() || config.value()->version != 2 || !config.value()->recovery) return false;
    return openKeySlot(normalizeRecoveryCode(code), *config.value()->recovery,
                       config.value()->iterations)
        .has_value();
}

}  // namespace genogram::storage
