#pragma once
// Reading a backup file the user chose, for every screen that reads one: the
// core's one reader runs on the storage thread (the file, its decryption, its
// key derivation and its checks never hold up the window), and the password
// prompt and the questions the file raises are asked over the window, in the
// reader's own words, one after the other.
#include <QString>

#include <functional>
#include <memory>

#include "storage/backup_import.h"

class QWidget;

namespace duradozedi {

class StorageService;

struct BackupReadingEnd {
    enum class Kind {
        accepted,  // every question answered yes: `reading` holds the content and its document
        declined,  // a question answered no: nothing more is said
        refused,   // `message` is the reader's refusal
    };
    Kind kind = Kind::refused;
    std::shared_ptr<genogram::storage::BackupImport> reading;
    QString message;
    // The refusal is the reader's generic "could not be read"; `detail` says
    // why, for the console only.
    bool unreadable = false;
    QString detail;
};

// Reads the file at `path`. `busy` is told true while the storage thread
// works and false while the user is asked and at the end; `done` comes once,
// and neither is called after `host` is gone.
void readBackupFile(StorageService& storage, QWidget* host, const QString& path,
                    const genogram::storage::BackupReadOptions& options,
                    std::function<void(bool)> busy, std::function<void(BackupReadingEnd)> done);

}  // namespace duradozedi
