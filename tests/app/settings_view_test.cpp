// The settings' backup folder and password lock sections over a real store
// with an unlocked vault: the folder chosen, changed and turned off, the
// password change with its checks and failures, the recovery code created,
// regenerated and removed. Set DURADOZEDI_SHOTS to a folder (and
// DURADOZEDI_SHOTS_LANG to en) to keep pictures of the sections.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "i18n/language.h"
#include "services/auto_backup.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/settings_view.h"
#include "storage/backup_folder.h"
#include "storage/vault.h"
#include "ui/ui.h"
#include "vault/recovery_code_dialog.h"

using namespace duradozedi;
namespace storage = genogram::storage;

namespace {

// The password the vault is created with. It opens the vault until
// passwordChangeWithTheRightPassword replaces it with "Nouveau-mot-2027", which the slots after
// that one must type instead.
constexpr const char* kPassword = "correct horse battery";

// Looks a descendant up by type and object name. A miss aborts the whole run through qFatal, so
// callers use the pointer without a null check; renaming an object in the view means renaming it
// here too.
template <typename T>
T* find(QWidget* root, const char* name) {
    auto* w = root->findChild<T*>(QLatin1String(name));
    if (w == nullptr)
        qFatal("no %s", name);
    return w;
}

// Sends one key event per character, as a user would, so the field's own signals fire. It does not
// clear the field first: the text is added to what is there, which is why the tests check
// fieldsEmpty() between attempts.
void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and they share one store, one vault and
// one view. Each slot therefore starts from what the previous one left (backup off, password
// changed, code removed), so reordering them or running one alone can change the outcome.
class SettingsViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The folder handed back as the user's choice for backups, kept apart from dir_, where the
    // store itself lives.
    QTemporaryDir folder_;
    std::unique_ptr<StorageService> storage_;
    std::unique_ptr<UpdateService> updates_;
    std::unique_ptr<QScrollArea> window_;
    // Owned by window_ through the page it is laid out in, so it must not be used once window_ has
    // been reset.
    SettingsView* view_ = nullptr;
    // What the replaced folder dialog returns. It is read at the moment the dialog is asked for,
    // so a test sets it before the click; an empty value plays a cancelled dialog.
    QString answer_;

