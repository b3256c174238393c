/*
 * Shows the start page: record list, new-record form, settings, backup restore and a periodic
 * check of the recovery code. Store and vault work goes through storage_ as a pair of functions:
 * the first gets a StorageContext and returns a value, the second takes that value back to the
 * screen. Those second functions set member state, then call retranslate(), refreshList() or
 * refreshPanel(), which derive texts and visibility from it. State therefore has to be set before
 * a refresh. reload() is the one place that fills the model, so creating by restore or deleting
 * ends there. Opening a record is handed to the actions_ callbacks.
 */
#include "shell/home_screen.h"

#include <QAbstractButton>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include "notation/dates.h"
#include "shell/guide_dialog.h"
#include "shell/home_list_view.h"
#include "services/journal.h"
#include "shell/settings_view.h"
#include "shell/store_recovery.h"
#include "storage/storage_errors.h"
#include "services/backup_reading.h"
#include "services/file_dialogs.h"
#include "services/storage_service.h"
#include "ui/icons.h"
#include "ui/ui.h"
#include "storage/backup.h"
#include "screens/home_list.h"
#include "storage/example_store.h"
#include "storage/restore.h"
#include "support/js_number.h"
#include "support/text.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Json;
using genogram::Result;
using genogram::storage::RecordSummary;

namespace {

// The value "1" under this key means the guide was seen. A missing key or another value opens the
// guide at start, provided the key-value store is readable.
constexpr std::string_view kWelcomeKey = "vuvezoduzo-bienvenue-vue";

}  // namespace

