#pragma once
// The stored vault configuration and its key slots, and the recovery code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/crypto.h"
#include "support/json.h"
#include "support/result.h"

namespace genogram::storage {

inline constexpr std::uint32_t kIterations = 600'000;
inline constexpr std::uint32_t kMaxIterations = 2'000'000;
inline constexpr std::string_view kRecoveryAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t kRecoveryLength = 30;

// One wrapped copy of the master key: Base64 of a 16-byte salt, and the
// master key's Base64 text sealed under the key derived with that salt.
struct KeySlot {
    std::string salt;
    SealedText wrapped;
};

struct VaultConfig {
    int version = 2;
    std::uint32_t iterations = kIterations;
    // Version 2.
    KeySlot password;
    std::optional<KeySlot> recovery;
    // Version 1: records sealed directly under the password key.
    std::string salt;
    SealedText verifier;
};

Json sealedToJson(const SealedText& s);
std::optional<SealedText> sealedFromJson(const Json& j);
Json slotToJson(const KeySlot& slot);
std::optional<KeySlot> slotFromJson(const Json& j);

Json configToJson(const VaultConfig& config);
// Nothing for a configuration that cannot be used: a version other than 1 or
// 2 (a newer release's), members missing, or an iteration count outside 1 to
// 2,000,000. Such a configuration is never read as an older form.
std::optional<VaultConfig> configFromJson(const Json& j);

// Iteration counts as they may be stored: an integer from 1 to 2,000,000.
std::optional<std::uint32_t> iterationsFromJson(const Json& j);

// A new slot holding the master key under a key derived from the secret.
KeySlot makeKeySlot(std::string_view secret, const SecureBytes& masterKey,
                    std::uint32_t iterations);
// The master key from a slot, or nothing when the secret is wrong.
std::optional<SecureBytes> openKeySlot(std::string_view secret, const KeySlot& slot,
                                       std::uint32_t iterations);

// A fresh configuration and its master key; with a recovery code when asked.
struct NewVault {
    VaultConfig config;
    SecureBytes masterKey;
    std::optional<std::string> recoveryCode;  // grouped form
};
NewVault makeVault(std::string_view password, bool withRecoveryCode);

// 30 random characters of the alphabet in six groups of five.
std::string generateRecoveryCode();
// Upper case, I and L read as 1, O as 0, everything outside the alphabet dropped.
std::string normalizeRecoveryCode(std::string_view text);

// The fixed text sealed in a version 1 configuration's verifier.
inline constexpr std::string_view kVersion1Marker = "vuvezoduzo-coffre-v1";

}  // namespace genogram::storage
