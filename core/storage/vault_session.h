#pragma once
// The vault as it stands in memory: whether a configuration exists, and while
// unlocked the master key and the configuration in force. Records pass
// through it on their way into and out of the database.
#include <optional>
#include <string_view>

#include "storage/crypto.h"
#include "storage/vault_config.h"
#include "support/json.h"
#include "support/result.h"

namespace genogram::storage {

// Why a stored record cannot be read (the record list shows it unreadable;
// every other path refuses it with this message).
inline constexpr std::string_view kRecordUnreadable = "accueil.dossiers.illisible.detail";
// The detail of a row in clear found while a vault exists.
inline constexpr std::string_view kForeignPlainRow = "plain row while a vault exists";

// `unknown` until the configuration was read, and after a failed read: it
// counts as locked, so nothing is ever written or exported in clear because
// a read failed.
enum class VaultState { unknown, absent, locked, unlocked };

class VaultSession {
public:
    VaultState state() const { return state_; }
    bool hasKey() const { return state_ == VaultState::unlocked; }
    // A vault exists or might exist: records must not be written in clear.
    bool mustSeal() const { return state_ != VaultState::absent; }
    const SecureBytes& key() const { return key_; }
    const VaultConfig& config() const { return config_; }

    void start(SecureBytes key, VaultConfig config);
    void replaceConfig(VaultConfig config) { config_ = std::move(config); }
    // Forgets the key; the vault is locked.
    void lock();
    // After reading the stored configuration (when not unlocked).
    void noteConfigRead(bool present);
    void noteConfigReadFailed();

    // The object to store: sealed under the session key while unlocked, as
    // it is when no vault exists; refused while locked.
    Result<Json> seal(const Json& record) const;
    // The record of a stored row; refused when sealed and locked, unreadable
    // when the tag fails, the text is not JSON, the record inside belongs to
    // another row, or the row is in clear while a vault exists.
    Result<Json> unseal(const Json& stored, std::string_view rowId) const;

private:
    VaultState state_ = VaultState::unknown;
    SecureBytes key_;
    VaultConfig config_;
};

// A record sealed under a given key: { id, updatedAt, vault: 1, iv, data }.
Json sealRecordWith(const SecureBytes& key, const Json& record);
// Whether a stored object is a sealed record.
bool isSealedRecord(const Json& stored);
// Opens a sealed record under a key; nothing when it does not open or does
// not belong to the row.
std::optional<Json> openRecordWith(const SecureBytes& key, const Json& stored,
                                   std::string_view rowId);

}  // namespace genogram::storage
