#pragma once
// The local record store: one SQLite file holding the patient records (each
// sealed by the vault once it exists), the settings, and the legacy state.
// Every operation runs in its own transaction; writes commit with a full sync.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "storage/patient_record.h"
#include "storage/vault_session.h"
#include "support/iso_time.h"
#include "support/key_value_store.h"
#include "support/result.h"

namespace genogram::storage {

inline constexpr std::string_view kSettingVaultConfig = "vault-config";
inline constexpr std::string_view kSettingAutoBackup = "auto-backup-directory-handle";
inline constexpr std::string_view kSettingAutoLock = "auto-lock-minutes";
inline constexpr std::string_view kSettingRecoveryCheck = "epreuve-recuperation-le";
inline constexpr std::string_view kSettingHomeInitials = "accueil-initiales";
inline constexpr std::string_view kSettingSiblingMigration = "journal-migration-fratrie";
inline constexpr std::string_view kLegacyKey = "genogram-app-data";
// Why a save was refused: the record changed, or was deleted, in the store
// since it was read (by another program on the same data folder).
inline constexpr std::string_view kRecordChangedElsewhere = "dossier.conflit.modifie";
inline constexpr std::string_view kRecordDeletedElsewhere = "dossier.conflit.supprime";
// The database file inside the data folder.
inline constexpr std::string_view kDatabaseFileName = "vuvezoduzo-db.sqlite";

// How many opening days of a record keep their snapshot.
inline constexpr int kSnapshotsKept = 5;

// A record as it was when it was first opened on one local day.
struct Snapshot {
    std::string recordId;
    std::string day;  // YYYY-MM-DD, local
    document::GenogramDocument document;
};

// A snapshot row as it is stored (sealed while a vault exists).
struct StoredSnapshot {
    std::string recordId;
    std::string day;
    Json object;
};

// The id a snapshot is sealed under: never the id of a record row, so a
// snapshot's ciphertext never opens as a record, nor as another day's.
std::string snapshotRowId(std::string_view recordId, std::string_view day);

struct Identity {
    std::string firstName;
    std::string lastName;
    std::string birthDate;
};

class RecordStore {
public:
    // `legacy` is the key-value storage that may hold the earlier layout's
    // document; it may be null.
    RecordStore(Database& db, VaultSession& session,
                support::KeyValueStore* legacy = nullptr);

    // The clock of createdAt / updatedAt (tests set a fixed one).
    void setClock(std::function<support::Millis()> clock) { clock_ = std::move(clock); }
    // Told (with a word for the journal, never a row's content) of every row
    // found in clear while a vault exists: someone with write access to the
    // file put it there.
    void setForeignRowReport(std::function<void(std::string_view)> report) { foreignRow_ = std::move(report); }

    Result<std::vector<RecordSummary>> listRecords();
    Result<std::optional<PatientRecord>> getRecord(std::string_view id);
    Result<std::vector<PatientRecord>> getAllRecords();
    Result<PatientRecord> createRecord(const Identity& identity);
    // Replaces the stored record. A record that carries the revision it was
    // read at is written only while the row still has that revision; else
    // the save fails with kRecordChangedElsewhere (or kRecordDeletedElsewhere
    // when the row is gone) and nothing is written. The record saved carries
    // its new revision.
    Result<PatientRecord> saveRecord(PatientRecord record);
    Result<PatientRecord> duplicateRecord(const document::GenogramDocument& source,
                                          const Identity& identity);
    // Stores a record built elsewhere (a restored backup) under a new id.
    Result<PatientRecord> insertNewRecord(PatientRecord record);
    // Deletes the record with its snapshots, in one transaction.
    Result<Done> deleteRecord(std::string_view id);

    // Keeps the record's document as it is at its first opening of the local
    // day (a later opening the same day keeps the first), sealed as the
    // record is, and only the newest kSnapshotsKept days. Refused while the
    // vault is locked, for a day not written YYYY-MM-DD, and for a record
    // that is no longer stored (kRecordDeletedElsewhere).
    Result<Done> noteOpening(std::string_view recordId, const document::GenogramDocument& document,
                             std::string_view localDay);
    // The snapshot of the latest opening day before `localDay`, if any.
    Result<std::optional<Snapshot>> previousOpening(std::string_view recordId, std::string_view localDay);

    Result<std::optional<Json>> getSetting(std::string_view key);
    Result<Done> putSetting(std::string_view key, const Json& value);
    Result<Done> deleteSetting(std::string_view key);

    // For the vault: every stored row as it is, and one transaction that
    // stores a configuration with re-sealed rows (and drops the legacy copy).
    // The snapshots re-sealed replace every stored one: a snapshot the vault
    // could not re-seal is deleted, never left under another key or in clear.
    std::vector<std::pair<std::string, Json>> rawRows();
    std::vector<StoredSnapshot> rawSnapshots();
    void commitSealedRows(const std::optional<Json>& config,
                          const std::vector<std::pair<std::string, Json>>& rows,
                          const std::vector<StoredSnapshot>& snapshots);

    Database& database() { return db_; }
    VaultSession& session() { return session_; }
    std::string now() const { return support::formatIsoTime(clock_()); }

private:
    bool legacyWaiting();
    void migrateLegacy();
    // Insert-only: a new record never replaces another; a colliding id is
    // drawn again.
    PatientRecord insertFresh(PatientRecord record);
    // Writes a row and returns its new revision.
    std::int64_t putRow(const std::string& id, const Json& stored);
    std::optional<std::int64_t> storedRevision(std::string_view id);
    // The sealed summary beside a record, written in the record's transaction.
    void putSummary(const RecordSummary& summary);
    void putSummaryOf(const Json& record);
    // A record's summary read from the record itself; an unreadable one is
    // listed as such (`unreadable` set).
    std::optional<RecordSummary> summaryFromRow(const std::string& rowId, bool& unreadable);

    Database& db_;
    VaultSession& session_;
    support::KeyValueStore* legacy_;
    std::function<support::Millis()> clock_ = support::nowMillis;
    std::function<void(std::string_view)> foreignRow_;
    void noteForeign(const Failure& failure, std::string_view what);
    // Inside a write's transaction, with no vault known: whether one exists
    // now (made by another program); the session then counts it locked.
    bool vaultAppeared();
};

}  // namespace genogram::storage
