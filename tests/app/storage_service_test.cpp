/*
 * Checks how work handed to StorageService travels: a function runs with the storage context on
 * another thread, and its result comes back through the event loop of the thread that submitted
 * it. The slots cover order, responsiveness, exceptions and answers whose receiver is gone, and
 * one looks at file permissions instead. Those that submit work build their own service over a
 * fresh temporary folder. Callbacks write into local variables, so a slot waits for its answers
 * before it returns.
 */
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "services/journal.h"
#include "services/data_location.h"
#include "services/settings_store.h"
#include "services/storage_service.h"

using duradozedi::StorageContext;
using duradozedi::StorageService;
using namespace genogram;

class StorageServiceTest : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderOffTheGuiThreadAndAnswersOnIt() {
        QTemporaryDir dir;
        StorageService service(dir.path());
        QThread* gui = QThread::currentThread();
        // No lock guards these lists: workThreads is filled by the storage thread and the other
        // two by this one, and they are compared only once all five answers are in.
        QStringList order;
        QList<QThread*> workThreads;
        QList<QThread*> doneThreads;
        for (int i = 0; i < 5; ++i) {
            service.submit<int>(
                [&, i](StorageContext& c) {
                    workThreads << QThread::currentThread();
                    if (c.vault != nullptr && i == 0) (void)c.vault->readVaultConfig();
                    return i;
                },
                this,
                [&](int i) {
                    order << QString::number(i);
                    doneThreads << QThread::currentThread();
                });
        }
        QTRY_COMPARE(order.size(), 5);
        QCOMPARE(order.join(','), QStringLiteral("0,1,2,3,4"));
        for (auto* t : workThreads) QVERIFY(t != gui);
        for (auto* t : doneThreads) QCOMPARE(t, gui);
    }

    void aKeyDerivationNeverBlocksTheGuiThread() {
        QTemporaryDir dir;
        StorageService service(dir.path());
        bool created = false;
        QElapsedTimer timer;
        timer.start();
        service.submit<bool>(
            [](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                return c.vault->createVault("correct horse battery", true).ok();
            },
            this, [&](bool ok) { created = ok; });
        // Submitting returns at once although the work takes a derivation or two.
        QVERIFY(timer.elapsed() < 50);
        // Holds even if the work were already finished, since the callback needs the event loop
        // and nothing has run it yet.
        QVERIFY(!created);
        QTRY_VERIFY_WITH_TIMEOUT(created, 10000);

        // Saves submitted one after the other commit in that order.
        QString lastId;
        service.submit<QString>(
            [](StorageContext& c) {
                auto r = c.store->createRecord({"Ana", "", ""}).value();
                for (int i = 0; i < 20; ++i) {
                    // i goes from 0 to 19, so the last name written is "v19", the one read back
                    // below.
                    r.firstName = "v" + std::to_string(i);
                    // Each save expects the revision the previous one gave.
                    r = c.store->saveRecord(r).value();
                }
                return QString::fromStdString(r.id);
            },
            this, [&](QString id) { lastId = id; });
        QTRY_VERIFY(!lastId.isEmpty());
        QString name;
        service.submit<QString>(
            [id = lastId.toStdString()](StorageContext& c) {
                return QString::fromStdString(c.store->getRecord(id).value()->firstName);
            },
            this, [&](QString n) { name = n; });
        QTRY_COMPARE(name, QStringLiteral("v19"));
    }

    void theDataFolderAndSettingsAreTheOwnersAlone() {
        QTemporaryDir parent;
        const QString dir = parent.filePath(QStringLiteral("donnees"));
        qputenv("DURADOZEDI_DATA_DIR", dir.toUtf8());
        QCOMPARE(duradozedi::dataDirectory(), dir);
        // Removed again so that the variable does not reach later slots.
        qunsetenv("DURADOZEDI_DATA_DIR");
        // The mask keeps only the bits that must be off: mode 0700 leaves nothing and passes, 0750
        // leaves ReadGroup and fails.
        QCOMPARE(QFile::permissions(dir) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        const QString ini = QDir(dir).filePath(QStringLiteral("settings.ini"));
        duradozedi::SettingsStore settings(ini);
        QVERIFY(settings.set("vuvezoduzo-langue", "fr"));
        QCOMPARE(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void aThrowingWorkIsJournalledAndTheThreadGoesOn() {
        QTemporaryDir dir;
        duradozedi::SettingsStore keyValue(dir.filePath(QStringLiteral("settings.ini")));
        duradozedi::journal::install(&keyValue);
        StorageService service(dir.path());
        bool first = false;
        int second = 0;
        // The explicit int return type is needed: a lambda that only throws would be deduced as
        // returning void.
        service.submit<int>([](StorageContext&) -> int { throw std::runtime_error("panne"); }, this,
                            [&](int) { first = true; });
        service.submit<int>([](StorageContext&) { return 7; }, this, [&](int v) { second = v; });
        QTRY_COMPARE(second, 7);
        // Answers come in order, so once the second has arrived, a missing first one is not merely
        // late.
        QVERIFY(!first);
        QTRY_VERIFY(!duradozedi::journal::entries().empty());
        QCOMPARE(QString::fromStdString(duradozedi::journal::entries().back().type), QStringLiteral("promesse"));
        // keyValue is local to this slot, so the journal must let go of it before the slot ends.
        duradozedi::journal::install(nullptr);
    }

    void resultsForAGoneContextAreDropped() {
        QTemporaryDir dir;
        StorageService service(dir.path());
        bool called = false;
        auto* context = new QObject;
        // The 50 ms sleep keeps the work from finishing before its context is deleted on the next
        // statement.
        service.submit<int>([](StorageContext&) { QThread::msleep(50); return 1; }, context,
                            [&](int) { called = true; });
        delete context;
        service.waitForIdle();
        // Gives an answer that was queued despite the deletion time to arrive, so that it would be
        // caught below.
        QTest::qWait(20);
        QVERIFY(!called);
    }
};

QTEST_MAIN(StorageServiceTest)
#include "storage_service_test.moc"
