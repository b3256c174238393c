/*
 * Exercises the store's snapshots: noteOpening keeps a document under a record and a day, and
 * previousOpening returns the newest one from an earlier day. The tests work through the fixture's
 * store, vault and database, noting openings through the store and then checking the snapshots
 * table directly with SQL. They cover which day is kept and returned, how many days remain, and
 * the refusal of malformed days. Others follow the sealed form through vault creation, password
 * change, recovery and conversion of an older vault. The rest check that snapshots disappear with
 * their record and stay out of backups and duplicates.
 */
#include <gtest/gtest.h>

#include "document/document_json.h"
#include "storage/backup.h"
#include "storage/vault_config.h"
#include "storage_fixture.h"
#include "support/base64.h"
#include "support/json_parse.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::storage::testing::StorageFixture;

namespace {

class SnapshotTest : public StorageFixture {
protected:
    // A record whose index person carries a name found nowhere else.
    PatientRecord record(const std::string& name = "Canaryrecord") {
        // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function;
        // a failed creation hands back an empty record, and the test goes on.
        auto r = store->createRecord({name, "Famille", "1970"});
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : PatientRecord{};
    }
    // Takes the document by value, so the caller's record keeps its own name and one record can
    // supply several distinguishable states. The node is replaced by a new one built from an
    // edited copy. The first node must exist and be a person, since both are used unchecked.
    static document::GenogramDocument renamed(document::GenogramDocument doc, const std::string& first) {
        auto p = *doc.nodes[0]->person();
        p.metadata.identity.firstName = first;
        doc.nodes[0] = document::makeNode(p);
        return doc;
    }
    static std::string firstName(const Snapshot& s) { return s.document.nodes[0]->person()->metadata.identity.firstName; }
    int snapshotRows() {
        Statement s(*db, "SELECT COUNT(*) FROM snapshots");
        s.step();
        return static_cast<int>(s.integer(0));
    }
    // Joins the stored column as it is, without opening anything, so a search in the result shows
    // what is readable in the table itself.
    std::string rawSnapshotText() {
        std::string all;
        Statement s(*db, "SELECT object FROM snapshots");
        while (s.step()) all += s.text(0);
        return all;
    }
};

TEST_F(SnapshotTest, ThePreviousOpeningDayIsReadAndTheFirstOpeningOfADayIsKept) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    const auto r = record();
    // A record with no snapshot is a success holding no value, not a failure.
    EXPECT_FALSE(store->previousOpening(r.id, "2026-03-02").value().has_value());
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Lundi"), "2026-03-02").ok());
    // Opened again the same day, after edits: the day keeps its first state.
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Lundi soir"), "2026-03-02").ok());
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Jeudi"), "2026-03-05").ok());
    // On the same day as a snapshot, the comparison is with an earlier day.
    auto previous = store->previousOpening(r.id, "2026-03-05");
    ASSERT_TRUE(previous.ok());
    ASSERT_TRUE(previous.value().has_value());
    EXPECT_EQ(previous.value()->day, "2026-03-02");
    EXPECT_EQ(firstName(*previous.value()), "Lundi");
    // Nothing was noted on the 9th, so the nearer of the two stored days, the 5th, is returned and
    // not the 2nd.
    previous = store->previousOpening(r.id, "2026-03-09");
    EXPECT_EQ(previous.value()->day, "2026-03-05");
    EXPECT_EQ(firstName(*previous.value()), "Jeudi");
    // Another record's snapshots are its own.
    const auto other = record("Autre");
    EXPECT_FALSE(store->previousOpening(other.id, "2026-03-09").value().has_value());
}

TEST_F(SnapshotTest, SealedLikeTheRecordNothingInClear) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    const auto r = record();
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Canaryopening"), "2026-03-02").ok());
    const std::string raw = rawSnapshotText();
    // Without a stored row, the searches below would pass on an empty text.
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.find("Canaryopening"), std::string::npos);
    EXPECT_EQ(filesOnDisk().find("Canaryopening"), std::string::npos);
    // Locked, it can be neither written nor read.
    vault->lockVault();
    // Writing and reading fail with different keys while locked: one says that writing is locked,
    // the other that the record is encrypted.
    EXPECT_EQ(store->noteOpening(r.id, r.document, "2026-03-03").failure().key, "coffre.err.ecritureVerrouillee");
    EXPECT_EQ(store->previousOpening(r.id, "2026-03-03").failure().key, "coffre.err.dossierChiffre");
}