// Builds every widget hidden or empty first, then wires signals, and asks storage last, since the
// answers write into labels, model and buttons that must exist by then. Texts are not set here but
// in retranslate(), so the first call and a language change share one path.
HomeScreen::HomeScreen(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
                       HomeActions actions, QWidget* parent)
    : QWidget(parent), storage_(storage), keyValue_(keyValue), updates_(updates), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("accueil"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // loading_ and content_ sit in the same layout and take turns: content_ is hidden at the end
    // of the setup and the first answer to reload() swaps them.
    loading_ = new QWidget(this);
    auto* ll = new QVBoxLayout(loading_);
    loadingText_ = plainLabel(loading_, QStringLiteral("font-size: 16px; color: #6b7280;"));
    loadingText_->setAlignment(Qt::AlignCenter);
    ll->addWidget(loadingText_);
    outer->addWidget(loading_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #qt_scrollarea_viewport, QScrollArea > QWidget > QWidget { background: white; }"));
    outer->addWidget(scroll);
    content_ = scroll;
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(20, 40, 20, 64);
    auto* column = new QWidget(page);
    // The column takes the room up to 860 px, and the stretches on both sides share what is left,
    // which centres it. With a page 1200 px wide, the margins leave 1160, so 300 px remain and
    // about 150 go to each side.
    column->setMaximumWidth(860);
    pageLayout->addStretch();
    pageLayout->addWidget(column, 100);
    pageLayout->addStretch();
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout();
    auto* brandBlock = new QVBoxLayout();
    brand_ = smallCapsHeading(column);
    brand_->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 700; color: #64748b;"));
    title_ = plainLabel(column, QStringLiteral("font-size: 30px; font-weight: 700; color: #1f2937;"), false);
    pill_ = plainLabel(column, QStringLiteral(
        "font-size: 12.5px; font-weight: 600; color: #446e96; background: #eaf1f7;"
        " border: 1px solid #5b8db8; border-radius: 11px; padding: 3px 10px;"), false);
    brandBlock->addWidget(brand_);
    brandBlock->addWidget(title_);
    header->addLayout(brandBlock);
    header->addStretch();
    lock_ = makeButton(column, ButtonKind::secondary);
    lock_->setObjectName(QStringLiteral("verrouiller"));
    // Stays hidden until the vault facts arrive; without a vault there is nothing to lock.
    lock_->hide();
    discover_ = makeButton(column, ButtonKind::secondary);
    discover_->setObjectName(QStringLiteral("decouvrir"));
    settingsButton_ = makeButton(column, ButtonKind::secondary);
    settingsButton_->setObjectName(QStringLiteral("reglages"));
    settingsButton_->setCheckable(true);
    settingsButton_->setProperty("visite", QStringLiteral("accueil-reglages"));
    newRecord_ = makeButton(column, ButtonKind::primary);
    newRecord_->setObjectName(QStringLiteral("nouveauDossier"));
    newRecord_->setProperty("visite", QStringLiteral("accueil-nouveau-dossier"));
    for (QPushButton* b : {lock_, discover_, settingsButton_, newRecord_}) header->addWidget(b, 0, Qt::AlignTop);
    layout->addLayout(header);
    // The promise under the title, on its own line so it is never cut.
    layout->addWidget(pill_, 0, Qt::AlignLeft);

    settings_ = new SettingsView(storage_, updates_, actions_.lockDelayChanged, column);
    settings_->hide();
    layout->addWidget(settings_);

    // Holds all that the settings view replaces: panel, form, records and notation.
    // toggleSettings() shows either this widget or settings_, so a new section that should vanish
    // with the list belongs in here.
    listPart_ = new QWidget(column);
    auto* list = new QVBoxLayout(listPart_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    layout->addWidget(listPart_);

    // Recovery-code check panel.
    panel_ = new QFrame(listPart_);
    panel_->setObjectName(QStringLiteral("secours"));
    panel_->setStyleSheet(QStringLiteral("#secours { background: #fffbeb; border: 1px solid #fde68a; border-radius: 10px; }"));
    auto* pl = new QVBoxLayout(panel_);
    panelTitle_ = plainLabel(panel_, QStringLiteral("font-size: 15px; font-weight: 700; color: #1f2937;"));
    panelText_ = plainLabel(panel_, QStringLiteral("font-size: 14px;"));
    panelFieldLabel_ = plainLabel(panel_, QStringLiteral("font-size: 13px; font-weight: 600;"));
    panelField_ = new QLineEdit(panel_);
    panelField_->setObjectName(QStringLiteral("codeSecours"));
    panelField_->setStyleSheet(QStringLiteral("QLineEdit { font-family: monospace; }"));
    // Asks input methods not to remember, predict or capitalise what is typed, as the code is a
    // secret and must be entered exactly.
    panelField_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    panelFieldLabel_->setBuddy(panelField_);
    auto* panelRow = new QHBoxLayout();
    panelVerify_ = makeButton(panel_, ButtonKind::primary);
    panelLater_ = makeButton(panel_, ButtonKind::secondary);
    panelRow->addWidget(panelField_, 1);
    panelRow->addWidget(panelVerify_);
    panelRow->addWidget(panelLater_);
    panelResult_ = plainLabel(panel_, QStringLiteral("font-size: 13px;"));
    panelNote_ = plainLabel(panel_, QStringLiteral("font-size: 12px; color: #6b7280;"));
    for (QWidget* w : std::initializer_list<QWidget*>{panelTitle_, panelText_, panelFieldLabel_}) pl->addWidget(w);
    pl->addLayout(panelRow);
    pl->addWidget(panelResult_);
    pl->addWidget(panelNote_);
    panel_->hide();
    list->addWidget(panel_);

    // New-record form.
    form_ = new QFrame(listPart_);
    form_->setObjectName(QStringLiteral("formulaire"));
    form_->setProperty("visite", QStringLiteral("accueil-formulaire"));
    form_->setStyleSheet(QStringLiteral("#formulaire { background: #fafafa; border: 1px solid #d6dee6; border-radius: 10px; }"));
    auto* fl = new QVBoxLayout(form_);
    auto* names = new QHBoxLayout();
    // Fills the two member pointers passed by reference and returns a layout that has no parent
    // yet, so the caller must add it to another layout. form_ must already exist, as it becomes
    // the parent of both widgets.
    auto fieldColumn = [this](QLabel*& label, QLineEdit*& field, const char* name) {
        auto* box = new QVBoxLayout();
        label = plainLabel(form_, QStringLiteral("font-size: 13px; font-weight: 600;"));
        field = new QLineEdit(form_);
        field->setObjectName(QLatin1String(name));
        label->setBuddy(field);
        box->addWidget(label);
        box->addWidget(field);
        return box;
    };
    names->addLayout(fieldColumn(firstLabel_, first_, "prenom"));
    names->addLayout(fieldColumn(lastLabel_, last_, "nom"));
    fl->addLayout(names);
    fl->addLayout(fieldColumn(birthLabel_, birth_, "naissance"));
    birthWarning_ = plainLabel(form_, QStringLiteral("font-size: 12.5px; color: #92400e;"));
    birthWarning_->hide();
    formError_ = plainLabel(form_, QStringLiteral("font-size: 13px; color: #c46b6b;"));
    formError_->hide();
    auto* formRow = new QHBoxLayout();
    create_ = makeButton(form_, ButtonKind::green);
    create_->setObjectName(QStringLiteral("creer"));
    cancel_ = makeButton(form_, ButtonKind::secondary);
    formRow->addWidget(create_);
    formRow->addWidget(cancel_);
    formRow->addStretch();
    fl->addWidget(birthWarning_);
    fl->addWidget(formError_);
    fl->addLayout(formRow);
    form_->hide();
    list->addWidget(form_);

    // Records.
    auto* recordsHead = new QHBoxLayout();
    recordsTitle_ = smallCapsHeading(listPart_);
    restore_ = makeButton(listPart_, ButtonKind::secondary);
    restore_->setObjectName(QStringLiteral("restaurer"));
    restore_->setProperty("visite", QStringLiteral("accueil-restaurer"));
    initialsToggle_ = makeButton(listPart_, ButtonKind::secondary);
    initialsToggle_->setObjectName(QStringLiteral("initiales"));
    initialsToggle_->setCheckable(true);
    recordsHead->addWidget(recordsTitle_);
    recordsHead->addStretch();
    recordsHead->addWidget(restore_);
    recordsHead->addWidget(initialsToggle_);
    list->addLayout(recordsHead);
    restoreErrorLabel_ = plainLabel(listPart_, QStringLiteral("font-size: 13.5px; color: #c46b6b;"));
    restoreErrorLabel_->setObjectName(QStringLiteral("erreurRestauration"));
    listErrorLabel_ = plainLabel(listPart_, QStringLiteral("font-size: 13.5px; color: #c46b6b;"));
    empty_ = emphasisLabel(listPart_, QStringLiteral("font-size: 14px; color: #64748b;"));
    model_ = new HomeListModel(this);
    grid_ = new HomeCardGrid(listPart_);
    // HomeCardGrid::listModel() casts its model without a check, so the grid has to be given a
    // HomeListModel and no proxy.
    grid_->setModel(model_);
    grid_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{restoreErrorLabel_, listErrorLabel_, empty_, grid_}) list->addWidget(w);

    // Notation references.
    auto* rule = new QFrame(listPart_);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #d6dee6;"));
    list->addSpacing(16);
    list->addWidget(rule);
    notationTitle_ = plainLabel(listPart_, QStringLiteral("font-size: 15px; font-weight: 700; color: #1f2937;"));
    notationIntro_ = plainLabel(listPart_, QStringLiteral("font-size: 13.5px;"));
    list->addWidget(notationTitle_);
    list->addWidget(notationIntro_);
    for (int i = 0; i < 4; ++i) {
        // Even places hold a reference, odd ones its detail in smaller grey type. The order must
        // match the refs array in retranslate(), which fills these labels by index.
        auto* l = emphasisLabel(listPart_, i % 2 ? QStringLiteral("font-size: 12.5px; color: #64748b; margin-bottom: 6px;")
                                                : QStringLiteral("font-size: 13.5px;"));
        notationRefs_ << l;
        list->addWidget(l);
    }
    notationAdds_ = emphasisLabel(listPart_, QStringLiteral("font-size: 13.5px;"));
    list->addWidget(notationAdds_);
    layout->addStretch();

    // Behaviour.
    connect(lock_, &QPushButton::clicked, this, [this] {
        if (actions_.lock) actions_.lock();
    });
    connect(discover_, &QPushButton::clicked, this, [this] { openGuide(false); });
    connect(settingsButton_, &QPushButton::toggled, this, [this](bool on) { toggleSettings(on); });
    connect(newRecord_, &QPushButton::clicked, this, [this] {
        // While the settings show, listPart_ is hidden and form_->isVisible() is false even if the
        // form was left open. This branch therefore closes the settings first and always opens the
        // form, instead of toggling it inside a hidden part.
        if (settings_->isVisible()) {
            toggleSettings(false);
            toggleForm(true);
        } else {
            toggleForm(!form_->isVisible());
        }
    });
    connect(create_, &QPushButton::clicked, this, [this] { submitForm(); });
    for (QLineEdit* f : {first_, last_, birth_}) connect(f, &QLineEdit::returnPressed, this, [this] { submitForm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { toggleForm(false); });
    // A hint, not a barrier: submitForm() does not look at it. A blank field, spaces included,
    // gives no warning, because the birth date may be left out of the check; other text warns when
    // parsePartialDate() cannot read it.
    connect(birth_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const std::string text = t.toStdString();
        birthWarning_->setVisible(!genogram::support::jsTrim(text).empty() &&
                                  !genogram::notation::parsePartialDate(text));
    });
    connect(restore_, &QPushButton::clicked, this, [this] { chooseRestoreFile(); });
    connect(initialsToggle_, &QPushButton::clicked, this, [this] {
        // initials_ is the reference and the button follows it. A checkable button has already
        // flipped itself when clicked arrives, so setChecked() brings the two back in line if they
        // ever differed.
        initials_ = !initials_;
        initialsToggle_->setChecked(initials_);
        const bool on = initials_;
        storage_.submit<Result<genogram::Done>>(
            [on](StorageContext& c) -> Result<genogram::Done> {
                if (!c.store) return Failure{c.openError.toStdString(), {}};
                return c.store->putSetting(genogram::storage::kSettingHomeInitials, Json(on));
            },
            this, [](Result<genogram::Done> r) {
                // A failed write is journaled and the chosen mode stays on screen; the next start
                // then reads whatever the store still holds.
                if (!r.ok()) journal::reportFailure(QStringLiteral("reglage-initiales"), r.failure());
            });
        model_->setInitials(initials_);
        retranslate();
    });
    // Queued, so the grid's own mouse or key handler has returned before openRecord runs and
    // possibly replaces this screen.
    connect(grid_, &HomeCardGrid::openRequested, this, [this](const QString& id) {
        if (actions_.openRecord) actions_.openRecord(id);
    }, Qt::QueuedConnection);
    connect(grid_, &HomeCardGrid::deleteRequested, this, [this](const QString& id) { askDelete(id); });
    connect(panelField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The verdict belonged to the previous text, so the first edit removes it. verifyCode()
        // has to block this signal when it empties the field, or its own success message would go
        // the same way.
        checkResult_.clear();
        panelVerify_->setEnabled(!t.trimmed().isEmpty());
        refreshPanel();
    });
    connect(panelField_, &QLineEdit::returnPressed, this, [this] { verifyCode(); });
    connect(panelVerify_, &QPushButton::clicked, this, [this] { verifyCode(); });
    connect(panelLater_, &QPushButton::clicked, this, [this] {
        // Puts the panel away for as long as this screen lives, since no method sets later_ back.
        // The explicit refreshPanel() is needed because clearing a field that is already empty
        // emits no textChanged.
        later_ = true;
        panelField_->clear();
        refreshPanel();
    });
    // The textChanged handler that manages this button has not run yet, and the field starts
    // empty.
    panelVerify_->setEnabled(false);

    onLanguageChange(this, [this] {
        model_->retranslate();
        retranslate();
    });
    // Needs model_ and the four notation labels to exist. loaded_ is still unset at this point,
    // which keeps the "no records" text from showing before the list has been read.
    retranslate();
    content_->hide();
    reload();
    // The guide opens by itself until it was once closed; when the store
    // cannot be read it counts as seen.
    const auto seen = keyValue_.get(kWelcomeKey);
    if (keyValue_.readable() && (!seen || *seen != "1")) {
        // The call waits for the event loop, so the guide opens after the constructor has returned
        // and window() gives the window the screen was placed in. The QPointer covers a screen
        // destroyed before that.
        QPointer<HomeScreen> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self) self->openGuide(true);
        }, Qt::QueuedConnection);
    }

    // Vault facts, last check and initials mode.
    struct Facts {
        bool exists = false;
        bool hasCode = false;
        std::optional<std::string> lastCheck;
        bool initials = false;
    };
    storage_.submit<Facts>(
        [](StorageContext& c) {
            Facts f;
            if (!c.vault || !c.store) return f;
            auto exists = c.vault->vaultExists();
            f.exists = exists.ok() && exists.value();
            auto code = c.vault->hasRecoveryCode();
            f.hasCode = code.ok() && code.value();
            auto last = c.store->getSetting(genogram::storage::kSettingRecoveryCheck);
            // A stored value of another type than string is treated as no check at all, so the
            // panel reports that the code was never checked.
            if (last.ok() && last.value() && last.value()->is_string()) f.lastCheck = last.value()->get<std::string>();
            auto initials = c.store->getSetting(genogram::storage::kSettingHomeInitials);
            f.initials = initials.ok() && initials.value() && initials.value()->is_boolean() &&
                         initials.value()->get<bool>();
            return f;
        },
        this, [this](Facts f) {
            vaultExists_ = f.exists;
            hasCode_ = f.hasCode;
            lastCheck_ = f.lastCheck;
            initials_ = f.initials;
            initialsToggle_->setChecked(initials_);
            model_->setInitials(initials_);
            lock_->setVisible(vaultExists_);
            retranslate();
            refreshPanel();
        });
}

