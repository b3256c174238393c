/*
 * Builds the settings page and keeps it in step with the vault, the automatic backup, the updater
 * and the error journal. The constructor creates the widgets once, without their translated text;
 * the retranslate methods then set text, colour and visibility from the member fields, so a change
 * of state is a change of fields followed by a redraw. Vault and settings work goes through
 * storage_.submit as a pair of functions: the first works on the StorageContext, the second brings
 * the answer back to the view. busy_ and backupBusy_ keep a second request from starting before
 * the first has answered. refresh() reads the stored state again, and until its answers arrive the
 * page shows what it knew before.
 */
#include "shell/settings_view.h"

#include <QAccessible>
#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSysInfo>
#include <QVBoxLayout>

#include <memory>

#include "i18n/language.h"
#include "services/auto_backup.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "shell/terms_gate.h"
#include "storage/crypto.h"
#include "storage/vault.h"
#include "ui/ui.h"
#include "screens/error_journal.h"
#include "vault/recovery_code_dialog.h"
#include "vault/strength_meter.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Json;
using genogram::Result;

namespace {

// Style sheets shared by the labels. Colour carries the state: green for something in place, amber
// for something that needs attention, red for an error. The retranslate methods swap one for
// another on the same label, so each string has to be complete by itself.
const QString kSection = QStringLiteral("font-size: 15px; font-weight: 700; color: #1f2937; border: none;");
const QString kBody = QStringLiteral("font-size: 14px; border: none;");
const QString kGreen = QStringLiteral("font-size: 14px; border: none; color: #166534;");
const QString kAmber = QStringLiteral("font-size: 14px; border: none; color: #92400e;");
const QString kNote = QStringLiteral("font-size: 13px; border: none; color: #64748b;");
const QString kError = QStringLiteral("font-size: 13px; border: none; color: #dc2626;");
const QString kFieldLabel = QStringLiteral("font-size: 13px; font-weight: 600; border: none; color: #33414f;");
// Minutes offered before the automatic lock, in the order shown. 0 is the entry labelled as never,
// so it is a real value to store and not a missing one.
constexpr int kDelays[] = {5, 10, 15, 30, 0};

// A one-pixel separator. The fixed height and the background draw the line, and the parent given
// here owns it.
QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #e5e7eb; border: none;"));
    return line;
}

// A secret handed to the storage thread: wiped when the last copy goes.
std::shared_ptr<const genogram::storage::SecureBytes> secret(const QLineEdit* field) {
    // toUtf8 makes a separate buffer, so this one is overwritten once its bytes are in the
    // SecureBytes. An empty field gives an empty secret, not a null pointer.
    QByteArray bytes = field->text().toUtf8();
    auto out = std::make_shared<const genogram::storage::SecureBytes>(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    return out;
}

// Turns a failure into one line for the log: the key, then each non-empty "detail" parameter after
// a colon. Key "a" with detail "b" gives "a: b"; an empty key gives "b" alone; with neither, the
// line is "échec", so the log is never left with an empty text. Other parameters are ignored.
QString describe(const genogram::Failure& f) {
    QString detail = qs(f.key);
    for (const auto& [k, v] : f.params) {
        if (k == "detail" && !v.empty()) detail = detail.isEmpty() ? qs(v) : detail + QStringLiteral(": ") + qs(v);
    }
    return detail.isEmpty() ? QStringLiteral("échec") : detail;
}

// The failure to report when the vault is absent from the context: it carries the reason the
// opening failed, so the journal tells that cause and not just that the action was refused.
genogram::Failure unavailable(const StorageContext& c) {
    return genogram::Failure{c.openError.toStdString(), {{"detail", c.openDetail.toStdString()}}};
}

}  // namespace

// Tells macOS by either the product name or the Darwin kernel, compared in lower case. It answers
// only for the platform; retranslate() also asks the update service whether it can install before
// it shows the check button.
bool platformInstallsUpdates() {
    const QString kernel = QSysInfo::kernelType().toLower();
    return QSysInfo::productType().toLower().contains(QLatin1String("mac")) || kernel.contains(QLatin1String("darwin"));
}

