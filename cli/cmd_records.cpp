// The record store of a data folder from the command line.
#include <filesystem>
#include <iostream>

#include "cli_common.h"
#include "backup_input.h"
#include "password_file.h"
#include "commands.h"
#include "i18n/translate.h"
#include "storage/backup.h"
#include "storage/record_store.h"
#include "storage/restore.h"
#include "storage/vault.h"
#include "support/json_text.h"

namespace genogram::cli {

namespace {

constexpr const char* kHelp =
    "Usage: duradozedi-cli records --data-dir DIR [--password-file P] list\n"
    "       duradozedi-cli records --data-dir DIR [--password-file P] export ID [-o OUT]\n"
    "       duradozedi-cli records --data-dir DIR [--password-file P] [--force] import FILE\n"
    "Works on the records of the program's data folder DIR, unlocking its vault with the\n"
    "password in P. list prints the record list as JSON; export prints the record's backup\n"
    "file (encrypted like the program's exports); import restores a backup file as a new\n"
    "record and prints its id. import needs the folder's vault (created by the program): a\n"
    "record is never written in clear. A file whose checksum does not match or that comes\n"
    "from a newer version is refused, as the program asks first, unless --force is given.\n";

// Gives one of two shapes. An unreadable record has its id, illisible set to true and, when known,
// updatedAt; a readable one has all the other fields and no illisible key. A missing updatedAt is
// left out of the first shape but written as an empty string in the second.
Json summaryJson(const storage::RecordSummary& s) {
    Json j = Json::object();
    j["id"] = s.id;
    if (s.illisible) {
        j["illisible"] = true;
        if (s.updatedAt) j["updatedAt"] = *s.updatedAt;
        return j;
    }
    j["firstName"] = s.firstName;
    j["lastName"] = s.lastName;
    j["birthDate"] = s.birthDate;
    j["createdAt"] = s.createdAt;
    j["updatedAt"] = s.updatedAt.value_or("");
    j["exemple"] = s.exemple;
    return j;
}

// A failure with a key is shown as its translated message. One without a key gets the general list
// error, with its parameter values run together in brackets as the only detail.
int storageRefusal(const Failure& f) {
    if (!f.key.empty()) return refuse(i18n::translate(f.key));
    std::string detail;
    for (const auto& [k, v] : f.params) detail += v;
    return refuse(i18n::translate("accueil.erreurListe") + " (" + detail + ")");
}

// Restores a backup file as a new record, as the home screen does; the
// questions it would ask are refused unless forced.
int importRecord(storage::RecordStore& store, const storage::VaultSession& session, const std::string& path,
                 const std::string& password, bool force) {
    storage::BackupImport reading(commandLineReading(storage::BackupReader::restore));
    if (!loadBackupInput(reading, path)) return kRefused;
    readBackupInput(reading, session, password);
    // A reference into reading, which must therefore stay alive until the record is inserted. The
    // document is moved out of it further down, so read.document must not be used after that.
    storage::BackupRead& read = reading.result();
    // Steps are taken in order. A step of kind refuse ends the import even with --force, while any
    // other step ends it only without --force. With --force the loop goes on, so a refusal that
    // follows a question is still found.
    for (const auto& step : read.steps) {
        if (step.kind == storage::BackupStep::Kind::refuse) return refuse(refusalText(read));
        if (!force) return refuse(failureMessage(step.text) + " (--force)");
    }
    auto restored = store.insertNewRecord(storage::recordFromBackup(*read.content, std::move(*read.document)));
    if (!restored.ok()) return storageRefusal(restored.failure());
    std::cout << restored.value().id << '\n';
    return kDone;
}

}  // namespace

int runRecords(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--data-dir", "--password-file", "-o", "--lang"}, {"--force"});
    if (args.help) {
        std::cout << kHelp;
        return kDone;
    }
    const auto dir = args.get("--data-dir");
    if (!dir) throw UsageError("--data-dir is required");
    if (args.positional.empty()) throw UsageError("records needs list, export ID or import FILE");
    const std::string action = args.positional[0];
    // Exact counts are asked for: "list" alone is accepted, "list X" and "export" without an ID
    // are not. This runs before the folder is touched.
    if (!((action == "list" && args.positional.size() == 1) ||
          ((action == "export" || action == "import") && args.positional.size() == 2))) {
        throw UsageError("records needs list, export ID or import FILE");
    }
    applyLanguage(args);
    // Tested before the database is opened, so a mistyped folder is reported as a usage error.
    if (!std::filesystem::is_directory(*dir)) throw UsageError("no data folder " + *dir);

    // Comes before the session is created and the password read, the two holders of secrets in
    // this function.
    storage::initSecureMemory();
    // One session is shared by the store, the vault and the sealing of exports, so unlocking
    // through the vault serves all three. It is declared before them because locals are destroyed
    // in reverse order, and the store and vault are built on it.
    storage::VaultSession session;
    storage::Database db((std::filesystem::path(*dir) / storage::kDatabaseFileName).string());
    storage::RecordStore store(db, session);
    storage::Vault vault(store, session);
    auto exists = vault.vaultExists();
    if (!exists.ok()) return storageRefusal(exists.failure());
    SecretText password;
    // Read whenever the option is given, even if the folder turns out to have no vault; the
    // password is then left unused by list and export.
    if (const auto file = args.get("--password-file")) password = readPasswordFile(*file);
    if (!exists.value() && action == "import") {
        // A record is never written in clear: the vault comes first.
        return refuse("this data folder has no vault: open it in the program and create the vault first; nothing was written");
    }
    if (exists.value()) {
        if (password.empty()) throw UsageError("this data folder is encrypted: --password-file is required");
        auto unlocked = vault.unlockWithPassword(password.text());
        // Two outcomes are kept apart: a failure means the unlocking could not be carried out,
        // while a false value means it ran and the password was wrong.
        if (!unlocked.ok()) return storageRefusal(unlocked.failure());
        if (!unlocked.value()) return refuse(i18n::translate("verrou.mdpIncorrect"));
    }

    int status = kDone;
    if (action == "list") {
        auto list = store.listRecords();
        if (!list.ok()) return storageRefusal(list.failure());
        Json out = Json::array();
        for (const auto& s : list.value()) out.push_back(summaryJson(s));
        writeOutput(args, support::toIndentedJsonText(out));
    } else if (action == "export") {
        auto record = store.getRecord(args.positional[1]);
        if (!record.ok()) return storageRefusal(record.failure());
        // A successful read may still hold no record, which means the ID is unknown. This test
        // must precede the dereference below.
        if (!record.value()) return refuse(i18n::translate("relation.err.personneIntrouvableId", {{"id", args.positional[1]}}));
        // The plain backup text is passed straight to the sealing call, and only the sealed result
        // is written out.
        auto sealed = storage::sealBackupText(storage::plainBackupText(*record.value(), support::nowMillis()), session);
        if (!sealed.ok()) return storageRefusal(sealed.failure());
        writeOutputExact(args, sealed.value());
    } else {
        // The status is kept rather than returned at once, so that the password is wiped and the
        // vault locked after a refused import too.
        status = importRecord(store, session, args.positional[1], password.text(), args.has("--force"));
    }
    password.wipe();
    vault.lockVault();
    return status;
}

}  // namespace genogram::cli
