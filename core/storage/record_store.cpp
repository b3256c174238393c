/*
 * Keeps patient records, their list summaries, daily snapshots and settings in one SQLite
 * database, and turns errors into Result values for callers. A record is made into JSON, sealed by
 * the vault session under its id, then written in a transaction with its summary; reading runs the
 * other way, through parsing and unsealing. Record and snapshot writes seal first and then look
 * inside the transaction for a vault made meanwhile, so that order must stay. Listing relies on
 * the summaries and falls back to the records, and it also carries out the migration of the legacy
 * document. A revision count on each record row lets a save notice that another program wrote
 * first.
 */
#include "storage/record_store.h"

#include <algorithm>
#include <cstdio>

#include "document/document_json.h"
#include "storage/storage_errors.h"
#include "i18n/translate.h"
#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::storage {

namespace {

// The callable returns a plain value and reports trouble by throwing; the value type becomes the
// Result's type, so all its return statements must agree on one type. There is no handler for a
// thrown Failure here: code that throws one goes through insertGuarded.
template <typename F>
auto guarded(F&& f) -> Result<decltype(f())> {
    try {
        return f();
    } catch (const DatabaseError& e) {
        return storageFailure(e);
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// Text that does not parse becomes a null Json instead of an error, so a broken row goes on to the
// same unseal and summarise steps as the others and is turned down there.
Json parseStored(const std::string& text) {
    auto parsed = support::parseJson(text);
    return parsed.value ? std::move(*parsed.value) : Json();
}

}  // namespace

// The database and the session are held by reference and must outlive the store.
RecordStore::RecordStore(Database& db, VaultSession& session, support::KeyValueStore* legacy)
    : db_(db), session_(session), legacy_(legacy) {}

// Call it after seal and before the first write, inside the open transaction. When it returns
// true, the value just prepared was made with no vault known, so the caller must leave without
// committing. A session that already has to seal needs no look at the settings.
bool RecordStore::vaultAppeared() {
    if (session_.mustSeal()) return false;
    // Read in the write's own transaction: a vault made meanwhile by another
    // program on the same file is seen, and nothing is written in clear.
    Statement s(db_, "SELECT EXISTS (SELECT 1 FROM settings WHERE key = ?1)");
    s.bind(1, kSettingVaultConfig);
    if (!s.step() || s.integer(0) == 0) return false;
    session_.noteConfigRead(true);
    return true;
}

// Callers may pass whatever failure unseal gave them: those with another detail are dropped here,
// and so is everything while no report function is set.
void RecordStore::noteForeign(const Failure& failure, std::string_view what) {
    if (foreignRow_ && failureDetail(failure) == kForeignPlainRow) foreignRow_(what);
}

std::vector<std::pair<std::string, Json>> RecordStore::rawRows() {
    // The ids first, then each row on its own: a row on a damaged page is
    // left out (and left as it is), the others are read.
    std::vector<std::string> ids;
    {
        Statement s(db_, "SELECT id FROM patients ORDER BY id");
        while (s.step()) ids.push_back(s.text(0));
    }
    std::vector<std::pair<std::string, Json>> rows;
    // A row that cannot be fetched is skipped, while one that is fetched but does not parse is
    // kept with a null object. A database error in the id pass above is not caught here and
    // reaches the caller.
    for (const auto& id : ids) {
        try {
            Statement s(db_, "SELECT object FROM patients WHERE id = ?1");
            s.bind(1, id);
            if (s.step()) rows.emplace_back(id, parseStored(s.text(0)));
        } catch (const DatabaseError&) {
        }
    }
    return rows;
}

// An upsert, because the new count is derived from the old row: an unknown id gets revision 1, a
// row at 4 goes to 5. It opens no transaction, so the caller's must cover it together with the
// summary and any revision check.
std::int64_t RecordStore::putRow(const std::string& id, const Json& stored) {
    // Every write of a row counts one revision more.
    Statement s(db_,
                "INSERT INTO patients (id, object, revision) VALUES (?1, ?2, 1) "
                "ON CONFLICT (id) DO UPDATE SET object = excluded.object, revision = patients.revision + 1 "
                "RETURNING revision");
    s.bind(1, id).bind(2, support::toJsonText(stored));
    const std::int64_t revision = s.step() ? s.integer(0) : 0;
    s.run();
    return revision;
}

// Nothing means the row is gone, which saveRecord reports differently from a changed number. The
// answer holds only as long as the caller's transaction does.
std::optional<std::int64_t> RecordStore::storedRevision(std::string_view id) {
    Statement s(db_, "SELECT revision FROM patients WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

// Runs inside the caller's transaction. Failing to seal is passed over in silence because a
// summary is only a copy: listRecords rebuilds a missing one from the record. A database error
// still goes up and keeps the caller from committing.
void RecordStore::putSummary(const RecordSummary& summary) {
    // Sealed as the record is: the names are no more readable here than there.
    auto sealed = session_.seal(summaryToJson(summary));
    if (!sealed.ok() || vaultAppeared()) return;
    Statement s(db_, "INSERT OR REPLACE INTO summaries (id, object) VALUES (?1, ?2)");
    s.bind(1, summary.id).bind(2, support::toJsonText(sealed.value())).run();
}

// Takes the object before sealing, since the names cannot be drawn from a sealed one. An object
// that cannot be summarised gets no summary and raises no error.
void RecordStore::putSummaryOf(const Json& record) {
    if (auto summary = summarise(record)) putSummary(*summary);
}

std::vector<StoredSnapshot> RecordStore::rawSnapshots() {
    std::vector<StoredSnapshot> out;
    try {
        // Everything is read in one pass, so an error ends the reading: the rows gathered before
        // it are returned, those after it are not tried one by one as rawRows does.
        Statement s(db_, "SELECT record, day, object FROM snapshots ORDER BY record, day");
        while (s.step()) out.push_back({s.text(0), s.text(1), parseStored(s.text(2))});
    } catch (const DatabaseError&) {
        // A damaged page: what could not be read is not re-sealed, and goes.
    }
    return out;
}

void RecordStore::commitSealedRows(const std::optional<Json>& config,
                                   const std::vector<std::pair<std::string, Json>>& rows,
                                   const std::vector<StoredSnapshot>& snapshots) {
    {
        // Configuration and rows have to change together: a stop between them would leave rows
        // sealed under a key that the stored configuration does not describe.
        Transaction t(db_);
        // Without a configuration the stored one stays as it is and only the rows are replaced.
        if (config) {
            Statement s(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
            s.bind(1, kSettingVaultConfig).bind(2, support::toJsonText(*config)).run();
        }
        // Going through putRow raises each revision. A record read at 3 before the re-sealing is
        // at 4 after it, so saving that older copy is refused as changed elsewhere. Stored rows
        // absent from the list are left untouched.
        for (const auto& [id, stored] : rows) putRow(id, stored);
        db_.exec("DELETE FROM snapshots");
        for (const auto& snapshot : snapshots) {
            // The SELECT has no table, so it yields one row when the record exists and none
            // otherwise; a snapshot whose record is gone is dropped without an error.
            Statement s(db_,
                        "INSERT INTO snapshots (record, day, object) SELECT ?1, ?2, ?3 "
                        "WHERE EXISTS (SELECT 1 FROM patients WHERE id = ?1)");
            s.bind(1, snapshot.recordId).bind(2, snapshot.day).bind(3, support::toJsonText(snapshot.object)).run();
        }
        // The legacy document was written before any vault: it must not stay in clear.
        Statement legacy(db_, "DELETE FROM state WHERE key = ?1");
        legacy.bind(1, kLegacyKey).run();
        // The commit and the end of this block come before the checkpoint, which SQLite does not
        // run inside a write transaction.
        t.commit();
    }
    // Old page images with records in clear may still sit in the log.
    db_.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Only reads. Any stored record rules the migration out, so the legacy places are looked at only
// for an empty store.
bool RecordStore::legacyWaiting() {
    {
        Statement count(db_, "SELECT EXISTS (SELECT 1 FROM patients)");
        count.step();
        if (count.integer(0) != 0) return false;
    }
    Statement s(db_, "SELECT EXISTS (SELECT 1 FROM state WHERE key = ?1)");
    s.bind(1, kLegacyKey);
    s.step();
    return s.integer(0) != 0 || (legacy_ != nullptr && legacy_->get(kLegacyKey).has_value());
}

void RecordStore::migrateLegacy() {
    // A listing reads: the write lock is taken only when there is something
    // to migrate, so another program writing never makes a listing fail.
    if (!legacyWaiting()) return;
    Transaction t(db_);
    // Counted again now that the transaction is open: two programs may both have found the store
    // empty, and the one that comes second must see the first one's record and stop, or the
    // document would be migrated twice.
    Statement count(db_, "SELECT COUNT(*) FROM patients");
    count.step();
    if (count.integer(0) > 0) return;
    std::optional<Json> legacyDoc;
    bool fromKeyValue = false;
    {
        Statement s(db_, "SELECT value FROM state WHERE key = ?1");
        s.bind(1, kLegacyKey);
        if (s.step()) legacyDoc = parseStored(s.text(0));
    }
    // The key-value copy is consulted only when the state table has no row. A row that does not
    // parse still counts as present; it holds null and ends at the object test below.
    if (!legacyDoc && legacy_ != nullptr) {
        if (auto text = legacy_->get(kLegacyKey)) {
            auto parsed = support::parseJson(*text);
            if (!parsed.value) {
                std::fprintf(stderr, "Erreur de migration depuis localStorage : %s\n", parsed.error.c_str());
                return;
            }
            legacyDoc = std::move(parsed.value);
            fromKeyValue = true;
        }
    }
    if (!legacyDoc || !legacyDoc->is_object()) return;
    const auto nodes = legacyDoc->find("nodes");
    // A document without nodes makes no record, and its legacy copy stays where it is.
    if (nodes == legacyDoc->end() || !nodes->is_array() || nodes->empty()) return;

    PatientRecord r;
    r.firstName = i18n::translate("dossier.migre.prenom");
    r.lastName = i18n::translate("dossier.migre.nom");
    r.createdAt = r.updatedAt = now();
    r.document = document::readDocument(*legacyDoc, {1});
    r.id = newRecordId();
    // The unsealed object is kept beside the sealed one because the summary is drawn from it.
    const Json plain = recordToJson(r);
    auto stored = session_.seal(plain);
    if (!stored.ok() || vaultAppeared()) return;  // locked: the migration waits for the next listing
    putRow(r.id, stored.value());
    putSummaryOf(plain);
    // Migrated once: both legacy copies go in the same transaction.
    Statement drop(db_, "DELETE FROM state WHERE key = ?1");
    drop.bind(1, kLegacyKey).run();
    t.commit();
    // The key-value storage is outside the SQLite transaction, so its copy goes only once the
    // record is committed. If the program stops just before this, the stored record already keeps
    // legacyWaiting from starting a second migration.
    if (fromKeyValue) (void)legacy_->remove(kLegacyKey);
}

// There are three outcomes: nothing when the row has gone, a real summary, or a placeholder with
// only the id, the illisible mark and perhaps a date. The flag tells the caller not to store the
// placeholder as a summary.
std::optional<RecordSummary> RecordStore::summaryFromRow(const std::string& rowId, bool& unreadable) {
    unreadable = false;
    Json stored;
    try {
        Statement s(db_, "SELECT object FROM patients WHERE id = ?1");
        s.bind(1, rowId);
        if (!s.step()) return std::nullopt;  // deleted meanwhile
        stored = parseStored(s.text(0));
    } catch (const DatabaseError&) {
        stored = Json();  // unreadable: listed as such
    }
    auto unsealed = session_.unseal(stored, rowId);
    std::optional<RecordSummary> summary;
    if (unsealed.ok()) summary = summarise(unsealed.value());
    if (summary) return summary;
    RecordSummary bad;
    bad.id = rowId;
    bad.illisible = true;
    unreadable = true;
    if (!unsealed.ok() && failureDetail(unsealed.failure()) == kForeignPlainRow) {
        // Nothing it claims is shown, its date neither.
        noteForeign(unsealed.failure(), "dossier-en-clair-refuse");
        return bad;
    }
    // The date is looked for on the object as stored, not on the unsealed one, so a row that
    // cannot be opened still takes its place in the date order when it carries one there.
    if (stored.is_object()) {
        const auto u = stored.find("updatedAt");
        if (u != stored.end() && u->is_string()) bad.updatedAt = u->get<std::string>();
    }
    return bad;
}

Result<std::vector<RecordSummary>> RecordStore::listRecords() {
    return guarded([&] {
        // Comes before the query so that a migrated record appears in this same listing.
        migrateLegacy();
        // The ids with their summaries, in one pass over two small tables.
        // A damaged page stops that pass: the ids alone are then read, and
        // each record on its own, so a damaged page hides only its record.
        std::vector<std::pair<std::string, std::optional<std::string>>> rows;
        try {
            Statement s(db_,
                        "SELECT p.id, s.object FROM patients AS p LEFT JOIN summaries AS s ON s.id = p.id "
                        "ORDER BY p.id");
            while (s.step()) {
                rows.emplace_back(s.text(0), s.isNull(1) ? std::nullopt : std::optional<std::string>(s.text(1)));
            }
        } catch (const DatabaseError&) {
            // Rows collected before the error would appear twice once the ids are read again. With
            // no summary attached, each record then goes through summaryFromRow.
            rows.clear();
            Statement s(db_, "SELECT id FROM patients ORDER BY id");
            while (s.step()) rows.emplace_back(s.text(0), std::nullopt);
        }
        std::vector<RecordSummary> out;
        std::vector<RecordSummary> missing;  // summaries to write
        for (const auto& [rowId, sealedSummary] : rows) {
            if (sealedSummary) {
                auto unsealed = session_.unseal(parseStored(*sealedSummary), rowId);
                // A summary in clear is not believed: the record itself is read.
                if (!unsealed.ok()) noteForeign(unsealed.failure(), "resume-en-clair-refuse");
                if (unsealed.ok()) {
                    // The id inside must match the row, so a summary belonging to another record
                    // is not shown here. On a mismatch the code falls through to the record
                    // itself.
                    if (auto summary = summaryFromJson(unsealed.value()); summary && summary->id == rowId) {
                        out.push_back(std::move(*summary));
                        continue;
                    }
                }
            }
            bool unreadable = false;
            auto summary = summaryFromRow(rowId, unreadable);
            if (!summary || summary->id.empty()) continue;
            // Copied before the move on the next line empties it. Unreadable entries are left out,
            // so their records are tried again at the next listing.
            if (!unreadable) missing.push_back(*summary);
            out.push_back(std::move(*summary));
        }
        // A store without summaries (written by an earlier release, or just
        // re-sealed) gains them here, in one transaction; no record changes.
        if (!missing.empty() && (session_.hasKey() || !session_.mustSeal())) {
            // Only a shortcut: while another program writes, the list does not
            // wait for it; the next listing tries again.
            db_.setBusyTimeout(0);
            try {
                // One transaction covers the batch; if the database refuses, the summaries stay
                // missing and the list already built is returned all the same.
                Transaction t(db_);
                for (const auto& summary : missing) putSummary(summary);
                t.commit();
            } catch (const DatabaseError&) {
            }
            // The connection is shared with the saves, which need the normal wait: at 0 they would
            // fail at once whenever another program holds the lock. This line is reached after a
            // commit and after a caught database error alike.
            db_.setBusyTimeout(Database::kBusyTimeoutMs);
        }
        // Newest first; entries without a date last; ties keep the id order.
        std::stable_sort(out.begin(), out.end(), [](const RecordSummary& a, const RecordSummary& b) {
            // A dated entry goes before an undated one, and two undated ones compare false both
            // ways. That makes them equal, as the sort requires, and stable_sort leaves them in id
            // order.
            if (!a.updatedAt || !b.updatedAt) return a.updatedAt.has_value() && !b.updatedAt;
            // The dates are compared as text, which follows time as long as they share one ISO
            // layout, with the year first and fixed widths.
            return *a.updatedAt > *b.updatedAt;
        });
        return out;
    });
}

Result<std::optional<PatientRecord>> RecordStore::getRecord(std::string_view id) {
    try {
        Statement s(db_, "SELECT object, revision FROM patients WHERE id = ?1");
        s.bind(1, id);
        // A missing row is a success holding nothing; a Failure means the row exists but could not
        // be opened, or the database failed.
        if (!s.step()) return std::optional<PatientRecord>();
        auto unsealed = session_.unseal(parseStored(s.text(0)), id);
        if (!unsealed.ok()) {
            noteForeign(unsealed.failure(), "dossier-en-clair-refuse");
            return unsealed.failure();
        }
        // What the list shows unreadable is refused here too, never read as
        // an empty record.
        auto record = summarise(unsealed.value()) ? recordFromJson(unsealed.value()) : std::nullopt;
        if (!record) return Failure{std::string(kRecordUnreadable), {{"detail", "record cannot be read"}}};
        // Fetched by the same query as the object, so the number belongs to exactly this content.
        // A separate query could pair old content with a newer revision, and a later save would
        // overwrite the other program's change.
        record->revision = s.integer(1);
        return std::optional<PatientRecord>(std::move(*record));
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// One record that does not unseal or read back fails the whole call, but rows that rawRows had to
// skip are simply absent. No revision is set here, and saveRecord replaces a record without one
// unchecked.
Result<std::vector<PatientRecord>> RecordStore::getAllRecords() {
    try {
        std::vector<PatientRecord> out;
        for (const auto& [rowId, stored] : rawRows()) {
            auto unsealed = session_.unseal(stored, rowId);
            if (!unsealed.ok()) return unsealed.failure();
            auto record = recordFromJson(unsealed.value());
            if (!record) return technicalFailure("record cannot be read: " + rowId);
            out.push_back(std::move(*record));
        }
        return out;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

// Throws a Failure or a database error instead of returning one, so call it through insertGuarded.
// It opens its own transaction on each try.
PatientRecord RecordStore::insertFresh(PatientRecord record) {
    for (int attempt = 0;; ++attempt) {
        // The id is part of the sealed content, so each new draw has to be serialised and sealed
        // again.
        record.id = newRecordId();
        const Json plain = recordToJson(record);
        auto stored = session_.seal(plain);
        if (!stored.ok()) throw stored.failure();
        Transaction t(db_);
        if (vaultAppeared()) throw Failure{"coffre.err.ecritureVerrouillee", {}};
        Statement exists(db_, "SELECT 1 FROM patients WHERE id = ?1");
        exists.bind(1, record.id);
        if (exists.step()) {
            // Attempts 0 to 8 draw again after a collision and attempt 9 gives up, which makes ten
            // draws at most. Leaving the turn of the loop ends its transaction without a commit.
            if (attempt > 8) throw DatabaseError("no free record id");
            continue;
        }
        // A plain INSERT rather than putRow: should the id exist after all, the statement fails
        // and no stored record is replaced.
        Statement s(db_, "INSERT INTO patients (id, object, revision) VALUES (?1, ?2, 1)");
        s.bind(1, record.id).bind(2, support::toJsonText(stored.value())).run();
        putSummaryOf(plain);
        t.commit();
        // Matches the 1 written by the INSERT, so the returned record can be saved directly with
        // its conflict check working.
        record.revision = 1;
        return record;
    }
}

namespace {
// Adds a handler for the Failure values thrown by insertFresh, so their message keys reach the
// caller unchanged instead of becoming a storage error.
template <typename F>
Result<PatientRecord> insertGuarded(F&& f) {
    try {
        return f();
    } catch (const Failure& f) {
        return f;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}
}  // namespace

Result<PatientRecord> RecordStore::createRecord(const Identity& identity) {
    return insertGuarded([&] {
        PatientRecord r;
        r.firstName = identity.firstName;
        r.lastName = identity.lastName;
        r.birthDate = identity.birthDate;
        // One reading of the clock serves both fields, so a new record has equal dates.
        r.createdAt = r.updatedAt = now();
        r.document = document::newRecordDocument(identity.firstName, identity.lastName,
                                                 identity.birthDate);
        return insertFresh(std::move(r));
    });
}

// The record is taken by value, so a refused save leaves the caller's copy with its old date and
// revision. Without a revision it is written unconditionally, and a missing row is created.
Result<PatientRecord> RecordStore::saveRecord(PatientRecord record) {
    try {
        record.updatedAt = now();
        const Json plain = recordToJson(record);
        auto stored = session_.seal(plain);
        if (!stored.ok()) return stored.failure();
        Transaction t(db_);
        if (vaultAppeared()) return Failure{"coffre.err.ecritureVerrouillee", {}};
        if (record.revision) {
            // Read and write in one transaction: another program writing
            // this record waits, or has already written and is seen here.
            const auto current = storedRevision(record.id);
            if (!current) return Failure{std::string(kRecordDeletedElsewhere), {}};
            // For example, a record read at 3 while the row is now at 4 is refused and nothing is
            // written; had the row still been at 3, putRow would store it and return 4.
            if (*current != *record.revision) return Failure{std::string(kRecordChangedElsewhere), {}};
        }
        record.revision = putRow(record.id, stored.value());
        putSummaryOf(plain);
        t.commit();
        return record;
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

Result<PatientRecord> RecordStore::duplicateRecord(const document::GenogramDocument& source,
                                                   const Identity& identity) {
    return insertGuarded([&] {
        PatientRecord r;
        r.firstName = identity.firstName;
        r.lastName = identity.lastName;
        r.birthDate = identity.birthDate;
        r.createdAt = r.updatedAt = now();
        r.document = source;
        // Each person marked as patient gets the new identity; the other nodes stay as in the
        // source. The names must change here as well as at the top level, because summaries prefer
        // those of the index person.
        for (auto& n : r.document.nodes) {
            const auto* p = n->person();
            if (p == nullptr || !p->metadata.isPatient) continue;
            document::PersonNode copy = *p;
            copy.metadata.identity.firstName = identity.firstName;
            copy.metadata.identity.lastName = identity.lastName;
            copy.metadata.identity.birthDate = identity.birthDate;
            // The changed copy takes the node's place, so p must not be used after this line: it
            // pointed into the node being replaced.
            n = document::makeNode(std::move(copy));
        }
        if (r.document.nextId == 0) r.document.nextId = 1;
        return insertFresh(std::move(r));
    });
}

Result<PatientRecord> RecordStore::insertNewRecord(PatientRecord record) {
    return insertGuarded([&] {
        // Both dates are set anew, so those the record arrived with are not kept; insertFresh
        // likewise replaces its id.
        record.createdAt = record.updatedAt = now();
        return insertFresh(std::move(record));
    });
}

// Deleting an id that is not stored succeeds too. Nothing is sealed or written, so it needs no key
// and works while the vault is locked.
Result<Done> RecordStore::deleteRecord(std::string_view id) {
    return guarded([&] {
        Transaction t(db_);
        Statement s(db_, "DELETE FROM patients WHERE id = ?1");
        s.bind(1, id).run();
        // The table's trigger does the same; said here too, so a store whose
        // trigger was dropped still loses nothing it should not keep.
        Statement snapshots(db_, "DELETE FROM snapshots WHERE record = ?1");
        snapshots.bind(1, id).run();
        t.commit();
        return Done{};
    });
}

// noteOpening seals under this id and previousOpening rebuilds it from the row to unseal, so
// changing the format would leave stored snapshots unopenable. Ids from newRecordId contain no #,
// which keeps the two kinds apart.
std::string snapshotRowId(std::string_view recordId, std::string_view day) {
    return std::string(recordId) + "#seance-" + std::string(day);
}

namespace {

// Tests the shape only: ten characters, dashes at positions 4 and 7, digits elsewhere, so a month
// of 99 passes. The fixed width is what lets the queries compare and order days as text.
bool isIsoDay(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    for (std::size_t i = 0; i < day.size(); ++i) {
        if (i != 4 && i != 7 && (day[i] < '0' || day[i] > '9')) return false;
    }
    return true;
}

}  // namespace

Result<Done> RecordStore::noteOpening(std::string_view recordId, const document::GenogramDocument& doc,
                                      std::string_view localDay) {
    if (!isIsoDay(localDay)) return technicalFailure("snapshot day is not YYYY-MM-DD");
    try {
        const std::string rowId = snapshotRowId(recordId, localDay);
        Json plain = Json::object();
        plain["id"] = rowId;
        plain["record"] = std::string(recordId);
        plain["day"] = std::string(localDay);
        document::writeDocumentInto(plain, doc);
        auto stored = session_.seal(plain);
        if (!stored.ok()) return stored.failure();
        Transaction t(db_);
        if (vaultAppeared()) return Failure{"coffre.err.ecritureVerrouillee", {}};
        {
            // Checked inside the transaction, so a record deleted by another program in the
            // meantime does not gain a snapshot that belongs to nothing.
            Statement exists(db_, "SELECT 1 FROM patients WHERE id = ?1");
            exists.bind(1, recordId);
            if (!exists.step()) return Failure{std::string(kRecordDeletedElsewhere), {}};
        }
        // The first opening of the day is the one kept.
        Statement s(db_, "INSERT INTO snapshots (record, day, object) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        s.bind(1, recordId).bind(2, localDay).bind(3, support::toJsonText(stored.value())).run();
        Statement prune(db_,
                        "DELETE FROM snapshots WHERE record = ?1 AND day NOT IN "
                        "(SELECT day FROM snapshots WHERE record = ?1 ORDER BY day DESC LIMIT ?2)");
        // Runs even when the insert kept the earlier row. With kSnapshotsKept at 5, a sixth day
        // pushes out the oldest one; a day older than all five kept is itself removed at once.
        prune.bind(1, recordId).bind(2, static_cast<std::int64_t>(kSnapshotsKept)).run();
        t.commit();
        return Done{};
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

Result<std::optional<Snapshot>> RecordStore::previousOpening(std::string_view recordId, std::string_view localDay) {
    if (!isIsoDay(localDay)) return technicalFailure("snapshot day is not YYYY-MM-DD");
    try {
        // The comparison is strict, so the snapshot taken today is not returned; the descending
        // order with LIMIT 1 picks the nearest earlier day, however long ago.
        Statement s(db_,
                    "SELECT day, object FROM snapshots WHERE record = ?1 AND day < ?2 ORDER BY day DESC LIMIT 1");
        s.bind(1, recordId).bind(2, localDay);
        if (!s.step()) return std::optional<Snapshot>();
        const std::string day = s.text(0);
        auto unsealed = session_.unseal(parseStored(s.text(1)), snapshotRowId(recordId, day));
        if (!unsealed.ok()) {
            noteForeign(unsealed.failure(), "instantane-en-clair-refuse");
            return unsealed.failure();
        }
        const Json& plain = unsealed.value();
        const auto record = plain.find("record");
        // The record named inside the unsealed content must be the one asked for; otherwise the
        // snapshot is refused and not shown as this patient's earlier state.
        if (record == plain.end() || !record->is_string() || record->get_ref<const std::string&>() != recordId) {
            return Failure{std::string(kRecordUnreadable), {{"detail", "snapshot does not match its row"}}};
        }
        return std::optional<Snapshot>(Snapshot{std::string(recordId), day, document::readDocument(plain)});
    } catch (const std::exception& e) {
        return storageFailure(e);
    }
}

Result<std::optional<Json>> RecordStore::getSetting(std::string_view key) {
    return guarded([&] {
        Statement s(db_, "SELECT value FROM settings WHERE key = ?1");
        s.bind(1, key);
        if (!s.step()) return std::optional<Json>();
        auto parsed = support::parseJson(s.text(0));
        // Unlike parseStored, broken text is an error here: returned as nothing, it would look
        // like a setting that was never made.
        if (!parsed.value) throw DatabaseError("setting cannot be read");
        return std::optional<Json>(std::move(*parsed.value));
    });
}

// The value is stored as given, without sealing, whether or not a vault exists, so patient content
// does not belong in a setting. An earlier value under the same key is replaced.
Result<Done> RecordStore::putSetting(std::string_view key, const Json& value) {
    return guarded([&] {
        Transaction t(db_);
        Statement s(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
        s.bind(1, key).bind(2, support::toJsonText(value)).run();
        t.commit();
        return Done{};
    });
}

// A key that is not stored counts as done; getSetting then returns nothing for it.
Result<Done> RecordStore::deleteSetting(std::string_view key) {
    return guarded([&] {
        Transaction t(db_);
        Statement s(db_, "DELETE FROM settings WHERE key = ?1");
        s.bind(1, key).run();
        t.commit();
        return Done{};
    });
}

}  // namespace genogram::storage
