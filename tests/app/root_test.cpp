// The whole start path through the real screens, offscreen: terms, vault
// creation with its recovery code, the home screen, a record, locking and
// unlocking by password and by recovery code, restore and delete. Set
// DURADOZEDI_SHOTS to a folder to keep a picture of every screen.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QKeySequence>
#include <QTest>

#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/record_view.h"
#include "host/main_window.h"
#include "services/update_service.h"
#include "i18n/language.h"
#include "shell/home_list_view.h"
#include "shell/home_screen.h"
#include "shell/inactivity_lock.h"
#include "services/journal.h"
#include "shell/qt_language.h"
#include "shell/root.h"
#include "shell/settings_view.h"
#include "services/settings_store.h"
#include "services/storage_service.h"
#include "shell/terms_gate.h"
#include "ui/ui.h"
#include "storage/backup.h"
#include "storage/record_store.h"
#include "storage/vault.h"
#include "screens/terms.h"
#include "vault/recovery_code_dialog.h"
#include "vault/vault_screens.h"
#include "shots.h"

using namespace duradozedi;

namespace {

// The vault is created with this password, and it opens the vault until unlockWithTheRecoveryCode
// replaces it with "Nouveau-mot-2026". The tests after that one type the new password, so a test
// moved across that point has to change which of the two it types.
constexpr const char* kPassword = "Brume-de-mars-1987";

// Searches the whole tree below `root` by object name and returns null when nothing matches. Many
// callers use the result directly, so renaming an object in a screen can crash this program
// instead of giving a neat failed check.
template <typename T>
T* find(QWidget* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

// The layout diagnostics follow only when saveShot returned true and DEBUG_LABELS is set. They go
// to the debug output and never fail a test.
void shot(QWidget* w, const QString& name) {
    if (!saveShot(w, name))
        return;
    if (qEnvironmentVariableIsSet("DEBUG_LABELS")) {
        for (auto* f : w->findChildren<QFrame*>(QStringLiteral("pageCard")))
            qDebug() << "card" << f->geometry() << f->minimumSizeHint() << f->sizeHint() << f->parentWidget()->geometry();
        for (auto* l : w->findChildren<QLabel*>()) {
            // Picks out clipped text: a wrapped label that got less height than its text needs at
            // its present width. A label 200 px wide whose text needs 48 px is printed when the
            // layout gave it 32.
            if (l->isVisible() && l->wordWrap() && l->height() < l->heightForWidth(l->width()))
                qDebug() << name << l->text().left(30) << l->width() << l->height() << l->heightForWidth(l->width()) << l->font().pixelSize();
        }
    }
}

// The overlay on screen (a dismissed one may linger until deleted).
ModalOverlay* overlay(QWidget* window, const char* name) {
    for (auto* o : window->findChildren<ModalOverlay*>(QLatin1String(name))) {
        if (o->isVisible()) return o;
    }
    // Null is an ordinary answer here: tests wait with QTRY_VERIFY(overlay(...)) for a dialog to
    // come up and check !overlay(...) to see that it is gone.
    return nullptr;
}

// A disabled button ignores click() without a word, so the check on isEnabled turns that silence
// into a failure. The QVERIFY lines return from this helper only: by default the failure is
// recorded and the calling test runs on to its next line.
void click(QPushButton* button) {
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    button->click();
}

// Sends real key events, so the field reacts as it does to a user, with the signals for edited
// text that setText would not give. Clearing first makes the text replace what an earlier step
// left in the field.
void typeInto(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
}

}  // namespace

// One long session cut into slots. Qt Test runs private slots in the order they are declared, and
// most of them start from the state the previous one left: terms accepted, vault created, password
// changed, some number of records, a given screen on show. A slot run alone by name, or moved,
// will usually fail for want of that state. Only the folder, the settings, the update service and
// the inactivity lock last for the whole run; startProgram replaces the window and the storage.
class RootTest : public QObject {
    Q_OBJECT
private:
    // Declared first so that it is destroyed last: the folder is removed from disk only after the
    // objects that keep files in it are gone. It holds settings.ini, the database, the safety
    // copies and the files the tests write.
    QTemporaryDir dir_;
    // Outlives each startProgram, which is how a restart here still finds the accepted terms and
    // the guide already seen.
    std::unique_ptr<SettingsStore> keyValue_;
    std::unique_ptr<StorageService> storage_;
    std::unique_ptr<UpdateService> updates_;
    // Tests emit its lockDue signal themselves instead of waiting for a real period without input.
    std::unique_ptr<InactivityLock> inactivity_;
    // Holds references to the four services above. Being declared after them, it is destroyed
    // before them.
    std::unique_ptr<MainWindow> window_;
    // Read from the dialog when the vault is created, and typed back in unlockWithTheRecoveryCode.
    // The code is shown once only, so there is no later chance to fetch it.
    QString recoveryCode_;

    Root* root() { return window_->root(); }
    // Gives the page of this moment. Tests call it again after each change of screen, because a
    // pointer kept from before a lock or a closed record may point to a deleted widget.
    QWidget* page() { return root()->currentPage(); }

    // Plays a restart of the program on the same folder and settings. What was held only in
    // memory, such as the unlocked state of the vault, is lost; what was written to disk is found
    // again.
    void startProgram() {
        // The window goes first because it refers to the storage service.
        window_.reset();
        // Assigning the new service directly would build it before the old one was destroyed, and
        // two services would hold the same folder for a moment. The explicit reset closes the old
        // one first.
        storage_.reset();
        storage_ = std::make_unique<StorageService>(dir_.path());
        window_ = std::make_unique<MainWindow>(*storage_, *keyValue_, *updates_, *inactivity_);
        window_->show();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        keyValue_ = std::make_unique<SettingsStore>(dir_.filePath(QStringLiteral("settings.ini")));
        // The journal receives a bare pointer to the settings, so cleanupTestCase has to take it
        // back before the settings are destroyed.
        journal::install(keyValue_.get());
        genogram::i18n::setLanguageStore(nullptr);
        // The pictures can be taken in another language through this variable. For that reason the
        // checks of wording compare with tx() rather than with fixed French sentences.
        genogram::i18n::setLanguage(qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
        qApp->setStyleSheet(applicationStyleSheet());
        updates_ = std::make_unique<UpdateService>(UpdateConfig{});
        inactivity_ = std::make_unique<InactivityLock>();
        startProgram();
    }

    // Takes things down in the order of their dependence: the window, then the storage it refers
    // to, then the journal's pointer to the settings. The settings themselves go with the test
    // object, when nothing refers to them any more.
    void cleanupTestCase() {
        window_.reset();
        storage_.reset();
        journal::install(nullptr);
    }

    // Works on a settings file of its own, so that the language choices made here do not reach the
    // one the other tests share.
    void qtsOwnDialogsSpeakTheProgramsLanguage() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        const std::string before = genogram::i18n::currentLanguage();
        installLanguage(store, QStringLiteral("fr"));
        genogram::i18n::setLanguage("fr");
        // Looks up a word of Qt's own standard buttons, in the context Qt uses for them, which the
        // program's texts do not cover. Going from French to English and back shows that the
        // translation is also removed and installed again, not just loaded once.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
        genogram::i18n::setLanguage("en");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        genogram::i18n::setLanguage("fr");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
        // The store is a local object, so it is detached before it goes out of scope. The earlier
        // language is put back only after that.
        genogram::i18n::setLanguageStore(nullptr);
        genogram::i18n::setLanguage(before);
    }

