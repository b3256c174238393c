#pragma once
// The open record's copy in the automatic backup folder. After every change
// the record is handed to the storage thread, which builds its backup text
// and seals it under the vault's key at once; two quiet seconds later the
// sealed text is written as the record's file in the folder. The window only
// copies the record (its lists share their elements). A copy still waiting
// when the editor closes, or the program locks or quits, is written at once:
// it is already sealed, so the lock that follows takes nothing from it.
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

#include "storage/backup_folder.h"

namespace duradozedi {
class StorageService;
}

namespace duradozedi::editor {

class EditorDocument;

class BackupMirror final : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 2000;

    BackupMirror(EditorDocument& document, StorageService& storage, QObject* parent = nullptr);
    // Writes a copy still waiting.
    ~BackupMirror() override;

    const genogram::storage::AutoBackupState& state() const { return state_; }
    bool stateKnown() const { return known_; }
    // Takes a state read elsewhere; a folder that became ready gets the record now.
    void setState(genogram::storage::AutoBackupState state);
    // Reads the folder's state again.
    void refreshState();
    // Regains folder access where that is asked for, and takes the state it returns.
    void reauthorize();
    // Writes the copy waiting, if any, without waiting for the quiet time.
    void flush();

    bool waiting() const { return timer_.isActive(); }
    int written() const { return written_; }
    int prepared() const { return prepared_; }
    void setQuietForTests(int ms) { timer_.setInterval(ms); }

    // Hands the record over for its next copy (after every change).
    void schedule();

signals:
    void stateChanged();
    // A write came back (written or not).
    void writeFinished(bool written);

private:
    struct Pending;
    void submitWrite();

    EditorDocument& document_;
    StorageService& storage_;
    QTimer timer_;
    genogram::storage::AutoBackupState state_;
    bool known_ = false;
    bool reading_ = false;
    bool changedWhileReading_ = false;
    std::shared_ptr<Pending> pending_;
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    int written_ = 0;
    int prepared_ = 0;
};

}  // namespace duradozedi::editor
