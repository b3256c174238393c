/*
 * Checks the encryption, key derivation and secret handling that storage relies on. AES-GCM and
 * PBKDF2 are compared with vector files, whose hex fields are turned into bytes first and whose
 * case number is printed on a mismatch. The other tests mostly use random keys, so they look at
 * round trips and refusals instead of fixed output.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../test_json.h"
#include "storage/crypto.h"
#include "support/base64.h"

using namespace genogram;
using namespace genogram::storage;

namespace {

// A file that cannot be opened leaves the stream empty, so parse then receives an empty text.
Json loadVectors(const char* name) {
    std::ifstream in(std::string(DURADOZEDI_TEST_DATA) + "/vectors/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return genogram::testing::parse(ss.str());
}

// Reads two digits per byte, so "0aff" gives 0x0A and 0xFF. An empty string gives no bytes, and an
// odd last digit is left out.
std::vector<std::uint8_t> hex(const std::string& h) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace

TEST(Crypto, AesGcmAgainstPublishedVectors) {
    const Json v = loadVectors("aes_gcm_256.json");
    int checked = 0;
    for (const auto& group : v["testGroups"]) {
        // Only 12-byte nonces with 16-byte tags are accepted. Groups of other sizes still run, and
        // must be refused even where the file calls a case valid.
        const bool usable = group["ivSize"] == 96 && group["tagSize"] == 128;
        for (const auto& t : group["tests"]) {
            const auto key = hex(t["key"]);
            const auto iv = hex(t["iv"]);
            auto sealed = hex(t["ct"]);
            const auto tag = hex(t["tag"]);
            // Decryption takes the tag directly after the ciphertext in one buffer, while the file
            // keeps them apart.
            sealed.insert(sealed.end(), tag.begin(), tag.end());
            const auto opened = detail::aesGcmDecrypt(key.data(), key.size(), iv, sealed);
            const bool valid = t["result"] == "valid" && usable;
            EXPECT_EQ(opened.has_value(), valid) << "case " << t["tcId"];
            if (valid && opened) {
                EXPECT_EQ(*opened, hex(t["msg"])) << "case " << t["tcId"];
                const auto msg = hex(t["msg"]);
                // With key and nonce fixed, GCM gives the same bytes each time, so the output can
                // be compared exactly.
                EXPECT_EQ(detail::aesGcmEncrypt(key.data(), key.size(), iv, msg.data(), msg.size()), sealed)
                    << "case " << t["tcId"];
            }
            ++checked;
        }
    }
    // Without this count, an empty or shortened file would pass with nothing checked.
    EXPECT_EQ(checked, 87);
}

TEST(Crypto, Pbkdf2AgainstPublishedVectors) {
    const Json v = loadVectors("pbkdf2_hmacsha256.json");
    for (const auto& t : v["tests"]) {
        const auto password = hex(t["password"]);
        // Passing the length keeps any zero byte inside a password from cutting it short.
        const SecureBytes k = deriveKey(std::string_view(reinterpret_cast<const char*>(password.data()), password.size()),
                                        hex(t["salt"]), t["iterationCount"].get<std::uint32_t>(),
                                        t["dkLen"].get<std::size_t>());
        const auto expected = hex(t["dk"]);
        EXPECT_EQ(std::vector<std::uint8_t>(k.data(), k.data() + k.size()), expected) << "case " << t["tcId"];
    }
}

TEST(Crypto, PasswordBytesAreTheUtf8AsTyped) {
    // "é" typed precomposed and decomposed are different secrets: no normalisation.
    const std::vector<std::uint8_t> salt(16, 7);
    // C3 A9 is one code point, while e followed by CC 81 is a letter and a combining accent. They
    // look the same on screen.
    const SecureBytes a = deriveKey("caf\xc3\xa9", salt, 10);
    const SecureBytes b = deriveKey("cafe\xcc\x81", salt, 10);
    EXPECT_NE(a.view(), b.view());
}

TEST(Crypto, SealAndOpen) {
    const SecureBytes key = randomSecret(kKeyBytes);
    const SealedText one = seal(key, "dossier de Camille");
    const SealedText two = seal(key, "dossier de Camille");
    EXPECT_NE(one.iv, two.iv);  // a fresh nonce every time
    // Reusing a nonce under one key would break GCM's secrecy, so sealing equal texts must give
    // different data.
    EXPECT_NE(one.data, two.data);
    EXPECT_EQ(support::base64Decode(one.iv)->size(), kIvBytes);
    EXPECT_EQ(open(key, one), "dossier de Camille");

    SealedText flipped = one;
    auto bytes = *support::base64Decode(flipped.data);
    // One changed bit is enough: authentication must fail and give no text at all.
    bytes[3] ^= 0x01;
    flipped.data = support::base64Encode(bytes.data(), bytes.size());
    EXPECT_FALSE(open(key, flipped));
    EXPECT_FALSE(open(randomSecret(kKeyBytes), one));
    // A nonce of another length or data shorter than a tag is refused outright.
    SealedText longIv = one;
    longIv.iv = support::base64Encode(std::string(16, 'x'));
    EXPECT_FALSE(open(key, longIv));
    SealedText shortData = one;
    // Fifteen bytes is one short of the 16-byte tag.
    shortData.data = support::base64Encode(std::string(15, 'x'));
    EXPECT_FALSE(open(key, shortData));
    SealedText notBase64 = one;
    notBase64.iv = "***";
    EXPECT_FALSE(open(key, notBase64));
}

TEST(Crypto, SecretsStayInSecureMemory) {
    const SecureBytes master = randomSecret(32);
    const SecureBytes text = base64EncodeSecret(master);
    // Base64 writes 4 characters per started group of 3 bytes: 32 bytes make 11 groups, so 44.
    EXPECT_EQ(text.size(), 44u);
    EXPECT_EQ(text.view(), support::base64Encode(master.view()));
    const auto back = base64DecodeSecret(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->view(), master.view());
    // Three characters are not a whole base64 group of four.
    EXPECT_FALSE(base64DecodeSecret(SecureBytes("abc", 3)));
    SecureBytes moved = std::move(*base64DecodeSecret(text));
    EXPECT_EQ(moved.size(), 32u);
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

TEST(Crypto, SelfTestPasses) { EXPECT_TRUE(cryptoSelfTest()); }