    // Turns the asynchronous submit into a plain call: it queues the work for the storage thread,
    // then waits here until the result has come back.
    template <typename R>
    R onStorage(std::function<R(StorageContext&)> work) {
        // An optional rather than a plain R, so that a result of false or 0 still counts as an
        // answer.
        std::optional<R> out;
        storage_->submit<R>(std::move(work), this, [&out](R r) { out = std::move(r); });
        QDeadlineTimer deadline(30000);
        // The result is delivered through this thread's event loop, so the wait has to keep
        // processing events; simply blocking would hold back the very callback it waits for.
        while (!out && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Aborting instead of returning also protects the callback, which writes into the local
        // variable out and must not run after this function has ended.
        if (!out)
            qFatal("the storage thread did not answer");
        return std::move(*out);
    }

    // Whether a password opens the vault as stored (checked without touching the session).
    bool opens(const std::string& password) {
        return onStorage<bool>([password](StorageContext& c) {
            auto config = c.vault->readVaultConfig().value();
            // Tries the password on the stored slot with the stored iteration count. No value
            // means that it does not open the slot, so a test can ask about the old and the new
            // password in turn.
            return storage::openKeySlot(password, config->password, config->iterations).has_value();
        });
    }
    // Asks the vault itself, whereas view_->hasRecoveryCode() is what the view currently believes.
    // The two can differ when the code is changed behind the view's back.
    bool hasCode() {
        return onStorage<bool>(
            [](StorageContext& c) { return c.vault->hasRecoveryCode().value(); });
    }
    // Runs raw SQL on the store's own database. The tests use it to add triggers that make one
    // chosen write fail, and to drop them again.
    void exec(const std::string& sql) {
        onStorage<int>([sql](StorageContext& c) {
            c.store->database().exec(sql);
            // A dummy result: onStorage keeps its answer in a std::optional<R>, which cannot hold
            // void.
            return 0;
        });
    }

    // Waits for the running vault operation to end, then makes one more pass over the events so
    // that what was posted at the end is handled before the checks.
    void settleView() {
        QTRY_VERIFY_WITH_TIMEOUT(!view_->vaultBusy(), 30000);
        QCoreApplication::processEvents();
    }

    // Reads the texts whatever the visibility, so a password left in a field that the present form
    // hides is noticed too.
    bool fieldsEmpty() const {
        return view_->currentField()->text().isEmpty() && view_->nextField()->text().isEmpty() &&
               view_->confirmField()->text().isEmpty();
    }

    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        QDir().mkpath(dir);
        QWidget* top = window_->window();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != top && w->inherits("QDialog"))
                top = w;
        }
        // Grabs the scroll area's content widget rather than the window, so the picture holds the
        // whole page, including what is scrolled out of sight.
        window_->widget()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // Escape goes to each visible overlay, and the event pass afterwards lets the closing finish
    // before the next click on the view.
    void closeCodeDialogs() {
        for (auto* overlay : window_->window()->findChildren<ModalOverlay*>()) {
            if (overlay->isVisible())
                QTest::keyClick(overlay, Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
    }

private slots:
    // The language is set before the view is built. Expected texts go through tx() as well, so the
    // comparisons hold whichever language DURADOZEDI_SHOTS_LANG selects.
    void initTestCase() {
        genogram::i18n::setLanguage(
            qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
        journal::install(nullptr);
        qApp->setStyleSheet(applicationStyleSheet());
        storage_ = std::make_unique<StorageService>(dir_.path());
        QVERIFY(onStorage<bool>([](StorageContext& c) {
            (void)c.vault->readVaultConfig();
            // The vault made here has no recovery code, which
            // recoveryCodeIsCreatedRegeneratedAndRemoved checks first.
            return c.vault->createVault(kPassword, false).ok();
        }));
        updates_ = std::make_unique<UpdateService>(UpdateConfig{});
        window_ = std::make_unique<QScrollArea>();
        window_->setWidgetResizable(true);
        view_ = new SettingsView(*storage_, *updates_, [](int) {});
        auto* page = new QWidget();
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(view_);
        page->setObjectName(QStringLiteral("page"));
        // The #page selector keeps the white ground to the page itself; a bare rule would cascade
        // to the widgets inside it.
        page->setStyleSheet(QStringLiteral("#page { background: white; }"));
        window_->setWidget(page);
        window_->resize(760, 1000);
        window_->show();
        // The refresh is answered later, from the storage thread. Both optionals stay empty until
        // then, and the slots dereference backupState() without checking, so the set-up waits for
        // them.
        view_->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(
            view_->backupState().has_value() && view_->hasRecoveryCode().has_value(), 20000);
        // Replaces the file dialogs, which would otherwise wait for a person. Only folder requests
        // get answer_; any other request looks cancelled.
        setAnswerForTests(
            [this](const FileDialogRequest& r) { return r.folder ? answer_ : QString(); });
    }

    void cleanupTestCase() {
        // The installed function captures this, so it is taken out before the test object goes
        // away.
        setAnswerForTests({});
        // The view goes first, because it was built on the storage service that the next line
        // destroys.
        window_.reset();
        storage_.reset();
    }

    void backupFolderIsChosenChangedAndTurnedOff() {
        auto* text = find<QLabel>(view_, "sauvegardeEtat");
        QCOMPARE(text->text(), tx("reglages.sauvegarde.explication"));
        // isVisibleTo(view_) asks whether the button would show if view_ did, so the result does
        // not depend on the state of the window around it.
        QVERIFY(find<QPushButton>(view_, "sauvegardeChoisir")->isVisibleTo(view_));
        QVERIFY(!find<QPushButton>(view_, "sauvegardeDesactiver")->isVisibleTo(view_));
        shot(QStringLiteral("reglages-sauvegarde-off"));
        // Cancelled: nothing changes.
        answer_.clear();
        QTest::mouseClick(find<QPushButton>(view_, "sauvegardeChoisir"), Qt::LeftButton);
        QTRY_VERIFY(find<QPushButton>(view_, "sauvegardeChoisir")->isEnabled());
        QVERIFY(!view_->backupState()->ready());
        answer_ = folder_.path();
        QTest::mouseClick(find<QPushButton>(view_, "sauvegardeChoisir"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view_->backupState()->ready(), 20000);
        // The message names the folder by its last path component, not by its full path.
        const QString name = QDir(folder_.path()).dirName();
        QCOMPARE(text->text(), tx("reglages.sauvegarde.active", {{"dossier", name.toStdString()}}));
        QVERIFY(find<QPushButton>(view_, "sauvegardeChanger")->isVisibleTo(view_));
        shot(QStringLiteral("reglages-sauvegarde-active"));

        // A folder that refused the last copy is shown failing, never active.
        const QString blocked =
            QDir(folder_.path()).filePath(QStringLiteral("vuvezoduzo-ana-b-x.json"));
        // A directory now stands where the copy's file should go, so writing that file fails. The
        // name has to be the one autobackup::write picks for "---", "Ana" and "B"; the same call
        // succeeds once the directory is gone.
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(!onStorage<bool>([](StorageContext& c) {
            return autobackup::write(c, "---", "Ana", "B", "{}").written;
        }));
        // The copy was written straight on the storage thread, so the view learns of its failure
        // only by reading the state again.
        view_->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(view_->backupState()->writeFailure.has_value(), 20000);
        QCOMPARE(text->text(), tx("reglages.sauvegarde.echec", {{"dossier", name.toStdString()}}));
        QVERIFY(find<QPushButton>(view_, "sauvegardeChanger")->isVisibleTo(view_));
        QTest::qWait(100);
        shot(QStringLiteral("reglages-sauvegarde-echec"));
        // rmdir removes only an empty directory, so its success also shows that the refused copy
        // left nothing inside.
        QVERIFY(QDir().rmdir(blocked));
        QVERIFY(onStorage<bool>([](StorageContext& c) {
            return autobackup::write(c, "---", "Ana", "B", "{}").written;
        }));
        view_->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!view_->backupState()->writeFailure.has_value(), 20000);
        QCOMPARE(text->text(), tx("reglages.sauvegarde.active", {{"dossier", name.toStdString()}}));

        // A setting that cannot be removed: the line says so, the folder stays.
        exec(
            "CREATE TRIGGER keep_folder BEFORE DELETE ON settings WHEN OLD.key = "
            "'auto-backup-directory-handle'"
            " BEGIN SELECT RAISE(ABORT, 'refus'); END");
        // The trigger refuses the deletion of this single key, so turning the backup off fails
        // while the other settings can still be written.
        QTest::mouseClick(find<QPushButton>(view_, "sauvegardeDesactiver"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(view_, "sauvegardeErreur")->isVisibleTo(view_),
                                 20000);
        QCOMPARE(find<QLabel>(view_, "sauvegardeErreur")->text(),
                 tx("reglages.sauvegarde.err.desactivation"));
        QVERIFY(view_->backupState()->ready());
        exec("DROP TRIGGER keep_folder");
        QTest::mouseClick(find<QPushButton>(view_, "sauvegardeDesactiver"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view_->backupState()->ready(), 20000);
        // A success also has to clear the error left by the failed attempt.
        QVERIFY(!find<QLabel>(view_, "sauvegardeErreur")->isVisibleTo(view_));
        QCOMPARE(text->text(), tx("reglages.sauvegarde.explication"));
    }

    void passwordChangeChecksAndFailsWithoutChangingAnything() {
        QVERIFY(find<QLabel>(view_, "coffreActif")->isVisibleTo(view_));
        QTest::mouseClick(find<QPushButton>(view_, "changerMdp"), Qt::LeftButton);
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::change);
        QVERIFY(view_->currentField()->hasFocus());
        QVERIFY(find<QLabel>(view_, "noteAnciennesSauvegardes")->isVisibleTo(view_));
        // One attempt at the form: three inputs and the translation key of the expected error. The
        // label is printed when a check fails, and it also selects the attempt whose busy state is
        // examined.
        struct Case {
            const char* what;
            QString current, next, confirm;
            const char* error;
        };
        // Each attempt breaks one rule and keeps the others. "court" is 5 characters long, under
        // the minimum of 8; 2027 against 2028 differs in the last digit only; the last attempt has
        // a valid, confirmed new password, so only the current one is wrong.
        const Case cases[] = {
            {"new password too short", QString::fromLatin1(kPassword), QStringLiteral("court"),
             QStringLiteral("court"), "reglages.coffre.err.min8Nouveau"},
            {"confirmation differs", QString::fromLatin1(kPassword),
             QStringLiteral("Nouveau-mot-2027"), QStringLiteral("Nouveau-mot-2028"),
             "reglages.coffre.err.confirmation"},
            {"wrong current password", QStringLiteral("pas le bon"),
             QStringLiteral("Nouveau-mot-2027"), QStringLiteral("Nouveau-mot-2027"),
             "reglages.coffre.err.mdpActuel"},
        };
        for (const auto& c : cases) {
            type(view_->currentField(), c.current);
            type(view_->nextField(), c.next);
            type(view_->confirmField(), c.confirm);
            if (QByteArray(c.what) == "wrong current password") {
                // The click handler runs before mouseClick returns, while the answer needs the
                // event loop. The busy state is thus still there for the checks below, and shot()
                // comes last because it processes events when pictures are wanted.
                QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
                // Busy while the keys are derived: nothing can be pressed twice.
                QVERIFY2(view_->vaultBusy(), c.what);
                QVERIFY(!view_->vaultSubmit()->isEnabled());
                QVERIFY(!view_->vaultCancel()->isEnabled());
                QCOMPARE(view_->vaultSubmit()->text(), tx("reglages.coffre.occupe.chiffrement"));
                shot(QStringLiteral("reglages-mdp-occupe"));
            } else {
                // These attempts submit with Return, so the keyboard path is covered as well as
                // the button.
                QTest::keyClick(view_->confirmField(), Qt::Key_Return);
            }
            settleView();
            QVERIFY2(view_->vaultError()->isVisibleTo(view_), c.what);
            QCOMPARE(view_->vaultError()->text(), tx(c.error));
            QVERIFY2(fieldsEmpty(), c.what);
            // The form stays open after an error, and the next attempt types straight into it.
            QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::change);
        }
        shot(QStringLiteral("reglages-mdp-erreur"));
        // A store that fails while storing the new slot: nothing changed.
        exec(
            "CREATE TRIGGER refuse_config BEFORE INSERT ON settings WHEN NEW.key = 'vault-config'"
            " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        // Everything typed is valid this time, so the only thing left to fail is the write. The
        // trigger fires on INSERT, so it depends on the configuration being stored with an insert
        // or an upsert rather than a plain UPDATE.
        type(view_->currentField(), QString::fromLatin1(kPassword));
        type(view_->nextField(), QStringLiteral("Nouveau-mot-2027"));
        type(view_->confirmField(), QStringLiteral("Nouveau-mot-2027"));
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultError()->text(), tx("reglages.coffre.err.changement"));
        QVERIFY(fieldsEmpty());
        exec("DROP TRIGGER refuse_config");
        QVERIFY(opens(kPassword));
        QVERIFY(!opens("Nouveau-mot-2027"));
        // Cancel empties everything.
        type(view_->currentField(), QStringLiteral("abc"));
        QTest::mouseClick(view_->vaultCancel(), Qt::LeftButton);
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        QVERIFY(fieldsEmpty());
        QVERIFY(!view_->vaultError()->isVisibleTo(view_));
    }

    // From here on the stored password is "Nouveau-mot-2027", and the following slots rely on it.
    void passwordChangeWithTheRightPassword() {
        QTest::mouseClick(find<QPushButton>(view_, "changerMdp"), Qt::LeftButton);
        type(view_->currentField(), QString::fromLatin1(kPassword));
        type(view_->nextField(), QStringLiteral("Nouveau-mot-2027"));
        type(view_->confirmField(), QStringLiteral("Nouveau-mot-2027"));
        QTest::qWait(300);  // the meter fills in
        shot(QStringLiteral("reglages-mdp-formulaire"));
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        QVERIFY(fieldsEmpty());
        QVERIFY(opens("Nouveau-mot-2027"));
        QVERIFY(!opens(kPassword));
    }

    void recoveryCodeIsCreatedRegeneratedAndRemoved() {
        QCOMPARE(view_->hasRecoveryCode(), std::optional<bool>(false));
        QVERIFY(find<QPushButton>(view_, "genererCode")->isVisibleTo(view_));
        shot(QStringLiteral("reglages-coffre-sans-code"));
        QTest::mouseClick(find<QPushButton>(view_, "genererCode"), Qt::LeftButton);
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::recoveryAdd);
        // Without a code yet, nothing is said about older backups and their code.
        QVERIFY(!find<QLabel>(view_, "noteAnciennesSauvegardes")->isVisibleTo(view_));
        // This form asks for the current password only. A wrong one has its own message, err.mdp,
        // not the err.mdpActuel of the password change.
        type(view_->currentField(), QStringLiteral("pas le bon"));
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultError()->text(), tx("reglages.coffre.err.mdp"));
        QVERIFY(fieldsEmpty());
        QVERIFY(!hasCode());
        type(view_->currentField(), QStringLiteral("Nouveau-mot-2027"));
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        QVERIFY(hasCode());
        // The view has to update its own knowledge after the operation; no refresh() is called
        // here.
        QCOMPARE(view_->hasRecoveryCode(), std::optional<bool>(true));
        // The code is shown once, over the window.
        QTRY_VERIFY(!window_->window()->findChildren<ModalOverlay*>().isEmpty());
        if (!qEnvironmentVariable("DURADOZEDI_SHOTS").isEmpty()) {
            window_->window()->grab().save(
                QDir(qEnvironmentVariable("DURADOZEDI_SHOTS"))
                    .filePath(QStringLiteral("reglages-code-dialogue.png")));
        }
        closeCodeDialogs();
        shot(QStringLiteral("reglages-coffre-avec-code"));

        // Opened to check the note and then cancelled, so the code made above stays in place for
        // the removal below.
        QTest::mouseClick(find<QPushButton>(view_, "regenererCode"), Qt::LeftButton);
        QVERIFY(find<QLabel>(view_, "noteAnciennesSauvegardes")->isVisibleTo(view_));
        shot(QStringLiteral("reglages-code-regenerer"));
        QTest::mouseClick(view_->vaultCancel(), Qt::LeftButton);

        // Removing asks no password; a failing store keeps the code.
        exec(
            "CREATE TRIGGER refuse_config BEFORE INSERT ON settings WHEN NEW.key = 'vault-config'"
            " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        // Removing the code rewrites the same vault-config entry, so the trigger used for the
        // password change stops this too.
        QTest::mouseClick(find<QPushButton>(view_, "supprimerCode"), Qt::LeftButton);
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::recoveryRemove);
        QVERIFY(!view_->currentField()->isVisibleTo(view_));
        shot(QStringLiteral("reglages-code-supprimer"));
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultError()->text(), tx("reglages.coffre.err.suppression"));
        QVERIFY(hasCode());
        exec("DROP TRIGGER refuse_config");
        // The form is still open after the failure, so submitting again is enough to retry.
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        QVERIFY(!hasCode());
        QVERIFY(find<QPushButton>(view_, "genererCode")->isVisibleTo(view_));
    }

    void removingACodeAlreadyGoneCountsAsDone() {
        // A code made, then removed elsewhere while the view still shows it.
        onStorage<bool>([](StorageContext& c) {
            return c.vault->regenerateRecoveryCode("Nouveau-mot-2027").ok();
        });
        // The code was made directly in the vault, so the view has to read again before it offers
        // the button to remove it.
        view_->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(view_->hasRecoveryCode(), std::optional<bool>(true), 20000);
        // No refresh follows on purpose: the view must still believe in the code when its removal
        // is submitted.
        onStorage<bool>([](StorageContext& c) { return c.vault->removeRecoveryCode().value(); });
        QTest::mouseClick(find<QPushButton>(view_, "supprimerCode"), Qt::LeftButton);
        QTest::mouseClick(view_->vaultSubmit(), Qt::LeftButton);
        settleView();
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        QCOMPARE(view_->hasRecoveryCode(), std::optional<bool>(false));
        QVERIFY(!view_->vaultError()->isVisibleTo(view_));
    }

    void hidingTheViewEmptiesTheFields() {
        QTest::mouseClick(find<QPushButton>(view_, "changerMdp"), Qt::LeftButton);
        type(view_->currentField(), QStringLiteral("secret"));
        window_->hide();
        // Checked right after hide(), without processing events, so the emptying has to happen
        // within the hide itself and not later.
        QVERIFY(fieldsEmpty());
        QCOMPARE(view_->vaultForm(), SettingsView::VaultForm::none);
        window_->show();
    }
};

// Creates the QApplication that widgets need, then runs the slots. The .moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(SettingsViewTest)
#include "settings_view_test.moc"
