// The record's copy in the automatic backup folder as the editor makes it,
// over a real store with an unlocked vault, and the record bar's badge that
// tells whether the record is safe. Set DURADOZEDI_SHOTS to a folder (and
// DURADOZEDI_SHOTS_LANG to en) to keep pictures of the badge in each state.
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "document/document.h"
#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/backup_mirror.h"
#include "editor/files/file_actions.h"
#include "editor/files/status_badge.h"
#include "editor/record_view.h"
#include "host/main_window.h"
#include "i18n/language.h"
#include "screens/terms.h"
#include "services/auto_backup.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/settings_store.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/inactivity_lock.h"
#include "shell/root.h"
#include "storage/backup.h"
#include "storage/backup_folder.h"
#include "support/json_parse.h"
#include "ui/popover_menu.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;
namespace storage = genogram::storage;

namespace {

// Both vaults made below, the shared one and the one of the whole-program tests, are created with
// this password, so openWithPassword can check copies from either.
constexpr const char* kPassword = "correct horse battery";

// Builds a folder state by hand, with no store behind it. The path and folder name are filled in
// for each kind, off included, so two results differ only in their kind and failure text. The
// detail text test looks for the folder name given here.
storage::AutoBackupState stateOf(storage::AutoBackupKind kind,
                                 std::optional<std::string> failure = {}) {
    storage::AutoBackupState s;
    s.state = kind;
    s.nativePath = "/media/cle/Cabinet";
    s.folderName = "Cabinet";
    s.writeFailure = std::move(failure);
    return s;
}

// The text sealed in a backup file, opened with a password as on another device.
std::optional<std::string> openWithPassword(const QString& file, const std::string& password) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto parsed = genogram::support::parseJson(f.readAll().toStdString());
    // A copy that parses but isn't sealed gives nullopt as well. The callers' check that a text
    // came back is therefore also a check that the file was encrypted, not just that it exists.
    if (!parsed.value || !storage::isEncryptedBackup(*parsed.value))
        return std::nullopt;
    // A fresh session is passed instead of the store's unlocked one, so opening rests on the
    // password callback, as it would on a device that has never seen this vault.
    storage::VaultSession none;
    auto plain = storage::openBackupText(
        *parsed.value, none, [password] { return std::optional<std::string>(password); });
    if (!plain.ok())
        return std::nullopt;
    return plain.value();
}

}  // namespace

// The tests share one store, vault and record, and the folder setting stays in the store from one
// test to the next. So a test sets or clears the folder first, then calls open(), and ends by
// closing the view and removing the copy it caused. The whole-program tests are apart: they build
// their own store and folder.
class BackupMirrorTest : public RecordViewTest {
    Q_OBJECT

    QTemporaryDir folder_;

    // Runs work on the storage service and turns its reply into a plain return value. Callers
    // spell out R because a lambda can't be deduced as a std::function. The reply is written to a
    // local by reference, which holds because this function leaves only once the reply is there,
    // or ends the process through qFatal after 20 seconds.
    template <typename R>
    R onStorage(std::function<R(StorageContext&)> work) {
        std::optional<R> out;
        storage_->submit<R>(std::move(work), this, [&out](R r) { out = std::move(r); });
        QDeadlineTimer deadline(20000);
        // Events are processed while waiting, so that a reply delivered through this thread's
        // event loop can arrive. A plain blocking wait would hold it back.
        while (!out && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!out)
            qFatal("the storage thread did not answer");
        return std::move(*out);
    }

    // Writes the setting straight into the store without telling a view that is already open,
    // which is why the tests call it before open().
    void setFolder(const QString& path) {
        const std::string p = path.toStdString();
        QVERIFY(onStorage<bool>([p](StorageContext& c) {
            return c.store->putSetting(storage::kSettingAutoBackup, storage::backupFolderSetting(p))
                .ok();
        }));
    }
    // Deletes the setting rather than storing another path, which brings back the state of a store
    // where no folder was ever chosen.
    void clearFolder() {
        QVERIFY(onStorage<bool>([](StorageContext& c) {
            return c.store->deleteSetting(storage::kSettingAutoBackup).ok();
        }));
    }

    // The expected name is put together here independently of the mirror: the person's names in
    // lower case, then the last six characters of the record id. An id ending in 4f09ab gives a
    // name ending in camille-martin-4f09ab.json. It holds only while the person keeps these names
    // and folder_ itself is the folder set.
    QString backupFile() const {
        return QDir(folder_.path())
            .filePath(QStringLiteral("vuvezoduzo-camille-martin-") +
                      QString::fromStdString(recordId_).right(6) + QStringLiteral(".json"));
    }

