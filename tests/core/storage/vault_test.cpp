/*
 * Checks the vault that seals patient records: the form of its recovery code and configuration,
 * then its life in a real database. Tests create a vault, reopen to get the locked state of a
 * restart, and unlock by password or recovery code, looking both at what the store returns and at
 * the raw rows and files. Direct SQL plays the part of damage, foreign rows and failing writes.
 * Results have two levels: a wrong password or code is a successful call with a false or empty
 * value, while a failure means the operation was refused or could not be done.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "storage/vault_config.h"
#include "support/base64.h"
#include "storage_fixture.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::storage::testing::StorageFixture;

TEST(RecoveryCode, FormAndNormalisation) {
    const std::string code = generateRecoveryCode();
    // Thirty symbols in six groups of five, with five dashes between them: 30 + 5 = 35. The dashes
    // stand at indexes 5, 11, 17, 23 and 29, where i % 6 is 5.
    ASSERT_EQ(code.size(), 35u);
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i % 6 == 5) {
            EXPECT_EQ(code[i], '-');
        } else {
            EXPECT_NE(kRecoveryAlphabet.find(code[i]), std::string_view::npos) << code;
        }
    }
    // Two codes in a row must differ, so the code cannot be a constant or follow from fixed input.
    EXPECT_NE(generateRecoveryCode(), code);
    const std::string plain = normalizeRecoveryCode(code);
    EXPECT_EQ(plain.size(), 30u);
    std::string lower;
    // The code as a user might type it: lower case, with spaces for dashes. It must normalise to
    // the same thirty symbols.
    for (char c : code) lower += static_cast<char>(c == '-' ? ' ' : std::tolower(c));
    EXPECT_EQ(normalizeRecoveryCode(lower), plain);
    EXPECT_EQ(normalizeRecoveryCode("oIl-u  0ab"), "0110AB");
    EXPECT_EQ(normalizeRecoveryCode("ılk"), "11K");  // locale-free upper case
}

TEST(VaultConfigJson, VersionsAndBounds) {
    // The null recovery member matters: it reads as no recovery code and must be written back as
    // null, since the texts are compared whole.
    const Json v2 = Json{{"version", 2}, {"iterations", 600000},
                         {"password", {{"salt", "c2FsdA=="}, {"wrapped", {{"iv", "a"}, {"data", "b"}}}}},
                         {"recovery", nullptr}};
    auto c = configFromJson(v2);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->recovery);
    EXPECT_EQ(support::toJsonText(configToJson(*c)), support::toJsonText(v2));
    // Zero, too many, a fraction, a number in a string and a negative count are each refused. The
    // count sets the cost of deriving the key, so it is not taken from the file unchecked.
    for (const Json& iterations : {Json(0), Json(2000001), Json(1.5), Json("600000"), Json(-1)}) {
        // Each round starts from the good configuration, so the iteration count is the one thing
        // that can cause the refusal.
        Json bad = v2;
        bad["iterations"] = iterations;
        EXPECT_FALSE(configFromJson(bad)) << iterations;
    }
    Json newer = v2;
    newer["version"] = 3;  // a later release's: never read as version 1
    EXPECT_FALSE(configFromJson(newer));
    // The earlier form keeps salt and verifier at the top level and has no wrapped key.
    const Json v1 = Json{{"version", 1}, {"salt", "c2FsdA=="}, {"iterations", 1000},
                         {"verifier", {{"iv", "a"}, {"data", "b"}}}};
    ASSERT_TRUE(configFromJson(v1));
    EXPECT_EQ(configFromJson(v1)->version, 1);
}

class VaultTest : public StorageFixture {};

TEST_F(VaultTest, CreationSealsEveryRecordAndNothingIsReadableOnDisk) {
    // The fixture has already read the configuration and found none, which is what turns the state
    // to absent.
    EXPECT_EQ(session->state(), VaultState::absent);
    // Written while no vault exists, so it goes to disk in clear; creating the vault must then
    // seal it and leave no trace of the old text.
    auto before = store->createRecord({"Zéphyrine", "Canaryname", "1923-04-05"}).value();
    EXPECT_FALSE(vault->vaultExists().value());
    auto code = vault->createVault("correct horse battery", true);
    ASSERT_TRUE(code.ok());
    // The code is optional inside the result; it is present because creation was asked for one.
    ASSERT_TRUE(code.value());
    EXPECT_EQ(code.value()->size(), 35u);
    EXPECT_TRUE(vault->hasRecoveryCode().value());
    EXPECT_EQ(session->state(), VaultState::unlocked);

    // Records written while unlocked, with notes and events.
    auto r = store->createRecord({"Hortense", "Secretfamily", "1961-02-03"}).value();
    // The person is copied out of the node, changed, and put back as a new node, which replaces
    // the first one.
    auto node = *r.document.nodes[0]->person();
    node.metadata.clinicalNotes = "Canarynote confidentielle";
    node.metadata.timeline.push_back({"1999-09-09", "Canaryevent", std::string("sante")});
    r.document.nodes[0] = document::makeNode(node);
    ASSERT_TRUE(store->saveRecord(r).ok());
    // The record created before the vault kept its place in the list.
    EXPECT_EQ(store->getRecord(before.id).value()->updatedAt, before.updatedAt);

    // Read with the connection still open, so SQLite's log is searched as well as the database
    // file.
    const std::string disk = filesOnDisk();
    // These cover names, birth dates, notes and events, from the record written before the vault
    // and from the one written after it.
    for (const char* secret : {"Zéphyrine", "Canaryname", "1923-04-05", "Hortense", "Secretfamily",
                               "1961-02-03", "Canarynote", "Canaryevent", "1999-09-09"}) {
        EXPECT_EQ(disk.find(secret), std::string::npos) << secret << " found on disk";
    }
    // The same password or another, a second creation is refused: a new key would cut off the
    // records sealed under the first.
    EXPECT_FALSE(vault->createVault("another password", false).ok());  // never replaced
}

TEST_F(VaultTest, LockedStoreRefusesAndUnlocks) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    auto r = store->createRecord({"Ana", "B", ""}).value();
    reopen();
    EXPECT_EQ(session->state(), VaultState::locked);
    // Without the key a write is refused rather than stored in clear. Reading a sealed record has
    // its own message key.
    EXPECT_EQ(store->saveRecord(r).failure().key, "coffre.err.ecritureVerrouillee");
    EXPECT_EQ(store->createRecord({"X", "Y", ""}).failure().key, "coffre.err.ecritureVerrouillee");
    EXPECT_EQ(store->getRecord(r.id).failure().key, "coffre.err.dossierChiffre");
    // Listing still succeeds while locked: the record appears, flagged as unreadable, so the user
    // sees that it exists.
    const auto locked = store->listRecords().value();
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_TRUE(locked[0].illisible);

    // A wrong password is an answer, not a failure, and leaves the session locked.
    EXPECT_FALSE(vault->unlockWithPassword("wrong password").value());
    EXPECT_EQ(session->state(), VaultState::locked);
    EXPECT_TRUE(vault->unlockWithPassword("correct horse battery").value());
    EXPECT_EQ(store->getRecord(r.id).value()->firstName, "Ana");
    vault->lockVault();
    // Locking must drop the key itself, not just change the state; the next save is refused as it
    // was before the unlock.
    EXPECT_TRUE(session->key().empty());
    EXPECT_EQ(store->saveRecord(r).failure().key, "coffre.err.ecritureVerrouillee");
}

TEST_F(VaultTest, AFailedConfigurationReadNeverMeansNoVault) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    auto r = store->createRecord({"Ana", "B", ""}).value();
    reopen();
    // Spoilt after the reopen, because reopen itself asserts that the configuration can be read.
    db->exec("UPDATE settings SET value = 'not json' WHERE key = 'vault-config'");
    EXPECT_FALSE(vault->readVaultConfig().ok());
    // Unknown is kept apart from absent. Taken for absent, the store would write records in clear
    // beside the sealed ones.
    EXPECT_EQ(session->state(), VaultState::unknown);
    EXPECT_TRUE(session->mustSeal());
    EXPECT_EQ(store->saveRecord(r).failure().key, "coffre.err.ecritureVerrouillee");
    // A failure here, not false: with no readable configuration, nothing can be said about the
    // password.
    EXPECT_FALSE(vault->unlockWithPassword("correct horse battery").ok());
    // Creation is refused too, since it would put a new configuration over one that may still
    // matter.
    EXPECT_FALSE(vault->createVault("x", false).ok());
}

TEST_F(VaultTest, PasswordChangeKeepsRecordsAndRecoveryCode) {
    const std::string code = *vault->createVault("first password", true).value();
    auto r = store->createRecord({"Ana", "B", ""}).value();
    // The statement lives inside the lambda, so it is finished before the password changes and no
    // open read is left on the table.
    const std::string rowBefore = [&] {
        Statement s(*db, "SELECT object FROM patients");
        s.step();
        return s.text(0);
    }();
    // A wrong current password changes nothing and is told by false; the next call still succeeds
    // with the first password.
    EXPECT_FALSE(vault->changePassword("wrong", "second password").value());
    EXPECT_TRUE(vault->changePassword("first password", "second password").value());
    reopen();
    EXPECT_FALSE(vault->unlockWithPassword("first password").value());
    EXPECT_TRUE(vault->unlockWithPassword("second password").value());
    // The recovery code opens the same master key by its own wrapping, so a new password leaves it
    // valid.
    EXPECT_TRUE(vault->verifyRecoveryCode(code).value());
    Statement s(*db, "SELECT object FROM patients");
    s.step();
    EXPECT_EQ(s.text(0), rowBefore);  // not rewritten: the master key did not change
    EXPECT_EQ(store->getRecord(r.id).value()->firstName, "Ana");
}

TEST_F(VaultTest, RecoveryCodeOperations) {
    const std::string code = *vault->createVault("first password", true).value();
    std::string messy;
    for (char c : code) messy += c == '-' ? ' ' : static_cast<char>(std::tolower(c));
    EXPECT_TRUE(vault->verifyRecoveryCode(messy).value());
    std::string changed = code;
    // The swap puts one digit for another, so the code keeps its length and form and is refused
    // for its content.
    changed[0] = changed[0] == '0' ? '1' : '0';
    EXPECT_FALSE(vault->verifyRecoveryCode(changed).value());

    // The value is an optional code, empty here because the password is wrong.
    EXPECT_FALSE(vault->regenerateRecoveryCode("wrong").value());
    const std::string fresh = *vault->regenerateRecoveryCode("first password").value();
    // One code is in force at a time: the fresh one replaces the first.
    EXPECT_FALSE(vault->verifyRecoveryCode(code).value());
    EXPECT_TRUE(vault->verifyRecoveryCode(fresh).value());

    reopen();
    // A replaced code neither unlocks the vault nor sets the password that came with it.
    EXPECT_FALSE(vault->unlockWithRecoveryCode(code, "new password").value());
    // Unlocking by code also sets the new password, which the next reopen confirms. The code
    // itself stays valid afterwards.
    EXPECT_TRUE(vault->unlockWithRecoveryCode(fresh, "new password").value());
    EXPECT_EQ(session->state(), VaultState::unlocked);
    reopen();
    EXPECT_TRUE(vault->unlockWithPassword("new password").value());
    EXPECT_TRUE(vault->verifyRecoveryCode(fresh).value());

    EXPECT_TRUE(vault->removeRecoveryCode().value());
    EXPECT_FALSE(vault->hasRecoveryCode().value());
    EXPECT_FALSE(vault->verifyRecoveryCode(fresh).value());
    // Removing a code that is no longer there gives false, not a failure.
    EXPECT_FALSE(vault->removeRecoveryCode().value());
}

TEST_F(VaultTest, SealedRowsAreBoundToTheirRecord) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    auto a = store->createRecord({"Ana", "A", ""}).value();
    auto b = store->createRecord({"Béa", "B", ""}).value();
    // Copy B's ciphertext into A's row: A must not open as B.
    db->exec("UPDATE patients SET object = (SELECT object FROM patients WHERE id = '" + b.id +
             "') WHERE id = '" + a.id + "'");
    // Both rows are sealed under the same key, so the refusal comes from the tie between the
    // sealed data and the record's id.
    EXPECT_FALSE(store->getRecord(a.id).ok());
    EXPECT_EQ(store->getRecord(b.id).value()->firstName, "Béa");
    bool aUnreadable = false;
    // The list still succeeds with a bad row in it and marks that row alone for the user.
    for (const auto& s : store->listRecords().value()) {
        if (s.id == a.id) aUnreadable = s.illisible;
    }
    EXPECT_TRUE(aUnreadable);
    // A flipped bit makes the record unreadable, the others stay.
    db->exec("UPDATE patients SET object = replace(object, '\"data\":\"', '\"data\":\"AAAA') WHERE id = '" + b.id + "'");
    // Four more base64 letters in front of the data make three more bytes, so what is opened is no
    // longer what was sealed.
    EXPECT_FALSE(store->getRecord(b.id).ok());
}

TEST_F(VaultTest, RowsInClearOnceTheVaultExistsAreForeignNeverSealedNorBelieved) {
    // Written before the vault: sealed once, with its creation.
    const auto before = store->createRecord({"Avant", "Coffre", ""}).value();
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    // Creating the vault has to clear the old text from the file and its log, not merely replace
    // the row.
    EXPECT_EQ(filesOnDisk().find("Avant"), std::string::npos);
    const auto real = store->createRecord({"Vraie", "Patiente", ""}).value();
    ASSERT_TRUE(store->listRecords().ok());  // its sealed summary is written

    // Someone with write access to the file adds a record row and replaces a
    // summary, both in clear.
    reopen();
    std::vector<std::string> reported;
    // Set after the reopen, which builds a new store without a report, and before the unlock, so
    // that anything refused from then on is noted.
    store->setForeignRowReport([&](std::string_view what) { reported.emplace_back(what); });
    const std::string planted =
        R"({"id":"patient-1-plain","firstName":"Canaryplain","updatedAt":"2099-01-01T00:00:00.000Z","nodes":[],"edges":[],"nextId":2})";
    db->exec("INSERT INTO patients (id, object) VALUES ('patient-1-plain', '" + planted + "')");
    db->exec("UPDATE summaries SET object = '{\"id\":\"" + real.id +
             "\",\"firstName\":\"Faux\",\"lastName\":\"Nom\",\"birthDate\":\"\",\"createdAt\":\"\","
             "\"updatedAt\":\"2099-01-01T00:00:00.000Z\",\"exemple\":false}' WHERE id = '" + real.id + "'");
    // The foreign rows are in place before this unlock, the moment when a store might be tempted
    // to seal what it finds in clear.
    ASSERT_TRUE(vault->unlockWithPassword("correct horse battery").value());

    auto list = store->listRecords();
    ASSERT_TRUE(list.ok());
    // The two real records and the planted one: a foreign row is shown as unreadable, not hidden.
    ASSERT_EQ(list.value().size(), 3u);
    for (const auto& s : list.value()) {
        if (s.id == "patient-1-plain") {
            EXPECT_TRUE(s.illisible);
            EXPECT_FALSE(s.updatedAt);  // not even its date is taken
            EXPECT_TRUE(s.firstName.empty());
        } else {
            EXPECT_FALSE(s.illisible) << s.id;
            // The summary in clear is not believed; the name has to come from the sealed record,
            // as checked just below.
            EXPECT_NE(s.firstName, "Faux");
        }
        if (s.id == real.id) {
            EXPECT_EQ(s.firstName, "Vraie");
        }
        if (s.id == before.id) {
            EXPECT_EQ(s.firstName, "Avant");
        }
    }
    auto opened = store->getRecord("patient-1-plain");
    ASSERT_FALSE(opened.ok());
    // Opened directly, a row in clear gives the same failure as a damaged one, even though its
    // text could be read.
    EXPECT_EQ(opened.failure().key, kRecordUnreadable);
    // Each refusal is reported by its kind: one for the record row, one for the replaced summary.
    EXPECT_NE(std::find(reported.begin(), reported.end(), "dossier-en-clair-refuse"), reported.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), "resume-en-clair-refuse"), reported.end());
    // Never sealed as the user's own, at this unlock or the next.
    reopen();
    ASSERT_TRUE(vault->unlockWithPassword("correct horse battery").value());
    Statement row(*db, "SELECT object FROM patients WHERE id = 'patient-1-plain'");
    ASSERT_TRUE(row.step());
    // Compared in full: the row was neither sealed nor altered by two unlocks.
    EXPECT_EQ(row.text(0), planted);
    // While locked it is no more readable than a sealed record.
    reopen();
    EXPECT_FALSE(store->getRecord("patient-1-plain").ok());
}

TEST_F(VaultTest, Version1ConfigurationIsConvertedAtomically) {
    // A vault of the earlier form: records sealed under the password key.
    const SecureBytes key = storeVersion1Vault("old password");
    reopen();
    auto good = store->createRecord({"Ana", "A", ""});  // refused: locked
    EXPECT_FALSE(good.ok());
    // Goes in by SQL, since the locked store has just refused a write.
    storeVersion1Record(key);
    // Has the outward form of a sealed record, but its data was never sealed under this key.
    db->exec(R"(INSERT INTO patients (id, object) VALUES ('patient-2-damaged', '{"id":"patient-2-damaged","updatedAt":"","vault":1,"iv":"AAAAAAAAAAAAAAAA","data":"AAAAAAAAAAAAAAAAAAAAAA=="}'))");
    reopen();
    EXPECT_FALSE(vault->unlockWithPassword("wrong").value());
    // Unlocking does the conversion: version 2 is stored and the good record is sealed anew under
    // the master key.
    EXPECT_TRUE(vault->unlockWithPassword("old password").value());
    auto config = vault->readVaultConfig().value();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->version, 2);
    // The count rises from the 1000 of the old configuration to the current one, so the password
    // key is derived afresh.
    EXPECT_EQ(config->iterations, kIterations);
    EXPECT_EQ(store->getRecord("patient-1-aaaaaa").value()->firstName, "Ana");
    // The damaged record did not stop the conversion; it stays, unreadable.
    EXPECT_FALSE(store->getRecord("patient-2-damaged").ok());
    reopen();
    // After a restart the same password opens the converted form, which shows that what was stored
    // agrees with what the session held.
    EXPECT_TRUE(vault->unlockWithPassword("old password").value());
}

namespace {

// The settings table refuses the vault configuration from now on, as a full
// disk or a failing device would.
void failConfigurationWrites(Database& db) {
    // Call this once the vault exists, as creating one stores the configuration too. ABORT undoes
    // the statement, so the stored row stays as it was. The trigger is part of the database file
    // and outlasts a reopen.
    db.exec("CREATE TRIGGER refuse_config BEFORE INSERT ON settings WHEN NEW.key = 'vault-config'"
            " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
}

}  // namespace

TEST_F(VaultTest, AFailedPasswordChangeLeavesTheOldPasswordInForce) {
    const std::string code = *vault->createVault("first password", true).value();
    auto r = store->createRecord({"Ana", "B", ""}).value();
    failConfigurationWrites(*db);
    // The password is right, so this is a failure of the write and not the false of a wrong
    // password.
    EXPECT_FALSE(vault->changePassword("first password", "second password").ok());
    // The session keeps going with the configuration that is stored.
    EXPECT_EQ(session->state(), VaultState::unlocked);
    EXPECT_EQ(store->getRecord(r.id).value()->firstName, "Ana");
    reopen();
    // The trigger is still there after the reopen, so what is read is the configuration stored
    // before the change was tried.
    EXPECT_FALSE(vault->unlockWithPassword("second password").value());
    EXPECT_TRUE(vault->unlockWithPassword("first password").value());
    EXPECT_TRUE(vault->verifyRecoveryCode(code).value());
    EXPECT_EQ(store->getRecord(r.id).value()->firstName, "Ana");
}

TEST_F(VaultTest, FailedRecoveryCodeChangesLeaveTheCodeInForce) {
    const std::string code = *vault->createVault("first password", true).value();
    failConfigurationWrites(*db);
    // A code that could not be stored must not be handed out: the user would write down one that
    // opens nothing.
    EXPECT_FALSE(vault->regenerateRecoveryCode("first password").ok());
    EXPECT_FALSE(vault->removeRecoveryCode().ok());
    EXPECT_TRUE(vault->hasRecoveryCode().value());
    EXPECT_TRUE(vault->verifyRecoveryCode(code).value());
    // The configuration held in memory must still have its recovery part, or it would differ from
    // the stored one until the next restart.
    ASSERT_TRUE(session->config().recovery.has_value());
}

TEST_F(VaultTest, ChangesFromAVersion1VaultNeverLeaveAMix) {
    // A wrong current password on a version 1 vault converts nothing.
    storeVersion1Vault("old password");
    reopen();
    EXPECT_FALSE(vault->regenerateRecoveryCode("wrong").value());
    EXPECT_EQ(vault->readVaultConfig().value()->version, 1);
    // With the right password the call gives a code, which the earlier form had no place for; the
    // old password must still open the vault afterwards.
    EXPECT_TRUE(vault->regenerateRecoveryCode("old password").value().has_value());
    reopen();
    EXPECT_TRUE(vault->unlockWithPassword("old password").value());
}
