// The open record's file actions as the user meets them, over a real store
// with an unlocked vault: the backup export and what it stamps, the duplicate
// dialog and the copy it opens, the half-sibling connectors with their safety
// copy and report. The save dialog is answered by the test. Set
// DURADOZEDI_SHOTS to a folder to keep pictures of the duplicate dialog.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "document/document.h"
#include "document/relations.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/duplicate_dialog.h"
#include "editor/files/file_actions.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/backup.h"
#include "support/iso_time.h"
#include "support/json_parse.h"
#include "ui/forms.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;
namespace storage = genogram::storage;

namespace {

// 2027-01-02T10:20:30.456Z
constexpr std::int64_t kNow = 1798885230456;

// Small families built with the relationship rules, as the editor builds them.
struct Family {
    // Cases address this first person by the id "patient" when they add relatives or bonds.
    GenogramDocument doc = newRecordDocument("Camille", "Martin", "1985");

    // Adds one relative through the relationship rules and returns the new person's id. The
    // relation must be one that creates a person, because newPersonId is dereferenced unchecked.
    std::string add(std::string_view kind, std::string_view from, RelationRequest request = {}) {
        // Counting starts at the document's own nextId, and the same counter goes to addRelation
        // and then applyChange, so the change and the document agree on the ids used.
        IdCounter ids(doc.nextId);
        auto change = addRelation(kind, from, request, doc.nodes, doc.edges, ids);
        // A refused relation means the family in the case is built wrongly, so the run aborts here
        // with the reason rather than failing later on a missing person.
        if (!change.ok()) qFatal("relation refused: %s", change.failure().key.c_str());
        applyChange(doc, change.value(), ids);
        return *change.value().newPersonId;
    }
    // A sibling bond drawn by hand between two children, notes optional.
    void bond(const std::string& id, const std::string& a, const std::string& b, const std::string& notes = {}) {
        // The id must be five characters such as "edge-" followed by a number, since the number is
        // read back from it below.
        Link l = newCoupleLink(id, a, "right", b, "left");
        l.data = linkDataFor("germain");
        // The notes decide how the half-sibling run treats the bond: a plain one is replaced by a
        // connector, one with clinical notes is kept and reported.
        if (!notes.empty()) l.data.clinicalNotes = notes;
        doc.edges.push_back(makeLink(std::move(l)));
        // Keeps nextId above the hand-picked id: "edge-90" gives 90, so nextId becomes at least 91
        // and a link created later cannot take the same id. A nextId that is already higher stays.
        doc.nextId = std::max<std::int64_t>(doc.nextId, std::stoll(id.substr(5)) + 1);
    }
};

// Every alert shown since the last call, closed.
QStringList takeAlerts() {
    // Alerts may still be waiting in the event queue, so it is run once before looking for them.
    QCoreApplication::processEvents();
    QStringList texts;
    // Qt gives the top-level widgets in no promised order, so a caller expecting several alerts
    // has to sort the texts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        texts << box->text();
        // Closing the box takes it out of the next call's result, as boxes that are not visible
        // are skipped.
        box->close();
    }
    QCoreApplication::processEvents();
    return texts;
}

