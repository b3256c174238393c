#include <gtest/gtest.h>

#include <chrono>

#include <regex>

#include "../test_json.h"
#include "i18n/language.h"
#include "storage_fixture.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::storage::testing::StorageFixture;

class RecordStoreTest : public StorageFixture {};

TEST_F(RecordStoreTest, TheStoreIsReadableByItsOwnerAlone) {
    // The fixture opened a new store: created private, journals included.
    ASSERT_TRUE(store->createRecord({"Camille", "Exemple", ""}).ok());
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const auto perms = std::filesystem::status(entry.path()).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
    }
    // One left readable by others (an older install) is closed to them on opening.
    const auto file = dir / "records.sqlite";
    std::filesystem::permissions(file, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    reopen();
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
}

TEST_F(RecordStoreTest, CreateSaveGetDelete) {
    auto created = store->createRecord({"Camille", "Martin", "1985"});
    ASSERT_TRUE(created.ok());
    const PatientRecord& r = created.value();
    EXPECT_TRUE(std::regex_match(r.id, std::regex("patient-[0-9]{13}-[0-9a-z]{6}"))) << r.id;
    EXPECT_EQ(r.createdAt, r.updatedAt);
    EXPECT_EQ(r.createdAt.size(), 24u);
    ASSERT_EQ(r.document.nodes.size(), 1u);
    EXPECT_EQ(r.document.nodes[0]->id(), "patient");
    EXPECT_EQ(r.document.nextId, 2);

    auto got = store->getRecord(r.id);
    ASSERT_TRUE(got.ok());
    ASSERT_TRUE(got.value());
    EXPECT_EQ(support::toJsonText(recordToJson(*got.value())), support::toJsonText(recordToJson(r)));
    EXPECT_FALSE(store->getRecord("patient-0-none").value());

    PatientRecord changed = *got.value();
    changed.lastExportAt = "2026-01-01T00:00:00.000Z";
    store->setClock([] { return support::Millis{1'900'000'000'000}; });
    auto saved = store->saveRecord(changed);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().updatedAt, "2030-03-17T17:46:40.000Z");
    EXPECT_EQ(store->getRecord(r.id).value()->lastExportAt, "2026-01-01T00:00:00.000Z");

    ASSERT_TRUE(store->deleteRecord(r.id).ok());
    EXPECT_FALSE(store->getRecord(r.id).value());
}

TEST_F(RecordStoreTest, ListOrderAndNames) {
    support::Millis t = 1'700'000'000'000;
    store->setClock([&] { return t; });
    auto older = store->createRecord({"Ana", "A", ""}).value();
    t += 1000;
    auto newer = store->createRecord({"Béa", "B", "1990"}).value();
    auto same = store->createRecord({"Cléo", "C", ""}).value();  // same updatedAt as newer
    // The index person's identity wins over stale top-level copies, even when empty.
    PatientRecord renamed = older;
    renamed.firstName = "Ancien";
    auto node = *renamed.document.nodes[0]->person();
    node.metadata.identity.firstName = "";
    renamed.document.nodes[0] = document::makeNode(node);
    t -= 5000;  // saved with an older time than the others
    ASSERT_TRUE(store->saveRecord(renamed).ok());

    auto list = store->listRecords();
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value().size(), 3u);
    const auto& l = list.value();
    // Equal times keep ascending id order.
    const auto& [first, second] = newer.id < same.id ? std::pair{newer, same} : std::pair{same, newer};
    EXPECT_EQ(l[0].id, first.id);
    EXPECT_EQ(l[1].id, second.id);
    EXPECT_EQ(l[2].id, older.id);
    EXPECT_EQ(l[2].firstName, "");
    EXPECT_EQ(l[2].lastName, "A");
    EXPECT_FALSE(l[0].illisible);
}

