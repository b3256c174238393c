/*
 * Converts the vault configuration to and from JSON, and wraps and unwraps the master key under a
 * password or recovery code. Parsing is strict: each reader returns nothing on a missing or
 * mistyped member, and that refusal passes up to configFromJson, so a half-filled configuration
 * does not come out. A key slot carries its own salt but not its iteration count, which is held
 * once in the configuration and must be the same for wrapping and opening.
 */
#include "storage/vault_config.h"

#include <cmath>

#include "support/base64.h"
#include "support/text.h"

namespace genogram::storage {

Json sealedToJson(const SealedText& s) { return Json{{"iv", s.iv}, {"data", s.data}}; }

std::optional<SealedText> sealedFromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto iv = j.find("iv");
    const auto data = j.find("data");
    if (iv == j.end() || data == j.end() || !iv->is_string() || !data->is_string()) return std::nullopt;
    return SealedText{iv->get<std::string>(), data->get<std::string>()};
}

Json slotToJson(const KeySlot& slot) {
    return Json{{"salt", slot.salt}, {"wrapped", sealedToJson(slot.wrapped)}};
}

std::optional<KeySlot> slotFromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto salt = j.find("salt");
    const auto wrapped = j.find("wrapped");
    if (salt == j.end() || !salt->is_string() || wrapped == j.end()) return std::nullopt;
    auto sealed = sealedFromJson(*wrapped);
    if (!sealed) return std::nullopt;
    return KeySlot{salt->get<std::string>(), std::move(*sealed)};
}

std::optional<std::uint32_t> iterationsFromJson(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    const double v = j.get<double>();
    // The value is tested as a double before the cast, so the conversion cannot overflow. 600000.0
    // passes, while 0, 1.5 and 2000001 are refused. The upper limit also bounds the work that a
    // stored configuration can demand of deriveKey.
    if (!std::isfinite(v) || std::trunc(v) != v || v < 1 || v > kMaxIterations) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

Json configToJson(const VaultConfig& c) {
    Json j = Json::object();
    j["version"] = c.version;
    // The version decides which members are written; the fields of the other form are left out
    // even if they are set.
    if (c.version == 1) {
        j["salt"] = c.salt;
        j["iterations"] = c.iterations;
        j["verifier"] = sealedToJson(c.verifier);
        return j;
    }
    j["iterations"] = c.iterations;
    j["password"] = slotToJson(c.password);
    j["recovery"] = c.recovery ? slotToJson(*c.recovery) : Json(nullptr);
    return j;
}

std::optional<VaultConfig> configFromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto version = j.find("version");
    const auto iterations = j.find("iterations");
    if (version == j.end() || !version->is_number() || iterations == j.end()) return std::nullopt;
    const double v = version->get<double>();
    auto count = iterationsFromJson(*iterations);
    if (!count) return std::nullopt;
    VaultConfig c;
    c.iterations = *count;
    // The comparison is made on the double, so 2.0 is version 2, while 2.5 matches neither form
    // and is refused at the end.
    if (v == 2) {
        c.version = 2;
        const auto password = j.find("password");
        if (password == j.end()) return std::nullopt;
        auto slot = slotFromJson(*password);
        if (!slot) return std::nullopt;
        c.password = std::move(*slot);
        // A missing or null recovery member means no code was set. One that is present but
        // malformed refuses the whole configuration, so damage is not mistaken for the absence of
        // a code.
        if (const auto recovery = j.find("recovery"); recovery != j.end() && !recovery->is_null()) {
            auto r = slotFromJson(*recovery);
            if (!r) return std::nullopt;
            c.recovery = std::move(*r);
        }
        return c;
    }
    if (v == 1) {
        c.version = 1;
        const auto salt = j.find("salt");
        const auto verifier = j.find("verifier");
        if (salt == j.end() || !salt->is_string() || verifier == j.end()) return std::nullopt;
        auto sealed = sealedFromJson(*verifier);
        if (!sealed) return std::nullopt;
        c.salt = salt->get<std::string>();
        c.verifier = std::move(*sealed);
        return c;
    }
    return std::nullopt;
}

KeySlot makeKeySlot(std::string_view secret, const SecureBytes& masterKey,
                    std::uint32_t iterations) {
    // Each slot gets a new salt, so the same secret gives a different wrapping key every time a
    // slot is made.
    const auto salt = randomBytes(kSaltBytes);
    const SecureBytes key = deriveKey(secret, salt, iterations);
    const SecureBytes text = base64EncodeSecret(masterKey);
    return KeySlot{support::base64Encode(salt.data(), salt.size()), sealSecret(key, text)};
}

std::optional<SecureBytes> openKeySlot(std::string_view secret, const KeySlot& slot,
                                       std::uint32_t iterations) {
    const auto salt = support::base64Decode(slot.salt);
    if (!salt) return std::nullopt;
    const SecureBytes key = deriveKey(secret, *salt, iterations);
    auto text = openSecret(key, slot.wrapped);
    if (!text) return std::nullopt;
    auto master = base64DecodeSecret(*text);
    // The length check keeps a text that opened correctly but does not hold a full key from being
    // used as the master key.
    if (!master || master->size() != kKeyBytes) return std::nullopt;
    return master;
}

// Both slots wrap the same master key under the same count, so either secret alone is enough to
// open the vault.
NewVault makeVault(std::string_view password, bool withRecoveryCode) {
    NewVault v;
    v.masterKey = randomSecret(kKeyBytes);
    v.config.version = 2;
    v.config.iterations = kIterations;
    v.config.password = makeKeySlot(password, v.masterKey, kIterations);
    if (withRecoveryCode) {
        v.recoveryCode = generateRecoveryCode();
        v.config.recovery =
            makeKeySlot(normalizeRecoveryCode(*v.recoveryCode), v.masterKey, kIterations);
    }
    return v;
}

std::string generateRecoveryCode() {
    const SecureBytes bytes = randomSecret(kRecoveryLength);
    std::string out;
    for (std::size_t i = 0; i < kRecoveryLength; ++i) {
        // Dashes fall before characters 5, 10, 15, 20 and 25, giving 35 characters in all.
        if (i != 0 && i % 5 == 0) out += '-';
        // The alphabet has 32 characters, so the low five bits of a byte pick one evenly: each is
        // reached by 8 of the 256 byte values. Byte 77 gives 77 & 31 = 13, which is 'D'.
        out += kRecoveryAlphabet[bytes.data()[i] & 31];
    }
    return out;
}

// Must be applied both when a slot is made and when it is opened, as the result is the secret the
// key is derived from. For example "ol1-ab" becomes "011AB". The alphabet has no I, L or O, so
// these replacements cannot alter a generated code.
std::string normalizeRecoveryCode(std::string_view text) {
    const std::string upper = support::jsToUpperCase(text);
    std::string out;
    for (char c : upper) {
        if (c == 'I' || c == 'L') c = '1';
        if (c == 'O') c = '0';
        if (kRecoveryAlphabet.find(c) != std::string_view::npos) out += c;
    }
    return out;
}

}  // namespace genogram::storage
