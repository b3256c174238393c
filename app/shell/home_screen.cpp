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
#include "storage/restore.h"
#include "support/js_number.h"
#include "support/text.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Json;
using genogram::Result;
using genogram::storage::RecordSummary;

namespace {

constexpr std::string_view kWelcomeKey = "vuvezoduzo-bienvenue-vue";


// The button covering a record's card: its round badge, its name and its age,
// painted as plain text.
class RecordButton final : public QAbstractButton {
public:
    RecordButton(QString letter, QString name, QString age, QWidget* parent)
        : QAbstractButton(parent), letter_(std::move(letter)), name_(std::move(name)), age_(std::move(age)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(50);
    }
    QSize sizeHint() const override { return {260, 50}; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            p.setPen(QPen(QColor(0x5b, 0x8d, 0xb8), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        const QRectF badge(4, (height() - 38) / 2.0, 38, 38);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xea, 0xf1, 0xf7));
        p.drawEllipse(badge);
        QFont f = font();
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x44, 0x6e, 0x96));
        p.drawText(badge, Qt::AlignCenter, letter_);
        const int left = 54;
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(QColor(0x1f, 0x29, 0x37));
        const QFontMetrics nameMetrics(f);
        p.drawText(QRect(left, height() / 2 - nameMetrics.height(), width() - left, nameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignBottom, nameMetrics.elidedText(name_, Qt::ElideRight, width() - left));
        f.setPixelSize(12);
        f.setWeight(QFont::Normal);
        p.setFont(f);
        p.setPen(QColor(0x64, 0x74, 0x8b));
        const QFontMetrics ageMetrics(f);
        p.drawText(QRect(left, height() / 2 + 2, width() - left, ageMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                   ageMetrics.elidedText(age_, Qt::ElideRight, width() - left));
    }

private:
    QString letter_, name_, age_;
};


}  // namespace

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
    grid_ = new QWidget(listPart_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(10);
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
    connect(birth_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const std::string text = t.toStdString();
        birthWarning_->setVisible(!genogram::support::jsTrim(text).empty() &&
                                  !genogram::notation::parsePartialDate(text));
    });
    connect(restore_, &QPushButton::clicked, this, [this] { chooseRestoreFile(); });
    connect(initialsToggle_, &QPushButton::clicked, this, [this] {
        initials_ = !initials_;
        initialsToggle_->setChecked(initials_);
        const bool on = initials_;
        storage_.submit<Result<genogram::Done>>(
            [on](StorageContext& c) -> Result<genogram::Done> {
                if (!c.store) return Failure{c.openError.toStdString(), {}};
                return c.store->putSetting(genogram::storage::kSettingHomeInitials, Json(on));
            },
            this, [](Result<genogram::Done> r) {
                if (!r.ok()) journal::reportFailure(QStringLiteral("reglage-initiales"), r.failure());
            });
        retranslate();
        rebuildCards();
    });
    connect(panelField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        checkResult_.clear();
        panelVerify_->setEnabled(!t.trimmed().isEmpty());
        refreshPanel();
    });
    connect(panelField_, &QLineEdit::returnPressed, this, [this] { verifyCode(); });
    connect(panelVerify_, &QPushButton::clicked, this, [this] { verifyCode(); });
    connect(panelLater_, &QPushButton::clicked, this, [this] {
        later_ = true;
        panelField_->clear();
        refreshPanel();
    });
    panelVerify_->setEnabled(false);

    onLanguageChange(this, [this] {
        retranslate();
        rebuildCards();
    });
    retranslate();
    content_->hide();
    reload();
    // The guide opens by itself until it was once closed; when the store
    // cannot be read it counts as seen.
    const auto seen = keyValue_.get(kWelcomeKey);
    if (keyValue_.readable() && (!seen || *seen != "1")) {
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
            lock_->setVisible(vaultExists_);
            retranslate();
            rebuildCards();
            refreshPanel();
        });
}

