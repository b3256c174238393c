#include "storage/database.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace genogram::storage {

namespace {

// The store holds health data: readable by its owner alone. A new file is
// created so; one left readable by others is closed to them. SQLite gives its
// journal files the database file's permissions.
void keepPrivate(const std::string& path) {
    if (path.empty() || path == ":memory:") return;
    // Runs before SQLite opens the path, since SQLite could create the file with wider
    // permissions. O_EXCL makes the call fail when the file exists, and the check below takes
    // over: a mode of 0644 becomes 0600, owner bits unchanged.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        ::chmod(path.c_str(), st.st_mode & 0700);
    }
}

}  // namespace

Database::Database(const std::string& path) : path_(path) {
    keepPrivate(path);
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
        const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(message, code);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // Write-ahead log with a full sync at every commit: a crash or a power
    // loss keeps every committed save whole. Deleted content is overwritten.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA fullfsync=ON");
    exec("PRAGMA secure_delete=ON");
    exec("PRAGMA foreign_keys=OFF");

    Statement version(*this, "PRAGMA user_version");
    version.step();
    if (version.integer(0) < kSchemaVersion) {
        exec("BEGIN IMMEDIATE");
        exec("CREATE TABLE IF NOT EXISTS patients (id TEXT PRIMARY KEY NOT NULL, object TEXT NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
        // A small sealed summary per record (names, birth date, dates) for the
        // list. Any change of a record row drops its summary, whoever makes
        // it: a summary is never older than its record.
        exec("CREATE TABLE IF NOT EXISTS summaries (id TEXT PRIMARY KEY NOT NULL, object TEXT NOT NULL) "
             "WITHOUT ROWID");
        exec("CREATE TRIGGER IF NOT EXISTS patients_inserted AFTER INSERT ON patients "
             "BEGIN DELETE FROM summaries WHERE id = NEW.id; END");
        exec("CREATE TRIGGER IF NOT EXISTS patients_updated AFTER UPDATE ON patients "
             "BEGIN DELETE FROM summaries WHERE id = OLD.id OR id = NEW.id; END");
        exec("CREATE TRIGGER IF NOT EXISTS patients_deleted AFTER DELETE ON patients "
             "BEGIN DELETE FROM summaries WHERE id = OLD.id; END");
        // Each record row counts its writes, so a save can tell that another
        // program changed the record since it was read. Rows of an earlier
        // file read 0, and its readers keep working: they name their columns.
        bool hasRevision = false;
        {
            Statement columns(*this, "SELECT 1 FROM pragma_table_info('patients') WHERE name = 'revision'");
            hasRevision = columns.step();
        }
        if (!hasRevision) exec("ALTER TABLE patients ADD COLUMN revision INTEGER NOT NULL DEFAULT 0");
        // The record as it was at its opening on each of the last days it
        // was opened, sealed as the record is: what changed since the last
        // consultation is read against it. A snapshot goes with its record,
        // whoever deletes the row, in the same transaction.
        exec("CREATE TABLE IF NOT EXISTS snapshots (record TEXT NOT NULL, day TEXT NOT NULL, "
             "object TEXT NOT NULL, PRIMARY KEY (record, day)) WITHOUT ROWID");
        exec("CREATE TRIGGER IF NOT EXISTS patients_deleted_snapshots AFTER DELETE ON patients "
             "BEGIN DELETE FROM snapshots WHERE record = OLD.id; END");
        exec("PRAGMA user_version = 6");
        exec("COMMIT");
    }
}

Database::~Database() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(other.db_), path_(std::move(other.path_)) {
    other.db_ = nullptr;
}

Database Database::openReadOnly(const std::string& path) {
    Database db;
    db.path_ = path;
    // On failure the destructor of db closes the handle. No busy timeout is set here, so a locked
    // file fails at once unless setBusyTimeout is called.
    if (sqlite3_open_v2(path.c_str(), &db.db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db.db_ != nullptr ? sqlite3_errmsg(db.db_) : "cannot open";
        const int code = db.db_ != nullptr ? sqlite3_extended_errcode(db.db_) : SQLITE_CANTOPEN;
        throw DatabaseError(message, code);
    }
    sqlite3_extended_result_codes(db.db_, 1);
    return db;
}

void Database::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

// A sound file gives a single row reading ok. An error while checking, a busy database included,
// also counts as false.
bool Database::quickCheck() {
    try {
        Statement s(*this, "PRAGMA quick_check");
        return s.step() && s.text(0) == "ok";
    } catch (const DatabaseError&) {
        return false;
    }
}

void Database::exec(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DatabaseError(message, sqlite3_extended_errcode(db_));
    }
}

void Database::fail(std::string_view what) const {
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        db.fail("prepare");
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        db_.fail("bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail("step");
}

void Statement::run() {
    while (step()) {
    }
}

std::string Statement::text(int column) const {
    // The text is fetched first, because the conversion it may cause decides the byte count. A
    // NULL column reads as an empty string; isNull tells the two apart.
    const auto* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p), n);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // The connection already rolled back (for example after a full disk).
        }
    }
}

void Transaction::commit() {
    // If COMMIT throws, done_ stays false and the destructor rolls back.
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace genogram::storage
