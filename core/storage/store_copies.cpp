/*
 * Keeps dated copies of the database file and brings one back when the store is lost. A new copy
 * is built under a temporary name, flushed and then renamed, so a name that copyFiles recognises
 * belongs to a finished file. Readers go through soundCopies, which opens each candidate read-only
 * and checks it; copyForConfiguration chooses among those, and takeConfigurationFrom carries over
 * only the settings row. putCopyInPlace works on bare paths and renames the database itself, so no
 * connection may be open on it.
 */
#include "storage/store_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <system_error>

#include "storage/record_store.h"
#include "storage/storage_errors.h"
#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "vuvezoduzo-db-";
constexpr std::string_view kSuffix = ".sqlite";

bool syncPath(const std::string& path, bool directory) {
    // A directory cannot be opened for writing, so it is synced through a read-only descriptor;
    // O_DIRECTORY makes the open fail when the path is something else.
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// An empty file only its owner can read, created anew.
bool createPrivate(const std::string& path) {
    // O_EXCL refuses a name already taken, so callers remove leftovers first. The mode is given at
    // creation, leaving no moment when others could open the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The copies' files, newest day first.
std::vector<std::pair<std::string, fs::path>> copyFiles(const fs::path& folder) {
    // The whole name must match, which keeps the ".en-cours-" files of unfinished copies out of
    // the list.
    static const std::regex name("vuvezoduzo-db-(\\d{4}-\\d{2}-\\d{2})\\.sqlite");
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    // With an error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file(ec) && std::regex_match(file, m, name)) out.emplace_back(m[1].str(), entry.path());
    }
    // ISO days sort correctly as text: "2024-10-02" comes before "2024-09-30" here because '1' is
    // greater than '0' at the sixth character.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

// The day becomes part of a file name, so this exact shape also keeps path separators out of it.
bool validDay(std::string_view day) {
    static const std::regex form("\\d{4}-\\d{2}-\\d{2}");
    return std::regex_match(day.begin(), day.end(), form);
}

}  // namespace

// "/data/app.sqlite" gives "/data/copies"; a bare "app.sqlite" gives the relative "copies".
std::string copiesFolder(std::string_view databasePath) {
    return (fs::path(std::string(databasePath)).parent_path() / "copies").string();
}

// False means the day already has its copy; neither the check nor the pruning runs then.
Result<bool> takeDailyCopy(Database& db, std::string_view day) {
    if (!validDay(day)) return technicalFailure("not a day");
    try {
        const fs::path folder = copiesFolder(db.path());
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return Failure{"stockage.err.acces", {{"detail", ec.message()}}};
        // Applied even when the folder already existed, so wider rights set earlier are narrowed
        // to the owner.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        const fs::path target = folder / (std::string(kPrefix) + std::string(day) + std::string(kSuffix));
        if (fs::exists(target, ec)) return false;
        // A damaged store is not copied: the sound copies are what is left.
        if (!db.quickCheck()) return Failure{std::string(kStoreDamaged), {{"detail", "quick_check"}}};
        // Being in the same folder as the target, it can be renamed in one atomic step.
        const fs::path partial = folder / (".en-cours-" + std::string(day) + std::string(kSuffix));
        // A file left by an interrupted run would make createPrivate fail for the rest of the day.
        fs::remove(partial, ec);
        // VACUUM INTO accepts an existing file only if it is empty; creating it first lets the
        // copy be private from its first byte.
        if (!createPrivate(partial.string())) return Failure{"stockage.err.acces", {{"detail", "create copy"}}};
        try {
            // The path is bound, never pasted into the statement.
            Statement s(db, "VACUUM INTO ?1");
            s.bind(1, partial.string()).run();
        } catch (...) {
            // Removes the half-written file, then lets the outer handler turn the same exception
            // into a Failure.
            fs::remove(partial, ec);
            throw;
        }
        // The content must reach the disk before the rename, or a power cut could leave the final
        // name on an incomplete file.
        if (!syncPath(partial.string(), false)) {
            fs::remove(partial, ec);
            return Failure{"stockage.err.disque", {{"detail", "fsync copy"}}};
        }
        fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            return Failure{"stockage.err.acces", {{"detail", ec.message()}}};
        }
        // Makes the rename itself durable. The copy is complete by now, so the result does not
        // change the answer.
        syncPath(folder.string(), true);
        // The newest copies stay.
        const auto files = copyFiles(folder);
        // The list runs newest first: with four files and kCopiesKept at 3, only index 3, the
        // oldest day, is removed.
        for (std::size_t i = kCopiesKept; i < files.size(); ++i) fs::remove(files[i].second, ec);
        return true;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

std::vector<StoreCopy> soundCopies(std::string_view databasePath) {
    std::vector<StoreCopy> out;
    // Each copy has its own try, so one that throws does not hide the older ones after it.
    for (const auto& [day, path] : copyFiles(copiesFolder(databasePath))) {
        try {
            Database copy = Database::openReadOnly(path.string());
            if (!copy.quickCheck()) continue;
            StoreCopy c{path.string(), day, 0, false};
            Statement count(copy, "SELECT COUNT(*) FROM patients");
            if (count.step()) c.records = static_cast<int>(count.integer(0));
            Statement config(copy, "SELECT EXISTS (SELECT 1 FROM settings WHERE key = ?1)");
            config.bind(1, kSettingVaultConfig);
            c.vault = config.step() && config.integer(0) != 0;
            out.push_back(std::move(c));
        } catch (const std::exception&) {
            // Not a sound copy: left out.
        }
    }
    return out;
}

// Rows that do not parse, open or summarise are skipped one by one; an exception ends the reading,
// and the summaries gathered so far are returned.
std::vector<RecordSummary> copyRecords(const StoreCopy& copy, const VaultSession& session) {
    std::vector<RecordSummary> out;
    try {
        Database db = Database::openReadOnly(copy.path);
        Statement s(db, "SELECT id, object FROM patients ORDER BY id");
        while (s.step()) {
            const std::string id = s.text(0);
            auto parsed = support::parseJson(s.text(1));
            if (!parsed.value) continue;
            auto unsealed = session.unseal(*parsed.value, id);
            if (!unsealed.ok()) continue;
            if (auto summary = summarise(unsealed.value())) out.push_back(std::move(*summary));
        }
    } catch (const std::exception&) {
    }
    return out;
}

namespace {

// The ivs of the sealed rows: each sealing draws a fresh one.
constexpr const char* kSealedIvs =
    "SELECT CASE WHEN json_valid(object) AND json_extract(object, '$.vault') = 1 "
    "THEN json_extract(object, '$.iv') END AS iv FROM patients WHERE iv IS NOT NULL";

}  // namespace

bool vaultConfigurationLost(Database& db) {
    Statement config(db, "SELECT EXISTS (SELECT 1 FROM settings WHERE key = ?1)");
    config.bind(1, kSettingVaultConfig);
    if (config.step() && config.integer(0) != 0) return false;
    // The row must be valid JSON with "vault" equal to 1 and an iv, so a store holding only
    // records in clear is not reported as lost.
    Statement sealed(db, std::string("SELECT EXISTS (") + kSealedIvs + ")");
    return sealed.step() && sealed.integer(0) != 0;
}

// An iv found in both files marks a row sealed once and then copied, hence under the same master
// key. If the store has ivs {a, b}, the newest copy {c} and the next one {b}, the second copy is
// returned.
std::optional<StoreCopy> copyForConfiguration(Database& db) {
    std::set<std::string> current;
    {
        Statement s(db, kSealedIvs);
        while (s.step()) current.insert(s.text(0));
    }
    std::optional<StoreCopy> newest;
    for (const auto& copy : soundCopies(db.path())) {
        if (!copy.vault) continue;
        // The list runs newest first, so the first copy with a configuration is the fallback when
        // no iv matches.
        if (!newest) newest = copy;
        try {
            Database old = Database::openReadOnly(copy.path);
            Statement s(old, kSealedIvs);
            while (s.step()) {
                if (current.count(s.text(0)) != 0) return copy;
            }
        } catch (const std::exception&) {
        }
    }
    return newest;
}

// Also succeeds when the store already has a configuration: the insert then changes nothing.
Result<Done> takeConfigurationFrom(Database& db, const StoreCopy& copy) {
    try {
        std::string config;
        {
            Database old = Database::openReadOnly(copy.path);
            Statement s(old, "SELECT value FROM settings WHERE key = ?1");
            s.bind(1, kSettingVaultConfig);
            if (!s.step()) return technicalFailure("the copy holds no vault configuration");
            config = s.text(0);
        }
        Transaction t(db);
        // Only where none is: a configuration in force is never replaced.
        Statement put(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO NOTHING");
        put.bind(1, kSettingVaultConfig).bind(2, config).run();
        t.commit();
        return Done{};
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// All work on the incoming file comes before the first rename, so a failure up to that point
// leaves the store untouched.
Result<Done> putCopyInPlace(std::string_view databasePath, const StoreCopy& copy, std::string_view stamp,
                            const std::optional<Json>& config) {
    const std::string db(databasePath);
    const std::string incoming = db + ".restauration";
    std::error_code ec;
    fs::remove(incoming, ec);
    if (!createPrivate(incoming)) return Failure{"stockage.err.acces", {{"detail", "create restored file"}}};
    // Overwriting must be allowed because createPrivate has just made the file.
    fs::copy_file(copy.path, incoming, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(incoming, ec);
        return Failure{"stockage.err.disque", {{"detail", ec.message()}}};
    }
    if (config) {
        try {
            Database restored(incoming);
            Statement s(restored, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
            s.bind(1, kSettingVaultConfig).bind(2, support::toJsonText(*config)).run();
            // Only the main file is moved into place, so the new configuration must leave the
            // write-ahead log first; otherwise it would go with the "-wal" file removed below.
            restored.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const std::exception& e) {
            fs::remove(incoming, ec);
            return storageFailure(e);
        }
        for (const char* log : {"-wal", "-shm"}) fs::remove(incoming + log, ec);
    }
    if (!syncPath(incoming, false)) {
        fs::remove(incoming, ec);
        return Failure{"stockage.err.disque", {{"detail", "fsync restored file"}}};
    }
    // The damaged file is kept, whole, beside the store: nothing is deleted.
    const std::string kept = db + ".endommage-" + std::string(stamp);
    // The logs move along because SQLite could apply an old "-wal" to the restored file. With
    // stamp "S", "app.sqlite-wal" becomes "app.sqlite.endommage-S-wal", the name SQLite looks for
    // beside the kept file.
    for (const char* part : {"", "-wal", "-shm"}) {
        // Logs are often absent, for instance after a clean close, and a missing part is simply
        // passed over.
        if (fs::exists(db + part, ec)) fs::rename(db + part, kept + part, ec);
        if (ec) return Failure{"stockage.err.acces", {{"detail", ec.message()}}};
    }
    fs::rename(incoming, db, ec);
    if (ec) return Failure{"stockage.err.acces", {{"detail", ec.message()}}};
    syncPath(fs::path(db).parent_path().string(), true);
    return Done{};
}

}  // namespace genogram::storage