TEST_F(SnapshotTest, ACiphertextMovedToAnotherDayOrIntoTheRecordRowDoesNotOpen) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    const auto r = record();
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Ancien"), "2026-03-02").ok());
    // Only the day column changes; the sealed text and the key stay the same. The refusal
    // therefore comes from the row id, made from the record id and the day, that the text was
    // sealed for.
    db->exec("UPDATE snapshots SET day = '2026-03-04'");
    EXPECT_FALSE(store->previousOpening(r.id, "2026-03-09").ok());
    // Put in the record's row, the snapshot is no record either.
    Statement move(*db, "UPDATE patients SET object = (SELECT object FROM snapshots) WHERE id = ?1");
    move.bind(1, r.id).run();
    EXPECT_FALSE(store->getRecord(r.id).ok());
}

TEST_F(SnapshotTest, OnlyTheNewestDaysAreKept) {
    const auto r = record();
    for (int day = 1; day <= kSnapshotsKept + 3; ++day) {
        // Gives a two-digit day only up to 9, so this holds while kSnapshotsKept is at most 6;
        // with 7 the loop would reach "2026-04-010".
        const std::string d = "2026-04-0" + std::to_string(day);
        ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Jour " + std::to_string(day)), d).ok());
    }
    EXPECT_EQ(snapshotRows(), kSnapshotsKept);
    Statement oldest(*db, "SELECT MIN(day) FROM snapshots");
    oldest.step();
    // Days 1 to kSnapshotsKept + 3 were noted and kSnapshotsKept remain, so days 1 to 3 are gone
    // and the oldest left is the 4th.
    EXPECT_EQ(oldest.text(0), "2026-04-04");
}

TEST_F(SnapshotTest, DeletedWithTheRecordWhoeverDeletesIt) {
    const auto a = record("A");
    const auto b = record("B");
    ASSERT_TRUE(store->noteOpening(a.id, a.document, "2026-03-02").ok());
    ASSERT_TRUE(store->noteOpening(b.id, b.document, "2026-03-02").ok());
    ASSERT_TRUE(store->deleteRecord(a.id).ok());
    EXPECT_EQ(snapshotRows(), 1);
    // A row deleted by another path (another program on the same file).
    Statement del(*db, "DELETE FROM patients WHERE id = ?1");
    // This bypasses deleteRecord, so the snapshot's removal cannot depend on that method being
    // called.
    del.bind(1, b.id).run();
    EXPECT_EQ(snapshotRows(), 0);
    // A deleted record gains no snapshot.
    EXPECT_EQ(store->noteOpening(a.id, a.document, "2026-03-03").failure().key, kRecordDeletedElsewhere);
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(SnapshotTest, KeptInClearBeforeAVaultThenSealedWithTheRecords) {
    const auto r = record();
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Canarybefore"), "2026-03-02").ok());
    // Proves the name was readable in the table first; otherwise its absence after createVault
    // would show nothing.
    ASSERT_NE(rawSnapshotText().find("Canarybefore"), std::string::npos);
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    EXPECT_EQ(rawSnapshotText().find("Canarybefore"), std::string::npos);
    EXPECT_EQ(filesOnDisk().find("Canarybefore"), std::string::npos);
    // The snapshot still opens with its content, so creating the vault sealed the row and did not
    // just drop it.
    auto previous = store->previousOpening(r.id, "2026-03-03");
    ASSERT_TRUE(previous.ok());
    ASSERT_TRUE(previous.value().has_value());
    EXPECT_EQ(firstName(*previous.value()), "Canarybefore");
}

TEST_F(SnapshotTest, ASnapshotInClearOnceAVaultExistsIsRefused) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    const auto r = record();
    Json plain = Json::object();
    // The row id, the record id and the document all match the row, so the entry differs from an
    // acceptable one by not being sealed. The same kind of row is read normally while no vault
    // exists.
    plain["id"] = snapshotRowId(r.id, "2026-03-02");
    plain["record"] = r.id;
    document::writeDocumentInto(plain, renamed(r.document, "Planted"));
    Statement put(*db, "INSERT INTO snapshots (record, day, object) VALUES (?1, '2026-03-02', ?2)");
    put.bind(1, r.id).bind(2, support::toJsonText(plain)).run();
    EXPECT_FALSE(store->previousOpening(r.id, "2026-03-03").ok());
}

