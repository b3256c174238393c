#pragma once
// The cryptographic building blocks of the vault: PBKDF2-HMAC-SHA-256 key
// derivation, AES-256-GCM sealing of texts, random bytes. Keys and every
// text that encodes a key live in SecureBytes, which OpenSSL allocates from
// its secure heap and cleanses when released.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace genogram::storage {

class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(std::size_t size);
    SecureBytes(const void* data, std::size_t size);
    ~SecureBytes();
    SecureBytes(const SecureBytes& other);
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }
    void clear();

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Prepares OpenSSL's secure heap (locked memory where the system allows it).
void initSecureMemory();

std::vector<std::uint8_t> randomBytes(std::size_t count);
SecureBytes randomSecret(std::size_t count);

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kIvBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kSaltBytes = 16;

// PBKDF2-HMAC-SHA-256 of the secret's bytes, exactly as given.
SecureBytes deriveKey(std::string_view secret, const std::vector<std::uint8_t>& salt,
                      std::uint32_t iterations, std::size_t length = kKeyBytes);

// An AES-GCM sealed text: Base64 of the 12-byte nonce, and Base64 of the
// ciphertext followed by its 16-byte tag.
struct SealedText {
    std::string iv;
    std::string data;
};

SealedText seal(const SecureBytes& key, std::string_view plaintext);
// Nothing when the nonce is not 12 bytes, the data is shorter than a tag or
// the tag does not match.
std::optional<std::string> open(const SecureBytes& key, const SealedText& sealed);
// The same, for secrets: the plaintext stays in secure memory.
std::optional<SecureBytes> openSecret(const SecureBytes& key, const SealedText& sealed);
SealedText sealSecret(const SecureBytes& key, const SecureBytes& plaintext);

// Base64 of a secret, and back, without the text ever leaving secure memory.
SecureBytes base64EncodeSecret(const SecureBytes& bytes);
std::optional<SecureBytes> base64DecodeSecret(const SecureBytes& text);

namespace detail {
// Raw AES-256-GCM with a given nonce (ciphertext || tag), for known-answer tests.
std::vector<std::uint8_t> aesGcmEncrypt(const std::uint8_t* key, std::size_t keySize,
                                        const std::vector<std::uint8_t>& iv,
                                        const std::uint8_t* plaintext, std::size_t size);
// Nothing when the tag fails; only 12-byte nonces are accepted.
std::optional<std::vector<std::uint8_t>> aesGcmDecrypt(const std::uint8_t* key,
                                                       std::size_t keySize,
                                                       const std::vector<std::uint8_t>& iv,
                                                       const std::vector<std::uint8_t>& sealed);
}  // namespace detail

// Known-answer test of the derivation and the cipher; false when either
// gives a wrong result (the program then refuses to touch any record).
bool cryptoSelfTest();

}  // namespace genogram::storage
