#include "editor/files/backup_mirror.h"

#include <QDebug>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "editor/editor_document.h"
#include "services/auto_backup.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/backup.h"
#include "support/iso_time.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace storage = genogram::storage;

// The sealed copy waiting for its write, shared with the storage thread
// (and only touched there).
struct BackupMirror::Pending {
    std::mutex mutex;
    std::optional<std::string> text;
    std::optional<std::string> failure;  // why it could not be sealed
    std::string id, firstName, lastName;
};

BackupMirror::BackupMirror(EditorDocument& document, StorageService& storage, QObject* parent)
    : QObject(parent),
      document_(document),
      storage_(storage),
      pending_(std::make_shared<Pending>()) {
    timer_.setSingleShot(true);
    timer_.setInterval(kQuietMs);
    connect(&timer_, &QTimer::timeout, this, &BackupMirror::submitWrite);
    connect(&document_, &EditorDocument::documentChanged, this, [this](bool) { schedule(); });
}

BackupMirror::~BackupMirror() {
    if (timer_.isActive()) {
        timer_.stop();
        // Nobody hears the answer any more; the write still happens, in order,
        // after the sealing already queued.
        auto pending = pending_;
        storage_.submit<int>(
            [pending](StorageContext& c) {
                std::optional<std::string> text;
                std::string id, first, last;
                {
                    std::lock_guard lock(pending->mutex);
                    text = std::exchange(pending->text, std::nullopt);
                    id = pending->id;
                    first = pending->firstName;
                    last = pending->lastName;
                }
                if (text)
                    autobackup::write(c, id, first, last, *text);
                return 0;
            },
            nullptr, [](int) {});
    }
}

void BackupMirror::setState(storage::AutoBackupState state) {
    const bool becameReady = state.ready() && !state_.ready();
    state_ = std::move(state);
    known_ = true;
    emit stateChanged();
    if (becameReady)
        schedule();
}

void BackupMirror::refreshState() {
    reading_ = true;
    autobackup::read(storage_, this, [this](storage::AutoBackupState s) {
        reading_ = false;
        // A change came while the folder was being read, which may have been
        // before the folder came back: it is looked for once more.
        const bool again = std::exchange(changedWhileReading_, false);
        setState(std::move(s));
        if (again && !state_.ready() && state_.nativePath) refreshState();
    });
}

void BackupMirror::reauthorize() {
    autobackup::reauthorize(storage_, this,
                            [this](storage::AutoBackupState s) { setState(std::move(s)); });
}

void BackupMirror::schedule() {
    if (!document_.loaded())
        return;
    if (!state_.ready()) {
        // A folder set but not found (an unplugged drive): looked for again at
        // each change, so the copies resume as soon as it is back.
        if (reading_)
            changedWhileReading_ = true;
        else if (known_ && state_.nativePath)
            refreshState();
        return;
    }
    // Only the copy of the record is made here; the text is built and sealed
    // on the storage thread, where the key lives.
    auto record = std::make_shared<const storage::PatientRecord>(document_.recordToSave());
    const genogram::support::Millis stamp = genogram::support::nowMillis();
    const std::uint64_t sequence = ++*latest_;
    ++prepared_;
    storage_.submit<int>(
        [record, stamp, sequence, latest = latest_, pending = pending_](StorageContext& c) {
            // A newer change is queued behind: it carries everything.
            if (sequence < latest->load())
                return 0;
            std::optional<std::string> text;
            std::optional<std::string> failure;
            if (c.session == nullptr) {
                failure = "coffre.err.exportVerrouille";
            } else {
                auto sealed =
                    storage::sealBackupText(storage::plainBackupText(*record, stamp), *c.session);
                if (sealed.ok()) {
                    text = std::move(sealed).value();
                } else {
                    failure = sealed.failure().key;
                }
            }
            std::lock_guard lock(pending->mutex);
            pending->text = std::move(text);
            pending->failure = std::move(failure);
            pending->id = record->id;
            pending->firstName = record->firstName;
            pending->lastName = record->lastName;
            return 0;
        },
        this, [](int) {});
    timer_.start();
}

void BackupMirror::flush() {
    if (!timer_.isActive())
        return;
    timer_.stop();
    submitWrite();
}

void BackupMirror::submitWrite() {
    struct Outcome {
        bool attempted = false;
        autobackup::WriteOutcome write;
        std::optional<std::string> sealFailure;
    };
    storage_.submit<Outcome>(
        [pending = pending_](StorageContext& c) {
            Outcome out;
            std::optional<std::string> text;
            std::string id, first, last;
            {
                std::lock_guard lock(pending->mutex);
                text = std::exchange(pending->text, std::nullopt);
                out.sealFailure = std::exchange(pending->failure, std::nullopt);
                id = pending->id;
                first = pending->firstName;
                last = pending->lastName;
            }
            if (!text)
                return out;
            out.attempted = true;
            out.write = autobackup::write(c, id, first, last, *text);
            return out;
        },
        this,
        [this](Outcome out) {
            if (out.sealFailure) {
                qWarning().noquote()
                    << "Sauvegarde automatique impossible :" << qs(*out.sealFailure);
            }
            if (!out.attempted) {
                emit writeFinished(false);
                return;
            }
            if (out.write.written) {
                ++written_;
            } else if (out.write.error) {
                qWarning().noquote()
                    << "Sauvegarde automatique impossible :" << qs(*out.write.error);
            }
            // The state as the write found it (read again after a failure).
            setState(std::move(out.write.state));
            emit writeFinished(out.write.written);
        });
}

}  // namespace duradozedi::editor