TEST_F(SnapshotTest, StillReadAfterAPasswordChangeAndARecovery) {
    // Passing true asks for a recovery code. It is issued under the first password and used below
    // after that password has been replaced, so it has to outlive the change.
    const std::string code = *vault->createVault("first password", true).value();
    const auto r = record();
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Avant"), "2026-03-02").ok());
    ASSERT_TRUE(vault->changePassword("first password", "second password").value());
    reopen();
    ASSERT_TRUE(vault->unlockWithPassword("second password").value());
    EXPECT_EQ(firstName(*store->previousOpening(r.id, "2026-03-03").value()), "Avant");
    reopen();
    // Recovery also sets a new password. The snapshot noted under the first password is read after
    // both changes without being noted again.
    ASSERT_TRUE(vault->unlockWithRecoveryCode(code, "third password").value());
    EXPECT_EQ(firstName(*store->previousOpening(r.id, "2026-03-03").value()), "Avant");
}

TEST_F(SnapshotTest, ReSealedWhenAVersion1VaultIsConverted) {
    const SecureBytes key = storeVersion1Vault("old password");
    const PatientRecord r = storeVersion1Record(key);
    Json snapshot = Json::object();
    snapshot["id"] = snapshotRowId(r.id, "2026-03-02");
    snapshot["record"] = r.id;
    document::writeDocumentInto(snapshot, renamed(r.document, "Ancienne clé"));
    Statement put(*db, "INSERT INTO snapshots (record, day, object) VALUES (?1, ?2, ?3)");
    // Sealed by hand with the version 1 key, under the same row id that the store looks for, so
    // that the conversion finds a snapshot it can open.
    put.bind(1, r.id).bind(2, "2026-03-02").bind(3, support::toJsonText(sealRecordWith(key, snapshot))).run();
    // One that opens under no key goes.
    Statement bad(*db, "INSERT INTO snapshots (record, day, object) VALUES (?1, '2026-03-01', ?2)");
    bad.bind(1, r.id)
        .bind(2, R"({"id":"x","updatedAt":"","vault":1,"iv":"AAAAAAAAAAAAAAAA","data":"AAAAAAAAAAAAAAAAAAAAAA=="})")
        .run();
    reopen();
    ASSERT_TRUE(vault->unlockWithPassword("old password").value());
    // Two rows went in, for the 1st and the 2nd; the unlock that converts the vault leaves only
    // the one that could be opened.
    EXPECT_EQ(snapshotRows(), 1);
    EXPECT_EQ(firstName(*store->previousOpening(r.id, "2026-03-03").value()), "Ancienne clé");
    // Under the new master key: the old key opens nothing left.
    Statement s(*db, "SELECT object FROM snapshots");
    ASSERT_TRUE(s.step());
    auto stored = support::parseJson(s.text(0));
    ASSERT_TRUE(stored.value);
    // The row id is the right one here, so it is the old key that no longer fits.
    EXPECT_FALSE(openRecordWith(key, *stored.value, snapshotRowId(r.id, "2026-03-02")));
}

TEST_F(SnapshotTest, ABackupCarriesTheRecordOnly) {
    const auto r = record();
    ASSERT_TRUE(store->noteOpening(r.id, renamed(r.document, "Canaryopening"), "2026-03-02").ok());
    const auto text = plainBackupText(*store->getRecord(r.id).value(), 0);
    // The record's own name must be present, or the missing snapshot name could just mean an empty
    // backup.
    EXPECT_NE(text.find("Canaryrecord"), std::string::npos);
    EXPECT_EQ(text.find("Canaryopening"), std::string::npos);
    // A duplicate starts without a history of its own.
    auto copy = store->duplicateRecord(r.document, {"Copie", "Famille", ""});
    ASSERT_TRUE(copy.ok());
    EXPECT_FALSE(store->previousOpening(copy.value().id, "2026-03-09").value().has_value());
}

TEST_F(SnapshotTest, ADayNotWrittenAsADayIsRefused) {
    const auto r = record();
    // An empty day, an unpadded month, a valid day with text after it, and another date order.
    // Padding matters because days sort as text: "2026-3-02" would come after "2026-12-31".
    for (const char* day : {"", "2026-3-02", "2026-03-02' OR 1=1", "02/03/2026"}) {
        EXPECT_FALSE(store->noteOpening(r.id, r.document, day).ok()) << day;
        EXPECT_FALSE(store->previousOpening(r.id, day).ok()) << day;
    }
    // A refused day must also leave no row behind.
    EXPECT_EQ(snapshotRows(), 0);
}

}  // namespace
