/*
 * Checks the backup format from end to end: the checksum, the stamped plain text, the sealed
 * envelope and its reopening. A record becomes text through plainBackupText, sealBackupText wraps
 * that text when a vault is open, and openBackupText or readBackup brings it back. The BackupTest
 * cases share the fixture's store, vault and session, so creating or locking the vault changes
 * what sealing does next. A fresh VaultSession stands for a device that does not hold the key.
 */
#include <gtest/gtest.h>

#include "../test_json.h"
#include "i18n/translate.h"
#include "storage/backup.h"
#include "storage/backup_import.h"
#include "support/base64.h"
#include "storage_fixture.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::storage::testing::StorageFixture;
using genogram::testing::parse;

// Hashing goes by UTF-16 unit, not by UTF-8 byte: "é" is one round over 0x00E9, though it takes
// two bytes in UTF-8, and the emoji is two rounds, one for each surrogate. The empty text gives
// the 32-bit FNV offset basis unchanged.
TEST(BackupChecksum, Fnv1aOverUtf16Units) {
    EXPECT_EQ(backupChecksum("abc"), "1a47e90b");
    EXPECT_EQ(backupChecksum("é"), "6c0b6c44");
    EXPECT_EQ(backupChecksum(""), "811c9dc5");
    EXPECT_EQ(backupChecksum("😀"), "cb31c4b8");
}

TEST(BackupChecksum, StampAndCheck) {
    const Json doc = parse(R"({"version":6,"patientId":"p","nodes":[{"id":"a","checksum":"x"}],"edges":[],"nextId":2,"ordreDisposition":{"-1":["a"],"0":["b"]}})");
    const Json stamped = stampBackup(doc, 1'781'524'381'999);
    EXPECT_EQ(stamped["exportedAt"], "2026-06-15T11:53:01.999Z");
    // The checksum must come last among the members; prev(end()) reads the final one, which works
    // because Json keeps insertion order.
    EXPECT_EQ(std::prev(stamped.end()).key(), "checksum");
    EXPECT_EQ(checkBackupChecksum(stamped), ChecksumStatus::ok);
    // The canonical text puts array-index members first and keeps nested checksums.
    EXPECT_EQ(canonicalBackupText(stamped),
              R"({"version":6,"patientId":"p","nodes":[{"id":"a","checksum":"x"}],"edges":[],"nextId":2,"ordreDisposition":{"0":["b"],"-1":["a"]}})");

    // Re-indenting keeps ok; changing exportedAt keeps ok.
    Json reread = parse(support::toIndentedJsonText(stamped));
    // The check hashes the canonical text, which has neither whitespace nor the top-level
    // exportedAt and checksum, so indentation and the export date cannot break it.
    EXPECT_EQ(checkBackupChecksum(reread), ChecksumStatus::ok);
    reread["exportedAt"] = "2000-01-01T00:00:00.000Z";
    EXPECT_EQ(checkBackupChecksum(reread), ChecksumStatus::ok);
    // Edited checksum, edited content, reordered members: mismatch.
    Json edited = stamped;
    edited["checksum"] = "00000000";
    EXPECT_EQ(checkBackupChecksum(edited), ChecksumStatus::mismatch);
    edited = stamped;
    edited["nextId"] = 3;
    EXPECT_EQ(checkBackupChecksum(edited), ChecksumStatus::mismatch);
    const std::string text = support::toJsonText(stamped);
    std::string swapped = text;
    // The 27 characters replaced are exactly the first two members, and the new text has the same
    // length. Only the order changes, which is enough for a mismatch because the canonical text
    // keeps the order of ordinary members.
    swapped.replace(swapped.find(R"("version":6,"patientId":"p")"), 27, R"("patientId":"p","version":6)");
    EXPECT_EQ(checkBackupChecksum(parse(swapped)), ChecksumStatus::mismatch);
    // Without a checksum: absent, no warning.
    Json none = stamped;
    none.erase("checksum");
    EXPECT_EQ(checkBackupChecksum(none), ChecksumStatus::absent);
    // A checksum that is not a string counts as absent, not as a mismatch, so the reader is not
    // warned.
    none["checksum"] = 5;
    EXPECT_EQ(checkBackupChecksum(none), ChecksumStatus::absent);
}

