/*
 * Exercises the copies a record store keeps beside its database, from taking one to putting it
 * back after damage, emptying or the loss of the vault configuration. The store tests fill a vault
 * with three large sealed records, copy it through the open connection, then spoil the store and
 * repair it from the copy. Work on the database file itself is done with the store closed, and a
 * reopen then shows what a restart would find. A reopened session is locked, so records are read
 * back after an unlock. A separate test checks how SQLite faults become message keys.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include "storage/storage_errors.h"
#include "storage/store_copies.h"
#include "storage_fixture.h"

using namespace genogram;
using namespace genogram::storage;
using namespace genogram::storage::testing;

namespace {

// Shared by fill and unlock, so a store put back from a copy must open with the password that was
// in force when the copy was taken.
constexpr const char* kPassword = "correct horse battery";

// Adds to the fixture a filled vault and the means to close, unlock and damage it.
class StoreCopiesTest : public StorageFixture {
protected:
    std::string dbPath() const { return (dir / "records.sqlite").string(); }

    // A vault and three records with long notes (each spans pages of its own).
    std::vector<std::string> fill() {
        // No recovery code is asked for. The session is left unlocked, so the records created next
        // are sealed as they are written.
        EXPECT_TRUE(vault->createVault(kPassword, false).ok());
        std::vector<std::string> ids;
        for (int i = 0; i < 3; ++i) {
            auto r = store->createRecord({"Personne" + std::to_string(i), "Famille", ""}).value();
            auto node = *r.document.nodes[0]->person();
            // At 20000 characters the notes outgrow a 4096-byte page several times over, which
            // lets damage() hit them by position. The letter differs for each record (a, b, c), so
            // a test reading them back can tell whose notes it got.
            node.metadata.clinicalNotes = std::string(20000, static_cast<char>('a' + i));
            r.document.nodes[0] = document::makeNode(node);
            EXPECT_TRUE(store->saveRecord(r).ok());
            ids.push_back(r.id);
        }
        return ids;
    }

    // Vault and store were built on the connection, so they go before it. The session object stays
    // until reopen replaces it.
    void closeStore() {
        vault.reset();
        store.reset();
        db.reset();
    }

    void unlock() {
        // Two answers are checked: ok() says the attempt could be made, value() that the password
        // was right. A failed ASSERT here leaves this helper, not the test that called it.
        auto unlocked = vault->unlockWithPassword(kPassword);
        ASSERT_TRUE(unlocked.ok() && unlocked.value());
    }

    // Overwrites, in the closed file, the page holding the middle of a
    // record's notes. The records are sealed, so the page is found by size:
    // the middle of the file.
    void damage() {
        // With the connection gone, no page it had cached can hide the overwritten bytes.
        closeStore();
        const auto size = std::filesystem::file_size(dbPath());
        // Opening with both in and out keeps the existing content; out alone would truncate the
        // file.
        std::fstream out(dbPath(), std::ios::binary | std::ios::in | std::ios::out);
        const std::size_t page = 4096;
        // Integer division brings the offset down to a page boundary: a file of 27 pages gives 27
        // / 2 = 13, so writing starts at 13 * 4096 = 53248 and covers exactly one page.
        out.seekp(static_cast<std::streamoff>((size / page / 2) * page));
        const std::string garbage(page, '\xA5');
        out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
};

}  // namespace

TEST_F(StoreCopiesTest, OneCopyADayThreeKeptPrivate) {
    fill();
    // True means a copy was made, false that the day already has one. Text that is not a day,
    // below, is a failure instead.
    EXPECT_EQ(takeDailyCopy(*db, "2026-12-10").value(), true);
    EXPECT_EQ(takeDailyCopy(*db, "2026-12-10").value(), false);  // one a day
    for (const char* day : {"2026-12-11", "2026-12-12", "2026-12-13"}) EXPECT_TRUE(takeDailyCopy(*db, day).value());
    EXPECT_FALSE(takeDailyCopy(*db, "../../x").ok());
    const auto copies = soundCopies(dbPath());
    // Four days were copied and three remain: the oldest, 2026-12-10, has made way, and the list
    // runs from the newest day to the oldest.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].day, "2026-12-13");
    EXPECT_EQ(copies[2].day, "2026-12-11");
    EXPECT_EQ(copies[0].records, 3);
    EXPECT_TRUE(copies[0].vault);
    struct stat st {};
    ASSERT_EQ(::stat(copies[0].path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: owner only, for the copy and
    // below for its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(copiesFolder(dbPath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The copy holds the records sealed, as the store does: no note in clear.
    std::ifstream in(copies[0].path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A run of 200 would still be found if the 20000 letters were split over pages, so its absence
    // shows the notes are not there in clear.
    EXPECT_EQ(bytes.str().find(std::string(200, 'a')), std::string::npos);
}

TEST_F(StoreCopiesTest, ADamagedStoreIsToldAndEveryRecordComesBackFromTheCopy) {
    const auto ids = fill();
    ASSERT_TRUE(takeDailyCopy(*db, "2026-12-14").value());
    damage();
    reopen();
    // The unlock has to work on the damaged store, as copyRecords takes the session to read the
    // names sealed in the copy.
    unlock();
    EXPECT_FALSE(db->quickCheck());
    // A damaged store is never copied over the sound copies.
    const auto refused = takeDailyCopy(*db, "2026-12-15");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().key, kStoreDamaged);
    ASSERT_EQ(soundCopies(dbPath()).size(), 1u);

    const StoreCopy copy = soundCopies(dbPath()).front();
    EXPECT_EQ(copy.records, 3);
    const auto names = copyRecords(copy, *session);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].lastName, "Famille");

    // Read before closeStore, which destroys the store, and handed over with the copy.
    const auto config = store->getSetting(kSettingVaultConfig).value();
    closeStore();
    ASSERT_TRUE(putCopyInPlace(dbPath(), copy, "20261215T1000", config).ok());
    // The damaged file is kept next to the restored one, its name ending in the stamp passed
    // above.
    EXPECT_TRUE(std::filesystem::exists(dbPath() + ".endommage-20261215T1000"));
    reopen();
    EXPECT_TRUE(db->quickCheck());
    unlock();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto r = store->getRecord(ids[i]);
        ASSERT_TRUE(r.ok() && r.value()) << ids[i];
        EXPECT_EQ(r.value()->document.nodes[0]->person()->metadata.clinicalNotes,
                  std::string(20000, static_cast<char>('a' + i)));
    }
}

TEST_F(StoreCopiesTest, AnEmptiedStoreComesBackWithThePasswordOfItsDay) {
    const auto ids = fill();
    ASSERT_TRUE(takeDailyCopy(*db, "2026-12-14").value());
    closeStore();
    // The log and shared-memory files go with the database; a log left behind would belong to a
    // file that no longer exists.
    for (const char* part : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath() + part);
    { std::ofstream empty(dbPath()); }
    // SQLite takes a zero-byte file for a new, empty database, so this reopen succeeds and finds
    // no vault rather than damage.
    reopen();
    EXPECT_FALSE(vault->vaultExists().value());
    const auto copies = soundCopies(dbPath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].vault);
    closeStore();
    // The emptied store has no configuration to hand over, so the one inside the copy has to open
    // the records.
    ASSERT_TRUE(putCopyInPlace(dbPath(), copies[0], "x", std::nullopt).ok());
    reopen();
    unlock();
    auto list = store->listRecords();
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value().size(), ids.size());
    for (const auto& s : list.value()) EXPECT_FALSE(s.illisible);
}

TEST(StorageErrors, SqliteFaultsBecomeCatalogueTexts) {
    struct Case {
        int code;
        const char* key;
    };
    // SQLITE_IOERR_READ is an extended code, 10 + (1 << 8) = 266, and must still be told as a disk
    // fault. SQLITE_ERROR stands for the codes without a text of their own.
    const Case cases[] = {{SQLITE_CORRUPT, "stockage.err.endommage"}, {SQLITE_NOTADB, "stockage.err.endommage"},
                          {SQLITE_IOERR_READ, "stockage.err.disque"},  {SQLITE_FULL, "stockage.err.plein"},
                          {SQLITE_BUSY, "stockage.err.occupe"},        {SQLITE_READONLY, "stockage.err.acces"},
                          {SQLITE_CANTOPEN, "stockage.err.acces"},     {SQLITE_ERROR, "stockage.err.inconnu"}};
    for (const auto& c : cases) EXPECT_EQ(storageErrorKey(c.code), c.key) << c.code;

    // A file that is not a database: the user reads the damage, the journal
    // keeps SQLite's words.
    const auto path = std::filesystem::path(::testing::TempDir()) / "pas-une-base.sqlite";
    {
        std::ofstream out(path, std::ios::binary);
        // Long enough to hold SQLite's 100-byte header, so the content is what gets refused, not
        // the length.
        out << std::string(8192, 'x');
    }
    try {
        Database db(path.string());
        FAIL() << "opened";
    } catch (const DatabaseError& e) {
        const Failure f = storageFailure(e);
        EXPECT_EQ(f.key, "stockage.err.endommage");
        EXPECT_EQ(failureDetail(f), "file is not a database");
    }
    std::filesystem::remove(path);
}

TEST_F(StoreCopiesTest, ALostVaultConfigurationComesBackFromTheCopyThatOpensTheRecords) {
    const auto ids = fill();
    ASSERT_TRUE(takeDailyCopy(*db, "2027-01-01").value());
    // Its configuration in place, nothing is lost.
    EXPECT_FALSE(vaultConfigurationLost(*db));

    // The settings row goes; the sealed records stay, and no vault opens them.
    db->exec("DELETE FROM settings WHERE key = 'vault-config'");
    reopen();
    EXPECT_TRUE(vaultConfigurationLost(*db));
    EXPECT_FALSE(vault->vaultExists().value());
    // A new vault would bring a new key, and the records already sealed could not be opened with
    // it.
    EXPECT_FALSE(vault->createVault("un autre mot de passe", false).ok());

    const auto copy = copyForConfiguration(*db);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->day, "2027-01-01");
    // Only the configuration is taken back, through the open connection; the records never left
    // the store. The session learns of it at the reopen.
    ASSERT_TRUE(takeConfigurationFrom(*db, *copy).ok());
    reopen();
    EXPECT_FALSE(vaultConfigurationLost(*db));
    unlock();
    for (const auto& id : ids) {
        auto record = store->getRecord(id);
        ASSERT_TRUE(record.ok() && record.value()) << id;
    }
}
