#pragma once
// The record store and the vault on a storage thread of their own. Work runs
// there in submission order (so the last save submitted is the one that
// stays), key derivations included; results come back on the GUI thread,
// which never waits on the disk or on a derivation.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

#include "storage/record_store.h"
#include "storage/store_copies.h"
#include "storage/vault.h"
#include "support/key_value_store.h"

namespace duradozedi {

// What the storage thread works with.
struct StorageContext {
    genogram::storage::RecordStore* store = nullptr;  // null when the database could not be opened
    genogram::storage::Vault* vault = nullptr;
    genogram::storage::VaultSession* session = nullptr;
    QString openError;   // why the database could not be opened: a catalogue key
    QString openDetail;  // the database's own words, for the journal
    std::string databasePath;
    // A record did not open because its pages are damaged: the next listing
    // checks the whole store.
    bool damageSuspected = false;
    // Puts a safety copy in place of the store and opens it again, locked
    // (the vault configuration in force goes with it while unlocked).
    std::function<genogram::Result<genogram::Done>(const genogram::storage::StoreCopy&)> restoreCopy;
};

class StorageWorker;

class StorageService final : public QObject {
    Q_OBJECT
public:
    // Opens (on the storage thread) the database in `dataDir`.
    explicit StorageService(const QString& dataDir,
                            genogram::support::KeyValueStore* legacy = nullptr,
                            QObject* parent = nullptr);
    // Finishes the work already submitted, then stops the thread.
    ~StorageService() override;

    // Runs `work` on the storage thread after everything submitted before it,
    // then `done` with its result on `context`'s thread (nothing when the
    // context is gone by then).
    template <typename R>
    void submit(std::function<R(StorageContext&)> work, QObject* context,
                std::function<void(R)> done) {
        QPointer<QObject> guard(context);
        post([work = std::move(work), guard, done = std::move(done)](StorageContext& c) mutable {
            std::shared_ptr<R> result;
            try {
                result = std::make_shared<R>(work(c));
            } catch (const std::exception& e) {
                // A failure nobody awaited: journalled, and the storage
                // thread carries on with the next work.
                reportFailure(e);
                return;
            }
            if (!guard) return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done = std::move(done), result] {
                    if (guard) done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

    // Blocks until the storage thread has run everything submitted so far
    // (for tests and for shutting down).
    void waitForIdle();

private:
    void post(std::function<void(StorageContext&)> task);
    static void reportFailure(const std::exception& e);

    QThread thread_;
    StorageWorker* worker_ = nullptr;
};

}  // namespace duradozedi
