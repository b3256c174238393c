/*
 * Reads, checks and writes Ed25519 release signatures in the minisign text form. Both parsers
 * unwrap their text, split it into lines and check line count, prefixes and byte sizes before they
 * copy anything. verifyRelease chains them: key id, package signature, signature of the trusted
 * comment, and only then the version inside that comment. signRelease and makeReleaseKeyPair write
 * the layouts the parsers read, so a change to one side needs the same change on the other.
 */
#include "update/release_signature.h"

#include <openssl/evp.h>

#include <charconv>
#include <memory>

#include "storage/crypto.h"
#include "support/base64.h"

namespace genogram::update {

namespace {

// These deleters let the functions below return or throw at any point without leaking an OpenSSL
// object; unique_ptr does not call them for a null pointer.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The views point into `text`, which must outlive them: that is why both parsers keep the decoded
// string in a local. Empty lines inside the text stay and count, empty lines at the end do not:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// A newline anywhere means the text is already in its plain form. Otherwise it is taken as Base64,
// with blanks dropped first. A failed decode gives an empty string, hence no lines, and the
// parsers' line count refuses it.
std::string decodedText(std::string_view text) {
    if (text.find('\n') != std::string_view::npos) return std::string(text);
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\r' && c != '\t') compact += c;
    }
    const auto bytes = support::base64Decode(compact);
    if (!bytes) return {};
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::uint8_t>> lineBytes(std::string_view line) {
    return support::base64Decode(line);
}

// False covers a key or context that could not be built as well as a signature that does not
// match, so a caller cannot tell them apart.
bool ed25519Verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* message,
                   std::size_t size, const std::array<std::uint8_t, 64>& signature) {
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx) return false;
    // Ed25519 does its own hashing, so no digest is named, and the message has to go through the
    // one-shot EVP_DigestVerify call.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message, size) == 1;
}

// The seed must be 32 bytes: another size yields no key and ends in the exception.
std::array<std::uint8_t, 64> ed25519Sign(const std::vector<std::uint8_t>& seed,
                                         const std::uint8_t* message, std::size_t size) {
    std::array<std::uint8_t, 64> out{};
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    std::size_t length = out.size();
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), out.data(), &length, message, size) != 1) {
        throw std::runtime_error("signature Ed25519 impossible");
    }
    return out;
}

// An empty result means that hashing failed; verifyRelease tests for it before it checks the
// signature.
std::vector<std::uint8_t> blake2b512(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1) {
        return {};
    }
    digest.resize(length);
    return digest;
}

constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