TEST_F(RecordStoreTest, RecordWithoutIndexPersonAndUnreadableRows) {
    auto r = store->createRecord({"Ana", "A", ""}).value();
    PatientRecord noPatient = r;
    auto node = *noPatient.document.nodes[0]->person();
    node.metadata.isPatient = false;
    noPatient.document.nodes[0] = document::makeNode(node);
    noPatient.firstName = "Top";
    ASSERT_TRUE(store->saveRecord(noPatient).ok());
    // A row that is not a record at all, and one without a date.
    db->exec(R"(INSERT INTO patients (id, object) VALUES ('z-broken', '{"id":"z-broken","nodes":7,"updatedAt":"2020-01-01T00:00:00.000Z"}'))");
    db->exec(R"(INSERT INTO patients (id, object) VALUES ('z-empty', '{}'))");
    const auto list = store->listRecords().value();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].firstName, "Top");
    EXPECT_TRUE(list[1].illisible);
    EXPECT_EQ(list[1].updatedAt, "2020-01-01T00:00:00.000Z");
    EXPECT_TRUE(list[2].illisible);  // no date: last
    EXPECT_EQ(list[2].id, "z-empty");
}

TEST_F(RecordStoreTest, DuplicateCopiesTheGenogramUnderANewIdentity) {
    auto source = store->createRecord({"Camille", "Martin", "1985"}).value();
    source.exemple = true;
    source.lastExportAt = "2026-01-01T00:00:00.000Z";
    source.document.nextId = 0;
    ASSERT_TRUE(store->saveRecord(source).ok());
    auto copy = store->duplicateRecord(source.document, {"Léa", "Roy", "1990"});
    ASSERT_TRUE(copy.ok());
    EXPECT_NE(copy.value().id, source.id);
    EXPECT_FALSE(copy.value().exemple);
    EXPECT_FALSE(copy.value().lastExportAt);
    EXPECT_EQ(copy.value().document.nextId, 1);
    EXPECT_EQ(copy.value().document.nodes[0]->person()->metadata.identity.firstName, "Léa");
    EXPECT_EQ(store->getRecord(source.id).value()->document.nodes[0]->person()->metadata.identity.firstName,
              "Camille");
}

TEST_F(RecordStoreTest, LegacyDocumentIsMigratedOnce) {
    i18n::setLanguage("fr");
    keyValue.values["genogram-app-data"] =
        R"({"nodes":[{"id":"a","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{}}},{"id":"b","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{}}},{"id":"c","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{}}}],"edges":[]})";
    auto first = store->listRecords();
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.value().size(), 1u);
    EXPECT_EQ(first.value()[0].firstName, "Dossier");
    EXPECT_EQ(first.value()[0].lastName, "importé");
    EXPECT_FALSE(keyValue.values.count("genogram-app-data"));
    EXPECT_EQ(store->listRecords().value().size(), 1u);
    const auto r = store->getRecord(first.value()[0].id).value();
    EXPECT_EQ(r->document.nodes.size(), 3u);
    EXPECT_EQ(r->document.nextId, 1);

    // After every record is deleted, nothing comes back.
    ASSERT_TRUE(store->deleteRecord(r->id).ok());
    EXPECT_TRUE(store->listRecords().value().empty());
}

TEST_F(RecordStoreTest, LegacyDocumentWithoutPersonsCreatesNothing) {
    db->exec(R"(INSERT INTO state (key, value) VALUES ('genogram-app-data', '{"nodes":[],"edges":[]}'))");
    EXPECT_TRUE(store->listRecords().value().empty());
}

TEST_F(RecordStoreTest, SettingsHoldAnyValue) {
    EXPECT_FALSE(store->getSetting("auto-lock-minutes").value());
    ASSERT_TRUE(store->putSetting("auto-lock-minutes", 5).ok());
    ASSERT_TRUE(store->putSetting("auto-backup-directory-handle", Json{{"nativePath", "/tmp/x'; DROP TABLE patients;--"}}).ok());
    EXPECT_EQ(*store->getSetting("auto-lock-minutes").value(), 5);
    EXPECT_EQ((*store->getSetting("auto-backup-directory-handle").value())["nativePath"],
              "/tmp/x'; DROP TABLE patients;--");
    ASSERT_TRUE(store->deleteSetting("auto-lock-minutes").ok());
    EXPECT_FALSE(store->getSetting("auto-lock-minutes").value());
    ASSERT_TRUE(store->createRecord({"A", "B", ""}).ok());  // the tables are all still there
}

