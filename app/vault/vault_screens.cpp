/*
 * Two forms that pass passwords to the vault and go on through a callback. Their state lies in a
 * few fields such as busy_ and errorKey_, from which the retranslate and refresh methods rebuild
 * texts, visibility and enabled states, so a field is set first and those methods called after. A
 * submission checks the input, sets busy_, gives StorageService::submit() a task with its own
 * copies of the secrets and wipes the local ones; the second function given to submit() takes the
 * result and updates the widgets. Errors are kept as translation keys, so a change of language
 * renews them too.
 */
#include "vault/vault_screens.h"

#include <QFontMetricsF>

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include "services/storage_service.h"
#include "ui/ui.h"
#include "screens/password_strength.h"
#include "support/text.h"
#include "vault/recovery_code_dialog.h"
#include "vault/strength_meter.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Result;

namespace {

const QString kTitle = QStringLiteral("font-size: 22px; font-weight: 700; color: #1f2937;");
const QString kHeading = QStringLiteral("font-size: 15px; font-weight: 700; color: #1f2937; margin-top: 6px;");
const QString kBody = QStringLiteral("font-size: 14px; color: #33414f;");
const QString kFieldLabel = QStringLiteral("font-size: 13px; font-weight: 600; color: #374151;");
// VaultSetupScreen repeats these 13 px in errorFont to reserve room for the error line; change
// both together.
const QString kError = QStringLiteral("font-size: 13px; color: #c46b6b;");
constexpr int kNarrowCard = 560;
constexpr int kWideCard = 1040;

// Makes a new UTF-8 copy, separate from the field's own text. The submit methods wipe theirs on
// every way out.
std::string secretText(const QLineEdit* field) { return field->text().toStdString(); }

// clear() alone would only reset the length and leave the bytes in memory, and a plain memset
// could be optimised away. The overwrite comes first because it needs the size that clear()
// resets.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// An error line that assistive technology reads out when it appears.
void announce(QLabel* label) {
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// Gives one line per key, counted from 1: three keys become "1. …", "2. …" and "3. …". The break
// is added before a line, and only once there is text, so none leads or trails.
QString numbered(std::initializer_list<const char*> keys) {
    QString text;
    int i = 1;
    for (const char* key : keys) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::number(i++) + QStringLiteral(". ") + tx(key);
    }
    return text;
}

// A field under its label; a password field hides what is typed.
QLineEdit* labelledField(QWidget* parent, QLabel*& label, const char* name, bool password) {
    // The label goes back through the reference and the field through the return value; the caller
    // still has to place both in a layout.
    label = plainLabel(parent, kFieldLabel);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    if (password) makePasswordField(field);
    label->setBuddy(field);
    return field;
}

QString bullets(std::initializer_list<const char*> keys) {
    QString text;
    for (const char* key : keys) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QStringLiteral("• ") + tx(key);
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------

VaultSetupScreen::VaultSetupScreen(StorageService& storage, std::function<void()> onReady, QWidget* parent)
    : QWidget(parent), storage_(storage), onReady_(std::move(onReady)) {
    setObjectName(QStringLiteral("coffre-portail"));
    card_ = makeCardPage(this, kNarrowCard);
    // Stays null if no scroll area is found under this widget, which is why showError() tests it.
    scroll_ = findChild<QScrollArea*>();
    // A QBoxLayout rather than a QVBoxLayout, because resizeEvent() turns its direction to set the
    // two halves side by side.
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, card_);
    columns_ = layout;
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(24);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    left->setSpacing(10);
    right->setSpacing(10);
    layout->addLayout(left);
    layout->addLayout(right);
    QFrame* card = card_;
    title_ = plainLabel(card, kTitle);
    subtitle_ = plainLabel(card, kBody);
    whyTitle_ = plainLabel(card, kHeading);
    whyText_ = plainLabel(card, kBody);
    howTitle_ = plainLabel(card, kHeading);
    howSteps_ = plainLabel(card, kBody);
    // The inner width of the narrow card: 560 less two margins of 28 is 504. resizeEvent() sets it
    // anew when the layout changes.
    implies_ = makeWrapCard(card, kNarrowCard - 2 * 28);
    implies_->setObjectName(QStringLiteral("implique"));
    implies_->setStyleSheet(QStringLiteral("#implique { border: 1px solid #c46b6b; background: #fff5f5; border-radius: 8px; }"));
    auto* impliesLayout = new QVBoxLayout(implies_);
    impliesTitle_ = plainLabel(implies_, QStringLiteral("font-size: 14px; font-weight: 700; color: #c46b6b;"));
    impliesText_ = plainLabel(implies_, kBody);
    impliesLayout->addWidget(impliesTitle_);
    impliesLayout->addWidget(impliesText_);
    existingText_ = plainLabel(card, QStringLiteral("font-size: 14px; font-weight: 700;"));
    existingText_->hide();
    password_ = labelledField(card, passwordLabel_, "motDePasse", true);
    meter_ = new StrengthMeter(card);
    confirm_ = labelledField(card, confirmLabel_, "confirmation", true);
    codeBox_ = new QCheckBox(card);
    // Ticked from the start, so a recovery code is made unless the user declines it.
    codeBox_->setChecked(true);
    codeHelp_ = plainLabel(card, QStringLiteral("font-size: 12.5px; color: #64748b; margin-left: 24px;"));
    // The error line keeps its room while empty, so nothing moves when an
    // error comes or goes.
    error_ = plainLabel(card, kError);
    error_->setObjectName(QStringLiteral("erreur"));
    QFont errorFont = error_->font();
    errorFont.setPixelSize(13);
    // Room for two lines of 13 px text, measured by hand with the size that kError sets.
    error_->setMinimumHeight(2 * QFontMetrics(errorFont).lineSpacing() + 2);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    button_ = makeButton(card, ButtonKind::primary);
    button_->setObjectName(QStringLiteral("chiffrer"));
    button_->setMinimumHeight(40);

    for (QWidget* w : std::initializer_list<QWidget*>{title_, subtitle_, whyTitle_, whyText_, howTitle_, howSteps_}) {
        left->addWidget(w);
    }
    left->addStretch();
    right->addWidget(implies_);
    right->addWidget(existingText_);
    right->addSpacing(6);
    right->addWidget(passwordLabel_);
    right->addWidget(password_);
    right->addWidget(meter_);
    right->addWidget(confirmLabel_);
    right->addWidget(confirm_);
    right->addWidget(codeBox_);
    right->addWidget(codeHelp_);
    right->addWidget(error_);
    right->addWidget(button_);
    right->addStretch();

    // A fixed error no longer holds once the user types again.
    auto clearError = [this] {
        // Connected to textEdited, which fires for the user's typing but not for clear() or
        // setText() in the code.
        if (errorKey_.isEmpty() || busy_) return;
        errorKey_.clear();
        error_->clear();
    };
    connect(password_, &QLineEdit::textEdited, this, clearError);
    connect(confirm_, &QLineEdit::textEdited, this, clearError);
    // textChanged also fires when submit() clears the field, so the meter and the button follow
    // that too.
    connect(password_, &QLineEdit::textChanged, this, [this](const QString& t) {
        meter_->setPassword(t);
        refreshButton();
    });
    connect(confirm_, &QLineEdit::textChanged, this, [this] { refreshButton(); });
    connect(button_, &QPushButton::clicked, this, [this] { submit(); });
    // Return reaches submit() even while the button is disabled. That is how the errors for a
    // short or unconfirmed password come to be shown.
    connect(password_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(confirm_, &QLineEdit::returnPressed, this, [this] { submit(); });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    refreshButton();
    setFocusProxy(password_);

    // Records already stored (unreadable ones too) are sealed now.
    storage_.submit<int>(
        [](StorageContext& c) {
            // No store, or a list that fails, counts as zero records, and the notice about
            // existing ones stays hidden.
            if (!c.store) return 0;
            auto list = c.store->listRecords();
            return list.ok() ? int(list.value().size()) : 0;
        },
        this, [this](int n) {
            // The answer comes after the first retranslate(), so the texts are built again with
            // the real count.
            existing_ = n;
            retranslate();
        });
}

// Rebuilds every text from existing_, errorKey_ and busy_. It can be called at any time and as
// often as needed, and it leaves what the user typed alone.
void VaultSetupScreen::retranslate() {
    title_->setText(tx("coffre.portail.titre"));
    subtitle_->setText(tx("coffre.portail.sousTitre"));
    whyTitle_->setText(tx("coffre.portail.pourquoi.titre"));
    whyText_->setText(tx("coffre.portail.pourquoi.texte"));
    howTitle_->setText(tx("coffre.portail.comment.titre"));
    howSteps_->setText(numbered({"coffre.portail.comment.1", "coffre.portail.comment.2", "coffre.portail.comment.3"}));
    impliesTitle_->setText(tx("coffre.portail.implique.titre"));
    impliesText_->setText(bullets({"coffre.portail.implique.1", "coffre.portail.implique.2", "coffre.portail.implique.3"}));
    existingText_->setVisible(existing_ > 0);
    existingText_->setText(tx("coffre.portail.existants", {{"n", existing_}}));
    passwordLabel_->setText(tx("coffre.portail.champMdp"));
    password_->setAccessibleName(tx("coffre.portail.champMdp"));
    confirmLabel_->setText(tx("coffre.portail.champConfirme"));
    confirm_->setAccessibleName(tx("coffre.portail.champConfirme"));
    codeBox_->setText(tx("coffre.portail.codeCase"));
    codeHelp_->setText(tx("coffre.portail.codeAide"));
    // Read back from the label, so this must follow the line that translates the help text.
    codeBox_->setAccessibleDescription(codeHelp_->text());
    error_->setText(errorKey_.isEmpty() ? QString() : tx(errorKey_.toStdString()));
    button_->setText(busy_ ? tx("coffre.portail.enCours") : tx("coffre.portail.bouton"));
}

// errorKey_ must be set before the call: retranslate() turns it into the text that is then
// announced.
void VaultSetupScreen::showError() {
    retranslate();
    announce(error_);
    // Seen where it is, with the button under it.
    if (scroll_ != nullptr) {
        // The new texts may change the card's geometry; activating the layout now gives the scroll
        // area current positions to work with.
        card_->layout()->activate();
        scroll_->ensureWidgetVisible(button_, 0, 24);
        // The error line comes second so that it wins if the view is too low to hold both it and
        // the button.
        scroll_->ensureWidgetVisible(error_, 0, 24);
    }
}

void VaultSetupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Side by side where the window is wide enough, so the form and its
    // button stand within a 1280 × 800 window; one column otherwise.
    const bool wide = width() >= kWideCard + 48;
    // The limit is 1040 + 48 = 1088 px. Nothing is done unless that limit was crossed, and since
    // the layout starts as one column, a narrow window keeps the widths set in the constructor.
    if (wide == (columns_->direction() == QBoxLayout::LeftToRight)) return;
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    card_->setFixedWidth(wide ? kWideCard : kNarrowCard);
    // Side by side, each column gets (1040 - 56 - 24) / 2 = 480 px; stacked, it gets 560 - 56 =
    // 504 px.
    const int column = wide ? (kWideCard - 2 * 28 - columns_->spacing()) / 2 : kNarrowCard - 2 * 28;
    implies_->setFixedWidth(column);
    columns_->setStretch(0, 1);
    columns_->setStretch(1, 1);
}

bool VaultSetupScreen::twoColumns() const { return columns_->direction() == QBoxLayout::LeftToRight; }

// Needs an idle screen, a long enough password and an equal confirmation. submit() tests the same
// things again, since Return does not pass through the button.
void VaultSetupScreen::refreshButton() {
    const std::string p = secretText(password_);
    button_->setEnabled(!busy_ && genogram::screens::passwordLongEnough(p) && password_->text() == confirm_->text());
}

void VaultSetupScreen::setBusy(bool busy) {
    // Set first, because retranslate() picks the button's text from it and refreshButton() its
    // enabled state.
    busy_ = busy;
    password_->setEnabled(!busy);
    confirm_->setEnabled(!busy);
    codeBox_->setEnabled(!busy);
    retranslate();
    refreshButton();
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void VaultSetupScreen::submit() {
    if (busy_) return;
    errorKey_.clear();
    error_->clear();
    std::string password = secretText(password_);
    // Length is tested before the confirmation, and only the first error found is shown.
    if (!genogram::screens::passwordLongEnough(password)) errorKey_ = QStringLiteral("coffre.portail.err.min8");
    else if (password_->text() != confirm_->text()) errorKey_ = QStringLiteral("coffre.portail.err.confirmation");
    if (!errorKey_.isEmpty()) {
        // This way out does not reach the wipe at the end of the method, so it needs its own.
        wipe(password);
        showError();
        return;
    }
    setBusy(true);
    // Read here, so that the task carries a plain value and need not touch the widget.
    const bool withCode = codeBox_->isChecked();
    using Outcome = Result<std::optional<std::string>>;
    storage_.submit<Outcome>(
        [password, withCode](StorageContext& c) mutable -> Outcome {
            // Without a vault, the reason kept in openError becomes the failure's key. The lambda
            // is mutable so that it can wipe its own copy of the password afterwards.
            Outcome out = c.vault ? c.vault->createVault(password, withCode)
                                  : Outcome(Failure{c.openError.toStdString(), {}});
            wipe(password);
            return out;
        },
        this, [this](Outcome outcome) {
            if (!outcome.ok()) {
                // The precise key goes to the log; the user sees one general message.
                qWarning().noquote() << "Activation du coffre impossible :" << qs(outcome.failure().key);
                // Unlocks the form before the error is shown. Both fields keep their text, so the
                // user can try again without retyping.
                setBusy(false);
                errorKey_ = QStringLiteral("coffre.portail.err.echec");
                showError();
                return;
            }
            // On success busy_ stays true, so the form takes no second submission while the
            // callback or the code dialog takes over.
            password_->clear();
            confirm_->clear();
            // The result holds an optional: with a code inside, the dialog receives onReady_ along
            // with it; with none, onReady_ runs right away.
            if (outcome.value()) {
                std::string code = *outcome.value();
                const QString shown = qs(code);
                wipe(code);
                showRecoveryCodeDialog(window(), shown, onReady_);
            } else if (onReady_) {
                onReady_();
            }
        });
    // The task captured its own copy when the lambda was built, so the local one can go now.
    wipe(password);
}

// ---------------------------------------------------------------------------

LockScreen::LockScreen(StorageService& storage, std::function<void()> onUnlocked, QWidget* parent)
    : QWidget(parent), storage_(storage), onUnlocked_(std::move(onUnlocked)) {
    setObjectName(QStringLiteral("verrou"));
    QFrame* card = makeCardPage(this, 340);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 28, 24, 24);
    layout->setSpacing(10);
    sign_ = plainLabel(card, QStringLiteral("font-size: 34px;"));
    sign_->setAlignment(Qt::AlignCenter);
    title_ = plainLabel(card, QStringLiteral("font-size: 20px; font-weight: 700; color: #1f2937;"));
    title_->setAlignment(Qt::AlignCenter);
    body_ = plainLabel(card, kBody);
    body_->setAlignment(Qt::AlignCenter);
    layout->addWidget(sign_);
    layout->addWidget(title_);
    layout->addWidget(body_);

    // Only the label and the fields remain in this pane; its two buttons are added to the card's
    // layout further down.
    passwordPane_ = new QWidget(card);
    auto* pl = new QVBoxLayout(passwordPane_);
    pl->setContentsMargins(0, 0, 0, 0);
    password_ = labelledField(passwordPane_, passwordLabel_, "motDePasse", true);
    unlock_ = makeButton(passwordPane_, ButtonKind::primary);
    unlock_->setObjectName(QStringLiteral("deverrouiller"));
    forgot_ = makeButton(passwordPane_, ButtonKind::link);
    forgot_->setObjectName(QStringLiteral("oublie"));
    forgot_->hide();
    pl->addWidget(passwordLabel_);
    pl->addWidget(password_);

    recoveryPane_ = new QWidget(card);
    auto* rl = new QVBoxLayout(recoveryPane_);
    rl->setContentsMargins(0, 0, 0, 0);
    code_ = labelledField(recoveryPane_, codeLabel_, "code", false);
    {
        // The whole code shows in the field: the largest monospace size (up
        // to the fields' 15 px) at which 35 characters fit the card's width.
        const QString sample(35, QLatin1Char('W'));
        // This leaves 272 px, or about 7.7 px for each of the 35 characters.
        const double room = 340 - 48 - 20;  // card, its margins, the field's padding and border
        int size = 15;
        // Tries 15 down to 11. If none of them fits, the loop ends at 10, which is used without
        // being measured.
        for (; size > 10; --size) {
            QFont mono(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            mono.setPixelSize(size);
            if (QFontMetricsF(mono).horizontalAdvance(sample) <= room) break;
        }
        code_->setStyleSheet(QStringLiteral("QLineEdit { font-family: monospace; font-size: %1px; }").arg(size));
    }
    // Asks input methods not to store, predict or capitalise the code.
    code_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    newPassword_ = labelledField(recoveryPane_, newLabel_, "nouveauMotDePasse", true);
    meter_ = new StrengthMeter(recoveryPane_);
    confirm_ = labelledField(recoveryPane_, confirmLabel_, "confirmation", true);
    reset_ = makeButton(recoveryPane_, ButtonKind::primary);
    reset_->setObjectName(QStringLiteral("reinitialiser"));
    back_ = makeButton(recoveryPane_, ButtonKind::link);
    back_->setObjectName(QStringLiteral("retour"));
    for (QWidget* w : std::initializer_list<QWidget*>{codeLabel_, code_, newLabel_, newPassword_, meter_, confirmLabel_, confirm_}) {
        rl->addWidget(w);
    }

    error_ = plainLabel(card, kError);
    error_->setObjectName(QStringLiteral("erreur"));
    error_->hide();
    layout->addWidget(passwordPane_);
    layout->addWidget(recoveryPane_);
    layout->addWidget(error_);
    // Adding the buttons to the card's layout takes them out of their panes, which puts the error
    // line between fields and buttons. Hiding a pane therefore no longer hides them, and refresh()
    // has to show or hide each one itself.
    layout->addWidget(unlock_);
    layout->addWidget(reset_);
    layout->addWidget(forgot_, 0, Qt::AlignHCenter);
    layout->addWidget(back_, 0, Qt::AlignHCenter);

    connect(password_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { submitPassword(); });
    connect(unlock_, &QPushButton::clicked, this, [this] { submitPassword(); });
    connect(forgot_, &QPushButton::clicked, this, [this] { showRecovery(true); });
    connect(back_, &QPushButton::clicked, this, [this] { showRecovery(false); });
    // Return in any of the three recovery fields submits the whole form.
    for (QLineEdit* f : {code_, newPassword_, confirm_}) {
        connect(f, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(f, &QLineEdit::returnPressed, this, [this] { submitRecovery(); });
    }
    connect(newPassword_, &QLineEdit::textChanged, meter_, &StrengthMeter::setPassword);
    connect(reset_, &QPushButton::clicked, this, [this] { submitRecovery(); });
    onLanguageChange(this, [this] { retranslate(); });
    // Sets the first texts, visibility and focus. It touches nearly all the widgets, so it must
    // come after they have been created.
    showRecovery(false);

    storage_.submit<bool>(
        [](StorageContext& c) {
            // A missing vault or a failed read counts as having no code, so the link to the
            // recovery mode stays hidden.
            if (!c.vault) return false;
            auto has = c.vault->hasRecoveryCode();
            return has.ok() && has.value();
        },
        this, [this](bool has) {
            hasCode_ = has;
            refresh();
        });
}

void LockScreen::showRecovery(bool recovery) {
    // Set before the fields are cleared: clearing them fires textChanged, which runs refresh(),
    // and that reads recovery_.
    recovery_ = recovery;
    errorKey_.clear();
    error_->hide();
    password_->setProperty("invalid", false);
    password_->setAccessibleDescription(QString());
    // Emptied in both directions, so nothing typed in one mode is still there after a switch to
    // the other.
    code_->clear();
    newPassword_->clear();
    confirm_->clear();
    password_->clear();
    retranslate();
    refresh();
    // The cast gives both branches of the conditional a common type.
    QWidget* first = recovery ? static_cast<QWidget*>(code_) : password_;
    setFocusProxy(first);
    first->setFocus();
}

void LockScreen::retranslate() {
    sign_->setText(recovery_ ? QStringLiteral("🔑") : QStringLiteral("🔒"));
    title_->setText(recovery_ ? tx("verrou.recup.titre") : tx("verrou.titre"));
    body_->setText(recovery_ ? tx("verrou.recup.corps") : tx("verrou.corps"));
    passwordLabel_->setText(tx("verrou.mdp"));
    password_->setAccessibleName(tx("verrou.mdp"));
    // The checking text appears only on the button of the mode in use; line by line, the reset
    // button below does the same for recovery.
    unlock_->setText(busy_ && !recovery_ ? tx("verrou.verification") : tx("verrou.deverrouiller"));
    forgot_->setText(tx("verrou.oublie"));
    codeLabel_->setText(tx("verrou.recup.code"));
    code_->setAccessibleName(tx("verrou.recup.code"));
    newLabel_->setText(tx("verrou.recup.nouveauMdp"));
    newPassword_->setAccessibleName(tx("verrou.recup.nouveauMdpAria"));
    confirmLabel_->setText(tx("verrou.recup.confirmer"));
    confirm_->setAccessibleName(tx("verrou.recup.confirmerAria"));
    reset_->setText(busy_ && recovery_ ? tx("verrou.verification") : tx("verrou.recup.reinitialiser"));
    back_->setText(tx("verrou.recup.retour"));
    error_->setText(errorKey_.isEmpty() ? QString() : tx(errorKey_.toStdString()));
    // Uses the text just put in error_, so a screen reader gives the reason along with the
    // password field.
    if (!recovery_ && !errorKey_.isEmpty()) password_->setAccessibleDescription(error_->text());
}

// The single place that derives visibility, enabled state and cursor from recovery_, busy_,
// hasCode_ and the fields' contents. Call it after changing any of the three flags.
void LockScreen::refresh() {
    passwordPane_->setVisible(!recovery_);
    unlock_->setVisible(!recovery_);
    forgot_->setVisible(!recovery_ && hasCode_);
    recoveryPane_->setVisible(recovery_);
    reset_->setVisible(recovery_);
    back_->setVisible(recovery_);
    unlock_->setEnabled(!busy_ && !password_->text().isEmpty());
    // Asks only that the fields be filled, with a code of mere spaces counting as empty. Length
    // and confirmation are left to submitRecovery(), which can explain what is wrong.
    reset_->setEnabled(!busy_ && !code_->text().trimmed().isEmpty() && !newPassword_->text().isEmpty() &&
                       !confirm_->text().isEmpty());
    // Read-only rather than disabled, because a disabled field would lose the keyboard focus.
    for (QLineEdit* f : {password_, code_, newPassword_, confirm_}) f->setReadOnly(busy_);
    setCursor(busy_ ? Qt::BusyCursor : Qt::ArrowCursor);
}

// An empty key removes the error. The announcement comes last, once the label has its text and is
// visible.
void LockScreen::setError(const QString& key) {
    errorKey_ = key;
    retranslate();
    error_->setVisible(!key.isEmpty());
    if (!key.isEmpty()) announce(error_);
}

void LockScreen::submitPassword() {
    if (busy_ || password_->text().isEmpty()) return;
    busy_ = true;
    setError({});
    retranslate();
    refresh();
    std::string password = secretText(password_);
    storage_.submit<Result<bool>>(
        [password](StorageContext& c) mutable -> Result<bool> {
            // There are three outcomes: true for unlocked, false for a refused password, and a
            // failure when the check could not be made.
            Result<bool> out = c.vault ? c.vault->unlockWithPassword(password)
                                       : Result<bool>(Failure{c.openError.toStdString(), {}});
            wipe(password);
            return out;
        },
        this, [this](Result<bool> result) {
            busy_ = false;
            if (result.ok() && result.value()) {
                // The field is emptied before the callback, and nothing of this screen is used
                // after it.
                password_->clear();
                if (onUnlocked_) onUnlocked_();
                return;
            }
            if (!result.ok()) {
                // The configuration or the store could not be read: say so
                // plainly rather than blame the password.
                qWarning().noquote() << "Déverrouillage impossible :" << qs(result.failure().key);
                password_->clear();
                setError(QStringLiteral("verrou.err.lecture"));
            } else {
                password_->clear();
                password_->setProperty("invalid", true);
                // A style sheet does not look again at a dynamic property that changes; taking the
                // style off and putting it back makes it do so.
                password_->style()->unpolish(password_);
                password_->style()->polish(password_);
                setError(QStringLiteral("verrou.mdpIncorrect"));
            }
            // busy_ is false by now, so this makes the fields writable again before the focus
            // returns.
            refresh();
            password_->setFocus();
        });
    wipe(password);
}

void LockScreen::submitRecovery() {
    if (busy_) return;
    // Return comes here too, and the button's state stands in for the test that all three fields
    // are filled.
    if (!reset_->isEnabled()) return;
    // Clears errorKey_, so the test after the checks sees only an error found in this attempt.
    setError({});
    std::string code = code_->text().toStdString();
    std::string next = secretText(newPassword_);
    if (genogram::support::jsTrim(code).empty()) setError(QStringLiteral("verrou.recup.err.code"));
    else if (!genogram::screens::passwordLongEnough(next)) setError(QStringLiteral("verrou.recup.err.min8"));
    else if (newPassword_->text() != confirm_->text()) setError(QStringLiteral("verrou.recup.err.confirmation"));
    if (!errorKey_.isEmpty()) {
        wipe(code);
        wipe(next);
        return;
    }
    // Set only after the checks, so a rejected entry leaves the form usable.
    busy_ = true;
    retranslate();
    refresh();
    storage_.submit<Result<bool>>(
        [code, next](StorageContext& c) mutable -> Result<bool> {
            // The code and the new password go in one call, so the vault handles the unlocking and
            // the replacement together.
            Result<bool> out = c.vault ? c.vault->unlockWithRecoveryCode(code, next)
                                       : Result<bool>(Failure{c.openError.toStdString(), {}});
            wipe(code);
            wipe(next);
            return out;
        },
        this, [this](Result<bool> result) {
            busy_ = false;
            if (result.ok() && result.value()) {
                code_->clear();
                newPassword_->clear();
                confirm_->clear();
                if (onUnlocked_) onUnlocked_();
                return;
            }
            if (!result.ok()) qWarning().noquote() << "Récupération impossible :" << qs(result.failure().key);
            // A plain false means the code was refused; a failure means the attempt itself went
            // wrong. Unlike submitPassword(), this leaves the fields filled, so one mistyped
            // character can be corrected.
            setError(result.ok() ? QStringLiteral("verrou.recup.err.codeIncorrect")
                                 : QStringLiteral("verrou.recup.err.echec"));
            refresh();
        });
    wipe(code);
    wipe(next);
}

}  // namespace duradozedi