void HomeScreen::retranslate() {
    loadingText_->setText(tx("accueil.chargement"));
    brand_->setText(tx("marque.nom"));
    title_->setText(tx("marque.produit"));
    pill_->setText(QStringLiteral("🔒 ") + tx("accueil.local"));
    lock_->setText(QStringLiteral("🔒 ") + tx("accueil.verrouiller"));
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
    formError_->setText(formErrorKey_.isEmpty() ? QString() : tx(formErrorKey_.toStdString()));
    create_->setText(tx("accueil.form.creer"));
    cancel_->setText(tx("accueil.form.annuler"));
    QString heading = tx("accueil.dossiers.titre");
    if (!records_.empty()) heading += QStringLiteral(" · ") + QString::number(records_.size());
    recordsTitle_->setText(heading);
    restore_->setText(tx("accueil.restaurer"));
    restore_->setToolTip(tx("accueil.restaurer.aide").toHtmlEscaped());
    initialsToggle_->setIcon(lineIcon({{initials_ ? icon::kEyeOff : icon::kEye}}, QColor(theme::kText), 1.7, 16));
    initialsToggle_->setText(tx("accueil.initiales.court"));
    initialsToggle_->setAccessibleName(tx("accueil.initiales.bouton"));
    initialsToggle_->setToolTip(tx("accueil.initiales.aide").toHtmlEscaped());
    restoreErrorLabel_->setText(restoreError_.isEmpty() ? QString() : tx(restoreError_.toStdString()));
    restoreErrorLabel_->setVisible(!restoreError_.isEmpty());
    listErrorLabel_->setText(tx(storeDamaged_ ? std::string(genogram::storage::kStoreDamaged) : std::string("accueil.erreurListe")));
    listErrorLabel_->setVisible(listError_);
    setEmphasisText(empty_, genogram::i18n::translate("accueil.dossiers.vide"));
    empty_->setVisible(loaded_ && records_.empty() && !form_->isVisible() && !listError_);
    notationTitle_->setText(tx("accueil.notation.titre"));
    notationIntro_->setText(tx("accueil.notation.intro"));
    const char* refs[] = {"accueil.notation.mcgoldrick", "accueil.notation.mcgoldrick.detail", "accueil.notation.bowen",
                          "accueil.notation.bowen.detail"};
    for (int i = 0; i < 4; ++i) setEmphasisText(notationRefs_[i], genogram::i18n::translate(refs[i]));
    setEmphasisText(notationAdds_, genogram::i18n::translate("accueil.notation.ajouts"));
    refreshPanel();
}

void HomeScreen::reload() {
    struct Listing {
        Result<std::vector<RecordSummary>> records = std::vector<RecordSummary>{};
        StoreState store;
    };
    storage_.submit<Listing>(
        [](StorageContext& c) -> Listing {
            Listing out;
            out.records = c.store ? c.store->listRecords() : Result<std::vector<RecordSummary>>(Failure{c.openError.toStdString(), {}});
            // A list read only in part calls for the store's own check.
            bool partial = !out.records.ok();
            if (out.records.ok()) {
                for (const auto& r : out.records.value()) partial = partial || r.illisible;
            }
            if (partial || c.damageSuspected) {
                out.store = inspectStore(c, true);
                c.damageSuspected = out.store.damaged;
            }
            return out;
        },
        this, [this](Listing listing) {
            loaded_ = true;
            loading_->hide();
            content_->show();
            storeDamaged_ = listing.store.damaged;
            if (listing.records.ok()) {
                records_ = std::move(listing.records.value());
                listError_ = storeDamaged_;
            } else {
                qWarning().noquote() << "Lecture de la liste des dossiers impossible :" << qs(listing.records.failure().key);
                journal::reportFailure(QStringLiteral("liste-dossiers"), listing.records.failure());
                records_.clear();
                listError_ = true;
            }
            retranslate();
            rebuildCards();
            emit listReloaded();
            if (storeDamaged_ && !storeCopyOffered_) {
                // Told once a session, with the copy to go back to when there is one.
                storeCopyOffered_ = true;
                offerStoreCopy(this, storage_, listing.store, [this](bool restored) {
                    if (restored && actions_.storeReplaced) actions_.storeReplaced();
                });
            } else if (!storeDamaged_ && listing.records.ok()) {
                takeDailyStoreCopy(storage_, this);
            }
        });
}

