/*
 * Holds the master key while the vault is open, and turns records into sealed rows and back. start
 * and lock set the state outright, while the results of reading the configuration move it only
 * when the session is not unlocked. seal and unseal use the key and mustSeal to decide whether a
 * record may pass in clear. The free functions work with a key they are given, so a vault can be
 * created or converted before its key becomes the session's.
 */
#include "storage/vault_session.h"

#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::storage {

void VaultSession::start(SecureBytes key, VaultConfig config) {
    key_ = std::move(key);
    config_ = std::move(config);
    state_ = VaultState::unlocked;
}

void VaultSession::lock() {
    key_.clear();
    config_ = VaultConfig{};
    state_ = VaultState::locked;
}

// Once unlocked, the session keeps its key and state whatever a later read finds; only lock ends
// it.
void VaultSession::noteConfigRead(bool present) {
    if (state_ == VaultState::unlocked) return;
    state_ = present ? VaultState::locked : VaultState::absent;
}

void VaultSession::noteConfigReadFailed() {
    if (state_ == VaultState::unlocked) return;
    state_ = VaultState::unknown;
}

// id and updatedAt stay readable beside the ciphertext. The whole record, id included, is also
// inside it, and that inner id is the one openRecordWith compares with the row.
Json sealRecordWith(const SecureBytes& key, const Json& record) {
    const SealedText s = seal(key, support::toJsonText(record));
    Json out = Json::object();
    out["id"] = record.value("id", Json(""));
    out["updatedAt"] = record.value("updatedAt", Json(""));
    out["vault"] = 1;
    out["iv"] = s.iv;
    out["data"] = s.data;
    return out;
}

bool isSealedRecord(const Json& stored) {
    if (!stored.is_object()) return false;
    const auto v = stored.find("vault");
    return v != stored.end() && v->is_number() && v->get<double>() == 1;
}

// Callers check isSealedRecord first, so stored is an object here. A wrong key, missing members,
// bad JSON and a foreign id all give the same empty result.
std::optional<Json> openRecordWith(const SecureBytes& key, const Json& stored,
                                   std::string_view rowId) {
    const auto iv = stored.find("iv");
    const auto data = stored.find("data");
    if (iv == stored.end() || data == stored.end() || !iv->is_string() || !data->is_string()) {
        return std::nullopt;
    }
    auto text = open(key, SealedText{iv->get<std::string>(), data->get<std::string>()});
    if (!text) return std::nullopt;
    auto parsed = support::parseJson(*text);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    // A ciphertext copied from another row must not open as this record.
    const auto id = parsed.value->find("id");
    if (id == parsed.value->end() || !id->is_string() || id->get_ref<const std::string&>() != rowId) {
        return std::nullopt;
    }
    return std::move(parsed.value);
}

// Without a key a record passes in clear only when mustSeal allows it; otherwise the write is
// refused rather than stored unsealed.
Result<Json> VaultSession::seal(const Json& record) const {
    if (!hasKey()) {
        if (mustSeal()) return Failure{"coffre.err.ecritureVerrouillee", {}};
        return record;
    }
    return sealRecordWith(key_, record);
}

Result<Json> VaultSession::unseal(const Json& stored, std::string_view rowId) const {
    if (!isSealedRecord(stored)) {
        // Rows written before the vault existed are sealed in the very
        // transaction that creates it: once it exists (or may exist), a row
        // in clear was put there by someone else. It is never taken for the
        // user's own, nor sealed as such.
        if (mustSeal()) return Failure{std::string(kRecordUnreadable), {{"detail", std::string(kForeignPlainRow)}}};
        const auto id = stored.is_object() ? stored.find("id") : stored.end();
        // An object without an id is refused like one with another row's id; a value that is not
        // an object is returned as it is.
        if (stored.is_object() && (id == stored.end() || *id != rowId)) {
            return Failure{std::string(kRecordUnreadable), {{"detail", "record does not match its row"}}};
        }
        return stored;
    }
    if (!hasKey()) return Failure{"coffre.err.dossierChiffre", {}};
    auto opened = openRecordWith(key_, stored, rowId);
    if (!opened) return Failure{std::string(kRecordUnreadable), {{"detail", "record cannot be opened"}}};
    return std::move(*opened);
}

}  // namespace genogram::storage