// Serves more than language changes: reload(), the initials button and the restore steps call it
// to show new state. It reads members and changes none of them, so it can be called again at will.
// It ends with refreshList() and refreshPanel().
void HomeScreen::retranslate() {
    loadingText_->setText(tx("accueil.chargement"));
    brand_->setText(tx("marque.nom"));
    title_->setText(tx("marque.produit"));
    pill_->setText(QStringLiteral("🔒 ") + tx("accueil.local"));
    lock_->setText(QStringLiteral("🔒 ") + tx("accueil.verrouiller"));
    // Qt tooltips guess whether their text is rich text; escaping keeps a "<" in a translation
    // from being taken for a tag.
    lock_->setToolTip(tx("accueil.verrouiller.aide").toHtmlEscaped());
    discover_->setText(tx("accueil.decouvrir"));
    discover_->setToolTip(tx("accueil.decouvrir.aide").toHtmlEscaped());
    settingsButton_->setText(tx("accueil.reglages"));
    settingsButton_->setToolTip(tx("accueil.reglages.aide").toHtmlEscaped());
    newRecord_->setText(tx("accueil.nouveauDossier"));
    panelTitle_->setText(tx("secours.titre"));
    panelFieldLabel_->setText(tx("secours.champ"));
    panelField_->setAccessibleName(tx("secours.champ"));
    panelVerify_->setText(tx("secours.verifier"));
    panelLater_->setText(tx("secours.plusTard"));
    panelNote_->setText(tx("secours.sansPorte"));
    firstLabel_->setText(tx("accueil.form.prenom"));
    first_->setAccessibleName(tx("accueil.form.prenom"));
    lastLabel_->setText(tx("accueil.form.nom"));
    last_->setAccessibleName(tx("accueil.form.nom"));
    birthLabel_->setText(tx("accueil.form.naissance"));
    birth_->setAccessibleName(tx("accueil.form.naissance"));
    birth_->setPlaceholderText(tx("dates.exemple.naissance"));
    birthWarning_->setText(tx("dates.formatInconnu"));
    // Errors are kept as message keys, not as finished texts, so one that is on screen follows a
    // change of language. restoreError_ works the same way.
    formError_->setText(formErrorKey_.isEmpty() ? QString() : tx(formErrorKey_.toStdString()));
    create_->setText(tx("accueil.form.creer"));
    cancel_->setText(tx("accueil.form.annuler"));
    QString heading = tx("accueil.dossiers.titre");
    // Twelve records give the title followed by " · 12"; an empty list shows the title alone.
    if (!records().empty()) heading += QStringLiteral(" · ") + QString::number(records().size());
    recordsTitle_->setText(heading);
    grid_->setAccessibleName(tx("accueil.dossiers.titre"));
    restore_->setText(tx("accueil.restaurer"));
    restore_->setToolTip(tx("accueil.restaurer.aide").toHtmlEscaped());
    initialsToggle_->setIcon(lineIcon({{initials_ ? icon::kEyeOff : icon::kEye}}, QColor(theme::kText), 1.7, 16));
    initialsToggle_->setText(tx("accueil.initiales.court"));
    initialsToggle_->setAccessibleName(tx("accueil.initiales.bouton"));
    initialsToggle_->setToolTip(tx("accueil.initiales.aide").toHtmlEscaped());
    restoreErrorLabel_->setText(restoreError_.isEmpty() ? QString() : tx(restoreError_.toStdString()));
    restoreErrorLabel_->setVisible(!restoreError_.isEmpty());
    // The text is chosen even when no error is shown; listError_ alone decides whether the label
    // is visible.
    listErrorLabel_->setText(tx(storeDamaged_ ? std::string(genogram::storage::kStoreDamaged) : std::string("accueil.erreurListe")));
    listErrorLabel_->setVisible(listError_);
    setEmphasisText(empty_, genogram::i18n::translate("accueil.dossiers.vide"));
    refreshList();
    notationTitle_->setText(tx("accueil.notation.titre"));
    notationIntro_->setText(tx("accueil.notation.intro"));
    const char* refs[] = {"accueil.notation.mcgoldrick", "accueil.notation.mcgoldrick.detail", "accueil.notation.bowen",
                          "accueil.notation.bowen.detail"};
    for (int i = 0; i < 4; ++i) setEmphasisText(notationRefs_[i], genogram::i18n::translate(refs[i]));
    setEmphasisText(notationAdds_, genogram::i18n::translate("accueil.notation.ajouts"));
    refreshPanel();
}

