/*
 * Seals and opens texts and secrets with AES-GCM, derives keys from passwords, and converts
 * secrets to and from Base64. Both sealing calls meet in sealBytes, which draws a nonce, encrypts
 * and encodes; both opening calls run decode, then aesGcmDecrypt. Failures while producing
 * something throw, whereas sealed input that does not check out yields an empty optional, so a
 * wrong key and damaged data look alike. initSecureMemory belongs before the first SecureBytes,
 * because buffers allocated earlier come from the ordinary heap.
 */
#include "storage/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/base64.h"

namespace genogram::storage {

// --- SecureBytes -------------------------------------------------------------

SecureBytes::SecureBytes(std::size_t size) : size_(size) {
    // An empty buffer allocates nothing: data_ is null exactly when size_ is 0, and clear and both
    // moves keep that pairing.
    if (size_ == 0) return;
    data_ = static_cast<std::uint8_t*>(OPENSSL_secure_zalloc(size_));
    if (data_ == nullptr) throw std::bad_alloc();
}

SecureBytes::SecureBytes(const void* data, std::size_t size) : SecureBytes(size) {
    if (size_ != 0) std::memcpy(data_, data, size_);
}

SecureBytes::~SecureBytes() { clear(); }

SecureBytes::SecureBytes(const SecureBytes& other) : SecureBytes(other.data_, other.size_) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        // The copy is made before the old bytes are released, so a failed allocation throws with
        // this object unchanged.
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    // On self-move, clear would destroy the very bytes about to be taken over.
    if (this != &other) {
        clear();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void SecureBytes::clear() {
    // The wipe needs the size, so it is reset only afterwards. The null pointer makes a second
    // call do nothing.
    if (data_ != nullptr) OPENSSL_secure_clear_free(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void initSecureMemory() {
    // Sets up a heap of 65536 bytes with blocks of at least 32, once per process. When that heap
    // exists, a SecureBytes that does not fit in it throws bad_alloc rather than taking ordinary
    // memory.
    if (CRYPTO_secure_malloc_initialized() == 0) {
        // Locked memory may be refused by the system; OpenSSL then falls back
        // to ordinary memory, still cleansed on release.
        (void)CRYPTO_secure_malloc_init(1 << 16, 32);
    }
}

// --- Random ------------------------------------------------------------------

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    if (count != 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("random generator failure");
    }
    return out;
}

SecureBytes randomSecret(std::size_t count) {
    SecureBytes out(count);
    // RAND_priv_bytes draws from a generator kept apart from the one behind public values such as
    // nonces, and writes straight into the secure buffer.
    if (count != 0 && RAND_priv_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("random generator failure");
    }
    return out;
}

// --- Key derivation --------------------------------------------------------

SecureBytes deriveKey(std::string_view secret, const std::vector<std::uint8_t>& salt,
                      std::uint32_t iterations, std::size_t length) {
    // A wrong secret raises no error here: it gives another key, noticed only when a tag fails to
    // match. Salt, iterations and length must be repeated exactly to get the same key.
    SecureBytes out(length);
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(length), out.data()) != 1) {
        throw std::runtime_error("key derivation failure");
    }
    return out;
}

// --- AES-256-GCM -----------------------------------------------------------

namespace detail {

namespace {
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// The key length alone picks the AES variant. A length other than 16, 24 or 32 gives null, which
// aesGcmEncrypt turns into an exception and aesGcmDecrypt into an empty result.
const EVP_CIPHER* cipherFor(std::size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_gcm();
        case 24: return EVP_aes_192_gcm();
        case 32: return EVP_aes_256_gcm();
        default: return nullptr;
    }
}
}  // namespace

// The nonce must never repeat under one key, or GCM loses both secrecy and authenticity; that is
// left to the caller, and sealBytes draws a random one each time. A 10-byte plaintext gives 26
// bytes: ciphertext at 0 to 9, tag at 10 to 25.
std::vector<std::uint8_t> aesGcmEncrypt(const std::uint8_t* key, std::size_t keySize,
                                        const std::vector<std::uint8_t>& iv,
                                        const std::uint8_t* plaintext, std::size_t size) {
    const EVP_CIPHER* cipher = cipherFor(keySize);
    Ctx ctx(EVP_CIPHER_CTX_new());
    // EVP_EncryptInit_ex reads 12 bytes of nonce whatever the vector holds, hence the length check
    // before it.
    if (cipher == nullptr || !ctx || iv.size() != kIvBytes ||
        EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key, iv.data()) != 1) {
        throw std::runtime_error("cipher failure");
    }
    std::vector<std::uint8_t> out(size + kTagBytes);
    int len = 0;
    if (size != 0 &&
        EVP_EncryptUpdate(ctx.get(), out.data(), &len, plaintext, static_cast<int>(size)) != 1) {
        throw std::runtime_error("cipher failure");
    }
    int tail = 0;
    // The tag exists only after the final step. GCM adds no padding, so the ciphertext is as long
    // as the plaintext and the tag lands right behind it.
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + size) != 1) {
        throw std::runtime_error("cipher failure");
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> aesGcmDecrypt(const std::uint8_t* key,
                                                       std::size_t keySize,
                                                       const std::vector<std::uint8_t>& iv,
                                                       const std::vector<std::uint8_t>& sealed) {
    const EVP_CIPHER* cipher = cipherFor(keySize);
    // Checked before the subtraction below, which would wrap round to a huge size for input
    // shorter than a tag.
    if (cipher == nullptr || iv.size() != kIvBytes || sealed.size() < kTagBytes) {
        return std::nullopt;
    }
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key, iv.data()) != 1) {
        return std::nullopt;
    }
    const std::size_t size = sealed.size() - kTagBytes;
    std::vector<std::uint8_t> out(size);
    int len = 0;
    if (size != 0 &&
        EVP_DecryptUpdate(ctx.get(), out.data(), &len, sealed.data(), static_cast<int>(size)) != 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> tag(sealed.end() - kTagBytes, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) {
        return std::nullopt;
    }
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1) {
        // out already holds decrypted bytes at this point, but nothing vouches for them, so they
        // are wiped instead of returned.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    return out;
}

}  // namespace detail

