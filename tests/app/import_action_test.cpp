// Importing a backup file into the open record, as a user does it: the file
// chosen in the open dialog, the password prompt and the questions answered
// one by one, the alert read. A refusal or a "no" leaves the document as it
// was; an import is one undo step. Set DURADOZEDI_SHOTS to a folder to keep a
// picture of every question and alert.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "document/document.h"
#include "document/document_json.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/import_action.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/backup.h"
#include "storage/vault_config.h"
#include "support/json_parse.h"
#include "support/json_text.h"
#include "ui/ui.h"
#include "record_view_fixture.h"
#include "shots.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram;

namespace {

// Three persons, one link, no counter of their own in some variants.
const char* kFamily =
    R"({"version":6,"patientId":"p","firstName":"Léa","lastName":"Martin","nodes":[)"
    R"({"id":"patient","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"isPatient":true,"identity":{"firstName":"Léa","lastName":"Martin"}}}},)"
    R"({"id":"node-5","type":"genogram","position":{"x":0,"y":-230},"data":{"metadata":{"identity":{"firstName":"Jean"}}}},)"
    R"({"id":"node-6","type":"genogram","position":{"x":120,"y":-230},"data":{"metadata":{"identity":{"firstName":"Anne"}}}}],)"
    R"("edges":[{"id":"edge-9","source":"node-5","target":"patient","data":{"emotionalType":"proche"}}],"nextId":10})";

// Parsed anew on each call, so a caller can erase or change fields of its own copy without
// touching the others.
Json family() {
    return support::parseJson(kFamily).value.value();
}

// The stamp is computed on the document as passed in. A field changed before this call is covered
// by the checksum, as for the version 7 file; one changed afterwards no longer matches it, as for
// the tampered file.
std::string stampedText(Json doc) {
    return support::toIndentedJsonText(storage::stampBackup(std::move(doc), 1'781'524'381'999));
}

void shot(QWidget* w, const QString& name) {
    saveShot(w, QStringLiteral("import-") + name);
}

// Gives the first visible overlay, or null when no question is waiting. runImport() polls it, so
// null here means "not yet" and not an error.
ModalOverlay* openOverlay(QWidget* window) {
    for (auto* o : window->findChildren<ModalOverlay*>()) {
        if (o->isVisible())
            return o;
    }
    return nullptr;
}