TEST_F(RecordStoreTest, ASaveNeverReplacesARecordChangedOrDeletedSinceItWasRead) {
    const auto id = store->createRecord({"Camille", "Martin", ""}).value().id;
    // Two windows read the same record.
    PatientRecord first = *store->getRecord(id).value();
    PatientRecord second = *store->getRecord(id).value();
    EXPECT_EQ(first.revision, 1);
    first.lastName = "Note de la première fenêtre";
    auto saved = store->saveRecord(first);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().revision, 2);
    // The other one's save is refused, and the first one's note stays.
    second.lastName = "Seconde";
    auto refused = store->saveRecord(second);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().key, kRecordChangedElsewhere);
    EXPECT_EQ(store->getRecord(id).value()->lastName, "Note de la première fenêtre");
    // The saved copy carries its new revision: saving it again goes through.
    ASSERT_TRUE(store->saveRecord(saved.value()).ok());
    EXPECT_EQ(store->getRecord(id).value()->revision, 3);

    // A record deleted meanwhile does not come back with a save.
    const PatientRecord stale = *store->getRecord(id).value();
    ASSERT_TRUE(store->deleteRecord(id).ok());
    auto gone = store->saveRecord(stale);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.failure().key, kRecordDeletedElsewhere);
    EXPECT_FALSE(store->getRecord(id).value());
}

TEST_F(RecordStoreTest, AStoreOfTheEarlierSchemaKeepsItsRecordsAndGainsRevisions) {
    db.reset();
    const auto path = dir / "earlier.sqlite";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.string().c_str(), &raw), SQLITE_OK);
        const char* schema =
            "CREATE TABLE patients (id TEXT PRIMARY KEY NOT NULL, object TEXT NOT NULL);"
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
            "CREATE TABLE state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
            "INSERT INTO patients VALUES ('patient-1-a', '{\"id\":\"patient-1-a\",\"firstName\":\"Ancien\","
            "\"updatedAt\":\"2026-01-01T00:00:00.000Z\",\"nodes\":[],\"edges\":[],\"nextId\":2}');"
            "PRAGMA user_version = 4;";
        ASSERT_EQ(sqlite3_exec(raw, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    session = std::make_unique<VaultSession>();
    session->noteConfigRead(false);
    Database earlier(path.string());
    RecordStore older(earlier, *session);
    auto record = older.getRecord("patient-1-a");
    ASSERT_TRUE(record.ok() && record.value());
    EXPECT_EQ(record.value()->firstName, "Ancien");
    EXPECT_EQ(record.value()->revision, 0);  // never counted before
    auto saved = older.saveRecord(*record.value());
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().revision, 1);
}

TEST_F(RecordStoreTest, SchemaVersionAndPragmas) {
    Statement v(*db, "PRAGMA user_version");
    v.step();
    EXPECT_EQ(v.integer(0), 6);
    Statement j(*db, "PRAGMA journal_mode");
    j.step();
    EXPECT_EQ(j.text(0), "wal");
    Statement s(*db, "PRAGMA synchronous");
    s.step();
    EXPECT_EQ(s.integer(0), 2);  // FULL
    Statement d(*db, "PRAGMA secure_delete");
    d.step();
    EXPECT_EQ(d.integer(0), 1);
}