namespace {

struct DecodedSealed {
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> data;
};

std::optional<DecodedSealed> decode(const SealedText& sealed) {
    auto iv = support::base64Decode(sealed.iv);
    auto data = support::base64Decode(sealed.data);
    if (!iv || !data || iv->size() != kIvBytes || data->size() < kTagBytes) return std::nullopt;
    return DecodedSealed{std::move(*iv), std::move(*data)};
}

SealedText sealBytes(const SecureBytes& key, const std::uint8_t* plaintext, std::size_t size) {
    const auto iv = randomBytes(kIvBytes);
    auto data = detail::aesGcmEncrypt(key.data(), key.size(), iv, plaintext, size);
    return SealedText{support::base64Encode(iv.data(), iv.size()),
                      support::base64Encode(data.data(), data.size())};
}

}  // namespace

SealedText seal(const SecureBytes& key, std::string_view plaintext) {
    return sealBytes(key, reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size());
}

SealedText sealSecret(const SecureBytes& key, const SecureBytes& plaintext) {
    return sealBytes(key, plaintext.data(), plaintext.size());
}

std::optional<std::string> open(const SecureBytes& key, const SealedText& sealed) {
    auto d = decode(sealed);
    if (!d) return std::nullopt;
    auto plain = detail::aesGcmDecrypt(key.data(), key.size(), d->iv, d->data);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::optional<SecureBytes> openSecret(const SecureBytes& key, const SealedText& sealed) {
    auto d = decode(sealed);
    if (!d) return std::nullopt;
    auto plain = detail::aesGcmDecrypt(key.data(), key.size(), d->iv, d->data);
    if (!plain) return std::nullopt;
    // aesGcmDecrypt returns an ordinary vector, so its bytes are copied to secure memory and then
    // overwritten; freeing alone would leave them in the heap.
    SecureBytes out(plain->data(), plain->size());
    OPENSSL_cleanse(plain->data(), plain->size());
    return out;
}

// --- Base64 of secrets ------------------------------------------------------

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

SecureBytes base64EncodeSecret(const SecureBytes& bytes) {
    const std::size_t n = bytes.size();
    SecureBytes out((n + 2) / 3 * 4);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint32_t b0 = bytes.data()[i];
        const std::uint32_t b1 = i + 1 < n ? bytes.data()[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < n ? bytes.data()[i + 2] : 0;
        // The bytes 4D 61 give v = 4D6100, whose 6-bit groups 19, 22 and 4 become T, W and E; with
        // no third byte the last place is filled with '=', giving TWE=.
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out.data()[o++] = static_cast<std::uint8_t>(kAlphabet[(v >> 18) & 63]);
        out.data()[o++] = static_cast<std::uint8_t>(kAlphabet[(v >> 12) & 63]);
        out.data()[o++] = static_cast<std::uint8_t>(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
        out.data()[o++] = static_cast<std::uint8_t>(i + 2 < n ? kAlphabet[v & 63] : '=');
    }
    return out;
}

std::optional<SecureBytes> base64DecodeSecret(const SecureBytes& text) {
    std::size_t n = text.size();
    if (n % 4 != 0) return std::nullopt;
    // At most two '=' count as padding. A third one stays in the data and is rejected by the
    // alphabet lookup, as in A===.
    std::size_t pad = 0;
    while (pad < 2 && n > pad && text.data()[n - 1 - pad] == '=') ++pad;
    SecureBytes out(n / 4 * 3 - pad);
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t o = 0;
    for (std::size_t i = 0; i < n - pad; ++i) {
        const char c = static_cast<char>(text.data()[i]);
        const char* p = std::strchr(kAlphabet, c);
        // strchr also matches the terminating zero of the alphabet, so a zero byte needs its own
        // test.
        if (c == '\0' || p == nullptr) return std::nullopt;
        // For TWE=, T and W make acc 1238 with 12 bits; shifting out 4 leaves 77, or 4D. E then
        // makes 10 bits and yields 61. Bytes already written linger higher up in acc, where the
        // mask cuts them off.
        acc = (acc << 6) | static_cast<std::uint32_t>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (o >= out.size()) return std::nullopt;
            out.data()[o++] = static_cast<std::uint8_t>((acc >> bits) & 0xFF);
        }
    }
    acc = 0;
    if (o != out.size()) return std::nullopt;
    return out;
}

// --- Self-test ----------------------------------------------------------------

bool cryptoSelfTest() {
    // PBKDF2-HMAC-SHA-256, "password" / "salt", 1 iteration (RFC 7914 and
    // published vectors), first 32 bytes.
    static const std::uint8_t kDerived[] = {
        0x12, 0x0f, 0xb6, 0xcf, 0xfc, 0xf8, 0xb3, 0x2c, 0x43, 0xe7, 0x22, 0x52, 0x56, 0xc4, 0xf8, 0x37,
        0xa8, 0x65, 0x48, 0xc9, 0x2c, 0xcc, 0x35, 0x48, 0x08, 0x05, 0x98, 0x7c, 0xb7, 0x0b, 0xe1, 0x7b};
    const std::vector<std::uint8_t> salt = {'s', 'a', 'l', 't'};
    const SecureBytes k = deriveKey("password", salt, 1);
    if (std::memcmp(k.data(), kDerived, sizeof kDerived) != 0) return false;

    // AES-256-GCM of an empty message under a zero key and nonce (the
    // published GCM test case 13): only the tag.
    static const std::uint8_t kTag[] = {0x53, 0x0f, 0x8a, 0xfb, 0xc7, 0x45, 0x36, 0xb9,
                                        0xa9, 0x63, 0xb4, 0xf1, 0xc4, 0xcb, 0x73, 0x8b};
    const std::uint8_t zeroKey[32] = {};
    const std::vector<std::uint8_t> zeroIv(kIvBytes, 0);
    // Called below the level of seal, which picks its own random nonce and so cannot reproduce a
    // fixed result.
    const auto sealed = detail::aesGcmEncrypt(zeroKey, 32, zeroIv, nullptr, 0);
    if (sealed.size() != kTagBytes || std::memcmp(sealed.data(), kTag, kTagBytes) != 0) return false;
    auto opened = detail::aesGcmDecrypt(zeroKey, 32, zeroIv, sealed);
    if (!opened || !opened->empty()) return false;
    auto tampered = sealed;
    // One flipped bit in the tag must make decryption fail; a decryptor that ignored the tag would
    // pass the checks above.
    tampered[0] ^= 1;
    return !detail::aesGcmDecrypt(zeroKey, 32, zeroIv, tampered);
}

}  // namespace genogram::storage