// Reads the list again and rebuilds what depends on it. The store is inspected in the same task
// when the listing looks incomplete, so the answer carries both the records and the store's state
// and the screen never has to combine two replies.
void HomeScreen::reload() {
    struct Listing {
        Result<std::vector<RecordSummary>> records = std::vector<RecordSummary>{};
        StoreState store;
    };
    storage_.submit<Listing>(
        [](StorageContext& c) -> Listing {
            Listing out;
            // With no open store, the reason it failed to open becomes the listing's failure, so
            // both cases take the same path below.
            out.records = c.store ? c.store->listRecords() : Result<std::vector<RecordSummary>>(Failure{c.openError.toStdString(), {}});
            // A list read only in part calls for the store's own check.
            bool partial = !out.records.ok();
            if (out.records.ok()) {
                // A single unreadable record is enough to have the store inspected, although the
                // list itself was read.
                for (const auto& r : out.records.value()) partial = partial || r.illisible;
            }
            if (partial || c.damageSuspected) {
                out.store = inspectStore(c, true);
                // The inspection replaces the suspicion with its finding: a store found sound is
                // not inspected again at the next reload unless something new points to damage.
                c.damageSuspected = out.store.damaged;
            }
            return out;
        },
        this, [this](Listing listing) {
            loaded_ = true;
            loading_->hide();
            content_->show();
            storeDamaged_ = listing.store.damaged;
            // The keyboard stays where it was: on the same record, or on the
            // card that took the place of a deleted one.
            const QModelIndex before = grid_->currentIndex();
            // Must be read before setRecords() replaces the list, because the row may then stand
            // for another record. Afterwards only the row number of the old index is used.
            const std::string currentId = before.isValid() ? model_->record(before.row()).id : std::string();
            if (listing.records.ok()) {
                model_->setRecords(std::move(listing.records.value()));
                // A damaged store can still give a list; the cards are then shown together with
                // the damage message.
                listError_ = storeDamaged_;
            } else {
                qWarning().noquote() << "Lecture de la liste des dossiers impossible :" << qs(listing.records.failure().key);
                journal::reportFailure(QStringLiteral("liste-dossiers"), listing.records.failure());
                // Old cards are dropped on failure rather than left on screen. rowCount() is then
                // 0, which also skips putting the current card back.
                model_->setRecords({});
                listError_ = true;
            }
            if (before.isValid() && model_->rowCount() > 0) {
                int row = model_->rowOf(currentId);
                // Deleting row 1 of five leaves row 1 as the card that moved up. Deleting the last
                // one, row 4, leaves four cards, and the smaller of 4 and 3 picks the new last
                // row.
                if (row < 0) row = qMin(before.row(), model_->rowCount() - 1);
                grid_->setCurrentIndex(model_->index(row));
            }
            retranslate();
            emit listReloaded();
            if (storeDamaged_ && !storeCopyOffered_) {
                // Told once a session, with the copy to go back to when there is one.
                storeCopyOffered_ = true;
                // storeReplaced is called only when a copy was really put back; a declined or
                // failed offer leaves the screen as it is.
                offerStoreCopy(this, storage_, listing.store, [this](bool restored) {
                    if (restored && actions_.storeReplaced) actions_.storeReplaced();
                });
            } else if (!storeDamaged_ && listing.records.ok()) {
                // Reached when the list was read and no damage was found, so a store known to be
                // damaged is not copied. Unreadable cards alone do not prevent the copy.
                takeDailyStoreCopy(storage_, this);
            }
        });
}