QWidget* HomeScreen::makeCard(const RecordSummary& record, const genogram::notation::CalendarDay& today) {
    auto* card = new QFrame(grid_);
    card->setObjectName(QStringLiteral("carte"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 10, 10);
    const QString name = qs(genogram::screens::recordDisplayName(record, initials_));
    auto* bin = makeButton(card, ButtonKind::danger);
    bin->setIcon(lineIcon({{icon::kTrash}}, QColor(theme::kDanger), 1.8, 18));
    bin->setIconSize(QSize(18, 18));
    bin->setObjectName(QStringLiteral("supprimer"));
    if (record.illisible) {
        card->setStyleSheet(QStringLiteral("#carte { border: 1px solid #c46b6b; border-radius: 12px; background: white; }"));
        auto* badge = plainLabel(card, QStringLiteral(
            "background: #fbeeee; color: #c46b6b; border-radius: 19px; font-size: 17px; font-weight: 700;"), false);
        badge->setFixedSize(38, 38);
        badge->setAlignment(Qt::AlignCenter);
        badge->setText(QStringLiteral("⚠"));
        auto* text = new QVBoxLayout();
        auto* title = plainLabel(card, QStringLiteral("font-size: 15px; font-weight: 600; color: #c46b6b;"));
        title->setText(tx("accueil.dossiers.illisible.titre"));
        auto* detail = plainLabel(card, QStringLiteral("font-size: 12.5px; color: #64748b;"));
        detail->setText(tx("accueil.dossiers.illisible.detail"));
        text->addWidget(title);
        text->addWidget(detail);
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addLayout(text, 1);
        bin->setAccessibleName(tx("accueil.dossiers.illisible.supprimer"));
        bin->setToolTip(bin->accessibleName().toHtmlEscaped());
    } else {
        card->setStyleSheet(QStringLiteral(
            "#carte { border: 1px solid #d6dee6; border-radius: 12px; background: white; }"
            "#carte:hover { border-color: #5b8db8; }"));
        auto* open = new RecordButton(qs(genogram::screens::recordBadgeLetter(record)), name,
                                      qs(genogram::screens::recordAgeLine(record, today)), card);
        open->setObjectName(QStringLiteral("ouvrir"));
        open->setAccessibleName(tx("accueil.dossiers.ouvrir", {{"nom", name.toStdString()}}));
        row->addWidget(open, 1);
        const QString id = qs(record.id);
        connect(open, &QAbstractButton::clicked, this, [this, id] {
            if (actions_.openRecord) actions_.openRecord(id);
        });
        bin->setAccessibleName(tx("accueil.dossiers.supprimer", {{"nom", name.toStdString()}}));
        bin->setToolTip(bin->accessibleName().toHtmlEscaped());
        // Reading order: the card, then its bin.
        QWidget::setTabOrder(open, bin);
    }
    row->addWidget(bin, 0, Qt::AlignVCenter);
    connect(bin, &QPushButton::clicked, this, [this, record] { askDelete(record); });
    return card;
}

void HomeScreen::rebuildCards() {
    for (QWidget* c : cards_) {
        c->hide();
        c->deleteLater();
    }
    cards_.clear();
    const auto today = genogram::notation::todayLocal();
    for (const RecordSummary& r : records_) cards_ << makeCard(r, today);
    columns_ = 0;
    layoutCards();
    empty_->setVisible(loaded_ && records_.empty() && !form_->isVisible() && !listError_);
    grid_->setVisible(!records_.empty());
}

void HomeScreen::layoutCards() {
    const int width = qMax(1, grid_->width() > 0 ? grid_->width() : listPart_->width());
    const int columns = qMax(1, (width + 10) / (320 + 10));
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* c : cards_) gridLayout_->removeWidget(c);
    for (int i = 0; i < cards_.size(); ++i) gridLayout_->addWidget(cards_[i], i / columns, i % columns);
    for (int c = 0; c < 4; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

void HomeScreen::refreshPanel() {
    if (!panel_) return;
    const auto timing = genogram::screens::recoveryCheckTiming(
        lastCheck_ ? std::optional<std::string_view>(*lastCheck_) : std::nullopt, genogram::support::nowMillis());
    const bool shown = vaultExists_ && hasCode_ && !later_ && (timing.due || checkResult_ == QLatin1String("bon"));
    panel_->setVisible(shown);
    if (!shown) return;
    const std::string days = std::to_string(timing.days.value_or(0));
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

void HomeScreen::verifyCode() {
    std::string code = panelField_->text().toStdString();
    if (genogram::support::jsTrim(code).empty()) return;
    storage_.submit<Result<bool>>(
        [code](StorageContext& c) mutable -> Result<bool> {
            Result<bool> out = c.vault ? c.vault->verifyRecoveryCode(code) : Result<bool>(Failure{"coffre", {}});
            OPENSSL_cleanse(code.data(), code.size());
            if (out.ok() && out.value()) {
                auto stored = c.store->putSetting(genogram::storage::kSettingRecoveryCheck, Json(c.store->now()));
                if (!stored.ok()) {
                    journal::reportFailure(QStringLiteral("epreuve-recuperation"), stored.failure());
                }
            }
            return out;
        },
        this, [this](Result<bool> result) {
            const bool good = result.ok() && result.value();
            checkResult_ = good ? QStringLiteral("bon") : QStringLiteral("mauvais");
            if (good) {
                lastCheck_ = genogram::support::formatIsoTime(genogram::support::nowMillis());
                const QSignalBlocker block(panelField_);
                panelField_->clear();
                panelVerify_->setEnabled(false);
            }
            refreshPanel();
        });
    OPENSSL_cleanse(code.data(), code.size());
}

void HomeScreen::openGuide(bool) {
    QPointer<HomeScreen> self(this);
    showGuide(window(), [self] {
        if (self) self->keyValue_.set(kWelcomeKey, "1");  // a failed write is ignored
    });
}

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
    empty_->setVisible(loaded_ && records_.empty() && !form_->isVisible() && !listError_);
}

void HomeScreen::toggleSettings(bool shown) {
    settingsButton_->setChecked(shown);
    settings_->setVisible(shown);
    listPart_->setVisible(!shown);
    if (shown) settings_->refresh();
    // Another view starts at its top: the header is never left cut off.
    if (auto* scroll = qobject_cast<QScrollArea*>(content_)) scroll->verticalScrollBar()->setValue(0);
}

void HomeScreen::submitForm() {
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
                formErrorKey_ = QStringLiteral("accueil.form.echec");
                formError_->setText(tx("accueil.form.echec"));
                formError_->show();
                journal::reportFailure(QStringLiteral("creation-dossier"), created.failure());
                return;
            }
            toggleForm(false);
            if (actions_.openRecord) actions_.openRecord(qs(created.value().id));
        });
}

