#pragma once
// Signed updates. A release is trusted only when its package carries an
// Ed25519 detached signature, in the minisign text form, made by the key
// built into the program, and when the signed (trusted) comment names the
// version being installed: the manifest that announces a release is not
// signed, so its version claim alone is never believed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace genogram::update {

struct ReleasePublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct ReleaseSignature {
    bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

// The key as configured: Base64 of a comment line and a line holding Base64
// of "Ed", the key id and the 32-byte key. Also accepts the two lines as they
// are.
std::optional<ReleasePublicKey> parseReleasePublicKey(std::string_view text);
// The signature file's text, or Base64 of it.
std::optional<ReleaseSignature> parseReleaseSignature(std::string_view text);

// The version vouched for by a trusted comment ("… version:1.2.3 …").
std::optional<std::string> signedVersion(std::string_view trustedComment);
// Numeric comparison of dotted versions; nothing when either is malformed.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

// Checks the package against the key: same key id, valid signature, valid
// signature of the trusted comment, a signed version equal to `claimed` and
// newer than `current`. Returns the signed version. Failure keys are French
// technical sentences (they go to the journal and the self-test's result).
Result<std::string> verifyRelease(const std::vector<std::uint8_t>& package,
                                  std::string_view signatureText, std::string_view publicKeyText,
                                  std::string_view claimed, std::string_view current);

// For publishing and for tests: a fresh key pair as (public key text,
// 64 bytes of private seed and public key), and a signature of a package.
struct ReleaseKeyPair {
    std::string publicKeyText;
    std::array<std::uint8_t, 8> keyId{};
    std::vector<std::uint8_t> privateKey;  // 32-byte seed
};
ReleaseKeyPair makeReleaseKeyPair();
std::string signRelease(const std::vector<std::uint8_t>& package, const ReleaseKeyPair& keys,
                        std::string_view trustedComment, bool prehashed = true);

}  // namespace genogram::update
