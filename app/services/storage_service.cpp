/*
 * Runs storage work on a dedicated thread, one task after another. StorageService posts tasks to a
 * StorageWorker living on that thread; the worker opens the database at its first task and passes
 * them all the same StorageContext. Because the context and the objects behind it are used from
 * that one thread, they carry no lock. Shutting down drains the queue, closes the store on its own
 * thread, then stops the thread.
 */
#include "services/storage_service.h"

#include <QDateTime>
#include <QDir>
#include <QSemaphore>

#include "services/journal.h"
#include "storage/crypto.h"
#include "storage/storage_errors.h"
#include "storage/vault_config.h"

namespace duradozedi {

class StorageWorker final : public QObject {
public:
    StorageWorker(QString dataDir, genogram::support::KeyValueStore* legacy)
        : dataDir_(std::move(dataDir)), legacy_(legacy) {}

    void run(const std::function<void(StorageContext&)>& task) {
        // Opens at the first task and returns at once afterwards. If opening failed the task still
        // runs, with a null store and openError set, so tasks must check.
        open();
        task(context_);
    }

    void close() {
        // The key goes with the session; the connection closes last.
        if (session_) session_->lock();
        // Users go before what they use: the vault refers to the store and session, the store to
        // the database and session. The context keeps its old pointers until open() rewrites them.
        vault_.reset();
        store_.reset();
        db_.reset();
        session_.reset();
    }

private:
    void open() {
        if (opened_) return;
        // Set before the attempt, so a failed opening is not retried by the next task; restore()
        // clears the flag to try again.
        opened_ = true;
        genogram::storage::initSecureMemory();
        session_ = std::make_unique<genogram::storage::VaultSession>();
        // Fields set one by one: restoreCopy may be the very call reopening.
        context_.store = nullptr;
        context_.vault = nullptr;
        context_.openError.clear();
        context_.openDetail.clear();
        context_.session = session_.get();
        context_.databasePath =
            QDir(dataDir_)
                .filePath(QString::fromUtf8(genogram::storage::kDatabaseFileName.data(),
                                            static_cast<qsizetype>(genogram::storage::kDatabaseFileName.size())))
                .toStdString();
        // Assigned once: during a restore this closure is still executing, and replacing it would
        // destroy it in mid-call.
        if (!context_.restoreCopy) {
            context_.restoreCopy = [this](const genogram::storage::StoreCopy& copy) { return restore(copy); };
        }
        try {
            db_ = std::make_unique<genogram::storage::Database>(context_.databasePath);
            store_ = std::make_unique<genogram::storage::RecordStore>(*db_, *session_, legacy_);
            vault_ = std::make_unique<genogram::storage::Vault>(*store_, *session_);
            // Published after the three constructors succeed, so tasks see both store and vault or
            // neither.
            context_.store = store_.get();
            context_.vault = vault_.get();
            if (!genogram::storage::cryptoSelfTest()) {
                // A wrong cipher must never touch a record.
                context_.store = nullptr;
                context_.vault = nullptr;
                context_.openError = QStringLiteral("stockage.err.inconnu");
                context_.openDetail = QStringLiteral("Autotest cryptographique en échec");
            }
        } catch (const std::exception& e) {
            const genogram::Failure f = genogram::storage::storageFailure(e);
            context_.openError = QString::fromStdString(f.key.empty() ? "stockage.err.inconnu" : f.key);
            context_.openDetail = QString::fromUtf8(e.what());
        }
        // openDetail was emptied above, so a text here belongs to this attempt, whether from an
        // exception or from the self-test.
        if (!context_.openDetail.isEmpty()) {
            journal::report(QStringLiteral("erreur"), QStringLiteral("ouverture-stockage: ") + context_.openDetail);
        }
    }

    genogram::Result<genogram::Done> restore(const genogram::storage::StoreCopy& copy) {
        // The vault configuration in force goes with the copy (the master key
        // never changes, only the slots that open it): the current password
        // then opens the copy. Read from the damaged store when locked, if
        // its page is still sound.
        std::optional<genogram::Json> config;
        // An unlocked session supplies the configuration from memory. Otherwise the stored one is
        // used if it still parses; failing that, config stays empty and the copy goes in without
        // one.
        if (session_ && session_->hasKey()) {
            config = genogram::storage::configToJson(session_->config());
        } else if (store_) {
            auto stored = store_->getSetting(genogram::storage::kSettingVaultConfig);
            if (stored.ok() && stored.value() && genogram::storage::configFromJson(*stored.value())) {
                config = *stored.value();
            }
        }
        // The database must be closed before its file is replaced. A task that called this has to
        // read store and vault from the context again, since the old objects are gone.
        close();
        // 5 March 2024 at 14:07:09 gives "20240305T140709".
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        auto done = genogram::storage::putCopyInPlace(context_.databasePath, copy, stamp.toStdString(), config);
        // Reopens whether or not the replacement worked. The returned result speaks for the
        // replacement alone; an opening failure shows in openError.
        opened_ = false;
        open();
        return done;
    }

    QString dataDir_;
    genogram::support::KeyValueStore* legacy_;
    bool opened_ = false;
    std::unique_ptr<genogram::storage::VaultSession> session_;
    std::unique_ptr<genogram::storage::Database> db_;
    std::unique_ptr<genogram::storage::RecordStore> store_;
    std::unique_ptr<genogram::storage::Vault> vault_;
    StorageContext context_;
};

StorageService::StorageService(const QString& dataDir, genogram::support::KeyValueStore* legacy,
                               QObject* parent)
    : QObject(parent), worker_(new StorageWorker(dataDir, legacy)) {
    thread_.setObjectName(QStringLiteral("storage"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

StorageService::~StorageService() {
    waitForIdle();
    // Blocks until the store is closed on the thread that opened it, before quit() ends the event
    // loop that runs such calls. The service must therefore not be destroyed from the storage
    // thread.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void StorageService::post(std::function<void(StorageContext&)> task) {
    QMetaObject::invokeMethod(
        worker_, [w = worker_, task = std::move(task)] { w->run(task); }, Qt::QueuedConnection);
}

// Reached from submit() on the storage thread when a task throws; its completion callback is then
// not called.
void StorageService::reportFailure(const std::exception& e) {
    const QString message = journal::describeException(e);
    qWarning().noquote() << "Opération de stockage interrompue :" << message;
    journal::report(QStringLiteral("promesse"), message);
}

void StorageService::waitForIdle() {
    // The semaphore can live on the stack because acquire() returns after the task has released
    // it. Called from a storage task, this would wait for itself forever.
    QSemaphore done;
    post([&done](StorageContext&) { done.release(); });
    done.acquire();
}

}  // namespace duradozedi