const std::vector<RecordSummary>& HomeScreen::records() const { return model_->records(); }

void HomeScreen::refreshList() {
    const bool none = model_->rowCount() == 0;
    // The "no records" text must not appear before the first answer, beside the open form, or when
    // the list is empty because it could not be read.
    empty_->setVisible(loaded_ && none && !form_->isVisible() && !listError_);
    grid_->setVisible(!none);
}

void HomeScreen::refreshPanel() {
    if (!panel_) return;
    const auto timing = genogram::screens::recoveryCheckTiming(
        lastCheck_ ? std::optional<std::string_view>(*lastCheck_) : std::nullopt, genogram::support::nowMillis());
    // A check that has just passed is no longer due, which would hide the panel before its good
    // news is seen; the "bon" result keeps it up. later_ overrides both reasons.
    const bool shown = vaultExists_ && hasCode_ && !later_ && (timing.due || checkResult_ == QLatin1String("bon"));
    panel_->setVisible(shown);
    if (!shown) return;
    const std::string days = std::to_string(timing.days.value_or(0));
    // Three cases: due with a known last date, due without one, and not due. The last can occur
    // only when the panel stays up for a passed check, given the condition above.
    if (timing.due && timing.days && lastCheck_) panelText_->setText(tx("secours.due", {{"n", days}}));
    else if (timing.due) panelText_->setText(tx("secours.jamais"));
    else panelText_->setText(tx("secours.aJour", {{"n", days}}));
    panelResult_->setVisible(!checkResult_.isEmpty());
    if (checkResult_ == QLatin1String("bon")) {
        panelResult_->setText(tx("secours.bon"));
        panelResult_->setStyleSheet(QStringLiteral("font-size: 13px; color: #166534;"));
    } else if (checkResult_ == QLatin1String("mauvais")) {
        panelResult_->setText(tx("secours.mauvais"));
        panelResult_->setStyleSheet(QStringLiteral("font-size: 13px; color: #c46b6b;"));
    }
}

