/*
 * Checks how automatic backup names its files and decides whether its folder can take copies. The
 * name and path functions run on literal values. The state tests go through the fixture's store: a
 * folder setting is written, then readAutoBackupState combines it with a folder probe and,
 * optionally, a lookup of the last write failure.
 */
#include "storage/backup_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "storage_fixture.h"

namespace {

using namespace genogram::storage;
using genogram::Json;
using genogram::storage::testing::StorageFixture;

struct NameCase {
    const char* what;
    const char* id;
    const char* first;
    const char* last;
    const char* expected;
};

// The last part of the name is the id without its punctuation, cut to its final six characters:
// "p-ab" gives "pab", "../../etc" gives "etc", and an id with nothing left gives "x". Accented
// letters lose their accent, but "Œ" is dropped, so "Œuvre" becomes "uvre".
TEST(AutoBackupFileName, Cases) {
    const NameCase cases[] = {
        {"plain names", "patient-1735000000000-k3j9x2", "Camille", "Exemple",
         "vuvezoduzo-camille-exemple-k3j9x2.json"},
        {"accents folded", "patient-1-abcdef", "Hélène", "Exemple-Núñez",
         "vuvezoduzo-helene-exemple-nunez-abcdef.json"},
        {"ligature and cedilla", "p-ab", "François", "Œuvre", "vuvezoduzo-francois-uvre-pab.json"},
        {"no name", "patient-99-zz9zz9", "", "", "vuvezoduzo-sans-nom-zz9zz9.json"},
        {"blanks only", "patient-99-zz9zz9", "  ", "\u00a0", "vuvezoduzo-sans-nom-zz9zz9.json"},
        {"punctuation only", "patient-7-q1w2e3", "?!", "—…", "vuvezoduzo-sans-nom-q1w2e3.json"},
        {"runs become one hyphen", "x1", "  Jean--Marc ", "d'Arc  (fille)",
         "vuvezoduzo-jean-marc-d-arc-fille-x1.json"},
        {"script without ASCII", "patient-3-aaaaaa", "Анна", "李",
         "vuvezoduzo-sans-nom-aaaaaa.json"},
        {"id without letters or digits", "---", "Ana", "", "vuvezoduzo-ana-x.json"},
        {"short id kept whole", "a-b", "Ana", "B", "vuvezoduzo-ana-b-ab.json"},
        {"path characters never pass", "../../etc", "a/b\\c", "..", "vuvezoduzo-a-b-c-etc.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autoBackupFileName(c.id, c.first, c.last), c.expected) << c.what;
    }
}

TEST(AutoBackupFileName, SameNamesAreToldApartByTheirIds) {
    const std::string a = autoBackupFileName("patient-1-aaaaa1", "Ana", "Martin");
    const std::string b = autoBackupFileName("patient-2-aaaaa2", "Ana", "Martin");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, "vuvezoduzo-ana-martin-aaaaa1.json");
}

// Both slash styles separate segments and a trailing one is ignored. A path made only of
// separators has no segment, so it comes back unchanged rather than empty.
TEST(BackupFolderName, LastSegment) {
    EXPECT_EQ(backupFolderName("/home/ana/Sauvegardes"), "Sauvegardes");
    EXPECT_EQ(backupFolderName("/home/ana/Sauvegardes/"), "Sauvegardes");
    EXPECT_EQ(backupFolderName("C:\\Users\\ana\\Cabinet\\"), "Cabinet");
    EXPECT_EQ(backupFolderName("/"), "/");
    EXPECT_EQ(backupFolderName("//"), "//");
}

TEST(BackupFolderSetting, PathOnlyFromAStringMember) {
    EXPECT_EQ(backupFolderPath(backupFolderSetting("/d")), "/d");
    EXPECT_FALSE(backupFolderPath(Json{{"nativePath", ""}}));
    EXPECT_FALSE(backupFolderPath(Json{{"nativePath", 3}}));
    EXPECT_FALSE(backupFolderPath(Json("/d")));
}

class BackupFolderState : public StorageFixture {};

TEST_F(BackupFolderState, ReadAfreshFromTheSettingAndTheDisk) {
    std::set<std::string> folders;
    // Captures the set by reference, so a folder inserted later is seen without building a new
    // probe.
    const FolderProbe probe = [&](const std::string& p) { return folders.count(p) > 0; };
    EXPECT_EQ(readAutoBackupState(*store, probe).state, AutoBackupKind::off);

    ASSERT_TRUE(
        store->putSetting(kSettingAutoBackup, backupFolderSetting("/media/cle/Cabinet")).ok());
    // Set, but the folder is not there (unplugged): off, setting kept.
    auto state = readAutoBackupState(*store, probe);
    EXPECT_EQ(state.state, AutoBackupKind::off);
    EXPECT_EQ(state.nativePath, "/media/cle/Cabinet");
    EXPECT_TRUE(store->getSetting(kSettingAutoBackup).value().has_value());

    folders.insert("/media/cle/Cabinet");
    state = readAutoBackupState(*store, probe);
    EXPECT_TRUE(state.working());
    EXPECT_EQ(state.folderName, "Cabinet");

    // A folder that refused the last copy is never shown as taking them.
    state = readAutoBackupState(*store, probe, [](const std::string&) {
        return std::optional<std::string>("disque plein");
    });
    // ready() still holds because the setting and the folder are both there; only working() also
    // takes the write failure into account.
    EXPECT_TRUE(state.ready());
    EXPECT_FALSE(state.working());
    EXPECT_EQ(state.writeFailure, "disque plein");
}

TEST_F(BackupFolderState, UnreadableSettingIsOffWithTheFailure) {
    // Written with raw SQL because putSetting takes a Json value and so could not store text that
    // does not parse.
    db->exec(
        "INSERT INTO settings (key, value) VALUES ('auto-backup-directory-handle', 'not json')");
    // The probe accepts every path, so the off state can only come from the setting.
    const auto state = readAutoBackupState(*store, [](const std::string&) { return true; });
    EXPECT_EQ(state.state, AutoBackupKind::off);
    EXPECT_TRUE(state.failure.has_value());
}

}  // namespace
