#pragma once
// The automatic backup folder as the screens use it. Every operation runs on
// the storage thread, where the settings live and where the editor's copies
// are written, and reads the folder's state again from the setting and the
// disk; the answer comes back on the GUI thread.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "storage/backup_folder.h"

class QWidget;

namespace duradozedi {

class StorageService;
struct StorageContext;

namespace autobackup {

using genogram::storage::AutoBackupState;
using StateDone = std::function<void(AutoBackupState)>;

// --- On the storage thread ---------------------------------------------------------------------

AutoBackupState readState(StorageContext& c);
// Stores the chosen folder; on failure the state as it was, with the failure.
AutoBackupState storeFolder(StorageContext& c, const std::string& path);
// Removes the setting; the state read afterwards, with the failure when the
// setting could not be removed.
AutoBackupState turnOff(StorageContext& c);

struct WriteOutcome {
    bool written = false;
    std::optional<std::string> error;
    AutoBackupState state;  // as read before the write, or again after a failure
};
// Writes the sealed text as the record's file in the folder (replacing it)
// when the folder is ready; a failure is remembered for that folder until a
// copy is written there again.
WriteOutcome write(StorageContext& c, const std::string& recordId, const std::string& firstName,
                   const std::string& lastName, const std::string& sealedText);

// --- From the GUI thread -----------------------------------------------------------------------

void read(StorageService& storage, QObject* context, StateDone done);
// Opens the folder chooser; a cancel answers the state read again.
void choose(QWidget* parent, StorageService& storage, QObject* context, StateDone done);
void turnOff(StorageService& storage, QObject* context, StateDone done);
// Where folder access must be granted again; here the state as read now.
void reauthorize(StorageService& storage, QObject* context, StateDone done);

// Forgets every remembered write failure (tests).
void forgetFailuresForTests();

}  // namespace autobackup
}  // namespace duradozedi
