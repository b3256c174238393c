// The one reader of backup files: what it refuses, what it asks, in which
// order, and in whose words, whichever door the file comes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../test_json.h"
#include "i18n/translate.h"
#include "storage/backup.h"
#include "storage/backup_import.h"
#include "storage/vault_config.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::testing::parse;
using Kind = BackupStep::Kind;

namespace {

constexpr std::size_t kCap = 8'388'608;

// A small family: the index person, a father, their descent link.
const char* kFamily =
    R"({"version":6,"patientId":"p","firstName":"Léa","lastName":"Martin","nodes":[)"
    R"({"id":"patient","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"isPatient":true,"identity":{"firstName":"Léa"}}}},)"
    R"({"id":"node-5","type":"genogram","position":{"x":0,"y":-230},"data":{"metadata":{"identity":{"firstName":"Jean"}}}}],)"
    R"("edges":[{"id":"edge-9","source":"node-5","target":"patient"}],"nextId":10})";

// The family, stamped as an export is (checksum last), after `edit`.
std::string stamped(const std::function<void(Json&)>& edit = {}) {
    Json doc = parse(kFamily);
    if (edit)
        edit(doc);
    return support::toIndentedJsonText(stampBackup(doc, 1'781'524'381'999));
}

std::string plain(const std::function<void(Json&)>& edit) {
    Json doc = parse(kFamily);
    edit(doc);
    return support::toIndentedJsonText(doc);
}

// The stamped family with its nextId changed afterwards: the checksum no longer fits.
std::string tampered() {
    Json doc = parse(stamped());
    doc["nextId"] = 11;
    return support::toIndentedJsonText(doc);
}

// Spaces after the document until the text is `size` bytes long.
std::string paddedTo(std::size_t size) {
    std::string text = stamped();
    text.append(size - text.size(), ' ');
    return text;
}

std::string tr(const char* key) {
    return i18n::translate(key);
}

struct Expected {
    std::vector<std::pair<Kind, Failure>> steps;
    bool content = false;
};

Expected accepted(std::vector<std::pair<Kind, Failure>> asks = {}) {
    return {std::move(asks), true};
}
Expected refusedWith(Failure f, std::vector<std::pair<Kind, Failure>> before = {}) {
    before.emplace_back(Kind::refuse, std::move(f));
    return {std::move(before), false};
}
std::vector<std::pair<Kind, Failure>> asks(std::initializer_list<Failure> questions) {
    std::vector<std::pair<Kind, Failure>> out;
    for (const auto& q : questions)
        out.emplace_back(Kind::ask, q);
    return out;
}

const Failure kChecksumQuestion{"imports.sommeFausse", {}};
const Failure kVersion7{"imports.versionPlusRecente", {{"version", "7"}}};
const Failure kUnreadable{"imports.pasUnVuvezoduzo", {}};
Failure importFailure(const std::string& motif) {
    return {"imports.echec", {{"motif", motif}}};
}

void expectReading(const BackupRead& r, const Expected& e) {
    ASSERT_EQ(r.steps.size(), e.steps.size());
    for (std::size_t i = 0; i < e.steps.size(); ++i) {
        EXPECT_EQ(r.steps[i].kind, e.steps[i].first) << "step " << i;
        EXPECT_EQ(r.steps[i].text, e.steps[i].second)
            << "step " << i << ": " << r.steps[i].text.key;
    }
    EXPECT_EQ(r.content.has_value(), e.content);
    EXPECT_EQ(r.document.has_value(), e.content);
    EXPECT_FALSE(r.needsPassword);
    // A refusal in generic words always says, for the console, what went wrong.
    if (r.refusal() && r.refusal()->key == kUnreadable.key) {
        EXPECT_FALSE(r.detail.empty());
    }
}

}  // namespace