// Cuts at the dots and refuses the whole text if one part is bad: "1.10" gives {1, 10}, while "",
// "1..2", "1." and "1.2b" give nothing.
std::optional<std::vector<long long>> versionParts(std::string_view text) {
    std::vector<long long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Nine characters at most keep a part below 1,000,000,000, so the conversion cannot
        // overflow.
        if (part.empty() || part.size() > 9) return std::nullopt;
        long long value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops quietly at the first character it cannot use, so the end pointer must
        // be compared too: "2b" would otherwise pass as 2.
        if (ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

}  // namespace

std::optional<ReleasePublicKey> parseReleasePublicKey(std::string_view text) {
    const std::string decoded = decodedText(text);
    const auto ls = lines(decoded);
    // The count is tested first because ls[0] and ls[1] exist only if it holds.
    if (ls.size() != 2 || ls[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
        return std::nullopt;
    }
    const auto bytes = lineBytes(ls[1]);
    // 42 bytes are the 2 letters, the 8-byte key id and the 32-byte key, which the copies below
    // take at offsets 2 and 10.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
    ReleasePublicKey key;
    std::copy(bytes->begin() + 2, bytes->begin() + 10, key.keyId.begin());
    std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
    return key;
}

std::optional<ReleaseSignature> parseReleaseSignature(std::string_view text) {
    const std::string decoded = decodedText(text);
    const auto ls = lines(decoded);
    if (ls.size() != 4 || ls[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        ls[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
        return std::nullopt;
    }
    const auto sig = lineBytes(ls[1]);
    const auto global = lineBytes(ls[3]);
    // 74 bytes are the 2 letters, the 8-byte key id and the 64-byte signature; the global
    // signature is 64 bytes with no header.
    if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::nullopt;
    ReleaseSignature out;
    if ((*sig)[0] != 'E') return std::nullopt;
    // The case of the second letter picks the signed message: 'D' the BLAKE2b-512 digest, 'd' the
    // package bytes themselves.
    if ((*sig)[1] == 'D') out.prehashed = true;
    else if ((*sig)[1] != 'd') return std::nullopt;
    std::copy(sig->begin() + 2, sig->begin() + 10, out.keyId.begin());
    std::copy(sig->begin() + 10, sig->end(), out.signature.begin());
    // Copied, since the view dies with `decoded`. The prefix is left out because the global
    // signature covers only the text after it.
    out.trustedComment = std::string(ls[2].substr(kTrustedPrefix.size()));
    std::copy(global->begin(), global->end(), out.globalSignature.begin());
    return out;
}

// The first tag at the start or after a blank decides, even if its value is malformed. In
// "subversion:9 version:1.2.3" the match at index 3 follows a 'b' and is skipped, so the result is
// "1.2.3".
std::optional<std::string> signedVersion(std::string_view comment) {
    constexpr std::string_view kTag = "version:";
    std::size_t at = 0;
    while ((at = comment.find(kTag, at)) != std::string_view::npos) {
        if (at == 0 || comment[at - 1] == ' ' || comment[at - 1] == '\t') {
            const std::size_t start = at + kTag.size();
            std::size_t end = comment.find_first_of(" \t", start);
            if (end == std::string_view::npos) end = comment.size();
            const std::string_view value = comment.substr(start, end - start);
            if (versionParts(value)) return std::string(value);
            return std::nullopt;
        }
        at += kTag.size();
    }
    return std::nullopt;
}

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
    auto pa = versionParts(a);
    auto pb = versionParts(b);
    if (!pa || !pb) return std::nullopt;
    // The shorter version is padded with zeros, so "1.2" equals "1.2.0"; parts compare as numbers,
    // so "1.10" is above "1.9".
    const std::size_t n = std::max(pa->size(), pb->size());
    pa->resize(n, 0);
    pb->resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    return 0;
}

Result<std::string> verifyRelease(const std::vector<std::uint8_t>& package,
                                  std::string_view signatureText, std::string_view publicKeyText,
                                  std::string_view claimed, std::string_view current) {
    const auto key = parseReleasePublicKey(publicKeyText);
    if (!key) return Failure{"clé publique de mise à jour illisible", {}};
    const auto sig = parseReleaseSignature(signatureText);
    if (!sig) return Failure{"signature de la mise à jour illisible", {}};
    if (sig->keyId != key->keyId) {
        return Failure{"la mise à jour est signée par une autre clé", {}};
    }
    bool valid = false;
    if (sig->prehashed) {
        const auto digest = blake2b512(package);
        valid = !digest.empty() && ed25519Verify(key->key, digest.data(), digest.size(), sig->signature);
    } else {
        valid = ed25519Verify(key->key, package.data(), package.size(), sig->signature);
    }
    if (!valid) return Failure{"signature de la mise à jour invalide", {}};
    // The second signature covers the 64 bytes of the first followed by the comment, which ties
    // the comment to this package: one taken from another release fails here.
    std::vector<std::uint8_t> global(sig->signature.begin(), sig->signature.end());
    global.insert(global.end(), sig->trustedComment.begin(), sig->trustedComment.end());
    if (!ed25519Verify(key->key, global.data(), global.size(), sig->globalSignature)) {
        return Failure{"commentaire signé de la mise à jour invalide", {}};
    }
    // The comment is read for its version only now that its signature has been checked; keep this
    // order.
    const auto version = signedVersion(sig->trustedComment);
    if (!version) return Failure{"la signature ne précise pas la version", {}};
    // Compared as text, so a signed "1.2" does not match an announced "1.2.0", although
    // compareVersions calls them equal.
    if (*version != claimed) {
        return Failure{"la version signée (" + *version + ") diffère de la version annoncée", {}};
    }
    const auto order = compareVersions(*version, current);
    // An equal version is refused like an older one, and so is a `current` that cannot be read as
    // a version.
    if (!order || *order <= 0) {
        return Failure{"la version signée (" + *version + ") n'est pas plus récente", {}};
    }
    return *version;
}

// The public key is derived from the random seed, but the key id is drawn separately and says
// nothing about the key. The two lines are encoded once more as a whole, the wrapping that
// decodedText removes.
ReleaseKeyPair makeReleaseKeyPair() {
    ReleaseKeyPair pair;
    const auto seed = storage::randomBytes(32);
    pair.privateKey = seed;
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    std::array<std::uint8_t, 32> pub{};
    std::size_t length = pub.size();
    if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), pub.data(), &length) != 1) {
        throw std::runtime_error("clé Ed25519 impossible");
    }
    const auto id = storage::randomBytes(8);
    std::copy(id.begin(), id.end(), pair.keyId.begin());
    std::vector<std::uint8_t> line = {'E', 'd'};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), pub.begin(), pub.end());
    std::string text = "untrusted comment: minisign public key\n" +
                       support::base64Encode(line.data(), line.size()) + "\n";
    pair.publicKeyText = support::base64Encode(text);
    return pair;
}

// `trustedComment` must be a single line: a newline in it makes a fifth line, which
// parseReleaseSignature refuses, and a final carriage return is stripped on reading, so the global
// signature no longer matches.
std::string signRelease(const std::vector<std::uint8_t>& package, const ReleaseKeyPair& keys,
                        std::string_view trustedComment, bool prehashed) {
    std::array<std::uint8_t, 64> sig{};
    if (prehashed) {
        const auto digest = blake2b512(package);
        sig = ed25519Sign(keys.privateKey, digest.data(), digest.size());
    } else {
        sig = ed25519Sign(keys.privateKey, package.data(), package.size());
    }
    std::vector<std::uint8_t> line = {'E', std::uint8_t(prehashed ? 'D' : 'd')};
    line.insert(line.end(), keys.keyId.begin(), keys.keyId.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // Same bytes in the same order as verifyRelease rebuilds them: the raw signature without its
    // header, then the comment without its prefix.
    std::vector<std::uint8_t> global(sig.begin(), sig.end());
    global.insert(global.end(), trustedComment.begin(), trustedComment.end());
    const auto globalSig = ed25519Sign(keys.privateKey, global.data(), global.size());
    return "untrusted comment: signature from minisign secret key\n" +
           support::base64Encode(line.data(), line.size()) + "\ntrusted comment: " +
           std::string(trustedComment) + "\n" +
           support::base64Encode(globalSig.data(), globalSig.size()) + "\n";
}

}  // namespace genogram::update
