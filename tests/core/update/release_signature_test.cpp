// Signed updates: only a package signed by the configured key, whose signed
// comment names a newer version equal to the announced one, is accepted.
#include <gtest/gtest.h>

#include "update/release_signature.h"
#include "support/base64.h"

using namespace genogram::update;

namespace {

// The zero byte makes sure that the package is handled by its length and not as text ending at the
// first zero.
const std::vector<std::uint8_t> kPackage = {'p', 'a', 'c', 'k', 'a', 'g', 'e', 0, 1, 2};

}  // namespace

TEST(ReleaseSignature, KeyTextHasTheConfiguredShape) {
    const ReleaseKeyPair keys = makeReleaseKeyPair();
    const auto decoded = genogram::support::base64Decode(keys.publicKeyText);
    ASSERT_TRUE(decoded);
    const std::string text(decoded->begin(), decoded->end());
    const auto secondLine = text.substr(text.find('\n') + 1);
    // 56 Base64 characters carry 42 bytes.
    EXPECT_EQ(secondLine.size(), 57u);  // 56 Base64 characters and the line feed
    const auto key = parseReleasePublicKey(keys.publicKeyText);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->keyId, keys.keyId);
    EXPECT_TRUE(parseReleasePublicKey(text));  // the two lines as they are
    // Being well-formed Base64 is not enough to pass as a key.
    EXPECT_FALSE(parseReleasePublicKey("bm90IGEga2V5"));
}

TEST(ReleaseSignature, VerifyTable) {
    const ReleaseKeyPair keys = makeReleaseKeyPair();
    const ReleaseKeyPair other = makeReleaseKeyPair();
    const std::string good = signRelease(kPackage, keys, "timestamp:1 version:0.15.0");
    // The last argument, false, signs the package in the plain form; by default it is signed
    // prehashed.
    const std::string legacy = signRelease(kPackage, keys, "version:0.15.0 file:x", false);

    std::string forgedComment = good;
    // Both versions are 14 characters long with their label, so only the signed comment differs
    // and the rest of the signature text stays the same.
    forgedComment.replace(forgedComment.find("version:0.15.0"), 14, "version:0.16.0");

    std::vector<std::uint8_t> tampered = kPackage;
    // Flips one bit of the last byte, from 2 to 3.
    tampered.back() ^= 1;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> package;
        std::string signature;
        std::string key;
        std::string claimed;
        bool accepted;
    };
    // Each refused row is built to reach one particular check. Signing with the other private key
    // under our id gets past the id, so the signature itself must fail. The altered comment is
    // paired with a claim of 0.16.0, so the versions agree and only the signature over the comment
    // can refuse it.
    const Case cases[] = {
        {"good, prehashed", kPackage, good, keys.publicKeyText, "0.15.0", true},
        {"good, plain, signature given in Base64", kPackage,
         genogram::support::base64Encode(legacy), keys.publicKeyText, "0.15.0", true},
        {"package changed", tampered, good, keys.publicKeyText, "0.15.0", false},
        {"another key id", kPackage, good, other.publicKeyText, "0.15.0", false},
        {"signed by another key under our id", kPackage,
         signRelease(kPackage, ReleaseKeyPair{"", keys.keyId, other.privateKey}, "version:0.15.0"),
         keys.publicKeyText, "0.15.0", false},
        {"trusted comment altered", kPackage, forgedComment, keys.publicKeyText, "0.16.0", false},
        {"manifest claims more than was signed", kPackage, good, keys.publicKeyText, "0.16.0", false},
        {"signed version not newer", kPackage, signRelease(kPackage, keys, "version:0.14.1"),
         keys.publicKeyText, "0.14.1", false},
        {"older package", kPackage, signRelease(kPackage, keys, "version:0.9.3"), keys.publicKeyText,
         "0.9.3", false},
        {"no version signed", kPackage, signRelease(kPackage, keys, "timestamp:1"),
         keys.publicKeyText, "0.15.0", false},
        {"garbage signature", kPackage, "untrusted comment: x\nAAAA\n", keys.publicKeyText, "0.15.0",
         false},
    };
    for (const Case& c : cases) {
        // 0.14.1 is the installed version. A signed 0.14.1 is therefore refused as equal and 0.9.3
        // as older, even though signature and claim are right.
        const auto result = verifyRelease(c.package, c.signature, c.key, c.claimed, "0.14.1");
        EXPECT_EQ(result.ok(), c.accepted) << c.name << (result.ok() ? "" : ": " + result.failure().key);
        if (result.ok()) {
            // An accepted release yields its version.
            EXPECT_EQ(result.value(), c.claimed);
        }
    }
}

TEST(ReleaseSignature, Versions) {
    EXPECT_EQ(compareVersions("0.14.1", "0.14.1"), 0);
    // Parts are compared as numbers: 10 is above 9, while a comparison as text would put it below.
    EXPECT_EQ(compareVersions("0.14.10", "0.14.9"), 1);
    EXPECT_EQ(compareVersions("1.0", "0.99.99"), 1);
    // A missing part counts as zero.
    EXPECT_EQ(compareVersions("0.14", "0.14.0"), 0);
    EXPECT_EQ(compareVersions("0.14.1", "0.15.0"), -1);
    // A version with anything but dotted numbers gives no result at all, so a caller must handle
    // that case apart from equal, older and newer.
    EXPECT_FALSE(compareVersions("0.15.0-beta", "0.14.1"));
    EXPECT_FALSE(compareVersions("", "0.14.1"));
    EXPECT_EQ(signedVersion("timestamp:5 version:1.2.3 file:a"), "1.2.3");
    // The label must begin a word of the comment; finding it inside "subversion:" does not count.
    EXPECT_FALSE(signedVersion("subversion:1.2.3"));
    EXPECT_FALSE(signedVersion("version:x"));
}