// Plain files through the import's door: each row is one fault (or the lack of one).
TEST(BackupImport, PlainFilesRefusalsAndQuestions) {
    const VaultSession none;
    const std::string deep(200'000, '[');
    struct Case {
        const char* name;
        std::string text;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"a sound export", stamped(), accepted()},
        {"exactly the cap is read", paddedTo(kCap), accepted()},
        {"one byte over the cap, sized up", paddedTo(kCap + 1),
         refusedWith({"imports.tropVolumineux", {{"taille", "9"}, {"max", "8"}}})},
        {"a 9 MiB file, sized as it is", paddedTo(9 * 1024 * 1024 + 64),
         refusedWith({"imports.tropVolumineux", {{"taille", "9"}, {"max", "8"}}})},
        {"9.6 MiB, rounded to the nearest", paddedTo(9 * 1024 * 1024 + 629'146),
         refusedWith({"imports.tropVolumineux", {{"taille", "10"}, {"max", "8"}}})},
        {"a byte order mark", "\xEF\xBB\xBF" + stamped(), accepted()},
        {"not JSON", "{ ceci n'est pas du JSON", refusedWith(kUnreadable)},
        {"empty", "", refusedWith(kUnreadable)},
        {"200,000 nested brackets", deep, refusedWith(importFailure(tr("imports.tropProfond")))},
        {"deep nesting inside members", "{\"nodes\":" + std::string(40, '[') + std::string(40, ']') + ",\"edges\":[]}",
         refusedWith(importFailure(tr("imports.tropProfond")))},
        {"a list, not a document", "[1,2]", refusedWith(importFailure(tr("imports.invalide")))},
        {"wrong checksum: asked", tampered(), accepted(asks({kChecksumQuestion}))},
        {"missing checksum: accepted silently", plain([](Json&) {}), accepted()},
        {"invalid content", plain([](Json& d) { d["nodes"][1]["type"] = "personne"; }),
         refusedWith(importFailure(i18n::translate(
             "imports.avecEndroit", {{"ou", i18n::translate("imports.ou.membreNomme", {{"n", 2.0}, {"id", "node-5"}})},
                                     {"motif", tr("imports.membresMalFormes")}})))},
        {"wrong checksum, then invalid content",
         [] {
             Json d = parse(tampered());
             d.erase("edges");
             return support::toJsonText(d);
         }(),
         refusedWith(importFailure(tr("imports.relationsAbsentes")), asks({kChecksumQuestion}))},
        {"version 7", stamped([](Json& d) { d["version"] = 7; }), accepted(asks({kVersion7}))},
        {"version \"7\" as a text", stamped([](Json& d) { d["version"] = "7"; }), accepted()},
        {"wrong checksum and version 7, in that order",
         [] {
             Json d = parse(stamped([](Json& doc) { doc["version"] = 7; }));
             d["nextId"] = 12;
             return support::toJsonText(d);
         }(),
         accepted(asks({kChecksumQuestion, kVersion7}))},
        {"an envelope of a newer release", R"({"app":"vuvezoduzo","vault":3,"data":"x"})", refusedWith(kUnreadable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReading(readBackup(c.text, {}, none), c.expected);
    }
}

// The same hostile files through the home screen's door: its own words, the
// same reasons.
TEST(BackupImport, RestoreSpeaksItsOwnWords) {
    const VaultSession none;
    const BackupReadOptions restore{BackupReader::restore, 1000, 0};
    const auto expect = [&](const std::string& text, const Failure& f) {
        const BackupRead r = readBackup(text, restore, none);
        ASSERT_NE(r.refusal(), nullptr);
        EXPECT_EQ(*r.refusal(), f) << r.refusal()->key;
    };
    expect("{ pas du json", {"accueil.restaurer.illisible", {}});
    expect(std::string(500, '['),
           {"accueil.restaurer.echec", {{"detail", tr("imports.tropProfond")}}});
    expect(std::string(1001, ' '), {"accueil.restaurer.illisible", {}});
    EXPECT_EQ(readBackup(tampered(), restore, none).steps.front().text.key,
              "accueil.restaurer.sommeFausse");
    EXPECT_TRUE(readBackup(stamped(), restore, none).content);
}

// New ids continue above every id already in the file, whatever its counter says.
TEST(BackupImport, IdCounterAboveEveryIdInTheFile) {
    const VaultSession none;
    struct Case {
        const char* name;
        Json nextId;  // null: the member is removed
        BackupReader reader;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"kept when above the ids", Json(40), BackupReader::import, 40},
        {"missing", Json(), BackupReader::import, 10},
        {"too small", Json(2), BackupReader::import, 10},
        {"not a number", Json("40"), BackupReader::restore, 10},
        {"beyond exact integers", Json(1e16), BackupReader::import, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = plain([&](Json& d) {
            if (c.nextId.is_null())
                d.erase("nextId");
            else
                d["nextId"] = c.nextId;
        });
        const BackupRead r = readBackup(text, {c.reader, kCap, 0}, none);
        ASSERT_TRUE(r.document);
        EXPECT_EQ(r.document->nextId, c.expected);
    }
    // A document with no numbered id at all starts at the reader's default.
    const std::string bare =
        R"({"nodes":[{"id":"patient","type":"genogram","position":{"x":0,"y":0}}],"edges":[]})";
    EXPECT_EQ(readBackup(bare, {}, none).document->nextId, 1);
    EXPECT_EQ(readBackup(bare, {BackupReader::restore, kCap, 0}, none).document->nextId, 2);
}

TEST(BackupImport, ContentCapOfItsOwn) {
    const VaultSession none;
    const std::string text = stamped() + std::string(1000, ' ');
    // The envelope (here the padding) may exceed the content's cap; the content may not.
    EXPECT_TRUE(readBackup(text, {BackupReader::import, kCap, text.size() - 900}, none).content);
    const BackupRead over = readBackup(text, {BackupReader::import, kCap, 100}, none);
    ASSERT_NE(over.refusal(), nullptr);
    EXPECT_EQ(over.refusal()->key, "imports.tropVolumineux");
}

// Sealed files: this vault's key, another vault's password prompt.
TEST(BackupImport, SealedFiles) {
    NewVault mine = makeVault("mon mot de passe", false);
    VaultSession here;
    here.start(std::move(mine.masterKey), mine.config);
    NewVault theirs = makeVault("autre mot de passe", false);
    VaultSession there;
    there.start(std::move(theirs.masterKey), theirs.config);
    const std::string sealed = sealBackupText(stamped(), there).value();

    // Sealed by the open vault: no question.
    const std::string own = sealBackupText(stamped(), here).value();
    expectReading(readBackup(own, {}, here), accepted());

    // Another vault's file: the password is asked first.
    const BackupRead first = readBackup(sealed, {}, here);
    EXPECT_TRUE(first.needsPassword);
    EXPECT_TRUE(first.steps.empty());
    EXPECT_FALSE(first.content);

    struct Case {
        const char* name;
        std::string password;
        Expected expected;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"the right password", "autre mot de passe", accepted(), nullptr},
        {"a wrong password", "mon mot de passe", refusedWith(kUnreadable),
         "coffre.err.dechiffrement"},
        {"a cancelled prompt", "", refusedWith(kUnreadable), "coffre.err.importChiffre"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupRead r = readBackup(sealed, {}, here, c.password);
        expectReading(r, c.expected);
        if (c.reason) {
            ASSERT_TRUE(r.reason);
            EXPECT_EQ(r.reason->key, c.reason);
        }
    }
    EXPECT_EQ(passwordRefused(BackupReader::restore).refusal()->key, "accueil.restaurer.illisible");

    // Sealed content that is itself hostile gets the content's message, not a password question.
    const std::string sealedDeep = sealBackupText(std::string(5000, '['), here).value();
    expectReading(readBackup(sealedDeep, {}, here),
                  refusedWith(importFailure(tr("imports.tropProfond"))));
}

// Loading a file: the size before any byte, and never more than the cap read.
TEST(BackupImport, LoadingFiles) {
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("duradozedi-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const VaultSession none;
    {
        BackupImport exact;
        ASSERT_TRUE(exact.loadFile(write("exact.json", paddedTo(kCap))));
        expectReading(exact.read(none), accepted());
    }
    {
        BackupImport over;
        EXPECT_FALSE(over.loadFile(write("over.json", paddedTo(kCap + 1))));
        EXPECT_EQ(over.result().refusal()->key, "imports.tropVolumineux");
        // Refused once loaded: reading gives the same refusal.
        EXPECT_EQ(over.read(none).refusal()->key, "imports.tropVolumineux");
    }
    {
        BackupImport missing;
        EXPECT_FALSE(missing.loadFile((dir / "absent.json").string()));
        EXPECT_TRUE(missing.result().unreadable(BackupReader::import));
    }
    if (std::filesystem::exists("/dev/zero")) {
        // A device without end is cut one byte past the cap.
        BackupImport endless({BackupReader::import, 4096, 0});
        EXPECT_FALSE(endless.loadFile("/dev/zero"));
        EXPECT_EQ(endless.result().refusal()->key, "imports.tropVolumineux");
    }
    std::filesystem::remove_all(dir);
}