// The alert is a window of its own, so it is looked for among the application's top-level widgets
// and not under the record's window.
QMessageBox* openAlert() {
    for (auto* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QPushButton* buttonWithText(QWidget* in, const QString& text) {
    for (auto* b : in->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// What the user saw and how the import ended.
struct Outcome {
    QStringList shown;  // questions and prompts, in order ("mdp: " + the prompt's message)
    QString alert;
    bool imported = false;
};

}  // namespace

// All cases share one window, one storage service and one view. initTestCase() builds the files
// and opens the record; each import case then calls startWith() to reset the document. A case that
// deletes the view must call open() again before it ends, or the next one has no view to work on.
class ImportActionTest : public RecordViewTest {
    Q_OBJECT

    std::map<QString, QString> files_;  // fixture name -> path


    void open() {
        QVERIFY(openRecordView(recordId_));
    }

    // A file that cannot be opened stops the whole run. The QFile closes as it goes out of scope,
    // which flushes the bytes before anyone reads the returned path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        return path;
    }

    // The record's genogram as the editor holds it, written out.
    std::string current() { return support::toJsonText(document::writeDocument(doc().document())); }

    // Starts the record over: its index person alone, or with two parents' worth of family.
    void startWith(bool withFamily) {
        // Works on a copy of the open record and replaces only its document, so the id stays the
        // same; imports() compares that id after an import.
        auto record = doc().record();
        record.document = document::newRecordDocument("Camille", "Exemple", "vers 1980");
        if (withFamily) {
            // Léa and Jean and their link: Anne comes only with the imported file.
            Json start = family();
            // Index 2 is node-6, Anne. The two persons left, patient and node-5, are the two ends
            // of edge-9, so the link still holds, and the replacement question counts 2 persons.
            start["nodes"].erase(2);
            record.document = document::readDocument(start, {2});
        }
        doc().load(record);
        settle();
    }

    // Runs an import through the open dialog and answers what it asks with
    // `answers` in order: "oui", "non", "mdp:<password>" or "annuler".
    void runImport(const QString& path, QStringList answers, Outcome& out) {
        // The spy is set up before the import starts, so that an import which ends early is still
        // counted.
        QSignalSpy ended(view_->importAction(), &ImportAction::finished);
        FileDialogRequest asked;
        // Stands in for the open dialog: it keeps the request for the checks below and returns the
        // path. It refers to locals of this function, so it is removed as soon as onImport()
        // returns.
        setAnswerForTests([&](const FileDialogRequest& r) {
            asked = r;
            return path;
        });
        view_->importAction()->onImport();
        setAnswerForTests({});
        QVERIFY(!asked.save);
        QVERIFY(asked.filter.contains(QStringLiteral("*.json")));
        // Each turn waits for the end of the import or for a visible question, whichever comes
        // first. Only the finished signal leaves the loop normally: a question with no answer left
        // for it fails the case instead of being skipped.
        for (;;) {
            QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0 || openOverlay(window_.get()) != nullptr,
                                     20000);
            if (ended.count() > 0)
                break;
            // A guarded pointer, because the overlay may be deleted once it is answered; it then
            // reads as null in the wait at the end of the turn.
            QPointer<ModalOverlay> overlay = openOverlay(window_.get());
            // Waiting for the user is not working: no wait cursor meanwhile, and
            // the action stays busy so that a second import waits.
            QVERIFY(QApplication::overrideCursor() == nullptr);
            QVERIFY(view_->importAction()->busy());
            QVERIFY(!answers.isEmpty());
            const QString answer = answers.takeFirst();
            // The number is the count of questions seen before this one. For version-7.json, the
            // two questions give "version-7-0" and "version-7-1".
            const QString shotName =
                QStringLiteral("%1-%2").arg(QFileInfo(path).baseName()).arg(out.shown.size());
            if (overlay->objectName() == QStringLiteral("confirmation")) {
                out.shown << overlay->accessibleName();
                shot(window_.get(), shotName);
                QVERIFY(answer == QStringLiteral("oui") || answer == QStringLiteral("non"));
                auto* button = overlay->findChild<QPushButton*>(
                    answer == QStringLiteral("oui") ? QStringLiteral("confirmer")
                                                    : QStringLiteral("confirmationAnnuler"));
                QVERIFY(button);
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QCOMPARE(overlay->objectName(), QStringLiteral("demandeMotDePasse"));
                // Stays empty when no label carries the expected text. The entry is then a bare
                // "mdp: ", which differs from the expected list and fails the comparison in
                // imports().
                QString message;
                for (auto* l : overlay->findChildren<QLabel*>()) {
                    if (l->text() == tx("imports.motDePasse"))
                        message = l->text();
                }
                out.shown << QStringLiteral("mdp: ") + message;
                auto* field = overlay->findChild<QLineEdit*>();
                QVERIFY(field);
                // The prompt must take the keyboard by itself: the test waits for the focus and
                // never sets it.
                QTRY_VERIFY(field->hasFocus());
                if (answer.startsWith(QStringLiteral("mdp:"))) {
                    // Drops the four characters of "mdp:", so "mdp:autre mot de passe" types
                    // "autre mot de passe".
                    QTest::keyClicks(field, answer.mid(4));
                    shot(window_.get(), shotName);
                    QTest::mouseClick(buttonWithText(overlay, tx("coffre.demande.valider")),
                                      Qt::LeftButton);
                } else {
                    QCOMPARE(answer, QStringLiteral("annuler"));
                    QTest::mouseClick(buttonWithText(overlay, tx("coffre.demande.annuler")),
                                      Qt::LeftButton);
                }
            }
            // The answered overlay must be gone before the next turn. Otherwise openOverlay()
            // would find the same question again and spend the next answer on it.
            QTRY_VERIFY(!overlay || !overlay->isVisible());
        }
        // The other half of the check on answers: one left over means that an expected question
        // never came.
        QVERIFY2(answers.isEmpty(), qPrintable(QStringLiteral("not asked: ") + answers.join(',')));
        out.imported = ended.first().at(0).toBool();
        // Looked for once the import has ended, without waiting: the alert must already be visible
        // when the finished signal has been seen. Without one, out.alert stays empty.
        if (QMessageBox* box = openAlert()) {
            out.alert = box->text();
            // The alert can quote the file, such as the id node-5 of the invalid one, so its text
            // must be shown as it is and not read as markup.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            shot(box, QFileInfo(path).baseName() + QStringLiteral("-alerte"));
            QPointer<QMessageBox> closing(box);
            box->close();
            QTRY_VERIFY(!closing || !closing->isVisible());
            // The alert was a window of its own: the record's window takes the keyboard back.
            window_->activateWindow();
            QTRY_VERIFY(window_->isActiveWindow());
        }
        QVERIFY(!view_->importAction()->busy());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

private slots:
    void initTestCase() {
        // Set before anything is built or translated: the tests find buttons and compare questions
        // by their translated text.
        i18n::setLanguage("fr");
        journal::install(nullptr);
        storage_ = std::make_unique<StorageService>(dir_.path());
        // The fixtures sealed by this vault are sealed on the storage thread, with its session.
        const std::string plain = stampedText(family());
        // Filled on the storage thread through a reference and read here only after the wait for
        // recordId_, which is set by the reply to that same task. If the vault cannot be created,
        // the id comes back empty and the wait runs out.
        std::string own;
        storage_->submit<std::string>(
            [plain, &own](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (!c.vault->createVault("correct horse battery", false).ok())
                    return std::string();
                own = storage::sealBackupText(plain, *c.session).value();
                return c.store->createRecord({"Camille", "Exemple", "vers 1980"}).value().id;
            },
            this, [this](std::string id) { recordId_ = std::move(id); });
        QTRY_VERIFY_WITH_TIMEOUT(!recordId_.empty(), 20000);

        // A second vault, held in memory only, with its own key and password. It seals the same
        // text as the first, so the two sealed files differ only in which vault can open them.
        storage::NewVault other = storage::makeVault("autre mot de passe", false);
        storage::VaultSession there;
        there.start(std::move(other.masterKey), other.config);
        const std::string foreign = storage::sealBackupText(plain, there).value();

        // Starts from the stamped text and moves nextId from 10 to 11 without stamping again: the
        // document stays well formed but its checksum is now wrong.
        Json tampered = support::parseJson(plain).value.value();
        tampered["nextId"] = 11;
        Json newer = family();
        newer["version"] = 7;
        // Index 1 is node-5, the second person in the file, which is why the expected alert names
        // number 2 and the id node-5. The file carries no stamp, so no checksum question gets in
        // the way.
        Json invalid = family();
        invalid["nodes"][1]["type"] = "personne";
        Json noCounter = family();
        noCounter.erase("nextId");
        QByteArray large = QByteArray::fromStdString(plain);
        // Pads the valid file with spaces up to exactly 9,000,000 bytes. Blank space after the
        // value is still valid JSON, so only the size gives a reason to refuse it.
        large.append(QByteArray(9'000'000 - large.size(), ' '));

        files_ = {
            {"plain", write("simple.json", QByteArray::fromStdString(plain))},
            {"hand", write("a-la-main.json",
                           QByteArray::fromStdString(support::toIndentedJsonText(family())))},
            {"own", write("scelle-ici.json", QByteArray::fromStdString(own))},
            {"foreign", write("scelle-ailleurs.json", QByteArray::fromStdString(foreign))},
            {"tampered", write("somme-fausse.json",
                               QByteArray::fromStdString(support::toIndentedJsonText(tampered)))},
            {"newer", write("version-7.json", QByteArray::fromStdString(stampedText(newer)))},
            {"invalid", write("invalide.json",
                              QByteArray::fromStdString(support::toIndentedJsonText(invalid)))},
            {"noCounter", write("sans-compteur.json",
                                QByteArray::fromStdString(support::toIndentedJsonText(noCounter)))},
            {"large", write("9-mo.json", large)},
            {"junk", write("pas-du-json.json", QByteArray("{ ceci n'est pas du JSON"))},
            {"brackets", write("crochets.json", QByteArray(200'000, '['))},
        };

        window_ = std::make_unique<QWidget>();
        window_->setLayout(new QVBoxLayout());
        window_->layout()->setContentsMargins(0, 0, 0, 0);
        window_->setStyleSheet(applicationStyleSheet());
        window_->resize(1100, 720);
        window_->show();
        open();
    }

    // Each row lists exactly as many answers as the import asks questions, since runImport() fails
    // on one too few as well as on one too many. Rows that are refused before the replacement
    // question use a record with a family, so that a question asked too early would show.
    void imports_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withFamily");  // the open record holds more than its index person
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("expectedShown");
        QTest::addColumn<QString>("expectedAlert");
        QTest::addColumn<bool>("imported");

        // The 2 is the number of persons startWith(true) leaves in the open record, not the 3 of
        // the file.
        const QString replaceAll = tx("imports.remplaceTout", {{"n", 2.0}});
        const QString password = QStringLiteral("mdp: ") + tx("imports.motDePasse");
        const QString unreadable = tx("imports.pasUnVuvezoduzo");
        const QString none;
        using L = QStringList;
        QTest::newRow("plain file, replacement accepted")
            << "plain" << true << L{"oui"} << L{replaceAll} << none << true;
        // A missing checksum asks nothing; only one that is present and wrong does.
        QTest::newRow("hand-edited file without checksum")
            << "hand" << false << L{} << L{} << none << true;
        QTest::newRow("only the index person: no question")
            << "plain" << false << L{} << L{} << none << true;
        QTest::newRow("sealed with the vault's key")
            << "own" << false << L{} << L{} << none << true;
        QTest::newRow("sealed elsewhere, password given")
            << "foreign" << false << L{"mdp:autre mot de passe"} << L{password} << none << true;
        QTest::newRow("sealed elsewhere, prompt cancelled")
            << "foreign" << true << L{"annuler"} << L{password} << unreadable << false;
        // This is the password of the open vault: right here, but not for the vault that sealed
        // the file.
        QTest::newRow("sealed elsewhere, wrong password")
            << "foreign" << true << L{"mdp:correct horse battery"} << L{password} << unreadable
            << false;
        QTest::newRow("checksum mismatch accepted")
            << "tampered" << false << L{"oui"} << L{tx("imports.sommeFausse")} << none << true;
        QTest::newRow("checksum mismatch declined")
            << "tampered" << true << L{"non"} << L{tx("imports.sommeFausse")} << none << false;
        QTest::newRow("version 7 asked before the replacement")
            << "newer" << true << L{"oui", "oui"}
            << L{tx("imports.versionPlusRecente", {{"version", "7"}}), replaceAll} << none << true;
        QTest::newRow("version 7 declined")
            << "newer" << true << L{"non"}
            << L{tx("imports.versionPlusRecente", {{"version", "7"}})} << none << false;
        QTest::newRow("replacement declined")
            << "plain" << true << L{"non"} << L{replaceAll} << none << false;
        QTest::newRow("9 MB file")
            << "large" << true << L{} << L{}
            << tx("imports.tropVolumineux", {{"taille", "9"}, {"max", "8"}}) << false;
        QTest::newRow("not JSON") << "junk" << true << L{} << L{} << unreadable << false;
        QTest::newRow("200,000 nested brackets")
            << "brackets" << true << L{} << L{}
            << tx("imports.echec", {{"motif", tx("imports.tropProfond").toStdString()}}) << false;
        QTest::newRow("invalid content")
            << "invalid" << true << L{} << L{}
            << tx("imports.echec",
                  {{"motif",
                    i18n::translate("imports.avecEndroit",
                                    {{"ou", i18n::translate("imports.ou.membreNomme",
                                                            {{"n", 2.0}, {"id", "node-5"}})},
                                     {"motif", i18n::translate("imports.membresMalFormes")}})}})
            << false;
    }

    void imports() {
        QFETCH(QString, file);
        QFETCH(bool, withFamily);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, expectedShown);
        QFETCH(QString, expectedAlert);
        QFETCH(bool, imported);

        startWith(withFamily);
        // Taken after startWith(), so that loading the record does not count as a change made by
        // the import.
        const std::string before = current();
        const std::size_t steps = doc().history().undoCount();
        Outcome out;
        runImport(files_.at(file), answers, out);
        // A failed check inside runImport() returns only from that function. Without this test,
        // the comparisons below would run on a half-filled outcome.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(out.shown, expectedShown);
        QCOMPARE(out.alert, expectedAlert);
        QCOMPARE(out.imported, imported);
        if (!imported) {
            QCOMPARE(current(), before);
            QCOMPARE(doc().history().undoCount(), steps);
            return;
        }
        // The file's genogram, in one undo step; the record's own fields stay.
        QCOMPARE(doc().history().undoCount(), steps + 1);
        QCOMPARE(doc().personCount(), 3);
        QVERIFY(doc().person("node-6") != nullptr);
        QCOMPARE(doc().record().id, recordId_);
        settle();
        shot(window_.get(), QFileInfo(files_.at(file)).baseName() + QStringLiteral("-importe"));
        // A single undo must bring back the starting document: Léa and Jean, or the index person
        // alone.
        doc().onUndo();
        QVERIFY(doc().person("node-6") == nullptr);
        QCOMPARE(doc().personCount(), withFamily ? 2 : 1);
    }

    // A file without a counter goes on above every id it holds, never at 1.
    void aFileWithoutCounterContinuesAboveItsIds() {
        startWith(false);
        Outcome out;
        runImport(files_.at("noCounter"), {}, out);
        QVERIFY(out.imported);
        // The highest number in the file is that of edge-9, not of node-6, so the counter goes on
        // at 9 + 1 = 10. Counting persons alone would give 7 and could later reach an id already
        // taken.
        QCOMPARE(doc().nextId(), std::int64_t(10));
        settle();
    }

    // The record closed while a question waits: the answer reaches nothing.
    void closingTheRecordDuringAQuestion() {
        startWith(true);
        QSignalSpy ended(view_->importAction(), &ImportAction::finished);
        view_->importAction()->onImportFile(files_.at("plain"));
        // A second import while the first is under way is not started.
        view_->importAction()->onImportFile(files_.at("junk"));
        QTRY_VERIFY_WITH_TIMEOUT(openOverlay(window_.get()) != nullptr, 20000);
        // Deleting the view may take the question with it. If it is still there, it is accepted,
        // which is the answer that would otherwise replace the document.
        QPointer<ModalOverlay> question = openOverlay(window_.get());
        QCOMPARE(question->accessibleName(), tx("imports.remplaceTout", {{"n", 2.0}}));
        settle();
        delete view_;
        if (question) {
            QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirmer")),
                              Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        QVERIFY(openAlert() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        open();
    }

    // The record closed while its file is being read: nothing is asked afterwards.
    void closingTheRecordDuringTheReading() {
        startWith(true);
        // With the view alive this file ends in the "too large" alert, so the absence of any alert
        // below shows that the result was dropped.
        view_->importAction()->onImportFile(files_.at("large"));
        // No event is processed between the call and this line, so the view is gone before a
        // queued reply could reach it. The two lines after it let the reading finish and deliver
        // whatever is still pending.
        delete view_;
        storage_->waitForIdle();
        QCoreApplication::processEvents();
        QVERIFY(openAlert() == nullptr);
        QVERIFY(openOverlay(window_.get()) == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        open();
    }

    // The prompt can open while the window is not the active one (the file
    // dialog that chose the file has just closed, and the reading came back
    // before the window was given the focus again): answered, it gives the
    // focus back to the control that had it, not to the window's first one.
    void thePromptGivesTheFocusBackWhenItOpenedOverAnInactiveWindow() {
        QWidget host;
        host.resize(600, 400);
        auto* layout = new QVBoxLayout(&host);
        auto* first = new QPushButton(QStringLiteral("premier"), &host);
        auto* menuButton = new QPushButton(QStringLiteral("menu"), &host);
        layout->addWidget(first);
        layout->addWidget(menuButton);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // The second button of the layout gets the focus on purpose: falling back to the window's
        // first control would then give a different widget.
        menuButton->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menuButton));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        bool answered = false;
        // Escape must answer with no password at all, which is not the same as an empty one.
        askPassword(&host, tx("imports.motDePasse"), [&](std::optional<QString> password) {
            answered = true;
            QVERIFY(!password);
        });
        // Only now does the prompt's window become active; the key press then goes to whichever
        // widget holds the focus, as a real one would.
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(answered);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menuButton));
    }

    void cleanupTestCase() {
        // There may be no view left if an earlier case failed before opening the record again.
        if (view_) {
            settle();
            delete view_;
        }
        storage_->waitForIdle();
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ImportActionTest)
#include "import_action_test.moc"