// One damaged page hides only the record stored on it: the others stay
// listed and openable, the damaged one shows as unreadable.
TEST_F(RecordStoreTest, ADamagedPageHidesOnlyItsRecord) {
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        auto r = store->createRecord({"Personne" + std::to_string(i), "Famille", ""}).value();
        // Long notes: each record spans pages of its own.
        auto node = *r.document.nodes[0]->person();
        node.metadata.clinicalNotes = std::string(20000, static_cast<char>('a' + i)) + "MARQUE" + std::to_string(i);
        r.document.nodes[0] = document::makeNode(node);
        ASSERT_TRUE(store->saveRecord(r).ok());
        ids.push_back(r.id);
    }
    vault.reset();
    store.reset();
    db.reset();  // the last connection closes: the log is folded into the file
    const auto file = dir / "records.sqlite";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
    }
    const auto at = bytes.find(std::string(2000, 'c'));
    ASSERT_NE(at, std::string::npos);
    // The page in the middle of record 2's notes, overwritten.
    const std::size_t page = 4096;
    const std::size_t start = (at / page + 2) * page;
    ASSERT_LT(start + page, bytes.size());
    {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(start));
        const std::string garbage(page, '\xA5');
        out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    reopen();
    // The list names every record from the summaries, which sit on pages of
    // their own; the damaged record does not open, and says why; the others do.
    auto list = store->listRecords();
    ASSERT_TRUE(list.ok()) << list.failure().key;
    ASSERT_EQ(list.value().size(), ids.size());
    for (const auto& s : list.value()) {
        EXPECT_FALSE(s.illisible);
        const auto opened = store->getRecord(s.id);
        if (s.id == ids[2]) {
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.failure().key, "stockage.err.endommage");
        } else {
            EXPECT_TRUE(opened.ok()) << s.id;
        }
    }
    // Without their summaries, the records are read one by one: the damaged
    // one shows as unreadable, the others are listed.
    db->exec("DELETE FROM summaries");
    list = store->listRecords();
    ASSERT_TRUE(list.ok()) << list.failure().key;
    ASSERT_EQ(list.value().size(), ids.size());
    int unreadable = 0;
    for (const auto& s : list.value()) {
        if (s.illisible) {
            ++unreadable;
            EXPECT_EQ(s.id, ids[2]);
        }
    }
    EXPECT_EQ(unreadable, 1);
}

namespace {

std::vector<std::pair<std::string, std::string>> tableRows(Database& db, const char* table) {
    std::vector<std::pair<std::string, std::string>> rows;
    Statement s(db, std::string("SELECT id, object FROM ") + table + " ORDER BY id");
    while (s.step()) rows.emplace_back(s.text(0), s.text(1));
    return rows;
}

}  // namespace

// The list reads a small sealed summary kept beside each record, written in
// the record's own transaction and never older than it.
TEST_F(RecordStoreTest, SummariesFollowTheirRecords) {
    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    auto a = store->createRecord({"Ana", "Alpha", "1970"}).value();
    auto b = store->createRecord({"Béa", "Beta", ""}).value();
    // The vault's creation re-sealed every row: the summaries come back at
    // the first listing, in one go; no record changes.
    const auto recordsBefore = tableRows(*db, "patients");
    auto list = store->listRecords().value();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(tableRows(*db, "summaries").size(), 2u);
    EXPECT_EQ(tableRows(*db, "patients"), recordsBefore);
    for (const auto& [id, object] : tableRows(*db, "summaries")) {
        EXPECT_EQ(object.find("Alpha"), std::string::npos) << "a summary in clear";
        EXPECT_EQ(object.find("Beta"), std::string::npos) << "a summary in clear";
    }

    // A save writes its summary with the record.
    auto node = *a.document.nodes[0]->person();
    node.metadata.identity.firstName = "Anaïs";
    a.document.nodes[0] = document::makeNode(node);
    ASSERT_TRUE(store->saveRecord(a).ok());
    EXPECT_EQ(tableRows(*db, "summaries").size(), 2u);

    // A row changed by any other writer loses its summary: the list reads
    // the record itself. A summary moved to another row does not open there.
    db->exec("UPDATE patients SET object = (SELECT object FROM patients WHERE id = '" + a.id + "') WHERE id = '" +
             b.id + "'");
    {
        Statement swap(*db, "INSERT OR REPLACE INTO summaries (id, object) "
                            "SELECT ?1, object FROM summaries WHERE id = ?2");
        swap.bind(1, b.id).bind(2, a.id).run();
    }
    list = store->listRecords().value();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& r : list) {
        if (r.id == a.id) {
            EXPECT_EQ(r.firstName, "Anaïs");
        }
        if (r.id == b.id) {
            EXPECT_TRUE(r.illisible);  // the record sealed for another row does not open
        }
    }

    // Deleting a record deletes its summary.
    ASSERT_TRUE(store->deleteRecord(a.id).ok());
    for (const auto& [id, object] : tableRows(*db, "summaries")) EXPECT_NE(id, a.id);
}

