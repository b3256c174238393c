#pragma once
// The vault's operations: creation, unlocking by password or recovery code,
// locking, password and recovery-code changes. A random master key seals the
// records; only wrapped copies of it are stored.
#include <optional>
#include <string>
#include <string_view>

#include "storage/record_store.h"
#include "storage/vault_config.h"
#include "storage/vault_session.h"
#include "support/result.h"

namespace genogram::storage {

class Vault {
public:
    Vault(RecordStore& store, VaultSession& session) : store_(store), session_(session) {}

    // The stored configuration (nothing when none is stored); refreshes the
    // session state. A failed read or a configuration this version cannot
    // use is a failure, and the vault then counts as locked.
    Result<std::optional<VaultConfig>> readVaultConfig();
    Result<bool> vaultExists();
    Result<bool> hasRecoveryCode();

    // Seals every record under a new master key and stores the configuration
    // in one transaction; the session starts only once it is committed.
    // Returns the recovery code when one was asked for.
    Result<std::optional<std::string>> createVault(std::string_view password, bool recoveryCode);
    // False for a wrong password.
    Result<bool> unlockWithPassword(std::string_view password);
    Result<bool> unlockWithRecoveryCode(std::string_view code, std::string_view newPassword);
    void lockVault() { session_.lock(); }
    Result<bool> changePassword(std::string_view current, std::string_view next);
    // Nothing when the password is wrong.
    Result<std::optional<std::string>> regenerateRecoveryCode(std::string_view current);
    Result<bool> removeRecoveryCode();
    Result<bool> verifyRecoveryCode(std::string_view code);

private:
    Result<Done> storeConfig(const VaultConfig& config);
    Result<bool> convertVersion1(std::string_view password, const VaultConfig& config);

    RecordStore& store_;
    VaultSession& session_;
};

}  // namespace genogram::storage
