/*
 * Builds the settings page once, then redraws it from a few members. The constructor creates the
 * widgets and their connections; retranslate() writes the translated texts and also applies the
 * state: the chosen delay, the update step and whether the error journal's box shows. The update
 * handlers change that state and end in setUpdateStep(), which redraws. Store access goes through
 * storage_.submit as a job plus a callback that receives its result. The constructor reads neither
 * the store nor the journal, so refresh() has to be called for the stored delay and the error
 * count to appear.
 */
#include "shell/settings_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSysInfo>
#include <QVBoxLayout>

#include "i18n/language.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "shell/terms_gate.h"
#include "ui/ui.h"
#include "screens/error_journal.h"

namespace duradozedi {

using genogram::Failure;
using genogram::Json;
using genogram::Result;

namespace {

const QString kSection = QStringLiteral("font-size: 15px; font-weight: 700; color: #1f2937; border: none;");
const QString kBody = QStringLiteral("font-size: 14px; border: none;");
// Minutes, in the order of the menu. 0 stands for no automatic lock and gets its own wording in
// retranslate().
constexpr int kDelays[] = {5, 10, 15, 30, 0};

}  // namespace

// One match is enough: Qt reports the kernel of Apple's systems as "darwin", whatever product name
// it gives. This answers for the platform alone; retranslate() also asks the update service before
// it shows the check.
bool platformInstallsUpdates() {
    const QString kernel = QSysInfo::kernelType().toLower();
    return QSysInfo::productType().toLower().contains(QLatin1String("mac")) || kernel.contains(QLatin1String("darwin"));
}

// The widget pointers start null and retranslate() uses them without a test, so a new widget must
// be created before the call at the end. `lockDelayChanged` may be empty.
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
        auto* box = new QFrame(this);
        box->setObjectName(QLatin1String(name));
        // The rule names the box by its object name, as in "QFrame#section-langue". A bare QFrame
        // rule would also draw a border around the labels inside, since QLabel derives from
        // QFrame.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #e5e7eb; border-radius: 8px; "
                                          "background: #fafafa; }")
                               .arg(QLatin1String(name)));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 16, 16, 16);
        inner->setSpacing(8);
        // `title` is a reference to the caller's member, so this line is what fills
        // languageTitle_, lockTitle_ and the others.
        title = plainLabel(box, kSection);
        inner->addWidget(title);
        layout->addWidget(box);
        return std::pair{box, inner};
    };

    auto [languageBox, languageLayout] = section("section-langue", languageTitle_);
    languageHelp_ = plainLabel(languageBox, kBody);
    language_ = new QComboBox(languageBox);
    language_->setObjectName(QStringLiteral("langue"));
    // The code travels as item data. The handler and retranslate() both go by it, so the order of
    // the languages is free to change.
    for (const auto& l : genogram::i18n::languages()) language_->addItem(qs(l.name), qs(l.code));
    languageTitle_->setBuddy(language_);
    languageLayout->addWidget(languageHelp_);
    languageLayout->addWidget(language_, 0, Qt::AlignLeft);

    auto [lockBox, lockLayout] = section("section-verrouillage", lockTitle_);
    lockBox->setProperty("visite", QStringLiteral("reglages-verrouillage"));
    auto* lockRow = new QHBoxLayout();
    lockBefore_ = plainLabel(lockBox, kBody, false);
    delayBox_ = new QComboBox(lockBox);
    delayBox_->setObjectName(QStringLiteral("delai"));
    lockAfter_ = plainLabel(lockBox, kBody, false);
    lockBefore_->setBuddy(delayBox_);
    lockRow->addWidget(lockBefore_);
    lockRow->addWidget(delayBox_);
    lockRow->addWidget(lockAfter_);
    lockRow->addStretch();
    lockLayout->addLayout(lockRow);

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
    // The layout order differs from the order of creation: the status line sits between the text
    // and the buttons.
    updateLayout->addWidget(updateBody_);
    updateLayout->addWidget(updateLine_);
    updateLayout->addLayout(updateRow);
    updateLayout->addWidget(updateMail_);

    auto [journalBox, journalLayout] = section("section-journal", journalTitle_);
    // Kept as a member because the box disappears as a whole when the journal is empty.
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

    // `activated` answers to the user's choice alone. With currentIndexChanged, the clear() and
    // setCurrentIndex() calls in retranslate() would run these handlers too, and a mere redraw
    // would write a delay to the store.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        genogram::i18n::setLanguage(language_->itemData(index).toString().toStdString());
    });
    connect(delayBox_, &QComboBox::activated, this, [this](int index) {
        const int minutes = delayBox_->itemData(index).toInt();
        delay_ = minutes;
        // The new delay is passed on at once, before the write has finished. If the write fails
        // the failure is journalled and delay_ keeps the choice, until the next refresh() reads
        // the store again.
        if (lockDelayChanged_) lockDelayChanged_(minutes);
        storage_.submit<Result<genogram::Done>>(
            [minutes](StorageContext& c) -> Result<genogram::Done> {
                // Without an open store there is nothing to write to; the reason the opening
                // failed becomes this write's failure.
                if (!c.store) return Failure{c.openError.toStdString(), {}};
                return c.store->putSetting(genogram::storage::kSettingAutoLock, Json(minutes));
            },
            this, [](Result<genogram::Done> r) {
                if (!r.ok()) journal::reportFailure(QStringLiteral("reglage-verrouillage"), r.failure());
            });
    });
    connect(check_, &QPushButton::clicked, this, [this] {
        // Forgets the update found earlier, so that nothing is left to install while a new check
        // runs or after it fails.
        update_.reset();
        setUpdateStep(QStringLiteral("verification"));
        // The service is given no context object, so the callback carries its own guard against a
        // view destroyed in the meantime. An error comes first, then an update; neither of them
        // means that the program is up to date.
        updates_.check([self = QPointer<SettingsView>(this)](std::optional<UpdateInfo> update, std::optional<QString> error) {
            if (!self) return;
            if (error) {
                journal::report(QStringLiteral("mise-a-jour"), *error);
                self->setUpdateStep(QStringLiteral("erreur"), *error);
            } else if (update) {
                // Must precede setUpdateStep(): the redraw shows the install button only if
                // update_ already holds a value.
                self->update_ = update;
                self->setUpdateStep(QStringLiteral("disponible"), update->version);
            } else {
                self->setUpdateStep(QStringLiteral("aucune"));
            }
        });
    });
    connect(install_, &QPushButton::clicked, this, [this] {
        if (!update_) return;
        // Leaving the step "disponible" hides the install button, which prevents a second click
        // during the download.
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
        // Counts again, which brings the number to 0 and hides the box once the journal is empty.
        refresh();
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

// Redraws twice: at once with the new error count and the delay known so far, then again when the
// stored delay arrives from the store.
void SettingsView::refresh() {
    // Every error counts, repeats included.
    double errors = 0;
    // `fois` is the number of times an entry occurred: two entries with 3 and 1 count as 4 errors.
    for (const auto& e : journal::entries()) errors += e.fois;
    journalCount_ = static_cast<int>(errors);
    storage_.submit<int>(
        [](StorageContext& c) {
            if (!c.store) return 15;
            auto stored = c.store->getSetting(genogram::storage::kSettingAutoLock);
            // Fifteen minutes stand in for a missing store, a failed read, an absent setting or a
            // value that is not a number. A stored 0 is a real choice and passes through
            // unchanged.
            if (stored.ok() && stored.value() && stored.value()->is_number()) return stored.value()->get<int>();
            return 15;
        },
        this, [this](int minutes) {
            delay_ = minutes;
            retranslate();
        });
    retranslate();
}

// `step` is also the end of a translation key: "disponible" leads to "maj.disponible", with
// `detail` put into the text. Leaving `detail` out clears the one from the step before.
void SettingsView::setUpdateStep(const QString& step, const QString& detail) {
    updateStep_ = step;
    updateDetail_ = detail;
    retranslate();
}

void SettingsView::retranslate() {
    heading_->setText(tx("accueil.reglages"));
    languageTitle_->setText(tx("reglages.langue.titre"));
    languageHelp_->setText(tx("reglages.langue.aide"));
    language_->setAccessibleName(tx("reglages.langue.choixAria"));
    const int current = language_->findData(qs(genogram::i18n::currentLanguage()));
    if (current >= 0) language_->setCurrentIndex(current);
    lockTitle_->setText(tx("reglages.coffre.titre"));
    lockBefore_->setText(tx("reglages.coffre.verrouApres"));
    lockAfter_->setText(tx("reglages.coffre.inactivite"));
    // The entries hold translated text, so they are built anew. That loses the selection, which
    // delay_ then restores: 15 is found at index 2.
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
    // Both conditions are needed. When either fails, the check, install button and status line
    // stay hidden and the other way to receive updates is shown.
    const bool installs = platformInstallsUpdates() && updates_.canInstall();
    // The installed version is always told; where the program cannot install
    // updates itself, the way to receive them replaces the check.
    updateBody_->setText(tx("reglages.maj.corps", {{"version", version}}));
    updateMail_->setText(tx("reglages.maj.parCourriel"));
    updateMail_->setVisible(!installs);
    check_->setVisible(installs);
    check_->setText(tx("reglages.maj.verifier"));
    install_->setText(tx("reglages.maj.installer"));
    // The step is tested as well as the update, because update_ keeps its value during the
    // download and after it.
    install_->setVisible(installs && update_.has_value() && updateStep_ == QLatin1String("disponible"));
    updateLine_->setVisible(installs && !updateStep_.isEmpty());
    // Before the first check there is no step, hence no key to translate.
    if (!updateStep_.isEmpty()) {
        const std::string key = "maj." + updateStep_.toStdString();
        updateLine_->setText(tx(key, {{"detail", updateDetail_.toStdString()}}));
        // Green once installed, red for an error, grey for the steps in between.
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
