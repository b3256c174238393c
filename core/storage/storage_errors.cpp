/*
 * Maps SQLite result codes to catalogue keys and wraps caught exceptions as failures, whose
 * "detail" parameter failureDetail reads back.
 */
#include "storage/storage_errors.h"

#include <sqlite3.h>

#include "storage/database.h"

namespace genogram::storage {

std::string_view storageErrorKey(int sqliteCode) {
    // The low byte is the primary code: extended 266 (SQLITE_IOERR_READ) & 0xff gives 10,
    // SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return kStoreDamaged;
        case SQLITE_IOERR:
            return "stockage.err.disque";
        case SQLITE_FULL:
            return "stockage.err.plein";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "stockage.err.occupe";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return "stockage.err.acces";
        default:
            return "stockage.err.inconnu";
    }
}

Failure storageFailure(const std::exception& e) {
    // The cast looks at the exception's real type, so callers catching std::exception still get
    // the database key.
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e)) {
        return Failure{std::string(storageErrorKey(db->code)), {{"detail", db->what()}}};
    }
    return technicalFailure(e.what());
}

std::string_view failureDetail(const Failure& f) {
    for (const auto& [k, v] : f.params) {
        if (k == "detail") return v;
    }
    return {};
}

}  // namespace genogram::storage