// Types as a keyboard does, accented letters included.
void typeText(QWidget* w, const QString& text) {
    // The key code is 0 and the character travels as the event's text, so "ô" needs no key of its
    // own. The loop goes by QChar, so a character outside the basic plane would arrive as two
    // events.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each case and each data row, then
// cleanupTestCase. The cases share one store, one vault and one window, so record counts are
// compared with a count taken earlier in the same case, and a case that locks the vault or blocks
// writes has to undo it.
class FileActionsTest : public RecordViewTest {
    Q_OBJECT

    QStringList opened_;
    // The requests the file actions made to the save dialog in the current case, in order. An
    // empty list shows that no dialog was asked for.
    QList<FileDialogRequest> asked_;
    QString answer_;

    // Runs `work` on the storage thread and waits for its answer.
    template <typename R>
    R onStorage(std::function<R(StorageContext&)> work) {
        // The outer optional tells "no answer yet" from an answer that is itself empty, as when R
        // is an optional record that was not found.
        std::optional<R> out;
        // The callback writes to a local by reference, so this function must not return before the
        // callback has run. That is why a timeout ends the process instead of returning a default.
        storage_->submit<R>(std::move(work), this, [&out](R r) { out = std::move(r); });
        // The wait runs the event loop so that the answer can reach this thread. Other queued
        // events, the editor's included, are handled meanwhile, so calling this helper also moves
        // the interface forward.
        QDeadlineTimer deadline(20000);
        while (!out && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!out) qFatal("the storage thread did not answer");
        return std::move(*out);
    }

    // Creates a record for the identity, puts the given document in its place and saves it.
    // Identity and document are not matched here, so a case can make them differ on purpose.
    std::string storeRecord(const GenogramDocument& doc, const storage::Identity& identity) {
        return onStorage<std::string>([doc, identity](StorageContext& c) {
            auto created = c.store->createRecord(identity).value();
            created.document = doc;
            return c.store->saveRecord(created).value().id;
        });
    }

    // Reads the record from the store, not from the open editor. Changes made in the editor need
    // settle() first to be seen here.
    std::optional<storage::PatientRecord> stored(const std::string& id) {
        return onStorage<std::optional<storage::PatientRecord>>(
            [id](StorageContext& c) { return c.store->getRecord(id).value(); });
    }

    // Goes through the storage thread like the other reads, so the total is the store's own and
    // not what the interface believes.
    int recordCount() {
        return onStorage<int>([](StorageContext& c) { return int(c.store->listRecords().value().size()); });
    }

    // Empty when no report has been stored under the sibling migration setting.
    std::optional<genogram::Json> siblingReport() {
        return onStorage<std::optional<genogram::Json>>(
            [](StorageContext& c) { return c.store->getSetting(storage::kSettingSiblingMigration).value(); });
    }

    // Replaces the view that is open, if there is one. Ids of copies the editor wants opened are
    // collected in opened_ instead of being opened, and the clock is pinned to kNow so that stamps
    // and file names can be compared exactly.
    void open(const std::string& id) {
        close();
        QVERIFY(openRecordView(id, [this](const QString& copy) { opened_ << copy; }));
        view_->fileActions()->setClock([] { return kNow; });
    }

    // Some cases delete view_ themselves and the next open() still comes through here, so view_
    // has to read as null once its object is gone.
    void close() {
        if (!view_) return;
        settle();
        delete view_;
    }

    // Valid only while a view is open; the reference must not be kept past the deletion of view_.
    FileActions& actions() { return *view_->fileActions(); }

    // Places a name under the temporary folder. Subfolders are not created, which lets
    // "absent/export.json" stand for a folder that is missing.
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // The plain text inside a written envelope, opened with the vault's key.
    std::optional<std::string> openWithVaultKey(const QString& file) {
        // An unreadable file, text that is not JSON, JSON that is not an encrypted envelope and an
        // envelope that does not open all give an empty result. A backup written in clear would
        // therefore fail the cases too.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        const std::string text = f.readAll().toStdString();
        // The session that holds the key belongs to the storage context, so the opening is done on
        // that thread. The text is captured by value for the same reason.
        return onStorage<std::optional<std::string>>([text](StorageContext& c) -> std::optional<std::string> {
            auto parsed = genogram::support::parseJson(text);
            if (!parsed.value || !storage::isEncryptedBackup(*parsed.value)) return std::nullopt;
            auto plain = storage::openBackupText(*parsed.value, *c.session, nullptr);
            if (!plain.ok()) return std::nullopt;
            return plain.value();
        });
    }

    DuplicateDialog* openDuplicate() {
        // The dialog has to be up as soon as this call returns. The check below ends the run
        // otherwise, so callers use the pointer without testing it.
        actions().onDupliquer();
        DuplicateDialog* dialog = actions().duplicateDialog();
        if (dialog == nullptr || !dialog->isVisible()) qFatal("no duplicate dialog");
        return dialog;
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        QVERIFY(onStorage<bool>([](StorageContext& c) {
            (void)c.vault->readVaultConfig();
            // The locked-vault case unlocks with this same password, so the two strings have to
            // change together.
            return c.vault->createVault("correct horse battery", false).ok();
        }));
        window_ = std::make_unique<QWidget>();
        window_->setLayout(new QVBoxLayout());
        window_->layout()->setContentsMargins(0, 0, 0, 0);
        window_->setStyleSheet(applicationStyleSheet());
        window_->resize(1100, 760);
        window_->show();
        window_->activateWindow();
        // Focus checks and key presses in the dialog cases need an active window, so the run stops
        // here if the platform does not grant it.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Stands in for the save dialog: it notes the request and returns answer_ at once, so no
        // case waits for a real window.
        setAnswerForTests([this](const FileDialogRequest& request) {
            asked_ << request;
            return answer_;
        });
    }

    void cleanupTestCase() {
        close();
        setAnswerForTests({});
    }

    void init() {
        // Requests, opened copies and the answer start empty for each case and each data row, so a
        // case that sets no answer behaves as a cancelled dialog.
        asked_.clear();
        opened_.clear();
        answer_.clear();
        // The keyboard case ends in English, while the expected texts are mostly French.
        genogram::i18n::setLanguage("fr");
        // An alert of the previous case took the activation with it.
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // Alerts left open by a case that failed halfway would otherwise be counted in the next one.
    void cleanup() { takeAlerts(); }

    // --- Export ---------------------------------------------------------------------------------

    void aWrittenExportIsSealedStampedAndRemembered() {
        Family f;
        f.add("pere", "patient");
        const std::string id = storeRecord(f.doc, {"Camille", "Martin", "1985"});
        open(id);
        // The drawing's anonymisation never reaches the backup.
        doc().setAnonymisation(storage::AnonymizeMode::codes);
        answer_ = path(QStringLiteral("export.json"));
        // The spy is set up before the action so that the signal is caught however soon it comes.
        QSignalSpy finished(&actions(), &FileActions::exportFinished);
        actions().onExport();
        // The export needs the storage thread, so its end is waited for rather than read straight
        // after the call.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);

        QCOMPARE(asked_.size(), 1);
        QVERIFY(asked_[0].save);
        // The date in the name comes from the clock pinned in open(), not from the day the test
        // runs.
        QCOMPARE(asked_[0].suggestedName, QStringLiteral("vuvezoduzo-2027-01-02.json"));
        QCOMPARE(asked_[0].filter, QStringLiteral("Duradozedi (sauvegarde) (*.json)"));
        QVERIFY(takeAlerts().isEmpty());

        const std::string stamp = genogram::support::formatIsoTime(kNow);
        // The stamp is checked twice: first in the open record, then in the store once the editor
        // has settled. value_or turns a missing stamp into a failed comparison instead of a read
        // of an empty optional.
        QCOMPARE(doc().record().lastExportAt.value_or(""), stamp);
        QVERIFY(!doc().exportReminder());
        settle();
        QCOMPARE(stored(id)->lastExportAt.value_or(""), stamp);
        QVERIFY(!doc().saveFailing());

        // The file is an envelope that opens with the vault's key; inside, the
        // real names and a checksum that checks.
        const auto plain = openWithVaultKey(answer_);
        QVERIFY(plain.has_value());
        const auto content = genogram::support::parseJson(*plain).value;
        QVERIFY(content.has_value());
        QCOMPARE(storage::checkBackupChecksum(*content), storage::ChecksumStatus::ok);
        // The format version also appears in the prefix check at the end of this case, so a new
        // version changes both.
        QCOMPARE((*content)["version"].get<int>(), 6);
        QCOMPARE((*content)["patientId"].get<std::string>(), id);
        QCOMPARE((*content)["firstName"].get<std::string>(), std::string("Camille"));
        QCOMPARE((*content)["lastName"].get<std::string>(), std::string("Martin"));
        QCOMPARE((*content)["birthDate"].get<std::string>(), std::string("1985"));
        QCOMPARE((*content)["exportedAt"].get<std::string>(), stamp);
        // Nodes and nextId are compared with the open document, which ties the file to what the
        // editor holds and not just to the stored identity.
        QCOMPARE((*content)["nodes"].size(), doc().nodes().size());
        QCOMPARE((*content)["nextId"].get<std::int64_t>(), doc().nextId());
        // Indented by two spaces.
        QVERIFY(plain->rfind("{\n  \"version\": 6,\n  \"patientId\"", 0) == 0);
    }

    void anExportNotWrittenChangesNothing_data() {
        QTest::addColumn<QString>("answer");
        // Cancelling is the user's choice and stays silent; a path that cannot be written is told.
        QTest::addColumn<bool>("alerted");
        QTest::newRow("dialog cancelled") << QString() << false;
        QTest::newRow("folder missing") << QStringLiteral("absent/export.json") << true;
        // The folder exists here, so it is the name alone that gets the export refused. The alert
        // is the same as for a missing folder.
        QTest::newRow("name refused by the write rule") << QStringLiteral("export.exe") << true;
    }
    void anExportNotWrittenChangesNothing() {
        QFETCH(QString, answer);
        QFETCH(bool, alerted);
        Family f;
        f.add("mere", "patient");
        const std::string id = storeRecord(f.doc, {"Camille", "Martin", "1985"});
        open(id);
        const auto before = stored(id);
        // path() of an empty name would return the folder itself, and the cancelled row would no
        // longer be a cancel.
        answer_ = answer.isEmpty() ? QString() : path(answer);
        QSignalSpy finished(&actions(), &FileActions::exportFinished);
        actions().onExport();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(asked_.size(), 1);
        const QStringList alerts = takeAlerts();
        QCOMPARE(alerts, alerted ? QStringList{tx("canevas.err.enregistrement")} : QStringList{});
        QVERIFY(!doc().record().lastExportAt);
        QVERIFY(doc().exportReminder());
        settle();
        const auto after = stored(id);
        QVERIFY(!after->lastExportAt);
        // An unchanged updatedAt shows that the record was not saved again at all, which goes
        // further than the missing stamp.
        QCOMPARE(after->updatedAt, before->updatedAt);
        if (!answer.isEmpty()) QVERIFY(!QFile::exists(path(answer)));
    }

    void aSecondPressWhileExportingAsksOnce() {
        open(storeRecord(newRecordDocument("Lou", "", ""), {"Lou", "", ""}));
        answer_ = path(QStringLiteral("deux.json"));
        QSignalSpy finished(&actions(), &FileActions::exportFinished);
        actions().onExport();
        // No events run between the two calls, so the second one arrives while the first export is
        // still under way.
        actions().onExport();
        QTRY_COMPARE(finished.size(), 1);
        // Gives a second finish signal the chance to arrive before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(asked_.size(), 1);
    }

    void anEditorClosedWhileExportingAsksNothing() {
        open(storeRecord(newRecordDocument("Lou", "", ""), {"Lou", "", ""}));
        answer_ = path(QStringLiteral("ferme.json"));
        actions().onExport();
        // The view goes before any event is processed, so the export's answer finds no editor to
        // return to.
        delete view_;
        // Whatever was queued behind the export has run by now.
        QVERIFY(onStorage<bool>([](StorageContext&) { return true; }));
        QCoreApplication::processEvents();
        QVERIFY(asked_.isEmpty());
        // answer_ would have accepted the save, so the missing file confirms that the export
        // stopped before writing.
        QVERIFY(!QFile::exists(answer_));
        QVERIFY(takeAlerts().isEmpty());
    }

    void aLockedVaultRefusesTheExportBeforeAnyDialog() {
        open(storeRecord(newRecordDocument("Lou", "", ""), {"Lou", "", ""}));
        // The lock comes after the record is open, so the refusal is the export's own and not a
        // failure to load.
        onStorage<bool>([](StorageContext& c) {
            c.vault->lockVault();
            return true;
        });
        QSignalSpy finished(&actions(), &FileActions::exportFinished);
        actions().onExport();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(asked_.isEmpty());
        QCOMPARE(takeAlerts(), QStringList{tx("coffre.err.exportVerrouille")});
        QVERIFY(!doc().record().lastExportAt);
        // The view is deleted while the vault is still locked, then the vault is unlocked because
        // later cases share it.
        delete view_;
        QVERIFY(onStorage<bool>(
            [](StorageContext& c) { auto unlocked = c.vault->unlockWithPassword("correct horse battery");
                return unlocked.ok() && unlocked.value(); }));
    }

    // --- Duplicate ------------------------------------------------------------------------------

    void theDuplicateDialogIsPrefilledFromTheIndexPerson_data() {
        QTest::addColumn<bool>("indexPerson");
        QTest::addColumn<QStringList>("shown");
        // The drawing and the record carry different identities, Noé Durand against Ana Lopez, so
        // the shown fields tell which of the two was used.
        QTest::newRow("the index person's identity") << true << QStringList{"Noé", "Durand", "vers 1990"};
        QTest::newRow("no index person: the record's") << false << QStringList{"Ana", "Lopez", "1970"};
    }
    void theDuplicateDialogIsPrefilledFromTheIndexPerson() {
        QFETCH(bool, indexPerson);
        QFETCH(QStringList, shown);
        GenogramDocument d = newRecordDocument("Noé", "Durand", "vers 1990");
        if (!indexPerson) {
            // Works on a copy of the person and puts a new node in its place, rather than editing
            // the node held by the document.
            PersonNode p = *d.nodes[0]->person();
            p.metadata.isPatient = false;
            // With this name, a dialog filled from the first person of the drawing would show
            // "Autre" and fail, instead of passing for the record's identity.
            p.metadata.identity.firstName = "Autre";
            d.nodes[0] = makeNode(std::move(p));
        }
        open(storeRecord(d, {"Ana", "Lopez", "1970"}));
        DuplicateDialog* dialog = openDuplicate();
        QCOMPARE(dialog->firstNameField()->text(), shown[0]);
        QCOMPARE(dialog->lastNameField()->text(), shown[1]);
        QCOMPARE(dialog->birthDateField()->text(), shown[2]);
        QCOMPARE(dialog->birthDateField()->edit()->placeholderText(), tx("dates.exemple.naissance"));
        // "vers 1990" is an approximate date that the field accepts as it is.
        QVERIFY(!dialog->birthDateField()->warningShown());
        QVERIFY(dialog->firstNameField()->hasFocus());
        QTest::keyClick(dialog->firstNameField(), Qt::Key_Escape);
        // The dialog may go a little after the key press, so its end is waited for.
        QTRY_VERIFY(actions().duplicateDialog() == nullptr);
    }

    void theDialogGoesWithTheEditor() {
        open(storeRecord(newRecordDocument("Lou", "", ""), {"Lou", "", ""}));
        // The QPointer turns null when the dialog is destroyed, which is how the case sees that
        // deleting the view took the dialog along.
        QPointer<DuplicateDialog> dialog = openDuplicate();
        delete view_;
        QTRY_VERIFY(dialog.isNull());
    }

    void aDoublePressMakesOneCopyAndOpensIt() {
        Family f;
        const std::string father = f.add("pere", "patient");
        f.add("frere", "patient");
        const std::string id = storeRecord(f.doc, {"Camille", "Martin", "1985"});
        open(id);
        const auto original = stored(id);
        // Taken as a base because records of earlier cases are still in the store.
        const int records = recordCount();

        DuplicateDialog* dialog = openDuplicate();
        dialog->firstNameField()->setText(QStringLiteral("Camille"));
        dialog->lastNameField()->setText(QStringLiteral("Martin-Copie"));
        // An unreadable date warns but does not block.
        dialog->birthDateField()->edit()->clear();
        typeText(dialog->birthDateField()->edit(), QStringLiteral("bientôt"));
        QVERIFY(dialog->birthDateField()->warningShown());
        QVERIFY(dialog->createButton()->isEnabled());
        saveShot(window_.get(), QStringLiteral("duplicata-fr-date"));

        QSignalSpy duplicated(&actions(), &FileActions::duplicated);
        // The busy state is checked straight after the click, before the case starts waiting for
        // the store's answer.
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        // Busy until the store answers: disabled, faded, the pointer waiting.
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->createButton()->isEnabled());
        QVERIFY(dialog->createButton()->graphicsEffect() != nullptr);
        QCOMPARE(dialog->createButton()->cursor().shape(), Qt::WaitCursor);
        saveShot(window_.get(), QStringLiteral("duplicata-fr-occupe"));
        // A second press, by mouse, by Enter in a field and by the button's
        // own click, makes nothing more.
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTest::keyClick(dialog->lastNameField(), Qt::Key_Return);
        dialog->createButton()->click();
        // Escape does not drop a copy being made.
        QTest::keyClick(dialog->lastNameField(), Qt::Key_Escape);
        QTRY_COMPARE(duplicated.size(), 1);
        QTRY_VERIFY(actions().duplicateDialog() == nullptr);
        // Exactly one more record, although the button was pressed again three ways while busy.
        QCOMPARE(recordCount(), records + 1);

        const QString copyId = duplicated.at(0).at(0).toString();
        // The id the signal carries and the id handed to the editor's callback are the same, and
        // it was handed over once.
        QCOMPARE(opened_, QStringList{copyId});
        const auto copy = stored(copyId.toStdString());
        QVERIFY(copy.has_value());
        QCOMPARE(copy->lastName, std::string("Martin-Copie"));
        // The unreadable date is stored as typed, not dropped or corrected.
        QCOMPARE(copy->birthDate, std::string("bientôt"));
        QCOMPARE(copy->document.nodes.size(), original->document.nodes.size());
        QCOMPARE(copy->document.edges.size(), original->document.edges.size());
        // The copy starts as never exported, whatever the original's state.
        QVERIFY(!copy->lastExportAt);
        for (const auto& n : copy->document.nodes) {
            if (const auto* p = n->person(); p && p->metadata.isPatient) {
                // The identity typed in the dialog goes to the index person only. The father was
                // added without a name and has to stay so, which the check below confirms.
                QCOMPARE(p->metadata.identity.lastName, std::string("Martin-Copie"));
            }
            if (n->id() == father) QCOMPARE(n->person()->metadata.identity.lastName, std::string(""));
        }
        // The open record is not touched, neither in the editor nor in the store.
        settle();
        // Whole records are compared as JSON text, so a change in a field nobody thought to list
        // still shows, and a failure prints both versions.
        QCOMPARE(qs(storage::recordToJson(*stored(id)).dump()), qs(storage::recordToJson(*original).dump()));
        QCOMPARE(doc().person("patient")->metadata.identity.lastName, std::string("Martin"));
        QVERIFY(takeAlerts().isEmpty());
    }

    void aFailedCopyIsToldAndTheDialogStaysForAnotherTry() {
        const std::string id = storeRecord(newRecordDocument("Lou", "", ""), {"Lou", "", ""});
        open(id);
        const int records = recordCount();
        DuplicateDialog* dialog = openDuplicate();
        onStorage<bool>([](StorageContext& c) {
            // SQLite then refuses writes on this connection while reads go on, which makes the
            // copy fail without harming the file.
            c.store->database().exec("PRAGMA query_only = ON");
            return true;
        });
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->busy());
        QCOMPARE(takeAlerts(), QStringList{tx("dossier.dupliquer.echec")});
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->createButton()->isEnabled());
        QVERIFY(opened_.isEmpty());
        // Writes have to come back before the second try, and the later cases use the same
        // connection.
        onStorage<bool>([](StorageContext& c) {
            c.store->database().exec("PRAGMA query_only = OFF");
            return true;
        });
        // The failed try left no partial record behind.
        QCOMPARE(recordCount(), records);
        // Once the store writes again, the same dialog makes the copy.
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(recordCount(), records + 1);
    }

    void theDuplicateDialogWalksByKeyboard() {
        open(storeRecord(newRecordDocument("Inès", "Roux", "2001"), {"Inès", "Roux", "2001"}));
        // The back button serves as a landmark: it holds the focus before the dialog opens and has
        // to get it back after a cancel.
        QWidget* before = view_->findChild<QPushButton*>(QStringLiteral("retour"));
        before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), before);
        DuplicateDialog* dialog = openDuplicate();
        saveShot(window_.get(), QStringLiteral("duplicata-fr"));
        // Tab runs through the fields and the buttons and comes round again.
        const QList<QWidget*> order{dialog->lastNameField(), dialog->birthDateField()->edit(),
                                    dialog->cancelButton(), dialog->createButton(), dialog->firstNameField()};
        // The dialog opens with the focus on the first name, so the list starts at the last name.
        // Five tabs end on the first name again, which shows that the focus never leaves the
        // dialog.
        for (QWidget* expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // From the first field, going backwards wraps to the last control, the create button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->createButton());
        // Every control is named for assistive technology.
        for (QWidget* w : order) {
            auto* button = qobject_cast<QPushButton*>(w);
            // A button is announced by its text, while a field has none and needs an accessible
            // name.
            QVERIFY(!(button ? button->text() : w->accessibleName()).isEmpty());
        }
        // Escape cancels: no record, the focus back where it was.
        const int records = recordCount();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(actions().duplicateDialog() == nullptr);
        QCOMPARE(QApplication::focusWidget(), before);
        QCOMPARE(recordCount(), records);

        // Enter on the focused "Créer la copie" makes the copy.
        dialog = openDuplicate();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->createButton());
        // Space is the key sent here, and it presses the focused push button.
        QTest::keyClick(dialog->createButton(), Qt::Key_Space);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(recordCount(), records + 1);

        // The same dialog in English.
        genogram::i18n::setLanguage("en");
        dialog = openDuplicate();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->createButton()->text(), QStringLiteral("Create the copy"));
        dialog->birthDateField()->setText(QStringLiteral("someday"));
        saveShot(window_.get(), QStringLiteral("duplicata-en"));
        QTest::keyClick(dialog->firstNameField(), Qt::Key_Escape);
        QTRY_VERIFY(actions().duplicateDialog() == nullptr);
    }

    // --- Half-sibling connectors ------------------------------------------------------------------

    void halfSiblingConnectors_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("answer");       // the safety copy's path; empty = cancelled
        QTest::addColumn<bool>("copyAsked");
        // Keys without a mark are joined into one alert. A key ending in "|" stands for an alert
        // box of its own.
        QTest::addColumn<QStringList>("alertKeys");  // the texts the alerts are made of
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("connectors");
        QTest::addColumn<QStringList>("kept");       // id:motif, as reported

        QTest::newRow("full siblings only: nothing to connect")
            << "full" << QString() << false << QStringList{"canevas.info.aucuneDemiFratrie"} << 0 << 0
            << QStringList{};
        // A connector is added but no link is removed, so there is nothing to protect and no copy
        // is asked for.
        QTest::newRow("half-siblings without bonds: the connector alone")
            << "half" << QString() << false << QStringList{} << 0 << 1 << QStringList{};
        QTest::newRow("a plain bond, the copy written")
            << "bond" << "copie.json" << true << QStringList{"app.migration.remplaces", "app.migration.sauvegarde"}
            << 1 << 1 << QStringList{};
        QTest::newRow("a plain bond, the copy cancelled")
            << "bond" << QString() << true
            << QStringList{"app.migration.remplaces", "app.migration.sansSauvegarde"} << 1 << 1 << QStringList{};
        // Cancelling the copy and failing to write it both let the replacement go ahead, and the
        // alert says there is no copy. Only the failure adds a separate alert before it.
        QTest::newRow("a plain bond, the copy not written")
            << "bond" << "absent/copie.json" << true
            << QStringList{"canevas.err.enregistrement|", "app.migration.remplaces", "app.migration.sansSauvegarde"}
            << 1 << 1 << QStringList{};
        // Two half-siblings, one on each side: the plain bond edge-90 is replaced by a connector,
        // while edge-91 stays because of its notes. That makes one removed, one added and one
        // kept.
        QTest::newRow("a bond with notes kept beside a plain one")
            << "kept" << "copie.json" << true
            << QStringList{"app.migration.remplaces", "app.migration.sauvegarde", "app.migration.conserves"} << 1
            << 1 << QStringList{"edge-91:clinicalNotes"};
        // The bond with notes already joins the only pair of half-siblings, so the outcome is the
        // same as with full siblings, down to the alert.
        QTest::newRow("only a bond with notes: nothing to connect")
            << "notes" << QString() << false << QStringList{"canevas.info.aucuneDemiFratrie"} << 0 << 0
            << QStringList{};
    }
    void halfSiblingConnectors() {
        QFETCH(QString, family);
        QFETCH(QString, answer);
        QFETCH(bool, copyAsked);
        QFETCH(QStringList, alertKeys);
        QFETCH(int, removed);
        QFETCH(int, connectors);
        QFETCH(QStringList, kept);

        Family f;
        const std::string father = f.add("pere", "patient");
        const std::string mother = f.add("mere", "patient");
        if (family == "full") {
            f.add("frere", "patient");
        } else {
            // A new union gives the child another second parent, so it shares only the father with
            // the patient.
            const std::string paternal = f.add("enfant", father, {.unionId = "nouvelle-union"});
            if (family == "bond" || family == "kept") f.bond("edge-90", "patient", paternal);
            if (family == "notes") f.bond("edge-91", "patient", paternal, "très proches");
            if (family == "kept") {
                // The same on the mother's side, so this family has a pair to replace and a pair
                // to keep.
                const std::string maternal = f.add("enfant", mother, {.unionId = "nouvelle-union"});
                f.bond("edge-91", "patient", maternal, "très proches");
            }
        }
        const std::string id = storeRecord(f.doc, {"Camille", "Martin", "1985"});
        // A report of an earlier run stays unless this one removes links.
        onStorage<bool>([](StorageContext& c) {
            // Written again for each row, because a row that removes links leaves its own report
            // in the shared store.
            return c.store->putSetting(storage::kSettingSiblingMigration, genogram::Json{{"earlier", true}}).ok();
        });
        open(id);
        // A copy of the links, kept for the counts and for the comparison after the undo.
        const auto edgesBefore = doc().edges();
        const int undoBefore = int(doc().history().undoCount());
        answer_ = answer.isEmpty() ? QString() : path(answer);
        // Two rows write "copie.json" in the same folder. Without this, the file of the first
        // would pass for the copy of the second.
        if (!answer_.isEmpty()) QFile::remove(answer_);

        QSignalSpy finished(&actions(), &FileActions::siblingsFinished);
        actions().onLinkSiblings();
        QTRY_COMPARE(finished.size(), 1);

        // The safety copy: asked under its own name, only when links go.
        QCOMPARE(asked_.size(), copyAsked ? 1 : 0);
        if (copyAsked) {
            // The name uses local time to the minute, worked out here so that the case holds in
            // any time zone. In UTC the middle part reads "2027-01-02-10h20".
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(kNow).toLocalTime();
            QCOMPARE(asked_[0].suggestedName,
                     QStringLiteral("vuvezoduzo-avant-migration-fratrie-") +
                         local.toString(QStringLiteral("yyyy-MM-dd-HH'h'mm")) + QStringLiteral(".json"));
            QCOMPARE(asked_[0].filter, QStringLiteral("Duradozedi (sauvegarde) (*.json)"));
        }
        if (answer == QStringLiteral("copie.json")) {
            const auto plain = openWithVaultKey(answer_);
            QVERIFY(plain.has_value());
            // The copy holds the links as they were before.
            const auto content = genogram::support::parseJson(*plain).value;
            QCOMPARE((*content)["edges"].size(), edgesBefore.size());
        }

        // The alerts, as the texts they are made of.
        QStringList expected;
        QString counts;
        for (const QString& key : alertKeys) {
            if (key.endsWith('|')) {
                expected << tx(key.chopped(1).toStdString());
                continue;
            }
            QString part;
            if (key == "app.migration.remplaces") {
                part = tx("app.migration.remplaces", {{"retires", std::to_string(removed)},
                                                      {"nouveaux", std::to_string(connectors)}});
            } else if (key == "app.migration.conserves") {
                part = tx("app.migration.conserves", {{"n", std::to_string(kept.size())}});
            } else {
                part = tx(key.toStdString());
            }
            counts += (counts.isEmpty() ? QString() : QStringLiteral("\n\n")) + part;
        }
        // Rows without joined keys add nothing here, so the connector-only row expects no alert at
        // all.
        if (!counts.isEmpty()) expected << counts;
        QStringList alerts = takeAlerts();
        // Both lists are sorted because takeAlerts() returns open boxes in no set order.
        alerts.sort();
        expected.sort();
        QCOMPARE(alerts, expected);

        // The links: bonds gone, connectors added, in one undo step.
        int connectorCount = 0;
        for (const auto& l : doc().edges()) {
            // Bonds drawn by hand are also "germain"; it is the sibling class that marks a
            // connector.
            if (l->data.structural() == "germain" && l->data.siblingClass) ++connectorCount;
        }
        QCOMPARE(connectorCount, connectors);
        // With one plain bond replaced, one link goes and one comes, so the total stays the same.
        // With the connector alone it grows by one.
        QCOMPARE(int(doc().edges().size()), int(edgesBefore.size()) - removed + connectors);
        // Removing the bonds and adding the connectors count as a single step, and a run that
        // changes nothing leaves the history alone.
        QCOMPARE(int(doc().history().undoCount()), undoBefore + (connectors > 0 ? 1 : 0));
        if (connectors > 0) {
            // One undo has to bring the bonds back and take the connectors out together.
            doc().onUndo();
            QCOMPARE(doc().edges(), edgesBefore);
        }

        // The safety copy never counts as an export.
        QVERIFY(!doc().record().lastExportAt);
        settle();
        QVERIFY(!stored(id)->lastExportAt);

        // The report, replaced only by a run that removes links.
        const auto report = siblingReport();
        QVERIFY(report.has_value());
        // This covers the row that only adds a connector as well: the earlier report must still be
        // there, to the letter.
        if (removed == 0) {
            QCOMPARE(qs(report->dump()), QStringLiteral("{\"earlier\":true}"));
            return;
        }
        QCOMPARE((*report)["date"].get<std::string>(), genogram::support::formatIsoTime(kNow));
        QCOMPARE((*report)["patientId"].get<std::string>(), id);
        QCOMPARE((*report)["retires"].get<int>(), removed);
        // "conserves" is the number of bonds kept, while "conservees" below lists them one by one.
        QCOMPARE((*report)["conserves"].get<int>(), int(kept.size()));
        QStringList reported;
        for (const auto& k : (*report)["conservees"]) {
            // Puts each kept bond in the form of the data table, for example
            // "edge-91:clinicalNotes", where the second part names what kept it.
            reported << qs(k["id"].get<std::string>() + ":" + k["motif"].get<std::string>());
        }
        QCOMPARE(reported, kept);
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output is included below; without it the
// class would not link.
QTEST_MAIN(FileActionsTest)
#include "file_actions_test.moc"