// Checks the typed code against the vault and, when it is right, records the time of the check in
// the store and in lastCheck_. Return in the field comes here too, even while the button is
// disabled, hence the test for a blank code.
void HomeScreen::verifyCode() {
    std::string code = panelField_->text().toStdString();
    if (genogram::support::jsTrim(code).empty()) return;
    storage_.submit<Result<bool>>(
        [code](StorageContext& c) mutable -> Result<bool> {
            Result<bool> out = c.vault ? c.vault->verifyRecoveryCode(code) : Result<bool>(Failure{"coffre", {}});
            // Wipes the task's own copy as soon as the vault has answered; the function's local
            // copy is wiped separately at its end, so a new copy of the code needs its own wipe.
            OPENSSL_cleanse(code.data(), code.size());
            if (out.ok() && out.value()) {
                auto stored = c.store->putSetting(genogram::storage::kSettingRecoveryCheck, Json(c.store->now()));
                if (!stored.ok()) {
                    // The code was right even if its date could not be saved, so the result stays
                    // good. The next start would then read the older date and may ask again.
                    journal::reportFailure(QStringLiteral("epreuve-recuperation"), stored.failure());
                }
            }
            return out;
        },
        this, [this](Result<bool> result) {
            const bool good = result.ok() && result.value();
            // An error during the check, such as a vault that is not there, is shown the same way
            // as a wrong code.
            checkResult_ = good ? QStringLiteral("bon") : QStringLiteral("mauvais");
            if (good) {
                // Updated here so that refreshPanel() sees the new date without another trip to
                // the store.
                lastCheck_ = genogram::support::formatIsoTime(genogram::support::nowMillis());
                // Emptying the field would otherwise run the textChanged handler, which erases
                // checkResult_ and with it the success message. As that handler is skipped, the
                // button is disabled by hand.
                const QSignalBlocker block(panelField_);
                panelField_->clear();
                panelVerify_->setEnabled(false);
            }
            refreshPanel();
        });
    OPENSSL_cleanse(code.data(), code.size());
}

