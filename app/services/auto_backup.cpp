/*
 * Manages the folder setting for automatic backups and writes a record's sealed text into that
 * folder. The functions taking a StorageContext do the work at once and return a freshly read
 * state; those taking a StorageService submit that work as a job and hand the state to `done`.
 * Both sides meet in a process-wide map of write failures by folder, guarded by a mutex: write
 * updates it and readState reports from it.
 */
#include "services/auto_backup.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <map>
#include <mutex>

#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "services/storage_service.h"
#include "storage/record_store.h"
#include "ui/ui.h"

namespace duradozedi::autobackup {

namespace storage = genogram::storage;

namespace {

// The last refused copy of each folder. Held in memory only: the disk is
// asked again at every use, but only a write can tell that a folder refuses
// writing.
std::mutex& failuresMutex() {
    // A local static is built on first use, and the language makes that construction thread-safe.
    // The map below follows the same pattern, but its contents may only be touched with this mutex
    // held.
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& failures() {
    static std::map<std::string, std::string> f;
    return f;
}

std::optional<std::string> lastFailure(const std::string& path) {
    std::lock_guard lock(failuresMutex());
    const auto it = failures().find(path);
    if (it == failures().end())
        return std::nullopt;
    // Returned as a copy, so the caller holds nothing inside the map once the lock is released.
    return it->second;
}

// No error means the last write succeeded, and the folder's entry is dropped.
void remember(const std::string& path, std::optional<std::string> error) {
    std::lock_guard lock(failuresMutex());
    if (error) {
        failures()[path] = *error;
    } else {
        failures().erase(path);
    }
}

// A folder the setting names: absolute (a relative path would depend on
// where the program was started), existing, and not a file.
bool isFolder(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isAbsolute() && info.exists() && info.isDir();
}

genogram::Failure unavailable(const StorageContext& c) {
    return genogram::Failure{c.openError.toStdString(), {{"detail", c.openDetail.toStdString()}}};
}

// Text for the log: the key, then the "detail" parameter after a colon if it is not empty. Other
// parameters are left out.
QString describe(const genogram::Failure& f) {
    QString detail = qs(f.key);
    for (const auto& [k, v] : f.params) {
        if (k == "detail" && !v.empty())
            detail = detail.isEmpty() ? qs(v) : detail + QStringLiteral(": ") + qs(v);
    }
    return detail;
}

}  // namespace

AutoBackupState readState(StorageContext& c) {
    if (c.store == nullptr) {
        AutoBackupState off;
        off.failure = unavailable(c);
        return off;
    }
    // The folder test and the failure lookup are passed in as functions, which lets the store code
    // judge the folder without knowing this file's map.
    return storage::readAutoBackupState(*c.store, isFolder, lastFailure);
}

AutoBackupState storeFolder(StorageContext& c, const std::string& path) {
    if (c.store == nullptr)
        return readState(c);
    auto stored =
        c.store->putSetting(storage::kSettingAutoBackup, storage::backupFolderSetting(path));
    // Read back even after a failed write, so the state shows what is really stored; the failure
    // is then laid over it. turnOff works the same way.
    AutoBackupState state = readState(c);
    if (!stored.ok()) {
        qWarning().noquote() << "Activation de la sauvegarde automatique impossible :"
                             << describe(stored.failure());
        state.failure = stored.failure();
    }
    return state;
}

AutoBackupState turnOff(StorageContext& c) {
    if (c.store == nullptr)
        return readState(c);
    auto removed = c.store->deleteSetting(storage::kSettingAutoBackup);
    AutoBackupState state = readState(c);
    if (!removed.ok()) {
        qWarning().noquote() << "Désactivation de la sauvegarde automatique impossible :"
                             << describe(removed.failure());
        state.failure = removed.failure();
    }
    return state;
}

WriteOutcome write(StorageContext& c, const std::string& recordId, const std::string& firstName,
                   const std::string& lastName, const std::string& sealedText) {
    WriteOutcome out;
    out.state = readState(c);
    // Without a ready folder nothing is attempted: `written` stays unset, no error is given, and
    // the state tells why.
    if (!out.state.ready() || !out.state.nativePath)
        return out;
    const QString path = QDir(QString::fromStdString(*out.state.nativePath))
                             .filePath(QString::fromStdString(
                                 storage::autoBackupFileName(recordId, firstName, lastName)));
    const std::optional<QString> error =
        ecrireFichierTexte(path, QString::fromStdString(sealedText));
    if (error) {
        qWarning().noquote() << "Écriture de la sauvegarde automatique impossible :" << *error;
        out.error = error->toStdString();
        // Recorded before the state is read again, because readState takes the failure from the
        // map.
        remember(*out.state.nativePath, out.error);
        out.state = readState(c);
        return out;
    }
    remember(*out.state.nativePath, std::nullopt);
    // This state was read before the write and may still carry an earlier failure, so it is
    // cleared here instead of reading everything again.
    out.state.writeFailure.reset();
    out.written = true;
    return out;
}

void read(StorageService& storage, QObject* context, StateDone done) {
    storage.submit<AutoBackupState>([](StorageContext& c) { return readState(c); }, context,
                                    std::move(done));
}

void choose(QWidget* parent, StorageService& storage, QObject* context, StateDone done) {
    // Becomes null if the context is destroyed while the dialog is open. In that case `done` is
    // never called.
    QPointer<QObject> guard(context);
    const QString path = askFolderPath(parent, tx("reglages.sauvegarde.choisir"));
    // The screen may have gone while the chooser was open (a lock).
    if (!guard)
        return;
    // A cancelled dialog changes nothing, but the caller still gets the current state.
    if (path.isEmpty()) {
        read(storage, context, std::move(done));
        return;
    }
    // Made absolute because isFolder rejects relative paths, and cleaned so that "/a/b/../c" is
    // stored as "/a/c".
    const std::string chosen = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    storage.submit<AutoBackupState>([chosen](StorageContext& c) { return storeFolder(c, chosen); },
                                    context, std::move(done));
}

void turnOff(StorageService& storage, QObject* context, StateDone done) {
    storage.submit<AutoBackupState>([](StorageContext& c) { return turnOff(c); }, context,
                                    std::move(done));
}

void reauthorize(StorageService& storage, QObject* context, StateDone done) {
    // Only reads the state again. A remembered write failure stays until a later write to that
    // folder succeeds.
    read(storage, context, std::move(done));
}

void forgetFailuresForTests() {
    std::lock_guard lock(failuresMutex());
    failures().clear();
}

}  // namespace duradozedi::autobackup