// Creates the widgets section by section, then connects them, then fills in the text.
// retranslate() touches widgets from each section, so it can only run, and the language callback
// can only be registered, once they exist.
SettingsView::SettingsView(StorageService& storage, UpdateService& updates, std::function<void(int)> lockDelayChanged,
                           QWidget* parent)
    : QWidget(parent), storage_(storage), updates_(updates), lockDelayChanged_(std::move(lockDelayChanged)) {
    setObjectName(QStringLiteral("reglages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    heading_ = smallCapsHeading(this);
    layout->addWidget(heading_);

    // Each part of the settings in a light box of its own.
    auto section = [this, layout](const char* name, QLabel*& title) {
        // The object name does double duty: it identifies the box and limits the style rule to it.
        // QLabel derives from QFrame, so a plain "QFrame" selector would draw the border around
        // the labels inside as well.
        auto* box = new QFrame(this);
        box->setObjectName(QLatin1String(name));
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #e5e7eb; border-radius: 8px; "
                                          "background: #fafafa; }")
                               .arg(QLatin1String(name)));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 16, 16, 16);
        inner->setSpacing(8);
        // title is a reference to one of the view's label members, so the label made here is the
        // one retranslate() later fills.
        title = plainLabel(box, kSection);
        inner->addWidget(title);
        layout->addWidget(box);
        return std::pair{box, inner};
    };

    auto [languageBox, languageLayout] = section("section-langue", languageTitle_);
    languageHelp_ = plainLabel(languageBox, kBody);
    language_ = new QComboBox(languageBox);
    language_->setObjectName(QStringLiteral("langue"));
    // The visible name goes with the language code as item data. The code is what is passed to
    // setLanguage and what retranslate() looks up, so the order of the list can change freely.
    for (const auto& l : genogram::i18n::languages()) language_->addItem(qs(l.name), qs(l.code));
    languageTitle_->setBuddy(language_);
    languageLayout->addWidget(languageHelp_);
    languageLayout->addWidget(language_, 0, Qt::AlignLeft);

    auto [backupBox, backupLayout] = section("section-sauvegarde", backupTitle_);
    backupText_ = plainLabel(backupBox, kBody);
    backupText_->setObjectName(QStringLiteral("sauvegardeEtat"));
    backupError_ = plainLabel(backupBox, kError);
    backupError_->setObjectName(QStringLiteral("sauvegardeErreur"));
    auto* backupRow = new QHBoxLayout();
    backupChoose_ = makeButton(backupBox, ButtonKind::primary);
    backupChoose_->setObjectName(QStringLiteral("sauvegardeChoisir"));
    backupChange_ = makeButton(backupBox, ButtonKind::secondary);
    backupChange_->setObjectName(QStringLiteral("sauvegardeChanger"));
    backupOff_ = makeButton(backupBox, ButtonKind::dangerOutline);
    backupOff_->setObjectName(QStringLiteral("sauvegardeDesactiver"));
    backupRow->addWidget(backupChoose_);
    backupRow->addWidget(backupChange_);
    backupRow->addWidget(backupOff_);
    backupRow->addStretch();
    backupLayout->addWidget(backupText_);
    backupLayout->addLayout(backupRow);
    backupLayout->addWidget(backupError_);

    auto [lockBox, lockLayout] = section("section-verrouillage", lockTitle_);
    lockBox->setProperty("visite", QStringLiteral("reglages-verrouillage"));
    // The vault's state and its actions; a form takes their place while open.
    lockPanel_ = new QWidget(lockBox);
    auto* panel = new QVBoxLayout(lockPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    lockActive_ = plainLabel(lockPanel_, kGreen);
    lockActive_->setObjectName(QStringLiteral("coffreActif"));
    changePassword_ = makeButton(lockPanel_, ButtonKind::secondary);
    changePassword_->setObjectName(QStringLiteral("changerMdp"));
    panel->addWidget(lockActive_);
    panel->addWidget(changePassword_, 0, Qt::AlignLeft);
    panel->addWidget(rule(lockPanel_));
    codeLine_ = plainLabel(lockPanel_, kGreen);
    codeLine_->setObjectName(QStringLiteral("codeEtat"));
    auto* codeRow = new QHBoxLayout();
    regenerate_ = makeButton(lockPanel_, ButtonKind::secondary);
    regenerate_->setObjectName(QStringLiteral("regenererCode"));
    removeCode_ = makeButton(lockPanel_, ButtonKind::dangerOutline);
    removeCode_->setObjectName(QStringLiteral("supprimerCode"));
    generateCode_ = makeButton(lockPanel_, ButtonKind::primary);
    generateCode_->setObjectName(QStringLiteral("genererCode"));
    codeRow->addWidget(regenerate_);
    codeRow->addWidget(removeCode_);
    codeRow->addWidget(generateCode_);
    codeRow->addStretch();
    panel->addWidget(codeLine_);
    panel->addLayout(codeRow);
    panel->addWidget(rule(lockPanel_));
    auto* lockRow = new QHBoxLayout();
    lockBefore_ = plainLabel(lockPanel_, kBody, false);
    delayBox_ = new QComboBox(lockPanel_);
    delayBox_->setObjectName(QStringLiteral("delai"));
    lockAfter_ = plainLabel(lockPanel_, kBody, false);
    lockBefore_->setBuddy(delayBox_);
    lockRow->addWidget(lockBefore_);
    lockRow->addWidget(delayBox_);
    lockRow->addWidget(lockAfter_);
    lockRow->addStretch();
    panel->addLayout(lockRow);
    lockLayout->addWidget(lockPanel_);

    lockForm_ = new QWidget(lockBox);
    lockForm_->setObjectName(QStringLiteral("formulaireCoffre"));
    auto* form = new QVBoxLayout(lockForm_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    formIntro_ = plainLabel(lockForm_, kBody);
    formNote_ = plainLabel(lockForm_, kNote);
    formNote_->setObjectName(QStringLiteral("noteAnciennesSauvegardes"));
    // Makes a labelled password field of the vault form and stores the label in the member passed
    // by reference. Return in such a field submits the form just as the button does;
    // submitVaultForm() ignores the call when it is busy or when no form is open.
    auto field = [this](QLabel*& label, const char* name) {
        label = plainLabel(lockForm_, kFieldLabel);
        auto* edit = new QLineEdit(lockForm_);
        edit->setObjectName(QLatin1String(name));
        makePasswordField(edit);
        label->setBuddy(edit);
        connect(edit, &QLineEdit::returnPressed, this, &SettingsView::submitVaultForm);
        return edit;
    };
    current_ = field(currentLabel_, "mdpActuel");
    next_ = field(nextLabel_, "nouveauMdp");
    meter_ = new StrengthMeter(lockForm_);
    connect(next_, &QLineEdit::textChanged, meter_, &StrengthMeter::setPassword);
    confirm_ = field(confirmLabel_, "confirmerMdp");
    formError_ = plainLabel(lockForm_, kError);
    formError_->setObjectName(QStringLiteral("erreurCoffre"));
    auto* formRow = new QHBoxLayout();
    submit_ = makeButton(lockForm_, ButtonKind::primary);
    submit_->setObjectName(QStringLiteral("validerCoffre"));
    cancel_ = makeButton(lockForm_, ButtonKind::secondary);
    cancel_->setObjectName(QStringLiteral("annulerCoffre"));
    formRow->addWidget(submit_);
    formRow->addWidget(cancel_);
    formRow->addStretch();
    // The order here is the order on screen. One set of widgets serves the three vault forms, and
    // retranslateVault() hides those the current form does not use.
    for (QWidget* w : std::initializer_list<QWidget*>{formIntro_, formNote_, currentLabel_, current_, nextLabel_, next_, meter_,
                                                      confirmLabel_, confirm_, formError_}) {
        form->addWidget(w);
    }
    form->addLayout(formRow);
    lockForm_->hide();
    lockLayout->addWidget(lockForm_);

    auto [updateBox, updateLayout] = section("section-maj", updateTitle_);
    updateBody_ = plainLabel(updateBox, kBody);
    updateMail_ = plainLabel(updateBox, kBody);
    auto* updateRow = new QHBoxLayout();
    check_ = makeButton(updateBox, ButtonKind::secondary);
    install_ = makeButton(updateBox, ButtonKind::primary);
    install_->hide();
    updateRow->addWidget(check_);
    updateRow->addWidget(install_);
    updateRow->addStretch();
    updateLine_ = plainLabel(updateBox, kBody);
    updateLine_->hide();
    updateLayout->addWidget(updateBody_);
    updateLayout->addWidget(updateLine_);
    updateLayout->addLayout(updateRow);
    updateLayout->addWidget(updateMail_);

    auto [journalBox, journalLayout] = section("section-journal", journalTitle_);
    journalBox_ = journalBox;
    journalBody_ = plainLabel(journalBox, kBody);
    auto* journalRow = new QHBoxLayout();
    journalDownload_ = makeButton(journalBox, ButtonKind::secondary);
    journalClear_ = makeButton(journalBox, ButtonKind::dangerOutline);
    journalRow->addWidget(journalDownload_);
    journalRow->addWidget(journalClear_);
    journalRow->addStretch();
    journalLayout->addWidget(journalBody_);
    journalLayout->addLayout(journalRow);

    layout->addWidget(new AboutSection(this));

    // Makes the answer to a backup request. It drops the busy flag before showBackupState()
    // redraws, because that redraw is what enables the buttons again. failedKey is kept as a bare
    // pointer and read on later redraws, so it must be a string literal or live as long as the
    // view.
    auto backupAnswer = [this](const char* failedKey) {
        return [this, failedKey](genogram::storage::AutoBackupState state) {
            backupBusy_ = false;
            showBackupState(std::move(state), failedKey);
        };
    };
    connect(backupChoose_, &QPushButton::clicked, this, [this, backupAnswer] {
        // The flag is set and drawn before the request starts, so the buttons are already disabled
        // while the choice is under way. The test above it covers a click that arrives in between.
        if (backupBusy_) return;
        backupBusy_ = true;
        retranslateBackup();
        autobackup::choose(window(), storage_, this, backupAnswer("reglages.sauvegarde.err.choix"));
    });
    // Changing the folder is the same action as choosing one. click() works on a hidden button,
    // which matters because the two are not shown together, but does nothing on a disabled one;
    // retranslateBackup() enables and disables them together.
    connect(backupChange_, &QPushButton::clicked, backupChoose_, &QPushButton::click);
    connect(backupOff_, &QPushButton::clicked, this, [this, backupAnswer] {
        if (backupBusy_) return;
        backupBusy_ = true;
        retranslateBackup();
        autobackup::turnOff(storage_, this, backupAnswer("reglages.sauvegarde.err.desactivation"));
    });
    connect(changePassword_, &QPushButton::clicked, this, [this] { openVaultForm(VaultForm::change); });
    // Replacing a code and creating the first one use the same form. Its text differs only through
    // hasRecovery_, which retranslateVault() reads.
    connect(regenerate_, &QPushButton::clicked, this, [this] { openVaultForm(VaultForm::recoveryAdd); });
    connect(generateCode_, &QPushButton::clicked, this, [this] { openVaultForm(VaultForm::recoveryAdd); });
    connect(removeCode_, &QPushButton::clicked, this, [this] { openVaultForm(VaultForm::recoveryRemove); });
    connect(submit_, &QPushButton::clicked, this, &SettingsView::submitVaultForm);
    connect(cancel_, &QPushButton::clicked, this, &SettingsView::closeVaultForm);

    // activated is emitted for a choice made by the user, not for setCurrentIndex. retranslate()
    // can therefore select the current language, or refill the delay list, without setting off
    // these handlers.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        genogram::i18n::setLanguage(language_->itemData(index).toString().toStdString());
    });
    connect(delayBox_, &QComboBox::activated, this, [this](int index) {
        const int minutes = delayBox_->itemData(index).toInt();
        // The new delay applies at once, through the callback, and is written to the store
        // afterwards. A failed write is put in the journal and does not undo the delay already in
        // force.
        delay_ = minutes;
        if (lockDelayChanged_) lockDelayChanged_(minutes);
        storage_.submit<Result<genogram::Done>>(
            [minutes](StorageContext& c) -> Result<genogram::Done> {
                if (!c.store) return Failure{c.openError.toStdString(), {}};
                return c.store->putSetting(genogram::storage::kSettingAutoLock, Json(minutes));
            },
            this, [](Result<genogram::Done> r) {
                if (!r.ok()) journal::reportFailure(QStringLiteral("reglage-verrouillage"), r.failure());
            });
    });
    connect(check_, &QPushButton::clicked, this, [this] {
        // The update found earlier is forgotten before the new check, so a check that fails or
        // finds nothing cannot leave an old one ready to install.
        update_.reset();
        setUpdateStep(QStringLiteral("verification"));
        // The update service is given no context object, so the callback holds a QPointer and
        // gives up if the view was destroyed in the meantime. An error is looked at before the
        // update; neither of them means the program is up to date.
        updates_.check([self = QPointer<SettingsView>(this)](std::optional<UpdateInfo> update, std::optional<QString> error) {
            if (!self) return;
            if (error) {
                journal::report(QStringLiteral("mise-a-jour"), *error);
                self->setUpdateStep(QStringLiteral("erreur"), *error);
            } else if (update) {
                self->update_ = update;
                self->setUpdateStep(QStringLiteral("disponible"), update->version);
            } else {
                self->setUpdateStep(QStringLiteral("aucune"));
            }
        });
    });
    connect(install_, &QPushButton::clicked, this, [this] {
        if (!update_) return;
        // Leaving the "disponible" step hides the install button, so the download cannot be
        // started twice from it. After an error the button stays hidden until a new check finds an
        // update.
        setUpdateStep(QStringLiteral("telechargement"));
        updates_.downloadAndInstall(*update_, [self = QPointer<SettingsView>(this)](std::optional<QString> error, QString version) {
            if (!self) return;
            if (error) {
                journal::report(QStringLiteral("mise-a-jour"), *error);
                self->setUpdateStep(QStringLiteral("erreur"), *error);
            } else {
                self->setUpdateStep(QStringLiteral("installee"), version);
            }
        });
    });
    connect(journalDownload_, &QPushButton::clicked, this, [this] { journal::download(window()); });
    connect(journalClear_, &QPushButton::clicked, this, [this] {
        journal::clear();
        // Counts the entries again; with none left, the redraw hides the whole journal section.
        refresh();
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

// Closes the vault form whenever the view is hidden. During a request closeVaultForm() would
// refuse anyway, and the fields were already emptied when the form was submitted.
void SettingsView::hideEvent(QHideEvent* event) {
    // Nothing typed in a password field outlives the view being shown.
    if (!busy_) closeVaultForm();
    QWidget::hideEvent(event);
}

// Takes a state just read and redraws the backup section. refresh() passes a null failedKey, so a
// plain reading removes an error line left by an earlier action instead of repeating it.
void SettingsView::showBackupState(genogram::storage::AutoBackupState state, const char* failedKey) {
    // A setting that could not be changed as asked: the state read again
    // shows where it stands, and the line says the change did not happen.
    backupErrorKey_ = state.failure ? failedKey : nullptr;
    backup_ = std::move(state);
    retranslateBackup();
}

// Empties the password fields and the strength meter. It runs when a form opens, closes, is
// refused for its length or confirmation, or is submitted, so a user whose attempt fails types the
// passwords again.
void SettingsView::clearSecrets() {
    for (QLineEdit* f : {current_, next_, confirm_}) {
        f->clear();
        // The undo buffer of a line edit keeps what was typed.
        f->setText(QString());
        f->setModified(false);
    }
    meter_->setPassword(QString());
}

void SettingsView::openVaultForm(VaultForm form) {
    if (busy_) return;
    // The button that opened the form takes the focus back when it closes.
    opener_ = qobject_cast<QPushButton*>(QApplication::focusWidget());
    clearSecrets();
    form_ = form;
    formErrorKey_ = nullptr;
    retranslateVault();
    // Removing the code asks for no password: the password field is hidden in that form, so the
    // focus goes to the submit button.
    if (form_ == VaultForm::recoveryRemove) {
        submit_->setFocus(Qt::OtherFocusReason);
    } else {
        current_->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsView::closeVaultForm() {
    // A form whose request is running stays open. Answers must therefore clear busy_ before they
    // call this, which is the job of finish() in submitVaultForm().
    if (busy_) return;
    const bool wasOpen = form_ != VaultForm::none;
    clearSecrets();
    form_ = VaultForm::none;
    formErrorKey_ = nullptr;
    retranslateVault();
    // The focus moves only if a form was really open and the view is on screen, so hiding the page
    // or closing twice does not steal it. The opener may have been hidden by the redraw just
    // above: after the code is removed, the remove button is gone and the change-password button
    // takes the focus.
    if (wasOpen && isVisible()) {
        QPushButton* back = opener_ && opener_->isVisible() && lockPanel_->isAncestorOf(opener_)
                                ? opener_.data()
                                : changePassword_;
        back->setFocus(Qt::OtherFocusReason);
    }
}

// Shows an error in the open form. A failure is passed for something that went wrong in the vault
// and goes to the log and the journal; nullopt is passed for a mistake of the user, such as a
// wrong password, which is only shown. errorKey is kept as a pointer for later redraws, so it must
// outlive the view, as a literal does.
void SettingsView::vaultFailed(const char* errorKey, const std::optional<genogram::Failure>& failure) {
    if (failure) {
        const QString detail = describe(*failure);
        qWarning().noquote() << "Opération du coffre impossible :" << detail;
        journal::report(QStringLiteral("erreur"), QStringLiteral("reglages-coffre: ") + detail);
    }
    formErrorKey_ = errorKey;
    // The redraw comes before the focus is set below: it enables the fields again after a request,
    // and a disabled widget cannot take the focus.
    retranslateVault();
    // A label that changes its text is not read out by itself, so an alert is sent to the screen
    // reader when one is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(formError_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    (form_ == VaultForm::recoveryRemove ? static_cast<QWidget*>(submit_) : current_)->setFocus(Qt::OtherFocusReason);
}

// Checks the open form, takes the passwords out of the fields, and sends the matching request to
// the vault. Its answer either closes the form or reports through vaultFailed(), which leaves it
// open for another try.
void SettingsView::submitVaultForm() {
    if (busy_ || form_ == VaultForm::none) return;
    formErrorKey_ = nullptr;
    if (form_ == VaultForm::change) {
        // Lengths in UTF-16 units, as everywhere a password is measured.
        if (next_->text().size() < 8) {
            clearSecrets();
            vaultFailed("reglages.coffre.err.min8Nouveau", std::nullopt);
            return;
        }
        if (next_->text() != confirm_->text()) {
            clearSecrets();
            vaultFailed("reglages.coffre.err.confirmation", std::nullopt);
            return;
        }
    }
    const VaultForm form = form_;
    // The secrets are copied out before clearSecrets() empties the fields; the other way round,
    // the vault would receive empty passwords. The shared pointers are captured by value, so the
    // bytes stay alive until the request has run.
    auto currentSecret = secret(current_);
    auto nextSecret = secret(next_);
    clearSecrets();
    // Set before the redraw, which reads it to disable the form, dim the button and show the text
    // of the work in progress.
    busy_ = true;
    retranslateVault();
    QPointer<SettingsView> self(this);
    // First step of each answer: it clears busy_ and tells whether the view still exists. Without
    // it closeVaultForm() would return at once, and the redraw in vaultFailed() would leave the
    // form disabled.
    auto finish = [self] {
        if (!self) return false;
        self->busy_ = false;
        return true;
    };
    if (form == VaultForm::change) {
        storage_.submit<Result<bool>>(
            [currentSecret, nextSecret](StorageContext& c) -> Result<bool> {
                if (!c.vault) return unavailable(c);
                return c.vault->changePassword(currentSecret->view(), nextSecret->view());
            },
            this, [this, finish](Result<bool> r) {
                if (!finish()) return;
                // Two different refusals: a failure means the change could not be carried out,
                // while a value of false is shown as a wrong current password and is not put in
                // the journal.
                if (!r.ok()) return vaultFailed("reglages.coffre.err.changement", r.failure());
                if (!r.value()) return vaultFailed("reglages.coffre.err.mdpActuel", std::nullopt);
                closeVaultForm();
            });
    } else if (form == VaultForm::recoveryAdd) {
        // Has three outcomes: a failure, a code, or neither. Neither means the vault returned no
        // code without failing, which is shown as a wrong password.
        struct Generated {
            std::shared_ptr<genogram::storage::SecureBytes> code;
            std::optional<genogram::Failure> failure;
        };
        storage_.submit<Generated>(
            [currentSecret](StorageContext& c) {
                Generated g;
                if (!c.vault) {
                    g.failure = unavailable(c);
                    return g;
                }
                auto r = c.vault->regenerateRecoveryCode(currentSecret->view());
                if (!r.ok()) {
                    g.failure = r.failure();
                } else if (r.value()) {
                    // The new code is moved into wiped storage, and the string it came in is then
                    // overwritten, so that a readable copy does not stay behind in freed memory.
                    g.code = std::make_shared<genogram::storage::SecureBytes>(r.value()->data(), r.value()->size());
                    std::fill(r.value()->begin(), r.value()->end(), '\0');
                }
                return g;
            },
            this, [this, finish](Generated g) {
                if (!finish()) return;
                if (g.failure) return vaultFailed("reglages.coffre.err.generation", g.failure);
                if (!g.code) return vaultFailed("reglages.coffre.err.mdp", std::nullopt);
                // Updated before the form closes, because closing redraws the panel: it then shows
                // the code as configured at once, without waiting for refresh(). The dialog opens
                // last, over a page that is already up to date.
                hasRecovery_ = true;
                closeVaultForm();
                showRecoveryCodeDialog(window(), QString::fromUtf8(g.code->view().data(), static_cast<qsizetype>(g.code->size())),
                                       [] {});
            });
    } else {
        // failure explains why done is false. The answer tests done alone and passes the failure
        // on for the journal.
        struct Removed {
            bool done = false;
            std::optional<genogram::Failure> failure;
        };
        storage_.submit<Removed>(
            [](StorageContext& c) {
                Removed out;
                if (!c.vault) {
                    out.failure = unavailable(c);
                    return out;
                }
                auto r = c.vault->removeRecoveryCode();
                if (!r.ok()) {
                    out.failure = r.failure();
                    return out;
                }
                if (r.value()) {
                    out.done = true;
                    return out;
                }
                // Nothing was removed: done when there is indeed no code any more.
                auto has = c.vault->hasRecoveryCode();
                if (!has.ok()) {
                    out.failure = has.failure();
                } else {
                    out.done = !has.value();
                    // The key is empty because there is no translated message for this case;
                    // describe() then gives the detail text alone for the journal.
                    if (!out.done) out.failure = genogram::Failure{"", {{"detail", "code de récupération toujours présent"}}};
                }
                return out;
            },
            this, [this, finish](Removed r) {
                if (!finish()) return;
                if (!r.done) return vaultFailed("reglages.coffre.err.suppression", r.failure);
                hasRecovery_ = false;
                closeVaultForm();
            });
    }
}

// Reads again what the page shows. The journal is counted at once; the lock delay, the backup
// state and the recovery code are asked for separately, and each answer redraws its own part when
// it comes, in whatever order.
void SettingsView::refresh() {
    // Every error counts, repeats included.
    double errors = 0;
    // Sums the occurrences, not the entries: one error seen 3 times and another seen once give 4.
    for (const auto& e : journal::entries()) errors += e.fois;
    journalCount_ = static_cast<int>(errors);
    storage_.submit<int>(
        [](StorageContext& c) {
            // 15 minutes stands in when there is no store, when the setting cannot be read or was
            // never written, and when the stored value is not a number.
            if (!c.store) return 15;
            auto stored = c.store->getSetting(genogram::storage::kSettingAutoLock);
            if (stored.ok() && stored.value() && stored.value()->is_number()) return stored.value()->get<int>();
            return 15;
        },
        this, [this](int minutes) {
            delay_ = minutes;
            retranslate();
        });
    autobackup::read(storage_, this, [this](genogram::storage::AutoBackupState state) {
        showBackupState(std::move(state), nullptr);
    });
    // Three answers: a code exists, none exists, or it is not known because the vault is absent or
    // could not be read. The last one hides the code line and its buttons rather than claim there
    // is no code.
    storage_.submit<std::optional<bool>>(
        [](StorageContext& c) -> std::optional<bool> {
            if (!c.vault) return std::nullopt;
            auto has = c.vault->hasRecoveryCode();
            if (!has.ok()) return std::nullopt;
            return has.value();
        },
        this, [this](std::optional<bool> has) {
            hasRecovery_ = has;
            retranslateVault();
        });
    // Draws the page now, with the new journal count and the values already held, without waiting
    // for the answers.
    retranslate();
}

// The step is also the end of a translation key: "erreur" is looked up as "maj.erreur". A new step
// therefore needs a text under that name, and retranslate() compares the same strings for colour
// and for the install button.
void SettingsView::setUpdateStep(const QString& step, const QString& detail) {
    updateStep_ = step;
    updateDetail_ = detail;
    retranslate();
}

// Sets the text, colour and visibility of the page from the member fields. It runs at
// construction, on a change of language and after a change of state, so it must give the same
// result when it is called again.
void SettingsView::retranslate() {
    heading_->setText(tx("accueil.reglages"));
    languageTitle_->setText(tx("reglages.langue.titre"));
    languageHelp_->setText(tx("reglages.langue.aide"));
    language_->setAccessibleName(tx("reglages.langue.choixAria"));
    // findData gives -1 for a code that is not in the list, and the box then keeps its selection.
    const int current = language_->findData(qs(genogram::i18n::currentLanguage()));
    if (current >= 0) language_->setCurrentIndex(current);
    retranslateBackup();
    retranslateVault();
    lockTitle_->setText(tx("reglages.coffre.titre"));
    lockBefore_->setText(tx("reglages.coffre.verrouApres"));
    lockAfter_->setText(tx("reglages.coffre.inactivite"));
    // The entries carry translated text, so the list is rebuilt in the current language. Clearing
    // it loses the selection, which is then found again from delay_ by its value in minutes.
    delayBox_->clear();
    for (int minutes : kDelays) {
        delayBox_->addItem(minutes ? tx("reglages.coffre.minutes", {{"n", std::to_string(minutes)}})
                                    : tx("reglages.coffre.jamais"),
                            minutes);
    }
    const int delayIndex = delayBox_->findData(delay_);
    if (delayIndex >= 0) delayBox_->setCurrentIndex(delayIndex);
    delayBox_->setAccessibleName(tx("reglages.coffre.verrouApres"));
    updateTitle_->setText(tx("reglages.maj.titre"));
    const std::string version(genogram::screens::kProgramVersion);
    const bool installs = platformInstallsUpdates() && updates_.canInstall();
    // The installed version is always told; where the program cannot install
    // updates itself, the way to receive them replaces the check.
    updateBody_->setText(tx("reglages.maj.corps", {{"version", version}}));
    updateMail_->setText(tx("reglages.maj.parCourriel"));
    updateMail_->setVisible(!installs);
    check_->setVisible(installs);
    check_->setText(tx("reglages.maj.verifier"));
    install_->setText(tx("reglages.maj.installer"));
    // Three conditions together: the platform can install, an update is held, and the step is
    // still the one that announced it. The last drops out as soon as a download starts or a check
    // is made again.
    install_->setVisible(installs && update_.has_value() && updateStep_ == QLatin1String("disponible"));
    updateLine_->setVisible(installs && !updateStep_.isEmpty());
    if (!updateStep_.isEmpty()) {
        const std::string key = "maj." + updateStep_.toStdString();
        updateLine_->setText(tx(key, {{"detail", updateDetail_.toStdString()}}));
        const char* colour = updateStep_ == QLatin1String("installee") ? "#166534"
                             : updateStep_ == QLatin1String("erreur")  ? "#dc2626"
                                                                       : "#374151";
        updateLine_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(QLatin1String(colour)));
    }
    journalBox_->setVisible(journalCount_ > 0);
    journalTitle_->setText(tx("reglages.journal.titre"));
    journalBody_->setText(tx("reglages.journal.corps", {{"n", journalCount_}}));
    journalDownload_->setText(tx("reglages.journal.telecharger"));
    journalClear_->setText(tx("reglages.journal.effacer"));
}

}  // namespace duradozedi

namespace duradozedi {

// Draws the backup section from backup_, backupErrorKey_ and backupBusy_. A ready or paused backup
// offers the change and off buttons; a known state that is neither offers only the choice of a
// folder.
void SettingsView::retranslateBackup() {
    using genogram::storage::AutoBackupKind;
    backupTitle_->setText(tx("reglages.sauvegarde.titre"));
    backupChoose_->setText(tx("reglages.sauvegarde.choisir"));
    backupChange_->setText(tx("reglages.sauvegarde.changer"));
    backupOff_->setText(tx("reglages.sauvegarde.desactiver"));
    // While the state is being read only the heading shows.
    const bool known = backup_.has_value();
    const bool ready = known && backup_->ready();
    const bool paused = known && backup_->state == AutoBackupKind::needsPermission;
    backupText_->setVisible(known);
    backupChoose_->setVisible(known && !ready && !paused);
    backupChange_->setVisible(ready || paused);
    backupOff_->setVisible(ready || paused);
    if (known) {
        const genogram::i18n::Params folder{{"dossier", backup_->folderName}};
        // Tested before the plain ready case, since a backup whose last write failed is still
        // ready: it keeps its buttons but shows in amber.
        if (ready && backup_->writeFailure) {
            backupText_->setText(tx("reglages.sauvegarde.echec", folder));
            backupText_->setStyleSheet(kAmber);
        } else if (ready) {
            backupText_->setText(tx("reglages.sauvegarde.active", folder));
            backupText_->setStyleSheet(kGreen);
        } else if (paused) {
            backupText_->setText(tx("reglages.sauvegarde.enPause", folder));
            backupText_->setStyleSheet(kAmber);
        } else if (backup_->state == AutoBackupKind::unsupported) {
            backupText_->setText(tx("reglages.sauvegarde.indisponible"));
            backupText_->setStyleSheet(kBody);
            // The rule above shows this button for any known state that is neither ready nor
            // paused, so it has to be taken back here, where a backup cannot be set up at all.
            backupChoose_->hide();
        } else {
            backupText_->setText(tx("reglages.sauvegarde.explication"));
            backupText_->setStyleSheet(kBody);
        }
    }
    backupError_->setVisible(backupErrorKey_ != nullptr);
    if (backupErrorKey_ != nullptr) backupError_->setText(tx(backupErrorKey_));
    for (QPushButton* b : {backupChoose_, backupChange_, backupOff_}) b->setEnabled(!backupBusy_);
}

// Draws the vault section from form_, busy_, hasRecovery_ and formErrorKey_. The methods that
// open, close, submit or fail a form change these fields and then call this, so the widgets are
// not switched in several places.
void SettingsView::retranslateVault() {
    const bool open = form_ != VaultForm::none;
    lockPanel_->setVisible(!open);
    lockForm_->setVisible(open);
    lockActive_->setText(tx("reglages.coffre.actif"));
    changePassword_->setText(tx("reglages.coffre.changerMdp"));
    // value_or(false) alone would treat a state not yet read as having no code and show the
    // warning with its button. known keeps the line and the buttons hidden until the answer is
    // there.
    const bool known = hasRecovery_.has_value();
    const bool hasCode = hasRecovery_.value_or(false);
    codeLine_->setVisible(known);
    if (hasCode) {
        codeLine_->setText(QStringLiteral("🔑 ") + tx("reglages.coffre.codeConfigure"));
        codeLine_->setStyleSheet(kGreen);
    } else {
        codeLine_->setText(QStringLiteral("⚠️ ") + tx("reglages.coffre.sansCode"));
        codeLine_->setStyleSheet(kAmber);
    }
    regenerate_->setText(tx("reglages.coffre.regenerer"));
    removeCode_->setText(tx("reglages.coffre.supprimer"));
    generateCode_->setText(tx("reglages.coffre.genererCode"));
    regenerate_->setVisible(known && hasCode);
    removeCode_->setVisible(known && hasCode);
    generateCode_->setVisible(known && !hasCode);

    const bool change = form_ == VaultForm::change;
    const bool add = form_ == VaultForm::recoveryAdd;
    const bool remove = form_ == VaultForm::recoveryRemove;
    formIntro_->setVisible(add || remove);
    if (add) {
        QString intro = tx("reglages.coffre.genererExplique");
        // The sentence about replacing the code is added only when there is one to replace; for a
        // first code the form gives just the explanation.
        if (hasCode) intro += QLatin1Char(' ') + tx("reglages.coffre.regenererRemplace");
        formIntro_->setText(intro);
        formIntro_->setStyleSheet(kBody);
    } else if (remove) {
        formIntro_->setText(tx("reglages.coffre.supprimerAvert"));
        formIntro_->setStyleSheet(kAmber);
    }
    // Backups already written keep the slots they were sealed with.
    formNote_->setVisible(change || (add && hasCode) || remove);
    formNote_->setText(tx(change ? "reglages.coffre.anciennesSauvegardes.mdp" : "reglages.coffre.anciennesSauvegardes.code"));
    currentLabel_->setVisible(change || add);
    current_->setVisible(change || add);
    currentLabel_->setText(tx("reglages.coffre.mdpActuel"));
    current_->setAccessibleName(tx("reglages.coffre.mdpActuel"));
    for (QWidget* w : std::initializer_list<QWidget*>{nextLabel_, next_, confirmLabel_, confirm_}) w->setVisible(change);
    // The meter shows only while a new password is being typed.
    meter_->setVisible(change && !next_->text().isEmpty());
    nextLabel_->setText(tx("reglages.coffre.nouveauMdpMin8"));
    next_->setAccessibleName(tx("reglages.coffre.nouveauMdpMin8Aria"));
    confirmLabel_->setText(tx("reglages.coffre.confirmer"));
    confirm_->setAccessibleName(tx("reglages.coffre.confirmerAria"));
    formError_->setVisible(formErrorKey_ != nullptr);
    if (formErrorKey_ != nullptr) formError_->setText(tx(formErrorKey_));
    // The error is also the description of the password field, so a screen reader tells it when
    // the focus returns there. It is emptied with the error, or the old message would be read
    // again.
    current_->setAccessibleDescription(formErrorKey_ != nullptr ? tx(formErrorKey_) : QString());
    // When no form is open this falls through to the removal text, which does no harm since the
    // whole form is hidden then.
    const char* label = change ? (busy_ ? "reglages.coffre.occupe.chiffrement" : "reglages.coffre.bouton.changer")
                        : add  ? (busy_ ? "reglages.coffre.occupe.generation" : "reglages.coffre.bouton.generer")
                               : (busy_ ? "reglages.coffre.occupe.suppression" : "reglages.coffre.bouton.supprimerCode");
    submit_->setText(tx(label));
    const QString colour = remove ? QStringLiteral("#dc2626") : QString::fromLatin1(theme::kAccentDeep);
    // arg() replaces each %1 in the string, so the normal and the disabled state get the same
    // colour. The removal form uses red to mark an action that takes something away.
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                          " min-height: 30px; padding: 0 14px; font-weight: 600; }"
                                          "QPushButton:disabled { background: %1; color: rgba(255,255,255,0.8); }"
                                          "QPushButton:focus { border: 2px solid #1f2937; }")
                               .arg(colour));
    // This method runs many times during one request, so the effect is created only if the button
    // has none. The button owns its effect, and setting a null one deletes it.
    auto* dim = submit_->graphicsEffect();
    if (busy_ && dim == nullptr) {
        auto* effect = new QGraphicsOpacityEffect(submit_);
        effect->setOpacity(0.6);
        submit_->setGraphicsEffect(effect);
    } else if (!busy_ && dim != nullptr) {
        submit_->setGraphicsEffect(nullptr);
    }
    submit_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    cancel_->setText(tx("reglages.coffre.annuler"));
    // The fields are locked during a request so that nothing typed meanwhile is lost or taken for
    // part of it. Disabling them drops the focus, which vaultFailed() or closeVaultForm() sets
    // again.
    for (QLineEdit* f : {current_, next_, confirm_}) f->setEnabled(!busy_);
    setCursor(busy_ ? Qt::BusyCursor : Qt::ArrowCursor);
}

}  // namespace duradozedi