// The members of an export in their order; the names come from the index
// person when there is one, else from the record's own copies.
TEST(BackupContent, MembersInOrderAndTheIdentityOfTheIndexPerson) {
    struct Case {
        const char* name;
        bool indexPerson;
        bool ordre;
        const char* firstName;
        std::vector<std::string> members;
    };
    const std::vector<std::string> all{"version", "patientId", "firstName", "lastName", "birthDate", "nodes",
                                       "edges", "nextId", "ordreDisposition", "exportedAt", "checksum"};
    std::vector<std::string> noOrdre = all;
    // Index 8 is ordreDisposition, which is left out of the export when the document has no layout
    // order.
    noOrdre.erase(noOrdre.begin() + 8);
    for (const Case& c : {Case{"index person, layout order", true, true, "Noé", all},
                          Case{"no index person, no layout order", false, false, "Ana", noOrdre}}) {
        SCOPED_TRACE(c.name);
        // The record's own names and birth date all differ from those in the document, so each
        // expected value shows which of the two it was taken from.
        PatientRecord r;
        r.id = "patient-1";
        r.firstName = "Ana";
        r.lastName = "Lopez";
        r.birthDate = "1970";
        r.document = document::newRecordDocument("Noé", "Durand", "vers 1990");
        if (!c.indexPerson) {
            // The person is copied, changed and wrapped in a new node that replaces the first one.
            // With isPatient off, the document has no index person left and the export falls back
            // on the record's fields.
            document::PersonNode p = *r.document.nodes[0]->person();
            p.metadata.isPatient = false;
            r.document.nodes[0] = document::makeNode(std::move(p));
        }
        if (c.ordre) r.document.ordreDisposition = std::vector<document::RowOrder>{{"0", {"patient"}}};
        const Json content = parse(plainBackupText(r, 1'781'524'381'999));
        std::vector<std::string> members;
        for (auto it = content.begin(); it != content.end(); ++it) members.push_back(it.key());
        EXPECT_EQ(members, c.members);
        EXPECT_EQ(content["version"], 6);
        EXPECT_EQ(content["patientId"], "patient-1");
        EXPECT_EQ(content["firstName"], c.firstName);
        EXPECT_EQ(content["lastName"], c.indexPerson ? "Durand" : "Lopez");
        EXPECT_EQ(content["birthDate"], c.indexPerson ? "vers 1990" : "1970");
        EXPECT_EQ(checkBackupChecksum(content), ChecksumStatus::ok);
    }
}

TEST(BackupFileNames, Forms) {
    // The manual name carries only the day, so two exports on one day get the same name.
    EXPECT_EQ(manualExportFileName(1'781'524'381'999), "vuvezoduzo-2026-06-15.json");
    // The month counts from 1, and month, day, hour and minute are padded to two digits.
    EXPECT_EQ(siblingSafetyCopyFileName(2026, 3, 5, 9, 7),
              "vuvezoduzo-avant-migration-fratrie-2026-03-05-09h07.json");
}

class BackupTest : public StorageFixture {
protected:
    PatientRecord record() {
        return store->createRecord({"Camille", "Martin", "1985"}).value();
    }
};

TEST_F(BackupTest, PlainWhenNoVaultRefusedWhenLocked) {
    const auto r = record();
    const std::string plain = plainBackupText(r, 0);
    // Without a vault, sealing hands the text back unchanged, so callers can pass every export
    // through it.
    EXPECT_EQ(sealBackupText(plain, *session).value(), plain);
    const Json doc = parse(plain);
    std::vector<std::string> members;
    for (auto it = doc.begin(); it != doc.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"version", "patientId", "firstName", "lastName",
                                                 "birthDate", "nodes", "edges", "nextId",
                                                 "exportedAt", "checksum"}));
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    // Creating the vault leaves the session open, so it has to be locked here. A locked vault
    // makes sealing fail rather than fall back to plain text.
    vault->lockVault();
    EXPECT_EQ(sealBackupText(plain, *session).failure().key, "coffre.err.exportVerrouille");
}