// Another program writing holds the write lock: the list still reads, at
// once, and gains its missing summaries at a later listing.
TEST_F(RecordStoreTest, ListingNeverWaitsForAnotherWriter) {
    auto a = store->createRecord({"Ana", "Alpha", ""}).value();
    db->exec("DELETE FROM summaries");
    Database other((dir / "records.sqlite").string());
    other.exec("BEGIN IMMEDIATE");
    const auto started = std::chrono::steady_clock::now();
    auto list = store->listRecords();
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(list.ok()) << list.failure().key;
    ASSERT_EQ(list.value().size(), 1u);
    EXPECT_EQ(list.value()[0].lastName, "Alpha");
    EXPECT_LT(waited, std::chrono::milliseconds(Database::kBusyTimeoutMs / 2));  // it did not wait out the writer
    EXPECT_TRUE(tableRows(*db, "summaries").empty());
    other.exec("ROLLBACK");
    ASSERT_TRUE(store->listRecords().ok());
    EXPECT_EQ(tableRows(*db, "summaries").size(), 1u);
}

// What the list shows unreadable is refused by getRecord too, with the
// unreadable message, never read as an empty record: a row in clear without
// a list of nodes (no vault), and a sealed row whose "vault" mark was altered.
TEST_F(RecordStoreTest, AnUnreadableRecordIsRefusedNotReadAsEmpty) {
    db->exec(R"(INSERT INTO patients (id, object) VALUES ('patient-1-bare', '{"id":"patient-1-bare","firstName":"Nu"}'))");
    const auto listed = [&](const std::string& id) {
        for (const auto& s : store->listRecords().value()) {
            if (s.id == id) return s.illisible ? 1 : 0;
        }
        return -1;
    };
    EXPECT_EQ(listed("patient-1-bare"), 1);
    auto bare = store->getRecord("patient-1-bare");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.failure().key, kRecordUnreadable);

    ASSERT_TRUE(vault->createVault("correct horse battery", false).ok());
    const auto id = store->createRecord({"Camille", "", ""}).value().id;
    db->exec("UPDATE patients SET object = replace(object, '\"vault\":1', '\"vault\":2') WHERE id = '" + id + "'");
    EXPECT_EQ(listed(id), 1);
    auto altered = store->getRecord(id);
    ASSERT_FALSE(altered.ok());
    EXPECT_EQ(altered.failure().key, kRecordUnreadable);
}

// A program that read "no vault" writes nothing in clear once another
// program on the same file made one: the check is in the write's transaction.
TEST_F(RecordStoreTest, NoRowInClearOnceAnotherProgramMadeTheVault) {
    auto before = store->createRecord({"Avant", "", ""});
    ASSERT_TRUE(before.ok());
    {
        VaultSession otherSession;
        Database otherDb((dir / "records.sqlite").string());
        RecordStore other(otherDb, otherSession);
        Vault otherVault(other, otherSession);
        ASSERT_TRUE(otherVault.vaultExists().ok());
        ASSERT_TRUE(otherVault.createVault("correct horse battery", false).ok());
    }
    EXPECT_FALSE(session->mustSeal());  // this one has not read the configuration again
    auto created = store->createRecord({"Canaryclear", "", ""});
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.failure().key, "coffre.err.ecritureVerrouillee");
    PatientRecord changed = before.value();
    changed.firstName = "Canaryclear";
    changed.revision.reset();
    EXPECT_FALSE(store->saveRecord(changed).ok());
    EXPECT_TRUE(session->mustSeal());
    EXPECT_EQ(filesOnDisk().find("Canaryclear"), std::string::npos);
}
