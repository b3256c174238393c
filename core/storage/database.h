#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements with
// bound parameters (never text pasted into SQL), and immediate transactions.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace genogram::storage {

// SQLite's own message (for the journal, never for the user) and its
// extended result code.
struct DatabaseError : std::runtime_error {
    explicit DatabaseError(const std::string& message, int sqliteCode = 0)
        : std::runtime_error(message), code(sqliteCode) {}
    int code = 0;
};

class Database;

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    // True while a row is available.
    bool step();
    void run();  // steps to the end
    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    // Opens (creating when missing) the file and brings the schema to the
    // current version: tables patients (each row with its revision), settings
    // and state, the record summaries kept beside the records, and the
    // records' snapshots of their last opening days.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(std::string_view sql);
    [[noreturn]] void fail(std::string_view what) const;
    sqlite3* handle() { return db_; }
    const std::string& path() const { return path_; }

    static constexpr int kSchemaVersion = 6;
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens an existing file for reading only, without touching its schema
    // (a copy being inspected).
    static Database openReadOnly(const std::string& path);
    Database(Database&& other) noexcept;
    // Whether SQLite's own check finds the file sound.
    bool quickCheck();
    // How long a statement waits for another writer before failing busy.
    void setBusyTimeout(int milliseconds);

private:
    Database() = default;
    sqlite3* db_ = nullptr;
    std::string path_;
};

// BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace genogram::storage