void HomeScreen::askDelete(const RecordSummary& record) {
    QString question;
    if (record.illisible) {
        question = tx("accueil.dossiers.illisible.confirme");
    } else {
        std::string name = genogram::screens::recordDisplayName(record, initials_);
        if (name == genogram::i18n::translate("notation.sansNom")) name = genogram::i18n::translate("accueil.dossiers.ceDossier");
        question = tx("accueil.dossiers.confirmeSuppression", {{"nom", name}});
    }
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
                self->reload();
            });
    });
}

void HomeScreen::chooseRestoreFile() {
    QPointer<HomeScreen> self(this);
    const QString path = askOpenPath(window(), tx("accueil.restaurer"), QStringLiteral("JSON (*.json);;* (*)"));
    if (!self || path.isEmpty()) return;
    restoreFile(path);
}

void HomeScreen::setRestoring(bool busy) {
    restoring_ = busy;
    restore_->setEnabled(!busy);
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void HomeScreen::restoreFile(const QString& path) {
    if (restoring_) return;
    setRestoring(true);
    restoreError_.clear();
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
            if (!restored.ok()) return restoreFailed(tx(restored.failure().key));
            setRestoring(false);
            reload();
        });
}

void HomeScreen::restoreFailed(const QString& why) {
    setRestoring(false);
    qWarning().noquote() << "Restauration impossible :" << why;
    restoreError_ = QStringLiteral("accueil.restaurer.illisible");
    retranslate();
    reload();
}

}  // namespace duradozedi