    // Needs a settings file without an acceptance in it, so it must run before anything else
    // accepts the terms.
    void termsGateComesFirstAndIsRemembered() {
        QVERIFY(root()->termsShown());
        {
            // Every stop of the keyboard on the gate is named and shows its focus.
            window_->activateWindow();
            // Without an active window QApplication::focusWidget() is null, and the walk with Tab
            // below would have nothing to follow.
            QVERIFY(QTest::qWaitForWindowActive(window_.get()));
            QWidget* w = QApplication::focusWidget();
            for (int i = 0; i < 6; ++i) {
                // Each Tab goes to the widget that has the focus now, so the walk follows the real
                // chain. The window stands in for the first step if nothing has the focus yet.
                QTest::keyClick(w != nullptr ? w : window_.get(), Qt::Key_Tab);
                w = QApplication::focusWidget();
                QVERIFY(w != nullptr && w->isVisible());
                const auto* button = qobject_cast<QAbstractButton*>(w);
                // A screen reader needs something to say at each stop: either an accessible name
                // or, for a button, its own text. The class name is printed on failure to show
                // which stop is silent.
                QVERIFY2(!w->accessibleName().isEmpty() || (button != nullptr && !button->text().isEmpty()),
                         w->metaObject()->className());
            }
        }
        auto* gate = qobject_cast<TermsGate*>(page());
        QVERIFY(gate);
        shot(window_.get(), QStringLiteral("01-cgv"));
        auto* accept = find<QPushButton>(gate, "accepter");
        auto* box = find<QCheckBox>(gate, "case");
        QVERIFY(!accept->isEnabled());
        click(find<QPushButton>(gate, "lire"));
        QVERIFY(gate->fullView());
        shot(window_.get(), QStringLiteral("02-cgv-complet"));
        // The box is tried both ways, with the full text open, to show that the accept button
        // follows it and does not stay enabled after a first tick.
        box->setChecked(true);
        QVERIFY(accept->isEnabled());
        box->setChecked(false);
        QVERIFY(!accept->isEnabled());
        click(find<QPushButton>(gate, "retour"));
        // Ticked again because it was left unticked above, so that the check further down can tell
        // a gate left alone from one that was rebuilt.
        box->setChecked(true);
        // The vault check ending underneath leaves the gate as the user left it.
        QTRY_VERIFY(root()->screen() != Root::Screen::checking);
        QCOMPARE(page(), static_cast<QWidget*>(gate));
        QVERIFY(box->isChecked());
        QTest::keyClick(gate, Qt::Key_Escape);  // ignored
        QVERIFY(root()->termsShown());
        // The keypad's Enter presses the focused button, as Space does.
        accept->setFocus();
        // Qt reports the keypad's key as Key_Enter with the keypad modifier and the main one as
        // Key_Return, so a handler for one does not cover the other.
        QTest::keyClick(accept, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!root()->termsShown());
        const auto stored = keyValue_->get(genogram::screens::kTermsKey);
        QVERIFY(stored);
        // Only the start of the stored text is compared, up to the opening of the "le" value; what
        // follows is left free.
        QVERIFY(QString::fromStdString(*stored).startsWith(QStringLiteral("{\"version\":2,\"le\":\"")));
    }