TEST_F(BackupTest, SealedBackupOpensByteForByteAndAfterAPasswordChange) {
    const auto r = record();
    // Passing true asks for a recovery code, which is returned once here and gives the envelope
    // its recovery member.
    const std::string code = *vault->createVault("first password", true).value();
    const std::string plain = plainBackupText(r, 1'781'524'381'999);
    const std::string sealed = sealBackupText(plain, *session).value();
    const Json envelope = parse(sealed);
    std::vector<std::string> members;
    for (auto it = envelope.begin(); it != envelope.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"app", "vault", "kdf", "password", "iv", "data", "recovery"}));
    EXPECT_TRUE(isEncryptedBackup(envelope));
    EXPECT_EQ(sealed.find("Camille"), std::string::npos);

    int asked = 0;
    // Counts its calls and answers nothing, as a cancelled prompt does.
    const PasswordPrompt never = [&] {
        ++asked;
        return std::optional<std::string>();
    };
    // This vault opens its own backup without a question, even after a password change.
    ASSERT_TRUE(vault->changePassword("first password", "second password").value());
    // Changing the password does not change the key that sealed the data, so the open session
    // still reads the older file.
    EXPECT_EQ(openBackupText(envelope, *session, never).value(), plain);
    EXPECT_EQ(asked, 0);

    // Another device: the password in force when the file was written.
    VaultSession other;
    // No answer and a wrong answer fail with different keys: importChiffre here, dechiffrement
    // below.
    EXPECT_EQ(openBackupText(envelope, other, never).failure().key, "coffre.err.importChiffre");
    auto answer = [](std::string text) { return [text] { return std::optional<std::string>(text); }; };
    // The envelope carries its own password slot, written before the change, so the newer password
    // does not open it.
    EXPECT_EQ(openBackupText(envelope, other, answer("second password")).failure().key,
              "coffre.err.dechiffrement");
    EXPECT_EQ(openBackupText(envelope, other, answer("first password")).value(), plain);
    // The recovery code typed at the prompt opens the file's recovery slot.
    EXPECT_EQ(openBackupText(envelope, other, answer(code)).value(), plain);

    // readBackup takes the password as an argument instead of calling a prompt, then checks the
    // opened text like a plain file.
    const BackupRead reading = readBackup(sealed, {}, other, std::string("first password"));
    ASSERT_TRUE(reading.content);
    EXPECT_TRUE(reading.steps.empty());
    EXPECT_EQ(reading.checksum, ChecksumStatus::ok);
}

TEST_F(BackupTest, IterationCountsOutOfRangeAreRefusedBeforeDerivation) {
    const auto r = record();
    ASSERT_TRUE(vault->createVault("first password", false).ok());
    Json envelope = parse(sealBackupText(plainBackupText(r, 0), *session).value());
    VaultSession other;
    // The password is the right one, so each refusal below can only come from the iteration count.
    const PasswordPrompt answer = [] { return std::optional<std::string>("first password"); };
    for (const Json& n : {Json(0), Json(2000001), Json(1.5), Json("600000")}) {
        envelope["kdf"]["iterations"] = n;
        EXPECT_EQ(openBackupText(envelope, other, answer).failure().key, "coffre.err.dechiffrement") << n;
    }
    // Altered ciphertext.
    envelope["kdf"]["iterations"] = 600000;
    std::string data = envelope["data"];
    // Swapping in B when the character is already A guarantees a real change, and both letters are
    // valid base64, so the text still decodes.
    data[5] = data[5] == 'A' ? 'B' : 'A';
    envelope["data"] = data;
    EXPECT_EQ(openBackupText(envelope, other, answer).failure().key, "coffre.err.dechiffrement");
}

TEST_F(BackupTest, OlderEnvelopeAndNewerVersions) {
    // Version 1 envelope: data sealed under the password key.
    const std::vector<std::uint8_t> salt(16, 9);
    // Salt and count must match those written in the envelope below, since the reader derives the
    // same key from them. In this form the password key seals the data directly, with no password
    // slot in between.
    const SecureBytes key = deriveKey("old", salt, 100);
    const std::string plain = R"({"version":7,"nodes":[],"edges":[]})";
    const SealedText s = seal(key, plain);
    const Json v1 = Json{{"vault", 1},
                         {"kdf", {{"salt", support::base64Encode(salt.data(), salt.size())}, {"iterations", 100}}},
                         {"iv", s.iv},
                         {"data", s.data}};
    VaultSession none;
    const auto reading = readBackup(support::toJsonText(v1), {}, none, std::string("old"));
    ASSERT_TRUE(reading.content);
    // The content's version is reported but does not block the reading, and it is separate from
    // the envelope's own vault number.
    EXPECT_EQ(reading.newerVersion, 7);
    EXPECT_EQ(reading.checksum, ChecksumStatus::absent);

    // A version given as text is not compared, so "7" raises no question.
    EXPECT_FALSE(readBackup(R"({"version":"7","nodes":[],"edges":[]})", {}, none).newerVersion);
    // An envelope of a newer release is not read as a plain document.
    EXPECT_TRUE(readBackup(R"({"app":"vuvezoduzo","vault":3,"data":"x"})", {}, none).unreadable(BackupReader::import));
}