    // Closes any earlier view first, so one view at a time works on the record. It then waits for
    // two separate things, the record being loaded and the mirror knowing its folder's state.
    // Tests read that state and the badge right after open(), and would otherwise race with the
    // first reading.
    void open() {
        close();
        layRecordView(recordId_);
        QTRY_VERIFY_WITH_TIMEOUT(view_->loaded() && view_->backupMirror()->stateKnown(), 20000);
        settle();
    }
    void close() {
        if (!view_)
            return;
        delete view_;
        // Deleting the view can hand a waiting copy to the storage thread. Waiting for that thread
        // here means the file is on disk when close() returns, so tests can look for it at once.
        storage_->waitForIdle();
    }
    // One change of the record (its file keeps its name): the index person's birth date.
    void change() {
        // Static, so the year goes on rising across tests and no call repeats the value already in
        // the record: the first call writes 1951, the next 1952. The person is selected before the
        // update because onUpdateMetadata isn't told whom to change.
        static int year = 1950;
        view_->document().clickPerson("patient");
        view_->document().onUpdateMetadata("identity", "birthDate", QString::number(++year));
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage(
            qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
        journal::install(nullptr);
        qApp->setStyleSheet(applicationStyleSheet());
        storage_ = std::make_unique<StorageService>(dir_.path());
        QVERIFY(onStorage<bool>([](StorageContext& c) {
            (void)c.vault->readVaultConfig();
            return c.vault->createVault(kPassword, false).ok();
        }));
        // The new record is given a document for the same person before it is saved. The id is
        // taken from the saved result; open() loads the record by it and backupFile() ends the
        // file name with it.
        recordId_ = onStorage<std::string>([](StorageContext& c) {
            auto r = c.store->createRecord({"Camille", "Martin", "1985"}).value();
            r.document = newRecordDocument("Camille", "Martin", "1985");
            return c.store->saveRecord(r).value().id;
        });
        window_ = std::make_unique<QWidget>();
        window_->setLayout(new QVBoxLayout());
        window_->layout()->setContentsMargins(0, 0, 0, 0);
        window_->resize(1100, 700);
        window_->show();
    }

    // The order matters: close() still waits on the storage service, so the view goes first, then
    // the window that held it, and the service last.
    void cleanupTestCase() {
        close();
        window_.reset();
        storage_.reset();
    }

    // Runs before every test and every data row. Write failures are remembered outside the mirror,
    // so without this a folder that refused a copy in one test could still show as failing in the
    // next.
    void init() { autobackup::forgetFailuresForTests(); }

    // The rows fix which condition wins when several hold: a failing save, then a paused or
    // refusing folder, then the export reminder, then a ready folder, then nothing at all. For
    // example, with the reminder due, a ready folder that refuses copies gives pastille.echec,
    // while the same folder without a refusal gives pastille.active. Only the paused folder offers
    // reauthorize. Enums travel as ints and are compared as ints.
    void badgeStates_data() {
        using K = storage::AutoBackupKind;
        QTest::addColumn<bool>("saveFailing");
        QTest::addColumn<int>("folder");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("exported");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("action");
        const int ok = int(BadgeTone::ok), warn = int(BadgeTone::warn),
                  neutral = int(BadgeTone::neutral), danger = int(BadgeTone::danger);
        const int exportIt = int(BadgeAction::exportBackup), reauth = int(BadgeAction::reauthorize);
        QTest::newRow("save failure wins over everything")
            << true << int(K::ready) << false << true << false << danger << "pastille.panne"
            << exportIt;
        QTest::newRow("save failure with a paused folder")
            << true << int(K::needsPermission) << false << false << false << danger
            << "pastille.panne" << exportIt;
        QTest::newRow("paused folder") << false << int(K::needsPermission) << false << true << false
                                       << warn << "pastille.pause" << reauth;
        QTest::newRow("folder refusing the copies") << false << int(K::ready) << true << true
                                                    << true << warn << "pastille.echec" << exportIt;
        QTest::newRow("reminder, never exported, no folder")
            << false << int(K::off) << false << true << false << warn << "pastille.aFaire"
            << exportIt;
        // An unsupported folder counts like no folder at all, so the reminder stands. This row has
        // an earlier export and the one before it has none, yet both expect the same label: that
        // difference shows only in the detail text.
        QTest::newRow("reminder with an unsupported folder")
            << false << int(K::unsupported) << false << true << true << warn << "pastille.aFaire"
            << exportIt;
        QTest::newRow("reminder but the folder takes the copies")
            << false << int(K::ready) << false << true << false << ok << "pastille.active"
            << exportIt;
        QTest::newRow("folder ready") << false << int(K::ready) << false << false << true << ok
                                      << "pastille.active" << exportIt;
        QTest::newRow("nothing set, nothing due") << false << int(K::off) << false << false << false
                                                  << neutral << "pastille.locales" << exportIt;
    }

    void badgeStates() {
        QFETCH(bool, saveFailing);
        QFETCH(int, folder);
        QFETCH(bool, refused);
        QFETCH(bool, reminder);
        QFETCH(bool, exported);
        QFETCH(int, tone);
        QFETCH(QString, label);
        QFETCH(int, action);
        BadgeInputs in;
        in.saveFailing = saveFailing;
        // A refusal isn't a folder kind of its own. The kind stays what the row says, here ready,
        // and the failure text beside it is what turns the badge to a warning.
        in.folder = stateOf(storage::AutoBackupKind(folder),
                            refused ? std::optional<std::string>("refusé") : std::nullopt);
        in.exportReminder = reminder;
        in.everExported = exported;
        const BadgeRow row = badgeRow(in);
        QCOMPARE(int(row.tone), tone);
        QCOMPARE(QString::fromStdString(row.label), label);
        QCOMPARE(int(row.action), action);
        QVERIFY(!tx(row.actionLabel).isEmpty());
    }

    void reminderDetailSaysWhetherTheRecordWasEverExported() {
        BadgeInputs in;
        in.exportReminder = true;
        QCOMPARE(badgeDetailText(badgeRow(in)),
                 tx("pastille.aFaire.jamais") + QLatin1Char(' ') + tx("pastille.aFaire.suite"));
        in.everExported = true;
        QCOMPARE(badgeDetailText(badgeRow(in)), tx("pastille.aFaire.dernier", {{"n", 14}}) +
                                                    QLatin1Char(' ') + tx("pastille.aFaire.suite"));
        // The reminder set above is still on, so this also relies on the refusal outranking it:
        // the detail now names the folder instead of speaking of the last export.
        in.folder = stateOf(storage::AutoBackupKind::ready, "refusé");
        QVERIFY(badgeDetailText(badgeRow(in)).contains(QStringLiteral("Cabinet")));
    }

    void aChangeIsCopiedSealedAfterTheQuietTime() {
        setFolder(folder_.path());
        open();
        auto* mirror = view_->backupMirror();
        QVERIFY(mirror->state().working());
        QCOMPARE(view_->statusBadge()->row().label, std::string("pastille.active"));
        // Shortens the quiet time to 50 ms so the copy comes soon after the changes. It has to be
        // set before change(), which starts the wait.
        mirror->setQuietForTests(50);
        QSignalSpy finished(mirror, &BackupMirror::writeFinished);
        change();
        change();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QVERIFY(finished.takeFirst().at(0).toBool());
        QVERIFY(QFileInfo::exists(backupFile()));
        // Sealed: the password opens it anywhere; the plain text is a backup of this record.
        const auto plain = openWithPassword(backupFile(), kPassword);
        QVERIFY(plain);
        const auto doc = genogram::support::parseJson(*plain);
        // The opened text is parsed and its patientId compared with the record's id, so a sealed
        // file holding some other record would not pass.
        QCOMPARE(QString::fromStdString((*doc.value)["patientId"].get<std::string>()),
                 QString::fromStdString(recordId_));
        QVERIFY(!openWithPassword(backupFile(), "pas le bon"));
        saveShot(view_->statusBadge(), QStringLiteral("badge-active"));
        // The view is closed before the file is removed, because closing can write a copy that is
        // still waiting and so bring the file back. The next test requires that no file is there
        // before it closes its own view.
        close();
        QFile::remove(backupFile());
    }

    void aCopyWaitingWhenTheEditorClosesIsWritten() {
        setFolder(folder_.path());
        open();
        // One hour, 3,600,000 ms, is far longer than the test runs. The timer can't write the
        // copy, so a file found after close() can only come from the closing itself.
        view_->backupMirror()->setQuietForTests(60 * 60 * 1000);
        change();
        QVERIFY(view_->backupMirror()->waiting());
        QVERIFY(!QFileInfo::exists(backupFile()));
        close();
        QVERIFY(QFileInfo::exists(backupFile()));
        QVERIFY(openWithPassword(backupFile(), kPassword));
        QFile::remove(backupFile());
    }

    void aFolderThatRefusesWritingIsShownFailingUntilACopyGoesThrough() {
        setFolder(folder_.path());
        open();
        auto* mirror = view_->backupMirror();
        mirror->setQuietForTests(20);
        QSignalSpy finished(mirror, &BackupMirror::writeFinished);
        // A folder in the file's place refuses the copy, whoever runs the test.
        QVERIFY(QDir().mkpath(backupFile()));
        change();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        // takeFirst also removes the failed result from the spy, so the wait after the second
        // change isn't satisfied by this earlier signal.
        QVERIFY(!finished.takeFirst().at(0).toBool());
        // A refused copy leaves the folder ready: it was found, but writing failed. ready() and
        // writeFailure therefore hold together here, and working() is checked only once a copy has
        // gone through.
        QVERIFY(mirror->state().ready());
        QVERIFY(mirror->state().writeFailure);
        QCOMPARE(view_->statusBadge()->row().label, std::string("pastille.echec"));
        // Read afresh elsewhere (the settings), the folder still shows failing.
        const auto fresh = onStorage<storage::AutoBackupState>(
            [](StorageContext& c) { return autobackup::readState(c); });
        QVERIFY(fresh.writeFailure);
        auto* badge = view_->statusBadge();
        QTest::mouseClick(badge, Qt::LeftButton);
        QVERIFY(badge->expanded());
        QCOMPARE(badge->accessibleDescription(),
                 badge->labelText() + QStringLiteral(". ") + badge->detailText());
        saveShot(window_.get(), QStringLiteral("badge-echec-popover"));
        QTest::keyClick(badge->popover()->anchor(), Qt::Key_Escape);
        QVERIFY(!badge->expanded());
        // rmdir removes only an empty folder, so its success also shows that the refused copy left
        // nothing inside. Clearing the obstacle doesn't by itself lift the failure; the next
        // change has to bring a copy that succeeds.
        QVERIFY(QDir().rmdir(backupFile()));
        change();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QVERIFY(finished.takeFirst().at(0).toBool());
        QVERIFY(mirror->state().working());
        QCOMPARE(view_->statusBadge()->row().label, std::string("pastille.active"));
        close();
        QFile::remove(backupFile());
    }

    void aFolderBackAgainTakesTheNextChange() {
        const QString later = QDir(folder_.path()).filePath(QStringLiteral("cle-usb"));
        setFolder(later);
        open();
        auto* mirror = view_->backupMirror();
        // The setting names a folder that doesn't exist yet, and this reads as off rather than as
        // a write failure. The mirror has to look at the folder again at the next change for the
        // rest of the test to pass.
        QCOMPARE(mirror->state().state, storage::AutoBackupKind::off);
        mirror->setQuietForTests(20);
        // The drive comes back while the record is open.
        QVERIFY(QDir().mkpath(later));
        QSignalSpy finished(mirror, &BackupMirror::writeFinished);
        change();
        QTRY_VERIFY_WITH_TIMEOUT(mirror->state().ready(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QVERIFY(finished.takeFirst().at(0).toBool());
        // The view is closed before the folder is deleted, so no copy is still being written into
        // it. The copy lies in this subfolder, not at backupFile(), and goes with it.
        close();
        QVERIFY(QDir(later).removeRecursively());
    }

    void aPathNamingAFileIsNoFolder() {
        const QString file = QDir(dir_.path()).filePath(QStringLiteral("un-fichier.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        setFolder(file);
        open();
        QCOMPARE(view_->backupMirror()->state().state, storage::AutoBackupKind::off);
        QCOMPARE(view_->statusBadge()->row().label, std::string("pastille.locales"));
        close();
        // Nor is a relative path, which would depend on where the program started.
        QVERIFY(QDir::setCurrent(dir_.path()));
        // The folder is really created under the current directory, so the path would resolve if
        // it were followed. The off state below must then come from the path being relative, not
        // from a missing folder.
        QVERIFY(QDir().mkpath(QStringLiteral("relatif")));
        setFolder(QStringLiteral("relatif"));
        const auto state = onStorage<storage::AutoBackupState>(
            [](StorageContext& c) { return autobackup::readState(c); });
        QCOMPARE(state.state, storage::AutoBackupKind::off);
    }

    void theBadgePopoverRunsItsActionAndClosesOnAPressOutside() {
        clearFolder();
        open();
        auto* badge = view_->statusBadge();
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->row().label, std::string("pastille.locales"));
        saveShot(badge, QStringLiteral("badge-locales"));
        QTest::mouseClick(badge, Qt::LeftButton);
        QVERIFY(badge->expanded());
        QVERIFY(badge->actionButton()->hasFocus());
        // cardRect() is in the popover's own coordinates, so it is moved by the popover's position
        // before being compared with the window. A card at x = 12 in a popover placed at x = 800
        // would span 812 to 1081, which fits a window 1100 wide.
        const QRect card = badge->popover()->cardRect().translated(badge->popover()->pos());
        QVERIFY(window_->rect().contains(card));
        QCOMPARE(card.width(), 270);
        saveShot(window_.get(), QStringLiteral("badge-locales-popover"));
        // A press outside closes it.
        QTest::mousePress(view_->canvas()->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
        QTest::mouseRelease(view_->canvas()->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
        QVERIFY(!badge->expanded());
        // The keyboard and the accessibility interface open it the same way.
        const QRect inWindow(badge->mapTo(window_.get(), QPoint()), badge->size());
        QVERIFY(window_->rect().contains(inWindow));
        // The topmost widget at the badge's centre must be the badge itself, so the closed popover
        // has left nothing lying over it that would catch the pointer.
        QCOMPARE(window_->childAt(inWindow.center()), static_cast<QWidget*>(badge));
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Space);
        QVERIFY(badge->expanded());
        QVERIFY(badge->actionButton()->hasFocus());
        QTest::keyClick(badge->actionButton(), Qt::Key_Escape);
        QVERIFY(!badge->expanded());
        // Escape gives the focus back to the badge, which lets the next key press open it again
        // without a new setFocus().
        QVERIFY(badge->hasFocus());
        // Tab out of it closes it as well.
        QTest::keyClick(badge, Qt::Key_Space);
        QVERIFY(badge->expanded());
        QTest::keyClick(badge->actionButton(), Qt::Key_Tab);
        QVERIFY(!badge->expanded());
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(badge);
        QVERIFY(a11y && a11y->actionInterface());
        QVERIFY(a11y->state().hasPopup);
        QCOMPARE(a11y->text(QAccessible::Description),
                 badge->labelText() + QStringLiteral(". ") + badge->detailText());
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(badge->expanded());
        QVERIFY(a11y->state().expanded);
        badge->popover()->close(true);
        // The action: the export, through the save dialog.
        QList<FileDialogRequest> asked;
        // Takes the place of the save dialog: it notes the request and returns at once, so no real
        // dialog blocks the test. The request comes some time after the click, hence the wait for
        // it below.
        setAnswerForTests([&asked](const FileDialogRequest& r) {
            asked << r;
            return QString();
        });
        QTest::mouseClick(badge, Qt::LeftButton);
        QTest::mouseClick(badge->actionButton(), Qt::LeftButton);
        QVERIFY(!badge->expanded());
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 20000);
        QVERIFY(asked[0].save);
        // The answer function refers to the local list of requests, so it must be taken out before
        // this test returns.
        setAnswerForTests({});
        // Other states, as pictures.
        BadgeInputs in;
        in.exportReminder = true;
        badge->setInputs(in);
        QTest::mouseClick(badge, Qt::LeftButton);
        saveShot(window_.get(), QStringLiteral("badge-afaire-popover"));
        badge->popover()->close(true);
        // The reminder stays set on purpose. The failing save outranks it, so the picture shows
        // the failure badge.
        in.saveFailing = true;
        badge->setInputs(in);
        QTest::mouseClick(badge, Qt::LeftButton);
        saveShot(window_.get(), QStringLiteral("badge-panne-popover"));
        badge->popover()->close(true);
        in = {};
        in.folder = stateOf(storage::AutoBackupKind::needsPermission);
        badge->setInputs(in);
        QTest::mouseClick(badge, Qt::LeftButton);
        saveShot(window_.get(), QStringLiteral("badge-pause-popover"));
        badge->popover()->close(true);
        in.folder = stateOf(storage::AutoBackupKind::ready);
        badge->setInputs(in);
        QTest::mouseClick(badge, Qt::LeftButton);
        saveShot(window_.get(), QStringLiteral("badge-active-popover"));
        badge->popover()->close(true);
        close();
    }

    // The whole program with a record open, the folder set and a copy waiting;
    // `leave` locks or quits it, then the copy must be in the folder, sealed.
    void copyWaitingSurvives(
        const std::function<void(MainWindow*&, StorageService&, const QString& file)>& leave) {
        // Has its own store, folder and window because the leaving step may destroy them, which
        // the shared ones could not survive. Although it stands among the slots, Qt Test doesn't
        // run it as a test, since it takes a parameter.
        QTemporaryDir data;
        QTemporaryDir folder;
        SettingsStore keyValue(data.filePath(QStringLiteral("settings.ini")));
        genogram::screens::acceptTerms(keyValue, genogram::support::nowMillis());
        UpdateService updates(UpdateConfig{});
        InactivityLock inactivity;
        auto storage = std::make_unique<StorageService>(data.path());
        std::optional<std::string> id;
        const std::string folderPath = folder.path().toStdString();
        storage->submit<std::string>(
            [folderPath](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                (void)c.vault->createVault(kPassword, false);
                (void)c.store->putSetting(storage::kSettingAutoBackup,
                                          storage::backupFolderSetting(folderPath));
                auto r = c.store->createRecord({"Camille", "Martin", ""}).value();
                r.document = newRecordDocument("Camille", "Martin", "");
                return c.store->saveRecord(r).value().id;
            },
            this, [&id](std::string s) { id = s; });
        QTRY_VERIFY_WITH_TIMEOUT(id.has_value(), 20000);
        // A plain pointer passed on by reference: a leaving step may delete the window itself and
        // set the pointer to null, and the later delete then does nothing.
        auto* window = new MainWindow(*storage, keyValue, updates, inactivity);
        window->show();
        Root* root = window->root();
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), Root::Screen::open, 20000);
        root->openRecord(QString::fromStdString(*id));
        auto* view = qobject_cast<RecordView*>(root->currentPage());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded() && view->backupMirror()->state().ready(), 20000);
        // Lets storage work left from the opening finish and its replies be handled first, so that
        // waiting() below speaks of the change made here.
        storage->waitForIdle();
        QCoreApplication::processEvents();
        view->backupMirror()->setQuietForTests(60 * 60 * 1000);
        view->document().clickPerson("patient");
        view->document().onUpdateMetadata("identity", "lastName", QStringLiteral("Martin-Sortie"));
        QVERIFY(view->backupMirror()->waiting());
        // The name follows the new last name, in lower case. A copy made before the change would
        // have another name and could not pass for this one.
        const QString file =
            QDir(folder.path())
                .filePath(QStringLiteral("vuvezoduzo-camille-martin-sortie-") +
                          QString::fromStdString(*id).right(6) + QStringLiteral(".json"));
        leave(window, *storage, file);
        // The window goes before the storage service, which it was given by reference and which
        // must still accept what the closing editor submits.
        delete window;
        storage.reset();  // finishes what was submitted
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const auto plain = openWithPassword(file, kPassword);
        QVERIFY(plain);
        QVERIFY(plain->find("Martin-Sortie") != std::string::npos);
    }

    void aCopyWaitingAtLockIsWrittenBeforeTheKeyGoes() {
        copyWaitingSurvives([](MainWindow*& window, StorageService& storage, const QString& file) {
            window->root()->lockNow();
            // Waits for the storage thread alone; no events are processed here after the lock, so
            // the file can't owe its existence to something put off to a later turn of the event
            // loop or to the window's deletion.
            storage.waitForIdle();
            QCOMPARE(window->root()->screen(), Root::Screen::locked);
            // Written by the lock itself, before the closed editor is even gone.
            QVERIFY(QFileInfo::exists(file));
        });
    }

    void aCopyWaitingWhenTheProgramQuitsIsWritten() {
        // Quitting: the window goes with the open record, then the storage thread ends.
        copyWaitingSurvives([](MainWindow*& window, StorageService&, const QString&) {
            delete window;
            // Set to null so that the delete in copyWaitingSurvives doesn't free the window a
            // second time.
            window = nullptr;
        });
    }
};

// Provides main() with a QApplication, which the widgets need, and runs the test slots in the
// order they are declared. The .moc include after it is required because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(BackupMirrorTest)
#include "backup_mirror_test.moc"