// Hands showGuide() two functions, one that marks the guide as seen and one that opens the
// example. Both may run after this screen is gone, so they go through a QPointer.
void HomeScreen::openGuide(bool) {
    QPointer<HomeScreen> self(this);
    showGuide(
        window(),
        [self] {
            if (self) self->keyValue_.set(kWelcomeKey, "1");  // a failed write is ignored
        },
        [self] {
            if (self) self->openExample();
        });
}

void HomeScreen::openExample() {
    // A second request while the first is under way is dropped. The flag is cleared before the
    // result is examined, so a failure can be retried.
    if (exampleBusy_) return;
    exampleBusy_ = true;
    // Built here, in the language in use; the store keeps it only when no
    // example exists yet.
    auto built = genogram::document::buildExample(genogram::document::newRecordDocument(
        std::string(genogram::document::kExampleFirstName), std::string(genogram::document::kExampleLastName),
        std::string(genogram::document::kExampleBirthDate)));
    using Found = Result<genogram::storage::ExampleRecord>;
    storage_.submit<Found>(
        [built = std::move(built)](StorageContext& c) -> Found {
            if (!c.store) return Failure{c.openError.toStdString(), {}};
            // A failed build travels through the task as its result, so building and storing
            // errors reach the same handler below.
            if (!built.ok()) return built.failure();
            const auto document = built.value();
            return genogram::storage::findOrCreateExample(
                *c.store, [document](genogram::document::GenogramDocument) { return document; });
        },
        this, [this](Found found) {
            exampleBusy_ = false;
            if (!found.ok()) {
                const auto& f = found.failure();
                QString detail = qs(f.key);
                // Appends the parameter values to the key: a key "k" with one value "3" is logged
                // as "k 3".
                for (const auto& [name, value] : f.params) detail += QStringLiteral(" ") + qs(value);
                qWarning().noquote() << "Création du dossier d'exemple impossible :" << detail.trimmed();
                journal::reportFailure(QStringLiteral("creation-exemple"), f);
                return;
            }
            if (actions_.openRecord) actions_.openRecord(qs(found.value().id));
        });
}

// Closing discards the typed text and any error; opening leaves them alone. Clearing birth_ runs
// its textChanged handler, which also hides the date warning.
void HomeScreen::toggleForm(bool open) {
    if (!open) {
        first_->clear();
        last_->clear();
        birth_->clear();
        formErrorKey_.clear();
        formError_->hide();
    }
    form_->setVisible(open);
    if (open) first_->setFocus();
    // refreshList() looks at form_->isVisible(), so it has to come after setVisible().
    refreshList();
}

void HomeScreen::toggleSettings(bool shown) {
    // When this changes the button, toggled fires and calls this method again from inside. The
    // nested call finds the button already in that state, emits nothing more and ends the chain.
    settingsButton_->setChecked(shown);
    settings_->setVisible(shown);
    listPart_->setVisible(!shown);
    if (shown) settings_->refresh();
    // Another view starts at its top: the header is never left cut off.
    if (auto* scroll = qobject_cast<QScrollArea*>(content_)) scroll->verticalScrollBar()->setValue(0);
}

void HomeScreen::submitForm() {
    // Disabling create_ does not stop Return in the three fields, so this flag is what prevents
    // one form from creating two records.
    if (formBusy_) return;
    formBusy_ = true;
    formErrorKey_.clear();
    formError_->hide();
    create_->setEnabled(false);
    genogram::storage::Identity identity{first_->text().toStdString(), last_->text().toStdString(),
                                         birth_->text().toStdString()};
    using Created = Result<genogram::storage::PatientRecord>;
    storage_.submit<Created>(
        [identity](StorageContext& c) -> Created {
            if (!c.store) return Failure{c.openError.toStdString(), {}};
            return c.store->createRecord(identity);
        },
        this, [this](Created created) {
            formBusy_ = false;
            create_->setEnabled(true);
            if (!created.ok()) {
                // Stored besides being shown, so that retranslate() can write the message again.
                // The form stays open with its text, ready for another try.
                formErrorKey_ = QStringLiteral("accueil.form.echec");
                formError_->setText(tx("accueil.form.echec"));
                formError_->show();
                journal::reportFailure(QStringLiteral("creation-dossier"), created.failure());
                return;
            }
            // Done before opening the record, so the form is empty and closed when the user comes
            // back to this screen.
            toggleForm(false);
            if (actions_.openRecord) actions_.openRecord(qs(created.value().id));
        });
}