    void withoutVaultTheSetupScreenShowsNeverTheLockScreen() {
        QTRY_VERIFY(root()->screen() != Root::Screen::checking);
        QCOMPARE(root()->screen(), Root::Screen::setup);
        auto* setup = qobject_cast<VaultSetupScreen*>(page());
        QVERIFY(setup);
        auto* button = find<QPushButton>(setup, "chiffrer");
        auto* error = find<QLabel>(setup, "erreur");
        // In a 1280 × 800 window the form and its button stand in view.
        window_->resize(1280, 800);
        // Waits for the new layout before positions are measured, since resize() only asks for it.
        QTRY_VERIFY(setup->twoColumns());
        QCoreApplication::processEvents();
        // True only when the whole widget lies inside the screen's own rectangle, not merely a
        // part of it. In a screen 800 px high, a button 40 px high at y = 770 ends below the edge
        // and does not count as in view.
        auto inView = [setup](QWidget* w) {
            const QRect r(w->mapTo(setup, QPoint(0, 0)), w->size());
            return setup->rect().contains(r);
        };
        QVERIFY(inView(button));
        // Seven characters, one short of the minimum of eight, and the same text in both fields,
        // so that length is the only thing left to object to.
        typeInto(find<QLineEdit>(setup, "motDePasse"), QStringLiteral("court12"));
        typeInto(find<QLineEdit>(setup, "confirmation"), QStringLiteral("court12"));
        QVERIFY(!button->isEnabled());
        // Enter gives the reason, in view, without moving the button.
        QTest::qWait(20);  // the meter's line settles first
        // The position is taken before the error text exists. Comparing with it afterwards shows
        // that the room for the message was kept free from the start.
        const QPoint buttonAt = button->mapTo(setup, QPoint(0, 0));
        QTest::keyClick(find<QLineEdit>(setup, "confirmation"), Qt::Key_Return);
        QCOMPARE(error->text(), tx("coffre.portail.err.min8"));
        QTest::qWait(20);
        QVERIFY(inView(error));
        QCOMPARE(button->mapTo(setup, QPoint(0, 0)), buttonAt);
        shot(window_.get(), QStringLiteral("03-coffre-trop-court"));
        // Typing again takes the old reason away, and still nothing moves.
        QTest::keyClick(find<QLineEdit>(setup, "motDePasse"), Qt::Key_X);
        // The reason disappears at the first new key, although the two fields now differ:
        // "court12x" against "court12".
        QVERIFY(error->text().isEmpty());
        QTest::qWait(20);
        QCOMPARE(button->mapTo(setup, QPoint(0, 0)), buttonAt);
        // A narrow window has one column.
        window_->resize(800, 700);
        // The layout has to change back as well, so the window is narrowed and then widened again.
        QTRY_VERIFY(!setup->twoColumns());
        window_->resize(1280, 800);
        QTRY_VERIFY(setup->twoColumns());
        typeInto(find<QLineEdit>(setup, "motDePasse"), QString::fromLatin1(kPassword));
        // A password that is long enough is still refused while the confirmation differs from it.
        typeInto(find<QLineEdit>(setup, "confirmation"), QStringLiteral("autre chose"));
        QVERIFY(!button->isEnabled());
        typeInto(find<QLineEdit>(setup, "confirmation"), QString::fromLatin1(kPassword));
        shot(window_.get(), QStringLiteral("04-coffre-pret"));
        click(button);
        // Checked straight after the click with no event loop in between, so the field must be
        // disabled within the click itself. Text can then not change while the key is being
        // derived.
        QVERIFY(!find<QLineEdit>(setup, "motDePasse")->isEnabled());  // busy during the derivation
        // The recovery code is shown once, over the screen.
        QTRY_VERIFY_WITH_TIMEOUT(overlay(window_.get(), "codeRecuperation"), 20000);
        auto* dialog = overlay(window_.get(), "codeRecuperation");
        recoveryCode_ = find<QLineEdit>(dialog->card(), "code")->text();
        // Six groups of five characters and the five hyphens between them: 30 + 5 = 35.
        QCOMPARE(recoveryCode_.size(), 35);
        // The focus starts on the button that confirms the code was noted, so the keyboard can
        // finish the dialog at once.
        QCOMPARE(QApplication::focusWidget(), find<QPushButton>(dialog->card(), "note"));
        shot(window_.get(), QStringLiteral("05-code-recuperation"));
        // Copied, it carries the mark clipboard managers honour for secrets.
        click(find<QPushButton>(dialog->card(), "copier"));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), recoveryCode_);
        QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
        // Gives the focus a known place inside the dialog, since the Escape below is sent to
        // whichever widget has it.
        find<QPushButton>(dialog->card(), "note")->setFocus();
        // The vault exists by now, but the program stays on the setup screen until the dialog with
        // the code is closed.
        QCOMPARE(root()->screen(), Root::Screen::setup);
        // Escape closes it and continues like "J'ai noté ce code".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(root()->screen(), Root::Screen::open);
        QVERIFY(qobject_cast<HomeScreen*>(page()));
    }

    // Starts on the home screen just opened by the setup test; the guide comes up by itself
    // because the settings do not yet say it was seen.
    void welcomeGuideOpensOnceAndIsRemembered() {
        QTRY_VERIFY(overlay(window_.get(), "guide"));
        auto* guide = overlay(window_.get(), "guide");
        shot(window_.get(), QStringLiteral("06a-guide-accueil"));
        auto chapters = guide->card()->findChildren<QAbstractButton*>(QStringLiteral("chapitre"));
        QCOMPARE(chapters.size(), 2);
        // The second chapter starts at step 7 of 12, which the position line checked below
        // confirms.
        chapters[1]->click();
        // Reads the labels afresh at each call, since the card's texts change with each step.
        const auto labels = [&] {
            QStringList out;
            for (auto* l : guide->card()->findChildren<QLabel*>()) out << l->text();
            return out;
        };
        QVERIFY(labels().contains(tx("guide.position", {{"n", 7}, {"total", 12}})));
        shot(window_.get(), QStringLiteral("06b-guide-section"));
        // Five clicks, for i from 7 to 11, lead from step 7 to step 12.
        for (int i = 7; i < 12; ++i) click(find<QPushButton>(guide->card(), "suivant"));
        QVERIFY(labels().contains(tx("guide.position", {{"n", 12}, {"total", 12}})));
        QCOMPARE(find<QPushButton>(guide->card(), "suivant")->text(), tx("guide.commencer"));
        // Opening the guide or reaching its last step is not enough to mark it as seen; the mark
        // is written when it is closed, as the check after the click shows.
        QVERIFY(!keyValue_->get("vuvezoduzo-bienvenue-vue"));
        click(find<QPushButton>(guide->card(), "suivant"));  // "Commencer" closes it
        QVERIFY(!overlay(window_.get(), "guide"));
        QCOMPARE(keyValue_->get("vuvezoduzo-bienvenue-vue").value_or(""), std::string("1"));
    }

    void createOpenAndReturn() {
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        shot(window_.get(), QStringLiteral("06-accueil-vide"));
        click(find<QPushButton>(home, "nouveauDossier"));
        typeInto(find<QLineEdit>(home, "prenom"), QStringLiteral("Camille"));
        typeInto(find<QLineEdit>(home, "nom"), QStringLiteral("Exemple"));
        typeInto(find<QLineEdit>(home, "naissance"), QStringLiteral("vers 1980"));
        shot(window_.get(), QStringLiteral("07-nouveau-dossier"));
        click(find<QPushButton>(home, "creer"));
        // The record is created and saved before it opens, so its id appears only after a wait.
        QTRY_VERIFY(!root()->openRecordId().isEmpty());
        auto* view = qobject_cast<RecordView*>(page());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        shot(window_.get(), QStringLiteral("08-dossier"));
        // The record's name is in the bar; the bar speaks the other language at once.
        QCOMPARE(find<QLabel>(view, "nom-dossier")->text(), QStringLiteral("Camille Exemple"));
        auto* back = find<QPushButton>(view, "retour");
        const QString before = back->text();
        // The starting language is kept because the check switches to whichever of the two is not
        // in use, then back. It works the same way when the pictures are taken in English.
        const std::string language = genogram::i18n::currentLanguage();
        genogram::i18n::setLanguage(language == "en" ? "fr" : "en");
        QCoreApplication::processEvents();
        QVERIFY(back->text() != before);
        QCOMPARE(back->text(), QStringLiteral("← ") + tx("app.retourDossiers"));
        genogram::i18n::setLanguage(language);
        QCoreApplication::processEvents();
        click(find<QPushButton>(view, "retour"));
        QVERIFY(root()->openRecordId().isEmpty());
        // The earlier `home` pointer is not used again: the page is looked up anew after the
        // record closes.
        home = qobject_cast<HomeScreen*>(page());
        QVERIFY(home);
        // QCOMPARE wants both sides to have the same type, hence the size written as std::size_t.
        QTRY_COMPARE(home->records().size(), std::size_t(1));
        QCOMPARE(home->records()[0].firstName, std::string("Camille"));
        shot(window_.get(), QStringLiteral("09-accueil-un-dossier"));
    }

    // Needs exactly one record, Camille Exemple, as left by createOpenAndReturn.
    void initialsModeNamesRecordsByInitials() {
        auto* home = qobject_cast<HomeScreen*>(page());
        auto* toggle = find<QPushButton>(home, "initiales");
        click(toggle);
        QVERIFY(toggle->isChecked());
        QCoreApplication::processEvents();
        // What a screen reader hears of each card.
        QStringList names;
        // The cards are drawn in one view and are not widgets of their own, so their names are
        // read through the accessibility interface, one child for each card.
        auto* cards = QAccessible::queryAccessibleInterface(home->cardGrid());
        QVERIFY(cards);
        for (int i = 0; i < cards->childCount(); ++i) names << cards->child(i)->text(QAccessible::Name);
        QCOMPARE(names, QStringList{tx("accueil.dossiers.ouvrir", {{"nom", "C. E."}})});
        // Switches the mode off again, so that the later tests and pictures show full names.
        click(toggle);
        QVERIFY(!toggle->isChecked());
    }

    // Tries the wrong password first, then the right one on the same lock screen, which shows that
    // a refusal leaves the screen usable.
    void lockAndUnlockWithThePassword() {
        click(find<QPushButton>(page(), "verrouiller"));
        QCOMPARE(root()->screen(), Root::Screen::locked);
        auto* lock = qobject_cast<LockScreen*>(page());
        QVERIFY(lock);
        // The button may appear after the screen itself, so it is waited for rather than checked
        // at once.
        QTRY_VERIFY(find<QPushButton>(lock, "oublie")->isVisibleTo(lock));
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("pas le bon"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(lock, "erreur")->isVisibleTo(lock), 20000);
        QCOMPARE(find<QLabel>(lock, "erreur")->text(), tx("verrou.mdpIncorrect"));
        // A refused password is wiped from the field, so the next attempt starts from an empty
        // one.
        QVERIFY(find<QLineEdit>(lock, "motDePasse")->text().isEmpty());
        shot(window_.get(), QStringLiteral("10-verrou-erreur"));
        typeInto(find<QLineEdit>(lock, "motDePasse"), QString::fromLatin1(kPassword));
        // Return in the field unlocks as the button does; the button is used for the wrong
        // password above.
        QTest::keyClick(find<QLineEdit>(lock, "motDePasse"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        QVERIFY(qobject_cast<HomeScreen*>(page()));
    }

    void windowKeysCloseTheRecordAndLock() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home && home->loaded() && !home->records().empty());
        // Copied before the record opens, because it is needed again once this home screen is no
        // longer the current page.
        const QString id = QString::fromStdString(home->records()[0].id);
        root()->openRecord(id);
        auto* view = qobject_cast<RecordView*>(page());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        // The shortcut is written in the platform's own way, for instance "(Ctrl+W)" on Linux, so
        // the expected ending is built with QKeySequence rather than typed out.
        QVERIFY(find<QPushButton>(view, "retour")->toolTip().endsWith(
            QStringLiteral("(") + QKeySequence(Qt::CTRL | Qt::Key_W).toString(QKeySequence::NativeText) + QStringLiteral(")")));
        QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(root()->openRecordId().isEmpty());
        QTRY_VERIFY(qobject_cast<HomeScreen*>(page()));
        // Ctrl+W on the home screen does nothing.
        QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(root()->screen(), Root::Screen::open);

        root()->openRecord(id);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<RecordView*>(page()) && qobject_cast<RecordView*>(page())->loaded(), 20000);
        QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
        // Compared without waiting: the key has to lock before control returns, even with a record
        // open.
        QCOMPARE(root()->screen(), Root::Screen::locked);
        QVERIFY(root()->openRecordId().isEmpty());
        auto* lock = qobject_cast<LockScreen*>(page());
        QVERIFY(lock);
        typeInto(find<QLineEdit>(lock, "motDePasse"), QString::fromLatin1(kPassword));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
    }

    void unlockWithTheRecoveryCode() {
        root()->lockNow();
        auto* lock = qobject_cast<LockScreen*>(page());
        QTRY_VERIFY(find<QPushButton>(lock, "oublie")->isVisibleTo(lock));
        click(find<QPushButton>(lock, "oublie"));
        // The right shape but a wrong code, so the refusal comes from checking the code and not
        // from its length.
        typeInto(find<QLineEdit>(lock, "code"), QStringLiteral("AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-FFFFF"));
        {
            // The whole code shows in its field.
            auto* code = find<QLineEdit>(lock, "code");
            // The width left for text inside the field: 8 px of padding on either side and 2 px of
            // border in all. A field 320 px wide leaves 302. The measure follows the style sheet
            // and must change with it.
            const int room = code->width() - 2 * 8 - 2;  // the fields' padding and border
            QVERIFY2(code->fontMetrics().horizontalAdvance(code->text()) <= room,
                     qPrintable(QStringLiteral("%1 > %2").arg(code->fontMetrics().horizontalAdvance(code->text())).arg(room)));
        }
        typeInto(find<QLineEdit>(lock, "nouveauMotDePasse"), QStringLiteral("Nouveau-mot-2026"));
        typeInto(find<QLineEdit>(lock, "confirmation"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "reinitialiser"));
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(lock, "erreur")->isVisibleTo(lock), 20000);
        QCOMPARE(find<QLabel>(lock, "erreur")->text(), tx("verrou.recup.err.codeIncorrect"));
        // After a wrong code the new password stays in its field, unlike a wrong password on the
        // lock screen, so only the code has to be typed again.
        QCOMPARE(find<QLineEdit>(lock, "nouveauMotDePasse")->text(), QStringLiteral("Nouveau-mot-2026"));
        shot(window_.get(), QStringLiteral("11-recuperation"));
        // The code is accepted in small letters too, as someone copying it from paper may type it.
        typeInto(find<QLineEdit>(lock, "code"), recoveryCode_.toLower());
        click(find<QPushButton>(lock, "reinitialiser"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 30000);
        // The new password now opens the vault.
        root()->lockNow();
        lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
    }

    void restoreCreatesANewRecordEachTime() {
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        genogram::storage::PatientRecord record;
        // The same id is in the file both times, yet each restore has to add a record. A restore
        // that kept the id would replace the first one, and the second round would not reach
        // before + 1.
        record.id = "patient-1";
        record.firstName = "Jeanne";
        record.lastName = "Martin";
        record.document = genogram::document::newRecordDocument("Jeanne", "Martin", "12/05/1950");
        const QString path = dir_.filePath(QStringLiteral("sauvegarde.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(genogram::storage::plainBackupText(record, 0)));
        // Closed before the restore so that the bytes have left the file's buffer when they are
        // read.
        file.close();
        for (int i = 0; i < 2; ++i) {
            const std::size_t before = home->records().size();
            // The spy is set up before the call, so a reload signalled early is not missed.
            QSignalSpy reloaded(home, &HomeScreen::listReloaded);
            home->restoreFile(path);
            QTRY_VERIFY(reloaded.count() >= 1);
            QTRY_COMPARE(home->records().size(), before + 1);
        }
        // A file nested too deep gets the import's own message.
        const QString deep = dir_.filePath(QStringLiteral("profond.json"));
        QFile deepFile(deep);
        QVERIFY(deepFile.open(QIODevice::WriteOnly));
        // 200000 opening brackets and no closing one: a parser that called itself for each level
        // without a limit would run out of stack.
        deepFile.write(QByteArray(200000, '['));
        deepFile.close();
        home->restoreFile(deep);
        QMessageBox* alert = nullptr;
        // The message box is a window of its own, so it is searched for among the top-level
        // widgets. The search is repeated by QTRY_VERIFY, which keeps events running meanwhile,
        // and `alert` holds what the last round found.
        QTRY_VERIFY((alert = [] {
            for (auto* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
            }
            return static_cast<QMessageBox*>(nullptr);
        }()) != nullptr);
        QCOMPARE(alert->text(), tx("accueil.restaurer.echec", {{"detail", genogram::i18n::translate("imports.tropProfond")}}));
        // The box may delete itself when it closes, so a guarded pointer is used and either
        // outcome is accepted: gone or hidden.
        QPointer<QMessageBox> closing(alert);
        alert->close();
        QTRY_VERIFY(!closing || !closing->isVisible());
        window_->activateWindow();
        home->setFocus();
        // Garbage gives the unreadable message, never a crash.
        const QString junk = dir_.filePath(QStringLiteral("junk.json"));
        QFile bad(junk);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray("{ ceci n'est pas du JSON"));
        bad.close();
        home->restoreFile(junk);
        auto* error = find<QLabel>(home, "erreurRestauration");
        QTRY_VERIFY(error->isVisibleTo(home));
        QCOMPARE(error->text(), tx("accueil.restaurer.illisible"));
        // One record from createOpenAndReturn and two from the loop above; neither of the two bad
        // files added anything.
        QCOMPARE(home->records().size(), std::size_t(3));
        shot(window_.get(), QStringLiteral("12-accueil-restauration"));
    }

    // Needs at least two records, so that a card remains to take the place of the deleted one.
    void deleteAsksFirst() {
        auto* home = qobject_cast<HomeScreen*>(page());
        auto* grid = home->cardGrid();
        QVERIFY(grid->isVisibleTo(home));
        // The keyboard reaches the cards right after the list's own buttons;
        // Delete on a card asks about that card's record.
        QWidget* next = find<QPushButton>(home, "initiales")->nextInFocusChain();
        while (next && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(home))) next = next->nextInFocusChain();
        // The loop above passes over widgets that are hidden or that Tab does not reach, so this
        // compares with the stop a user would really come to.
        QCOMPARE(next, static_cast<QWidget*>(grid));
        const std::size_t before = home->records().size();
        grid->setFocus();
        // Delete acts on the current card, so taking the focus has to be enough to make one
        // current.
        QVERIFY(grid->currentIndex().isValid());
        QTest::keyClick(grid, Qt::Key_Delete);
        auto* question = overlay(window_.get(), "confirmation");
        QVERIFY(question);
        shot(window_.get(), QStringLiteral("13-confirmation-suppression"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // Annuler
        QCoreApplication::processEvents();
        // Escape counts as a refusal, and nothing has been deleted.
        QCOMPARE(home->records().size(), before);
        // The bin of the first card, by mouse; the click does not open the record.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->binRectOf(0).center());
        question = overlay(window_.get(), "confirmation");
        QVERIFY(question);
        QCoreApplication::processEvents();
        QVERIFY(root()->openRecordId().isEmpty());
        auto buttons = question->card()->findChildren<QPushButton*>();
        // The confirming button is found by its text in the current language. Exactly one record
        // must be gone afterwards.
        for (auto* b : buttons) {
            if (b->text() == tx("confirmation.confirmer")) b->click();
        }
        QTRY_COMPARE(home->records().size(), before - 1);
        // The keyboard is back on the cards, on the one that took the deleted one's place.
        QTRY_VERIFY(grid->hasFocus());
        // With row 0 removed, the next card moves up into row 0 and becomes the current one.
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    void licenceTextsShowAndClose() {
        showLicences(window_.get());
        auto* dialog = window_->findChild<QDialog*>(QStringLiteral("licences"));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->testAttribute(Qt::WA_QuitOnClose));  // never keeps the program alive
        auto* text = dialog->findChild<QTextBrowser*>(QStringLiteral("textesLicences"));
        // A length of over 1000 characters shows that the texts themselves were found, not just a
        // heading.
        QVERIFY(text && text->toPlainText().size() > 1000);
        QCOMPARE(dialog->windowTitle(), tx("apropos.voirTextes"));
        const std::string language = genogram::i18n::currentLanguage();
        genogram::i18n::setLanguage(language == "en" ? "fr" : "en");
        // The open dialog changes its title during setLanguage itself; no events are run in
        // between.
        QCOMPARE(dialog->windowTitle(), tx("apropos.voirTextes"));
        genogram::i18n::setLanguage(language);
        QPointer<QDialog> alive(dialog);
        QTest::keyClick(text, Qt::Key_Escape);
        // Closing has to delete the dialog, not just hide it. That also means the next search by
        // name finds the newly opened one.
        QTRY_VERIFY(!alive);
        // The close button works too.
        showLicences(window_.get());
        dialog = window_->findChild<QDialog*>(QStringLiteral("licences"));
        QVERIFY(dialog);
        alive = dialog;
        find<QPushButton>(dialog, "fermerLicences")->click();
        QTRY_VERIFY(!alive);
    }

    void settingsAndLanguage() {
        auto* home = qobject_cast<HomeScreen*>(page());
        // The settings view opens at its top, wherever the list was scrolled.
        auto* scroll = home->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Scrolls the list down first, and the next check makes sure it really moved. Without
        // that, finding the view at 0 afterwards would prove nothing.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        // Earlier tests may have left entries, and the journal section is hidden only while there
        // are none.
        journal::clear();
        click(find<QPushButton>(home, "reglages"));
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // The heading, the boxed sections, the installed version; no journal
        // section while the journal is empty.
        auto* settings = home->findChild<SettingsView*>();
        QVERIFY(settings);
        // Looks for a label with exactly this text that is also shown, so a hidden section does
        // not satisfy it.
        auto labelWith = [settings](const QString& text) {
            for (auto* l : settings->findChildren<QLabel*>()) {
                if (l->isVisibleTo(settings) && l->text() == text) return true;
            }
            return false;
        };
        QVERIFY(labelWith(tx("accueil.reglages")));
        QVERIFY(labelWith(tx("reglages.maj.corps",
                             {{"version", std::string(genogram::screens::kProgramVersion)}})));
        for (const char* box : {"section-langue", "section-verrouillage", "section-maj"}) {
            QVERIFY2(find<QFrame>(settings, box)->isVisibleTo(settings), box);
        }
        QVERIFY(!find<QFrame>(settings, "section-journal")->isVisibleTo(settings));
        shot(window_.get(), QStringLiteral("14-reglages"));
        // Two reports of one error count twice; the section shows them.
        journal::report(QStringLiteral("erreur"), QStringLiteral("essai"));
        journal::report(QStringLiteral("erreur"), QStringLiteral("essai"));
        // Equal reports are merged into one entry with a count, so there is one entry here, while
        // the text checked below says 2.
        QTRY_COMPARE(int(journal::entries().size()), 1);
        // The first click closes the settings and the second opens them again, which makes the
        // view take up the new entries.
        click(find<QPushButton>(home, "reglages"));
        click(find<QPushButton>(home, "reglages"));
        QVERIFY(find<QFrame>(settings, "section-journal")->isVisibleTo(settings));
        QVERIFY(labelWith(tx("reglages.journal.corps", {{"n", 2}})));
        shot(window_.get(), QStringLiteral("14-reglages-journal"));
        // "Effacer" empties it and hides the section.
        for (auto* b : settings->findChildren<QPushButton*>()) {
            if (b->text() == tx("reglages.journal.effacer")) click(b);
        }
        QVERIFY(journal::entries().empty());
        QVERIFY(!find<QFrame>(settings, "section-journal")->isVisibleTo(settings));
        const QString before = find<QPushButton>(home, "nouveauDossier")->text();
        const std::string other = genogram::i18n::currentLanguage() == "en" ? "fr" : "en";
        genogram::i18n::setLanguage(other);
        QCoreApplication::processEvents();
        // Compared both with the expected text and, on the next line, with the text before. The
        // second check catches a word that was never translated.
        QCOMPARE(find<QPushButton>(home, "nouveauDossier")->text(), tx("accueil.nouveauDossier"));
        QVERIFY(find<QPushButton>(home, "nouveauDossier")->text() != before);
        shot(window_.get(), QStringLiteral("15-settings-en"));
        genogram::i18n::setLanguage(qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
        QCoreApplication::processEvents();
        // Closes the settings, so that the next test finds the list.
        click(find<QPushButton>(home, "reglages"));
    }

    void inactivityLockClosesTheRecordAndUnlockingLandsHome() {
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(!home->records().empty());
        root()->openRecord(QString::fromStdString(home->records()[0].id));
        auto* view = qobject_cast<RecordView*>(page());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        QPointer<RecordView> viewAlive(view);
        // A weak pointer watches the first node without keeping it alive, so it can tell later
        // whether the record's data was really released.
        std::weak_ptr<const genogram::document::Node> person = view->document().nodes().front();
        emit inactivity_->lockDue();
        QCOMPARE(root()->screen(), Root::Screen::locked);
        QVERIFY(root()->openRecordId().isEmpty());
        // The record goes with the key: nothing of it stays in memory.
        QVERIFY(!viewAlive);
        // Work queued on the storage thread, jobs in the thread pool and events not yet delivered
        // may each still hold the record. All three are run to their end before memory is checked.
        storage_->waitForIdle();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(person.expired());
        auto* lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        QVERIFY(qobject_cast<HomeScreen*>(page()));
    }

    // The settings outlive the restart, so the terms are not asked for again. The key lived only
    // in memory, so the existing vault comes up locked.
    void aRestartAsksForThePasswordAndNotForTheTerms() {
        startProgram();
        QVERIFY(!root()->termsShown());
        QTRY_COMPARE(root()->screen(), Root::Screen::locked);
        shot(window_.get(), QStringLiteral("16-verrou"));
    }

    void emergencySheetPrints() {
        // The sheet as the printer gets it: an A4 PDF page holding the code.
        const QString pdf = dir_.filePath(QStringLiteral("fiche.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QPainter painter(&printer);
        // The painter's origin is the corner of the printable area, not of the paper. So the sheet
        // is laid out from 0,0 with this rectangle's size alone.
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        // Device pixels in one millimetre. At 1200 dots per inch that is 1200 / 25.4, about 47.
        const double mm = printer.resolution() / 25.4;
        const auto layout = paintEmergencySheet(painter, QRectF(0, 0, page.width(), page.height()), mm,
                                                QStringLiteral("ABCDE-FGHJK-MNPQR-STVWX-YZ012-34567"), sheetDate());
        // Ending the painter finishes the PDF; the size of the file means nothing before that.
        painter.end();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        // The whole code sits in its frame, centred, at its printed size:
        // 35 characters of 18 pt monospace with 2 pt between them are about
        // 15 cm; the label, spaced 0.08 em, stays a short line.
        QVERIFY(layout.codeFrame.contains(layout.codeText));
        // Allows one millimetre of difference between the two centres, whatever the printer's
        // resolution.
        QVERIFY(std::abs(layout.codeText.center().x() - layout.codeFrame.center().x()) < mm);
        const double codeMm = layout.codeText.width() / mm;
        // With the usual 0.6 em for each monospace character, 35 × 10.8 pt plus 35 × 2 pt gives
        // 448 pt, about 158 mm. The bounds leave room for other fonts but catch a code drawn at
        // the wrong scale.
        QVERIFY2(codeMm > 120 && codeMm < 175, qPrintable(QString::number(codeMm)));
        QVERIFY2(layout.label.width() / mm < 90, qPrintable(QString::number(layout.label.width() / mm)));
        const QString shots = qEnvironmentVariable("DURADOZEDI_SHOTS");
        if (!shots.isEmpty()) {
            // 210 × 297 mm at 4 px per mm, with the printer's margins.
            QImage image(840, 1188, QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the white paper has to be painted first.
            image.fill(Qt::white);
            QPainter p(&image);
            // The same 15 mm margins at 4 px per mm: 60 px on each side, leaving 840 - 120 = 720
            // by 1188 - 120 = 1068.
            paintEmergencySheet(p, QRectF(60, 60, 720, 1068), 4.0, QStringLiteral("ABCDE-FGHJK-MNPQR-STVWX-YZ012-34567"),
                                sheetDate());
            p.end();
            image.save(QDir(shots).filePath(QStringLiteral("18-fiche-secours.png")));
        }
    }

    // Starts on the lock screen left by the restart; the printing test in between does not touch
    // the window.
    void displayErrorReturnsToTheList() {
        auto* lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        QCoreApplication::processEvents();
        QVERIFY(!overlay(window_.get(), "guide"));  // seen once, not shown again
        // No stored record has this id. The error is shown while a record counts as open, and the
        // way back must still lead to the list.
        root()->openRecord(QStringLiteral("patient-quelconque"));
        root()->showDisplayError(QStringLiteral("dessin impossible"));
        QVERIFY(root()->displayError());
        shot(window_.get(), QStringLiteral("17-erreur"));
        const auto entries = journal::entries();
        QVERIFY(!entries.empty());
        // The error is also written to the journal, as its last entry and under the type for
        // drawing errors.
        QCOMPARE(QString::fromStdString(entries.back().type), QStringLiteral("rendu"));
        click(find<QPushButton>(page(), "retour"));
        QVERIFY(!root()->displayError());
        QVERIFY(qobject_cast<HomeScreen*>(page()));
    }

    // Another program on the same records (the command line) saves the open
    // record: the editor's next save does not write over it, and the user's
    // version is kept as a new record.
    void aRecordChangedElsewhereIsNeverWrittenOver() {
        // Copes with either state, locked or open, and so depends less on which test ran before
        // it.
        if (root()->screen() == Root::Screen::locked) {
            auto* lock = qobject_cast<LockScreen*>(page());
            typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
            click(find<QPushButton>(lock, "deverrouiller"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded() && !home->records().empty());
        const std::size_t before = home->records().size();
        const std::string id = home->records()[0].id;
        root()->openRecord(QString::fromStdString(id));
        auto* view = qobject_cast<RecordView*>(page());
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        // Waits until the editor has nothing of its own left to save. The conflict below then
        // comes from the other writer alone.
        QTRY_VERIFY(!view->saver()->pending());

        {
            using namespace genogram::storage;
            // A second session, database connection and vault on the same file act as the other
            // program would. The block closes them before the editor tries to save.
            VaultSession session;
            Database db(dir_.filePath(QString::fromLatin1(kDatabaseFileName.data())).toStdString());
            RecordStore other(db, session);
            Vault vault(other, session);
            // The second session has no key of its own yet and must unlock the vault before it can
            // read or write records.
            QVERIFY(vault.unlockWithPassword("Nouveau-mot-2026").value());
            PatientRecord stored = *other.getRecord(id).value();
            stored.lastName = "Écrit ailleurs";
            stored.revision.reset();  // a writer that does not ask
            QVERIFY(other.saveRecord(stored).ok());
        }
        // The patient is selected first, then the note edited as in the editor. The save that
        // follows finds a stored record newer than the one it started from.
        view->document().clickPerson("patient");
        view->document().onUpdateMetadata("clinicalNotes", "clinicalNotes", QStringLiteral("Note de séance"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(window_.get(), "conflitEnregistrement"), 20000);
        QVERIFY(view->saver()->conflicted());
        // While the question is open the document must report that it is not being saved.
        QVERIFY(view->document().saveFailing());
        shot(window_.get(), QStringLiteral("20-conflit-enregistrement"));
        // Further edits wait for the answer; Escape is no answer.
        view->document().onUpdateMetadata("clinicalNotes", "clinicalNotes", QStringLiteral("Note de séance 2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(overlay(window_.get(), "conflitEnregistrement"));
        click(find<QPushButton>(overlay(window_.get(), "conflitEnregistrement"), "conflitGarder"));
        // Keeping one's version moves the editor to a new record with another id, which the wait
        // detects. The old id stays with the other program's version.
        QTRY_VERIFY(view->document().record().id != id);
        QTRY_VERIFY(!view->saver()->pending() && !view->saver()->conflicted());
        const std::string kept = view->document().record().id;

        click(find<QPushButton>(view, "retour"));
        home = qobject_cast<HomeScreen*>(page());
        // The original is still listed and the kept version has joined it.
        QTRY_COMPARE(home->records().size(), before + 1);
        bool keptListed = false;
        for (const auto& r : home->records()) keptListed = keptListed || r.id == kept;
        QVERIFY(keptListed);
        {
            // The other program's write is there as it made it.
            using namespace genogram::storage;
            VaultSession session;
            Database db(dir_.filePath(QString::fromLatin1(kDatabaseFileName.data())).toStdString());
            RecordStore other(db, session);
            Vault vault(other, session);
            QVERIFY(vault.unlockWithPassword("Nouveau-mot-2026").value());
            // Read through a fresh connection, so this is what the file holds and not what the
            // editor remembers.
            QCOMPARE(other.getRecord(id).value()->lastName, std::string("Écrit ailleurs"));
        }
        // The kept record holds the note typed here.
        root()->openRecord(QString::fromStdString(kept));
        view = qobject_cast<RecordView*>(page());
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        bool noted = false;
        for (const auto& n : view->document().nodes()) {
            // Only the patient's node matters here; the other nodes leave `noted` as it is.
            if (const auto* p = n->person(); p && p->metadata.isPatient) noted = p->metadata.clinicalNotes == "Note de séance 2";
        }
        QVERIFY(noted);
        click(find<QPushButton>(view, "retour"));
    }

    // The other answer: the stored record replaces this version in the
    // editor, and editing goes on from it without another question.
    void aRecordChangedElsewhereCanBeReloaded() {
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded() && !home->records().empty());
        std::string id;
        // Takes the last readable record in the list. One that cannot be decrypted could not be
        // opened for this test.
        for (const auto& r : home->records()) {
            if (!r.illisible) id = r.id;
        }
        root()->openRecord(QString::fromStdString(id));
        auto* view = qobject_cast<RecordView*>(page());
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        QTRY_VERIFY(!view->saver()->pending());
        // Changes the last name from outside. Here the revision that was read is kept, so this
        // writer passes the store's own check and the conflict arises only for the editor.
        const auto writeElsewhere = [&](const std::string& lastName) {
            using namespace genogram::storage;
            VaultSession session;
            Database db(dir_.filePath(QString::fromLatin1(kDatabaseFileName.data())).toStdString());
            RecordStore other(db, session);
            Vault vault(other, session);
            QVERIFY(vault.unlockWithPassword("Nouveau-mot-2026").value());
            PatientRecord stored = *other.getRecord(id).value();
            stored.lastName = lastName;
            QVERIFY(other.saveRecord(stored).ok());
        };
        writeElsewhere("Rechargé");
        view->document().clickPerson("patient");
        view->document().onUpdateMetadata("clinicalNotes", "clinicalNotes", QStringLiteral("Perdue au rechargement"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(window_.get(), "conflitEnregistrement"), 20000);
        click(find<QPushButton>(overlay(window_.get(), "conflitEnregistrement"), "conflitRecharger"));
        QTRY_VERIFY(!view->saver()->conflicted() && !view->saver()->pending());
        // Reloading stays on the same record, unlike keeping one's own version, which moves to a
        // new id.
        QCOMPARE(view->document().record().id, id);
        QCOMPARE(view->document().record().lastName, std::string("Rechargé"));
        // The reload replaced the document, so the person is selected again before the next edit.
        view->document().clickPerson("patient");
        view->document().onUpdateMetadata("clinicalNotes", "clinicalNotes", QStringLiteral("Après rechargement"));
        QTRY_VERIFY(!view->saver()->pending());
        // This save goes through because the editor now starts from the reloaded revision. Had it
        // kept the old one, the question would come up again at each save.
        QVERIFY(!view->saver()->conflicted());
        QVERIFY(!overlay(window_.get(), "conflitEnregistrement"));
        click(find<QPushButton>(view, "retour"));
    }

    void aDamagedStoreIsToldAndComesBackFromItsSafetyCopy() {
        // Today's safety copy is taken when the list is read after unlocking.
        QDir copies(dir_.filePath(QStringLiteral("copies")));
        // Older copies are removed so that the single one made after this unlock holds the present
        // records under the present password.
        copies.removeRecursively();
        emit inactivity_->lockDue();
        auto* lock = qobject_cast<LockScreen*>(page());
        QVERIFY(lock);
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        auto* home = qobject_cast<HomeScreen*>(page());
        QVERIFY(home);
        QTRY_VERIFY(home->loaded());
        const auto before = home->records().size();
        QVERIFY(before > 0);
        // The copy is made after the list has loaded, so it is waited for.
        QTRY_COMPARE(copies.entryList({QStringLiteral("vuvezoduzo-db-*.sqlite")}, QDir::Files).size(), 1);

        // The program closes; every page of the store but its first is overwritten.
        window_.reset();
        // The service must have let go of the file before its bytes are changed.
        storage_.reset();
        const QString db = dir_.filePath(QString::fromLatin1(genogram::storage::kDatabaseFileName.data()));
        {
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Without data beyond the first 4096 bytes there would be nothing to overwrite, and
            // the count of bytes below could even be negative.
            QVERIFY(file.size() > 4096);
            // The first page holds SQLite's header, so the file is still recognised as a database
            // and the damage shows only when its content is read. In a file of 40960 bytes, the
            // last 36864 are overwritten.
            file.seek(4096);
            file.write(QByteArray(int(file.size() - 4096), '\xA5'));
        }
        // Emptied so that the entry looked for below can only come from this start.
        journal::clear();
        startProgram();
        // The user is told the store is damaged and offered the copy.
        QTRY_VERIFY(overlay(window_.get(), "confirmation"));
        auto* question = window_->findChild<QWidget*>(QStringLiteral("confirmation"));
        const QString asked = question->accessibleName();
        // Only the first 30 characters are compared, which leaves the rest of the sentence free to
        // vary.
        QVERIFY2(asked.startsWith(tx("stockage.copie.endommage", {{"n", 1}}).left(30)), qPrintable(asked));
        shot(window_.get(), QStringLiteral("19-stockage-endommage"));
        bool journalled = false;
        for (const auto& e : journal::entries()) journalled = journalled || e.message == "stockage-endommage";
        QVERIFY(journalled);
        click(find<QPushButton>(question, "confirmer"));
        // The copy is the store now, locked; the damaged file is kept beside it.
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::locked, 20000);
        // Restoring the copy renames the damaged file instead of deleting it, so its content can
        // still be examined.
        QVERIFY(!QDir(dir_.path()).entryList({QStringLiteral("*.endommage-*")}, QDir::Files).isEmpty());
        lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        // The same number of records as before the damage, and each readable, which shows that the
        // copy and its vault configuration belong together.
        QCOMPARE(home->records().size(), before);
        for (const auto& r : home->records()) QVERIFY(!r.illisible);
    }
    // The vault's configuration row deleted: the program does not offer a
    // new vault that could never take the records; it offers the
    // configuration of the safety copy, and journals what it found.
    void aDeletedVaultConfigurationComesBackFromTheSafetyCopy() {
        window_.reset();
        storage_.reset();
        const QString db = dir_.filePath(QString::fromLatin1(genogram::storage::kDatabaseFileName.data()));
        std::size_t before = 0;
        {
            // Opens the file without any vault. Rows can be counted without a key, though their
            // content stays unreadable. The block ends before the restart, so this connection is
            // closed by then.
            genogram::storage::Database raw(db.toStdString());
            raw.exec("DELETE FROM settings WHERE key = 'vault-config'");
            genogram::storage::Statement count(raw, "SELECT COUNT(*) FROM patients");
            count.step();
            before = static_cast<std::size_t>(count.integer(0));
        }
        // With no records there would be nothing to protect, and the check that the setup screen
        // stays away would prove little.
        QVERIFY(before > 0);
        journal::clear();
        startProgram();
        QTRY_VERIFY(overlay(window_.get(), "confirmation"));
        auto* question = window_->findChild<QWidget*>(QStringLiteral("confirmation"));
        QVERIFY2(question->accessibleName().startsWith(tx("stockage.configuration.copie").left(40)),
                 qPrintable(question->accessibleName()));
        // A new vault would have a new key, with which the existing records could not be opened.
        QVERIFY(root()->screen() != Root::Screen::setup);
        bool journalled = false;
        for (const auto& e : journal::entries()) {
            journalled = journalled || e.message == "coffre-configuration-absente-copie-disponible";
        }
        QVERIFY(journalled);
        click(find<QPushButton>(question, "confirmer"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::locked, 20000);
        auto* lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        // The configuration in the copy dates from after the password was changed, so the new
        // password opens it.
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        QCOMPARE(home->records().size(), before);
        // Readable records show that the restored configuration leads to the same key they were
        // written with.
        for (const auto& r : home->records()) QVERIFY(!r.illisible);
    }
    // A record row in clear put beside the vault's by someone with write
    // access to the file: listed unreadable under no name, and journalled.
    void aRecordInClearBesideTheVaultIsForeign() {
        window_.reset();
        storage_.reset();
        {
            genogram::storage::Database raw(
                dir_.filePath(QString::fromLatin1(genogram::storage::kDatabaseFileName.data())).toStdString());
            // Written straight into the table as plain JSON, past the vault. Its date in 2099
            // would make it the newest record if it were taken at its word, which is why the
            // checks below look at the date as well as the name.
            raw.exec(R"(INSERT INTO patients (id, object) VALUES ('patient-1-plant', '{"id":"patient-1-plant","firstName":"Planté","updatedAt":"2099-01-01T00:00:00.000Z","nodes":[],"edges":[],"nextId":2}'))");
        }
        journal::clear();
        startProgram();
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::locked, 20000);
        auto* lock = qobject_cast<LockScreen*>(page());
        typeInto(find<QLineEdit>(lock, "motDePasse"), QStringLiteral("Nouveau-mot-2026"));
        click(find<QPushButton>(lock, "deverrouiller"));
        QTRY_COMPARE_WITH_TIMEOUT(root()->screen(), Root::Screen::open, 20000);
        auto* home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        bool foreignUnreadable = false;
        for (const auto& r : home->records()) {
            QVERIFY(r.firstName != "Planté");
            // The row is still listed, so the user can see that something is there, but it carries
            // neither its name nor its date.
            if (r.id == "patient-1-plant") foreignUnreadable = r.illisible && !r.updatedAt;
        }
        // Fails also when the row is missing from the list altogether: hiding it is not accepted.
        QVERIFY(foreignUnreadable);
        bool journalled = false;
        for (const auto& e : journal::entries()) journalled = journalled || e.message == "dossier-en-clair-refuse";
        QVERIFY(journalled);
    }

    // Counts against `before` instead of a fixed number, because the unreadable row from the
    // previous test is still in the list.
    void theGuidesExampleOpensTheSameRecordEachTime() {
        auto* home = qobject_cast<HomeScreen*>(page());
        QVERIFY(home);
        QTRY_VERIFY(home->loaded());
        const auto before = home->records().size();
        click(find<QPushButton>(home, "decouvrir"));
        QTRY_VERIFY(overlay(window_.get(), "guide"));
        auto* guide = overlay(window_.get(), "guide");
        auto* example = find<QPushButton>(guide->card(), "voirExemple");
        QVERIFY(example);
        QCOMPARE(example->text(), tx("guide.voirExemple"));
        QVERIFY(example->isVisible());
        shot(window_.get(), QStringLiteral("20-guide-exemple"));
        click(example);
        QVERIFY(!overlay(window_.get(), "guide"));
        // A second request while the first is under way does nothing.
        QVERIFY(home->exampleBusy());
        // Called while the first request is still busy. If it were not ignored, two examples could
        // be built and the count below would be before + 2.
        home->openExample();
        QTRY_VERIFY_WITH_TIMEOUT(!root()->openRecordId().isEmpty(), 20000);
        const QString first = root()->openRecordId();
        auto* view = qobject_cast<RecordView*>(page());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        QCOMPARE(find<QLabel>(view, "nom-dossier")->text(), QStringLiteral("Camille Exemple"));
        shot(window_.get(), QStringLiteral("21-dossier-exemple"));
        click(find<QPushButton>(view, "retour"));
        home = qobject_cast<HomeScreen*>(page());
        QVERIFY(home);
        QTRY_COMPARE(home->records().size(), before + 1);
        // Counts by the records' own mark, since the record created by hand earlier had the same
        // name, Camille Exemple.
        const auto examples = std::count_if(home->records().begin(), home->records().end(),
                                             [](const auto& r) { return r.exemple; });
        QCOMPARE(examples, 1);
        // Asked again, the stored example opens; none is built a second time.
        home->openExample();
        QTRY_VERIFY_WITH_TIMEOUT(!root()->openRecordId().isEmpty(), 20000);
        // The same id as the first time, so the stored record was opened again, along with
        // anything the user may have changed in it.
        QCOMPARE(root()->openRecordId(), first);
        view = qobject_cast<RecordView*>(page());
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        click(find<QPushButton>(view, "retour"));
        home = qobject_cast<HomeScreen*>(page());
        QTRY_VERIFY(home->loaded());
        QCOMPARE(home->records().size(), before + 1);
    }

    // Last: Ctrl+Q closes the window, which keeps its place for the next run.
    void quitKeyClosesTheWindowAndKeepsItsPlace() {
        // Closing the last window would otherwise ask the application to quit, while this test
        // still has checks to make.
        QApplication::setQuitOnLastWindowClosed(false);
        // The place kept is the frame's corner and the inside's size.
        window_->resize(1000, 700);
        window_->move(40, 30);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
        // Compared at once: the key closes the window before control returns, and the place has
        // been written by then.
        QVERIFY(!window_->isVisible());
        const auto kept = keyValue_->get("vuvezoduzo-fenetre");
        QVERIFY(kept.has_value());
        // The position 40, 30 and the size 1000 by 700 come back as set above, separated by
        // spaces.
        QCOMPARE(QString::fromStdString(*kept), QStringLiteral("40 30 1000 700 0"));
    }
};

QTEST_MAIN(RootTest)
#include "root_test.moc"