// Asks first and deletes on a yes. The question uses the name as the current initials mode shows
// it, so it does not reveal a full name that the cards hide.
void HomeScreen::askDelete(const QString& recordId) {
    const int row = model_->rowOf(recordId.toStdString());
    // The id may have left the list since the card was drawn; there is then nothing to ask about.
    if (row < 0) return;
    const RecordSummary& record = model_->record(row);
    QString question;
    if (record.illisible) {
        question = tx("accueil.dossiers.illisible.confirme");
    } else {
        std::string name = genogram::screens::recordDisplayName(record, initials_);
        // A nameless record gets a label from recordDisplayName(), which would read badly inside
        // the question, so another wording takes its place. The comparison works on translated
        // text and needs both sides in the same language.
        if (name == genogram::i18n::translate("notation.sansNom")) name = genogram::i18n::translate("accueil.dossiers.ceDossier");
        question = tx("accueil.dossiers.confirmeSuppression", {{"nom", name}});
    }
    // Copied because the answer comes later: record refers into the model, and a reload in the
    // meantime replaces that list.
    const std::string id = record.id;
    QPointer<HomeScreen> self(this);
    askConfirmation(window(), question, [self, id](bool yes) {
        if (!yes || !self) return;
        self->storage_.submit<Result<genogram::Done>>(
            [id](StorageContext& c) -> Result<genogram::Done> {
                if (!c.store) return Failure{c.openError.toStdString(), {}};
                return c.store->deleteRecord(id);
            },
            self, [self](Result<genogram::Done> done) {
                if (!done.ok()) {
                    qWarning().noquote() << "Suppression du dossier impossible :" << qs(done.failure().key);
                    journal::reportFailure(QStringLiteral("suppression-dossier"), done.failure());
                    showAlert(self->window(), tx("accueil.erreurListe"));
                }
                // Runs after a failure too, so the cards show what the store really holds. It also
                // moves the current card to the neighbour of a deleted one.
                self->reload();
            });
    });
}

void HomeScreen::chooseRestoreFile() {
    QPointer<HomeScreen> self(this);
    const QString path = askOpenPath(window(), tx("accueil.restaurer"), QStringLiteral("JSON (*.json);;* (*)"));
    // The screen may be destroyed while the file dialog is open, so self is tested before any
    // member is used.
    if (!self || path.isEmpty()) return;
    restoreFile(path);
}

// Keeps the flag, the button and the cursor in step. Every way out of a restore has to pass
// through here with false, or the button stays disabled and restoreFile() refuses the next file.
void HomeScreen::setRestoring(bool busy) {
    restoring_ = busy;
    restore_->setEnabled(!busy);
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void HomeScreen::restoreFile(const QString& path) {
    if (restoring_) return;
    setRestoring(true);
    restoreError_.clear();
    // Hides the message of an earlier attempt right away, before the new file is read.
    retranslate();
    restoreStep(path);
}

void HomeScreen::restoreStep(const QString& path) {
    using genogram::storage::BackupReader;
    // The home screen's own cap: larger than any backup of ours, small enough
    // never to exhaust the machine.
    const genogram::storage::BackupReadOptions options{BackupReader::restore, genogram::storage::kMaxRestoreBytes, 0};
    readBackupFile(
        storage_, this, path, options,
        // The wait cursor while the file is read, not while the user is asked.
        [this](bool busy) { setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor); },
        [this](BackupReadingEnd end) {
            // An accepted backup is still busy until finishRestore() has stored it, so restoring_
            // is not released in that case. Unreadable files go to restoreFailed() and its fixed
            // message in the page, while other refusals show their own message in an alert.
            switch (end.kind) {
                case BackupReadingEnd::Kind::accepted: return finishRestore(end.reading);
                case BackupReadingEnd::Kind::declined: return setRestoring(false);
                case BackupReadingEnd::Kind::refused:
                    if (end.unreadable) return restoreFailed(end.detail);
                    setRestoring(false);
                    showAlert(window(), end.message);
                    return;
            }
        });
}

// Stores an accepted backup as a new record; no existing one is replaced. The shared pointer held
// by the task keeps the parsed backup alive until then. The document is moved out of it, so the
// reading can be used for one insertion only.
void HomeScreen::finishRestore(std::shared_ptr<genogram::storage::BackupImport> reading) {
    using Restored = Result<genogram::storage::PatientRecord>;
    storage_.submit<Restored>(
        [reading](StorageContext& c) -> Restored {
            if (!c.store) return Failure{c.openError.toStdString(), {}};
            auto& read = reading->result();
            // The whole record is built first and written once, under a new id.
            return c.store->insertNewRecord(
                genogram::storage::recordFromBackup(*read.content, std::move(*read.document)));
        },
        this, [this](Restored restored) {
            // The translated reason goes to restoreFailed() for the log; the page shows its
            // general message instead.
            if (!restored.ok()) return restoreFailed(tx(restored.failure().key));
            setRestoring(false);
            reload();
        });
}

// Common end for an unreadable file and a failed insertion. The reason is logged, and the user
// sees the text behind restoreError_, which stays until the next restore begins. retranslate()
// shows it at once, without waiting for the answer to reload().
void HomeScreen::restoreFailed(const QString& why) {
    setRestoring(false);
    qWarning().noquote() << "Restauration impossible :" << why;
    restoreError_ = QStringLiteral("accueil.restaurer.illisible");
    retranslate();
    reload();
}

}  // namespace duradozedi
