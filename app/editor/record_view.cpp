#include "editor/record_view.h"

#include "storage/anonymize.h"
#include "storage/storage_errors.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/canvas/canvas_focus_ring.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/file_actions.h"
#include "editor/canvas/halo.h"
#include "editor/cards/household_panel.h"
#include "editor/cards/link_card.h"
#include "editor/cards/person_card.h"
#include "editor/files/actions_menu.h"
#include "editor/files/print_preview.h"
#include "editor/files/summary_sheet.h"
#include "editor/files/backup_mirror.h"
#include "editor/files/status_badge.h"
#include "ui/popover_menu.h"
#include "editor/files/import_action.h"
#include "editor/files/image_export.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/changes_panel.h"
#include "editor/session_changes.h"
#include "editor/panels/layers_panel.h"
#include "editor/panels/year_control.h"
#include "editor/panels/search_box.h"
#include "ui/icons.h"
#include "render/print_sheet.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"
#include "shell/guide_dialog.h"
#include "shell/help_window.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

namespace {

struct Loaded {
    bool found = false;
    std::optional<genogram::Failure> failure;
    std::shared_ptr<genogram::storage::PatientRecord> record;
    // The record as first opened on an earlier day, and that day.
    bool previousFailed = false;
    std::optional<genogram::document::GenogramDocument> previous;
    std::string previousDay;
    std::vector<std::pair<QString, genogram::Failure>> journalled;  // reported on the GUI thread
};

RecordView::Today& todaySeam() {
    static RecordView::Today today;
    return today;
}

QDate localToday() { return todaySeam() ? todaySeam()() : QDate::currentDate(); }

const char* kUndoIcon = "M9 14 4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11";
const char* kRedoIcon = "M15 14l5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13";

QIcon historyIcon(const char* path) {
    QIcon icon = lineIcon({{path}}, QColor("#475569"), 2, 18);
    const QIcon off = lineIcon({{path}}, QColor("#CBD5E1"), 2, 18);
    for (const auto& size : off.availableSizes()) icon.addPixmap(off.pixmap(size), QIcon::Disabled);
    return icon;
}

// A text the user is typing in keeps its own keys (its own undo included).
bool typingInText(QWidget* w) {
    if (w == nullptr) return false;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w)) {
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
    return false;
}

// The opening of the day is kept (the record as it is before this session
// changes it), and the last earlier day's read back for "Depuis la dernière
// séance". Neither failure stops the record from opening.
void noteOpening(StorageContext& c, const std::string& id, const std::string& day, Loaded& out) {
    const auto noted = c.store->noteOpening(id, out.record->document, day);
    if (!noted.ok()) out.journalled.emplace_back(QStringLiteral("seance-ouverture"), noted.failure());
    auto previous = c.store->previousOpening(id, day);
    if (!previous.ok()) {
        out.journalled.emplace_back(QStringLiteral("seance-precedente"), previous.failure());
        out.previousFailed = true;
        return;
    }
    if (!previous.value()) return;
    out.previous = std::move(previous.value()->document);
    out.previousDay = previous.value()->day;
}

}  // namespace

// The record as it was at its first opening on an earlier day.
struct RecordView::Previous {
    bool failed = false;
    std::optional<genogram::document::GenogramDocument> document;  // none: never opened on an earlier day
    QDate day;
};

void RecordView::setTodayForTests(Today today) { todaySeam() = std::move(today); }

RecordView::RecordView(StorageService& storage, QString recordId, std::function<void()> onBack,
                       std::function<void(const QString&)> onDisplayError, QWidget* parent,
                       std::function<void(const QString&)> onOpenRecord)
    : QWidget(parent), storage_(storage), id_(std::move(recordId)), onBack_(std::move(onBack)),
      onDisplayError_(std::move(onDisplayError)) {
    setObjectName(QStringLiteral("dossier"));
    document_ = new EditorDocument(this);
    // Questions and alerts open over this window, whichever window is active.
    document_->setConfirm([this](const QString& question, std::function<void(bool)> answer) {
        askConfirmation(window(), question, std::move(answer));
    });
    document_->setAlert([this](const QString& text) { showAlert(window(), text); });
    saver_ = new editor::RecordSaver(*document_, storage_, this);
    layout_ = new editor::LayoutPass(*document_, this);
    fileActions_ = new editor::FileActions(*document_, *saver_, storage_, this, std::move(onOpenRecord), this);
    importAction_ = new editor::ImportAction(*document_, storage_, this);
    imageExport_ = new editor::ImageExport(*document_, this, this);
    mirror_ = new editor::BackupMirror(*document_, storage_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The record bar.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("barre"));
    bar->setStyleSheet(QStringLiteral("#barre { background: #FBFCFD; border-bottom: 1px solid #e5e7eb; }"));
    bar_ = bar;
    auto* barRows = new QVBoxLayout(bar);
    barRows->setContentsMargins(14, 8, 14, 8);
    barRows->setSpacing(6);
    auto* barLayout = new QHBoxLayout();
    barLayout->setSpacing(10);
    barRows->addLayout(barLayout);
    barRow_ = barLayout;
    // A narrow window takes the year on a second line of the bar.
    timeRow_ = new QHBoxLayout();
    timeRow_->setSpacing(10);
    barRows->addLayout(timeRow_);
    back_ = new QPushButton(bar);
    back_->setObjectName(QStringLiteral("retour"));
    back_->setCursor(Qt::PointingHandCursor);
    back_->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 1px solid transparent; border-radius: 8px; color: #64748b;"
        " font-size: 13px; min-height: 32px; padding: 0 10px; }"
        "QPushButton:hover { background: #eaf1f7; }"
        "QPushButton:focus { border: 2px solid #446e96; }"));
    title_ = plainLabel(bar, QStringLiteral("font-size: 14.5px; font-weight: 600; color: #33414f;"), false);
    title_->setObjectName(QStringLiteral("nom-dossier"));
    age_ = plainLabel(bar, QStringLiteral("font-size: 14.5px; font-weight: 400; color: #64748b;"), false);
    barLayout->addWidget(back_);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(0);
    nameRow->addWidget(title_);
    nameRow->addWidget(age_);
    barLayout->addLayout(nameRow);
    barLayout->addStretch(1);
    barSlots_ = new QHBoxLayout();
    barSlots_->setSpacing(8);
    barLayout->addLayout(barSlots_);
    // "?": the help, at the bar's right end whatever the slots hold.
    help_ = makeButton(bar, ButtonKind::secondary);
    help_->setObjectName(QStringLiteral("aideBouton"));
    help_->setText(QStringLiteral("?"));
    help_->setFixedWidth(36);
    barLayout->addWidget(help_);
    connect(help_, &QPushButton::clicked, this, [this] { openHelp(); });
    layout->addWidget(bar);

    loading_ = plainLabel(this, QStringLiteral("font-size: 16px; color: #6b7280;"));
    loading_->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading_, 1);

    // The work area: the canvas region and the side panel.
    work_ = new QWidget(this);
    auto* workLayout = new QHBoxLayout(work_);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    region_ = new QWidget(work_);
    region_->setObjectName(QStringLiteral("regionCanevas"));
    region_->setProperty("accessibleRole", int(QAccessible::Section));
    auto* regionLayout = new QVBoxLayout(region_);
    regionLayout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new GenogramCanvas(*document_, region_);
    regionLayout->addWidget(canvas_);
    // Made now, so that it lies over the canvas and under what floats over it.
    new editor::CanvasFocusRing(canvas_);
    workLayout->addWidget(region_, 1);
    // The docked column: the analysis panel and the layers panel, one at a time.
    dock_ = new QWidget(work_);
    dock_->setObjectName(QStringLiteral("colonneDock"));
    dock_->setFixedWidth(300);
    auto* dockLayout = new QVBoxLayout(dock_);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    layersPanel_ = new editor::LayersPanel(*document_, dock_);
    dockLayout->addWidget(layersPanel_);
    analysisPanel_ = new AnalysisPanel(dock_);
    analysisPanel_->hide();
    dockLayout->addWidget(analysisPanel_);
    changesPanel_ = new editor::ChangesPanel(dock_);
    changesPanel_->hide();
    dockLayout->addWidget(changesPanel_);
    dock_->hide();
    workLayout->addWidget(dock_);
    sidePanel_ = new QWidget(work_);
    sidePanel_->setObjectName(QStringLiteral("panneauLateral"));
    auto* sideLayout = new QVBoxLayout(sidePanel_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setAlignment(Qt::AlignLeft);
    personCard_ = new editor::PersonCard(*document_, sidePanel_);
    sideLayout->addWidget(personCard_);
    linkCard_ = new editor::LinkCard(*document_, sidePanel_);
    sideLayout->addWidget(linkCard_);
    linkCard_->hide();
    householdPanel_ = new editor::HouseholdPanel(*document_, sidePanel_);
    sideLayout->addWidget(householdPanel_);
    householdPanel_->hide();
    sidePanel_->hide();
    workLayout->addWidget(sidePanel_);
    work_->hide();
    layout->addWidget(work_, 1);

    // The undo toolbar, over the canvas at its top left.
    history_ = new QFrame(region_);
    history_->setObjectName(QStringLiteral("historique"));
    history_->setProperty("accessibleRole", int(QAccessible::ToolBar));
    auto* historyLayout = new QHBoxLayout(history_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(6);
    auto makeHistoryButton = [this, historyLayout](const char* name, const char* icon) {
        auto* b = new QToolButton(history_);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(34, 34);
        b->setIcon(historyIcon(icon));
        b->setIconSize(QSize(18, 18));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { background: rgba(255,255,255,0.82); border: 1px solid #E2E8F0; border-radius: 9px; }"
            "QToolButton:hover:enabled { background: #eaf1f7; }"
            "QToolButton:focus { border: 2px solid #446e96; }"));
        historyLayout->addWidget(b);
        return b;
    };
    undo_ = makeHistoryButton("annuler", kUndoIcon);
    redo_ = makeHistoryButton("retablir", kRedoIcon);
    connect(undo_, &QToolButton::clicked, document_, &EditorDocument::onUndo);
    connect(redo_, &QToolButton::clicked, document_, &EditorDocument::onRedo);

    // The linking banner, at the bottom centre of the canvas.
    banner_ = new QFrame(region_);
    banner_->setObjectName(QStringLiteral("banniereLiaison"));
    banner_->setProperty("accessibleRole", int(QAccessible::StatusBar));
    auto* bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(16, 6, 8, 6);
    bannerLayout->setSpacing(10);
    bannerText_ = emphasisLabel(banner_, QStringLiteral("font-size: 13px;"));
    bannerText_->setWordWrap(true);
    bannerCancel_ = makeButton(banner_, ButtonKind::secondary);
    bannerCancel_->setObjectName(QStringLiteral("annulerLiaison"));
    bannerLayout->addWidget(bannerText_, 1);
    bannerLayout->addWidget(bannerCancel_);
    connect(bannerCancel_, &QPushButton::clicked, document_, &EditorDocument::cancelLinking);
    banner_->hide();

    // In a chosen year: what the view leaves out and what it keeps undated.
    // A status line for screen readers: a frame holding the text.
    yearBox_ = new QFrame(region_);
    yearBox_->setObjectName(QStringLiteral("ligneAnnee"));
    yearBox_->setProperty("accessibleRole", int(QAccessible::StatusBar));
    yearBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    yearBox_->setStyleSheet(QStringLiteral(
        "QFrame#ligneAnnee { background: rgba(255,255,255,0.94); border: 1px solid #5b8db8; border-radius: 12px; }"));
    auto* yearBoxLayout = new QHBoxLayout(yearBox_);
    yearBoxLayout->setContentsMargins(14, 5, 14, 5);
    yearLine_ = plainLabel(yearBox_, QStringLiteral("color: #33414f; font-size: 13px; background: transparent;"));
    yearLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    yearBoxLayout->addWidget(yearLine_);
    yearBox_->hide();

    halo_ = new editor::Halo(*document_, *canvas_, region_);
    connect(canvas_, &editor::GenogramCanvas::personMenuRequested, this,
            [this](const QString&, const QPoint& at) { showPersonMenu(at); });
    addCanvasShortcuts();
    // The card opened from the halo: its first field is where typing goes.
    connect(halo_, &editor::Halo::cardOpened, this, [this] {
        if (personCard_->isVisible() && personCard_->firstName() != nullptr) {
            personCard_->firstName()->setFocus(Qt::OtherFocusReason);
        }
    });

    // The actions menu: the editor's own state and the record file actions.
    actions_ = new editor::RecordActionsMenu(*document_, bar);
    // The status badge opens the bar's right-hand controls; the actions menu follows.
    badge_ = new editor::StatusBadge(bar);
    badge_->hide();
    year_ = new editor::YearControl(bar);
    barSlots_->addWidget(year_);
    barSlots_->addWidget(badge_);
    // In the keyboard order the bar's controls come before the canvas.
    QWidget::setTabOrder(back_, year_->slider());
    QWidget::setTabOrder(year_->slider(), year_->field());
    QWidget::setTabOrder(year_->field(), year_->todayButton());
    QWidget::setTabOrder(year_->todayButton(), badge_);
    connect(year_, &editor::YearControl::yearChosen, document_,
            [this](std::optional<int> year) { document_->setViewYear(year); });
    connect(badge_, &editor::StatusBadge::exportRequested, fileActions_, &editor::FileActions::onExport);
    connect(badge_, &editor::StatusBadge::reauthorizeRequested, mirror_, &editor::BackupMirror::reauthorize);
    connect(mirror_, &editor::BackupMirror::stateChanged, this, &RecordView::updateBadge);
    connect(document_, &EditorDocument::saveStateChanged, this, &RecordView::updateBadge);
    connect(document_, &EditorDocument::documentChanged, this, &RecordView::updateBadge);
    // The folder's state as it is when the record opens.
    mirror_->refreshState();
    // Then the panel toggles and the search field, before the actions menu.
    auto makeToggle = [bar](const char* name, const char* tour) {
        auto* b = new QPushButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("visite", QString::fromLatin1(tour));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { font-size: 13px; min-height: 32px; padding: 0 12px; border-radius: 8px; background: white;"
            " border: 1px solid #d1d5db; color: #64748b; font-weight: 400; }"
            "QPushButton:hover { background: #eaf1f7; }"
            "QPushButton:checked { background: #eaf1f7; border-color: #5b8db8; color: #446e96; font-weight: 600; }"
            "QPushButton:focus { border: 2px solid #446e96; }"));
        return b;
    };
    layersToggle_ = makeToggle("bouton-calques", "bouton-calques");
    analysisToggle_ = makeToggle("bouton-analyse", "bouton-analyse");
    changesToggle_ = makeToggle("bouton-seance", "bouton-seance");
    search_ = new editor::SearchBox(*document_, this, bar);
    barSlots_->addWidget(layersToggle_);
    barSlots_->addWidget(analysisToggle_);
    barSlots_->addWidget(changesToggle_);
    barSlots_->addWidget(search_);
    barSlots_->addWidget(actions_->button());
    // In the keyboard order the bar's controls come before the canvas.
    QWidget::setTabOrder(badge_, layersToggle_);
    QWidget::setTabOrder(layersToggle_, analysisToggle_);
    QWidget::setTabOrder(analysisToggle_, changesToggle_);
    QWidget::setTabOrder(changesToggle_, search_);
    QWidget::setTabOrder(search_, actions_->button());
    QWidget::setTabOrder(actions_->button(), help_);
    // Toggled, not clicked: a screen reader's "toggle" action reaches it too.
    connect(layersToggle_, &QPushButton::toggled, this, [this] {
        if (syncingToggles_) return;
        document_->toggleLayersPanel();
        updateDock();  // pressed again when something stays folded
    });
    connect(analysisToggle_, &QPushButton::toggled, this, [this] {
        if (syncingToggles_) return;
        document_->toggleAnalysisPanel();
    });
    connect(changesToggle_, &QPushButton::toggled, this, [this] {
        if (syncingToggles_) return;
        document_->toggleChangesPanel();
    });
    connect(changesPanel_, &editor::ChangesPanel::closeRequested, this, [this] {
        document_->closeChangesPanel();
        changesToggle_->setFocus(Qt::OtherFocusReason);
    });
    // A row selects what it names, as a click on the drawing does; the focus stays on the row.
    connect(changesPanel_, &editor::ChangesPanel::rowChosen, this, [this](const QString& id, bool person) {
        const std::string which = id.toStdString();
        if (person) {
            if (document_->isHidden(which)) return;  // not drawn in the year shown
            canvas_->focusPerson(which);
        } else if (document_->link(which) != nullptr) {
            document_->clickLink(which);
        }
    });
    connect(analysisPanel_, &AnalysisPanel::highlightChanged, this, &RecordView::updateAnalysis);
    connect(analysisPanel_, &AnalysisPanel::closeRequested, this, [this] {
        document_->closeAnalysisPanel();
        analysisToggle_->setFocus(Qt::OtherFocusReason);
    });
    connect(document_, &EditorDocument::documentChanged, this, [this] {
        if (document_->analysisOpen()) {
            const auto& shown = document_->shownFamily();
            analysisPanel_->setDocument(shown.nodes, shown.edges);
            updateAnalysis();
        }
        updateYear();
        updateChanges();
    });
    // Another year: the analysis counts the family of that year.
    connect(document_, &EditorDocument::yearChanged, this, [this] {
        if (document_->analysisOpen()) {
            const auto& shown = document_->shownFamily();
            analysisPanel_->setDocument(shown.nodes, shown.edges);
            updateAnalysis();
        }
        updateYear();
    });
    connect(search_, &editor::SearchBox::personChosen, this,
            [this](const QString& id) { canvas_->focusPerson(id.toStdString()); });
    connect(document_, &EditorDocument::panelsChanged, this, &RecordView::updateDock);
    connect(document_, &EditorDocument::layersChanged, this, &RecordView::updateDock);
    // A fold can hide the selected person: its card and halo go with it.
    connect(document_, &EditorDocument::layersChanged, this, &RecordView::updateSidePanel);
    connect(actions_, &editor::RecordActionsMenu::reorganizeRequested, this, [this] {
        layout_->reorganize();
        if (!layout_->running() || busy_) return;
        // A large record takes a moment: the pointer says so until the layout is in.
        busy_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        auto done = std::make_shared<QMetaObject::Connection>();
        *done = connect(layout_, &editor::LayoutPass::settled, this, [this, done] {
            disconnect(*done);
            endBusy();
        });
    });
    connect(actions_, &editor::RecordActionsMenu::toggleEventsRequested, document_,
            &EditorDocument::onToggleEvenements);
    connect(actions_, &editor::RecordActionsMenu::anonymisationChosen, document_, &EditorDocument::setAnonymisation);
    connect(actions_, &editor::RecordActionsMenu::exportRequested, fileActions_, &editor::FileActions::onExport);
    connect(actions_, &editor::RecordActionsMenu::duplicateRequested, fileActions_,
            &editor::FileActions::onDupliquer);
    connect(actions_, &editor::RecordActionsMenu::linkSiblingsRequested, fileActions_,
            &editor::FileActions::onLinkSiblings);
    connect(actions_, &editor::RecordActionsMenu::importRequested, importAction_, &editor::ImportAction::onImport);
    connect(actions_, &editor::RecordActionsMenu::imageRequested, imageExport_, &editor::ImageExport::onExportImage);
    connect(imageExport_, &editor::ImageExport::busyChanged, this,
            [this](bool busy) { actions_->entry("image")->setEnabled(!busy); });
    // One import at a time: the entry waits while a file is being read.
    connect(importAction_, &editor::ImportAction::busyChanged, this,
            [this](bool busy) { actions_->entry("importer")->setEnabled(!busy); });
    connect(actions_, &editor::RecordActionsMenu::eventsRequested, this, &RecordView::openSummary);
    connect(actions_, &editor::RecordActionsMenu::printRequested, this, &RecordView::openPrintPreview);
    // The record's title follows the mode (it is anonymised too), and so do the changes' names.
    connect(document_, &EditorDocument::viewChanged, this, &RecordView::updateBar);
    connect(document_, &EditorDocument::viewChanged, this, &RecordView::updateChanges);

    connect(back_, &QPushButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    connect(document_, &EditorDocument::historyChanged, this, &RecordView::updateHistory);
    connect(document_, &EditorDocument::documentChanged, this, &RecordView::updateBar);
    connect(document_, &EditorDocument::linkingChanged, this, &RecordView::updateBanner);
    connect(document_, &EditorDocument::selectionChanged, this, &RecordView::updateSidePanel);
    connect(document_, &EditorDocument::panelsChanged, this, &RecordView::updateSidePanel);
    connect(document_, &EditorDocument::documentChanged, this, &RecordView::updateSidePanel);
    connect(canvas_, &GenogramCanvas::viewChanged, this, &RecordView::placeOverlays);
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    updateHistory();
    qApp->installEventFilter(this);

    const std::string id = id_.toStdString();
    const std::string day = localToday().toString(Qt::ISODate).toStdString();
    storage_.submit<Loaded>(
        [id, day](StorageContext& c) {
            Loaded out;
            if (!c.store) {
                out.failure = genogram::Failure{c.openError.toStdString(), {{"detail", c.openDetail.toStdString()}}};
                return out;
            }
            auto record = c.store->getRecord(id);
            if (!record.ok()) {
                out.failure = record.failure();
                if (record.failure().key == genogram::storage::kStoreDamaged) c.damageSuspected = true;
                return out;
            }
            if (!record.value()) return out;
            out.found = true;
            out.record = std::make_shared<genogram::storage::PatientRecord>(std::move(*record.value()));
            noteOpening(c, id, day, out);
            return out;
        },
        this, [this](Loaded loaded) {
            if (loaded.failure) {
                qWarning().noquote() << "Ouverture du dossier impossible :" << qs(loaded.failure->key);
                journal::reportFailure(QStringLiteral("ouverture-dossier"), *loaded.failure);
                // A storage fault is told (the list may still name the record
                // from its summary while its own pages are damaged).
                if (loaded.failure->key.rfind("stockage.err.", 0) == 0) showAlert(window(), tx(loaded.failure->key));
            }
            if (!loaded.found) {
                if (onBack_) onBack_();
                return;
            }
            for (const auto& [where, failure] : loaded.journalled) journal::reportFailure(where, failure);
            auto previous = std::make_shared<Previous>();
            previous->failed = loaded.previousFailed;
            previous->document = std::move(loaded.previous);
            previous->day = QDate::fromString(QString::fromStdString(loaded.previousDay), Qt::ISODate);
            previous_ = std::move(previous);
            previousRead_ = true;
            try {
                document_->load(std::move(*loaded.record));
            } catch (const std::exception& e) {
                if (onDisplayError_) onDisplayError_(journal::describeException(e));
                return;
            }
            loadFinished();
        });
}

RecordView::~RecordView() {
    qApp->removeEventFilter(this);
    endBusy();
    // The halo listens to the whole application: it goes before the canvas
    // and the widgets it watches.
    delete halo_;
    halo_ = nullptr;
    // The sheets live over the window: they go with the editor (later, so
    // that one whose print dialog is still returning is not pulled away).
    if (summary_) summary_->deleteLater();
    if (preview_) preview_->deleteLater();
}

editor::SummarySheet* RecordView::summarySheet() const { return summary_; }
editor::PrintPreview* RecordView::printPreview() const { return preview_; }

void RecordView::openSummary() {
    if (!document_->loaded() || summary_ || preview_) return;
    const auto mode = document_->anonymisation();
    const auto view = genogram::storage::anonymize(document_->nodes(), document_->edges(), mode);
    summary_ = new editor::SummarySheet(window(), view.nodes, view.edges, document_->displayName(),
                                        mode != genogram::storage::AnonymizeMode::aucun);
    summary_->present();
}

void RecordView::openPrintPreview() {
    if (!document_->loaded() || summary_ || preview_) return;
    const auto mode = document_->anonymisation();
    const bool anonymised = mode != genogram::storage::AnonymizeMode::aucun;
    // The drawing as shown: anonymised in the mode, folded branches left out.
    const auto view = document_->drawing();
    preview_ = new editor::PrintPreview(window(), view.nodes, view.edges, document_->displayName(),
                                        anonymised ? tx("notation.mentionAnonyme") : QString(),
                                        document_->eventsShown(), anonymised, document_->familyAtYear());
    preview_->present();
}

void RecordView::endBusy() {
    if (!busy_) return;
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

bool RecordView::loaded() const { return document_->loaded(); }

void RecordView::flushBackup() { mirror_->flush(); }

void RecordView::updateBadge() {
    if (!document_->loaded()) return;
    editor::BadgeInputs in;
    in.saveFailing = document_->saveFailing();
    in.folder = mirror_->state();
    in.exportReminder = document_->exportReminder();
    in.everExported = document_->record().lastExportAt.has_value();
    badge_->setInputs(in);
    badge_->setVisible(true);
}

void RecordView::loadFinished() {
    loading_->hide();
    work_->show();
    updateBar();
    updateBadge();
    retranslate();
    // The drawing is framed again once the first layout has placed everyone.
    auto fitted = std::make_shared<QMetaObject::Connection>();
    *fitted = connect(layout_, &editor::LayoutPass::settled, this, [this, fitted] {
        disconnect(*fitted);
        canvas_->fitAll();
    });
    placeOverlays();
    // The page itself held the keyboard while it loaded: it goes to the
    // drawing, where the arrows reach the persons.
    if (QApplication::focusWidget() == this) canvas_->setFocus(Qt::OtherFocusReason);
}

void RecordView::retranslate() {
    back_->setText(QStringLiteral("← ") + tx("app.retourDossiers"));
    // The window closes the record with the same keys (Ctrl+W).
    back_->setToolTip(tx("app.retourDossiers") + QStringLiteral(" (") +
                      QKeySequence(Qt::CTRL | Qt::Key_W).toString(QKeySequence::NativeText) + QLatin1Char(')'));
    loading_->setText(tx("app.chargement"));
    history_->setAccessibleName(tx("historique.aria"));
    undo_->setToolTip(tx("historique.annuler.titre"));
    undo_->setAccessibleName(tx("historique.annuler.aria"));
    redo_->setToolTip(tx("historique.retablir.titre"));
    redo_->setAccessibleName(tx("historique.retablir.aria"));
    bannerCancel_->setText(tx("app.relierAnnuler"));
    layersToggle_->setToolTip(tx("app.calquesAide"));
    analysisToggle_->setText(tx("analyse.panneau.titre"));
    analysisToggle_->setToolTip(tx("app.analyseAide"));
    analysisToggle_->setAccessibleName(tx("analyse.panneau.titre"));
    changesToggle_->setText(tx("seance.bouton"));
    changesToggle_->setToolTip(tx("seance.bouton.aide"));
    changesToggle_->setAccessibleName(tx("seance.bouton"));
    updateDock();
    help_->setAccessibleName(tx("app.aide"));
    help_->setToolTip(tx("app.aide").toHtmlEscaped());
    updateBar();
    updateBanner();
    updateYear();
    updateChanges();
}

void RecordView::updateBar() {
    if (!document_->loaded()) return;
    const QString name = document_->displayName();
    title_->setText(name);
    const QString age = document_->ageText();
    age_->setText(age.isEmpty() ? QString() : QStringLiteral(" · ") + age);
    age_->setVisible(!age.isEmpty());
    const QString aria = name.isEmpty() ? tx("app.canevasAriaSansNom") : tx("app.canevasAria", {{"nom", name.toStdString()}});
    region_->setAccessibleName(aria);
    canvas_->setAccessibleName(aria);
}

void RecordView::updateHistory() {
    undo_->setEnabled(document_->canUndo());
    redo_->setEnabled(document_->canRedo());
}

void RecordView::updateBanner() {
    const auto& pending = document_->pendingLink();
    if (!pending) {
        banner_->hide();
        return;
    }
    const auto& refusal = document_->linkingMessage();
    if (refusal) {
        bannerText_->setText(refusal->toHtmlEscaped());
        banner_->setStyleSheet(QStringLiteral("QFrame#banniereLiaison { background: #FEF7EC; border: 1px solid #EFD9B4;"
                                              " border-radius: 20px; } QLabel { color: #8A5A16; }"));
    } else {
        setEmphasisText(bannerText_, genogram::i18n::translate("app.relier", {{"nom", pending->label}}));
        banner_->setStyleSheet(QStringLiteral("QFrame#banniereLiaison { background: rgba(255,255,255,0.94);"
                                              " border: 1px solid #E2E8F0; border-radius: 20px; }"));
    }
    banner_->setAccessibleName(bannerText_->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    if (banner_->isHidden()) bannerFresh_ = true;
    banner_->show();
    banner_->raise();
    placeOverlays();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(banner_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

int RecordView::sidePanelWidth() const {
    return std::min(360, static_cast<int>(window()->width() * 0.92));
}

void RecordView::updateSidePanel() {
    const auto& selected = document_->selectedPerson();
    // A person folded away in a branch shows no card.
    // One whose birth date, typed in the card, puts them after the year shown
    // keeps the card being typed in.
    const bool card = document_->cardOpen() && selected && document_->person(*selected) != nullptr &&
                      !document_->isFolded(*selected);
    const auto& link = document_->selectedLink();
    const bool linkCard = !card && link && document_->link(*link) != nullptr;
    const bool household = !card && !linkCard && householdPanel_->hasHousehold();
    if (!card && !personCard_->isHidden()) personCard_->closed();
    personCard_->setVisible(card);
    linkCard_->setVisible(linkCard);
    householdPanel_->setVisible(household);
    if (household) householdPanel_->sync();
    householdPanel_->setFixedWidth(sidePanelWidth());
    if (!card && !linkCard && !household) {
        if (!sidePanel_->isHidden()) {
            if (slide_) slide_->stop();
            sidePanel_->hide();
        }
        return;
    }
    if (card) personCard_->sync();
    if (linkCard) linkCard_->sync();
    // The cards keep their width while the panel slides: they are uncovered, not squeezed.
    personCard_->setFixedWidth(sidePanelWidth());
    linkCard_->setFixedWidth(sidePanelWidth());
    if (sidePanel_->isHidden()) {
        // The panel slides in from the right edge.
        const int target = sidePanelWidth();
        sidePanel_->setFixedWidth(0);
        sidePanel_->show();
        if (!slide_) {
            slide_ = new QVariantAnimation(this);
            slide_->setEasingCurve(QEasingCurve::InOutCubic);
            connect(slide_, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant& v) { sidePanel_->setFixedWidth(v.toInt()); });
        }
        slide_->stop();
        slide_->setDuration(240);
        slide_->setStartValue(0);
        slide_->setEndValue(target);
        slide_->start();
    }
}

void RecordView::updateDock() {
    const bool open = document_->layersOpen();
    const auto folded = document_->collapsed().size();
    QString text = tx("calques.titre");
    if (folded > 0) text += QStringLiteral(" · ") + QString::number(folded);
    layersToggle_->setText(text);
    layersToggle_->setAccessibleName(text);
    // Room for each toggle's text in the pressed state's heavier weight.
    QFont heavy = layersToggle_->font();
    heavy.setPixelSize(13);
    heavy.setWeight(QFont::DemiBold);
    for (QPushButton* toggle : {layersToggle_, analysisToggle_, changesToggle_}) {
        toggle->setMinimumWidth(QFontMetrics(heavy).horizontalAdvance(toggle->text()) + 2 * 12 + 6);
    }
    // Pressed while the panel is open or anything is folded.
    syncingToggles_ = true;
    layersToggle_->setChecked(open || folded > 0);
    analysisToggle_->setChecked(document_->analysisOpen());
    changesToggle_->setChecked(document_->changesOpen());
    syncingToggles_ = false;
    // Closed from inside (its × or Escape): the focus goes back to the toggle.
    const bool analysis = document_->analysisOpen();
    const bool changes = document_->changesOpen();
    const bool focusInside = !dock_->isHidden() && dock_->isAncestorOf(QApplication::focusWidget());
    const bool wasAnalysing = analysisPanel_->isVisibleTo(dock_);
    const bool wasComparing = changesPanel_->isVisibleTo(dock_);
    dock_->setVisible(open || analysis || changes);
    layersPanel_->setVisible(open);
    analysisPanel_->setVisible(analysis);
    changesPanel_->setVisible(changes);
    if (analysis && !wasAnalysing) {
        const auto& shown = document_->shownFamily();
        analysisPanel_->setDocument(shown.nodes, shown.edges);
    } else if (!analysis && wasAnalysing) {
        analysisPanel_->clearHighlight();
    }
    if (analysis != wasAnalysing) updateAnalysis();
    if (changes != wasComparing) updateChanges();
    if (focusInside && !open && !analysis && !changes) {
        (wasAnalysing ? analysisToggle_ : wasComparing ? changesToggle_ : layersToggle_)->setFocus(Qt::OtherFocusReason);
    }
}

void RecordView::updateAnalysis() {
    if (!document_->analysisOpen()) {
        canvas_->setAnalysisMarks(std::nullopt);
        return;
    }
    canvas_->setAnalysisMarks(analysisPanel_->marks());
}

void RecordView::updateYear() {
    if (!document_->loaded()) return;
    // From the first dated birth of the record (not of the year shown) to this year.
    const int current = localToday().year();
    year_->setRange(genogram::notation::earliestBirthYear(document_->document()), current);
    arrangeBar();
    // No date left: today again.
    if (!year_->available() && document_->viewYear()) {
        document_->setViewYear(std::nullopt);
        return;
    }
    year_->setYear(document_->viewYear());
    QString line;
    if (const auto& at = document_->viewYear()) {
        line = tx("dates.familleEn", {{"annee", std::to_string(*at)}});
        const int hidden = document_->hiddenAtYearCount();
        const int undated = document_->undatedShown();
        const int undatedLinks = document_->undatedUnionsShown();
        if (hidden > 0) line += QStringLiteral(" — ") + tx("temps.masquees", {{"n", hidden}});
        if (undated > 0) line += (hidden > 0 ? QStringLiteral(" ") : QStringLiteral(" — ")) + tx("dates.sansDate", {{"n", undated}});
        if (undatedLinks > 0) {
            line += (hidden > 0 || undated > 0 ? QStringLiteral(" ") : QStringLiteral(" — ")) +
                    tx("temps.liensSansDate", {{"n", undatedLinks}});
        }
    }
    const bool changed = yearLine_->text() != line;
    yearLine_->setText(line);
    yearBox_->setAccessibleName(line);
    yearBox_->setVisible(!line.isEmpty());
    placeYearLine();
    if (changed && !line.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(yearBox_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void RecordView::arrangeBar() {
    if (bar_ == nullptr || year_ == nullptr) return;
    const bool inFirst = barSlots_->indexOf(year_) >= 0;
    // Measured as the controls are now (a badge just shown, a text just translated).
    barRow_->invalidate();
    // The control asks for no width of its own (it never widens the window):
    // the first line's minimum is that of the other controls.
    const int yearWidth = year_->isHidden() ? 0 : year_->sizeHint().width() + barSlots_->spacing();
    const auto margins = bar_->layout()->contentsMargins();
    const int room = bar_->width() - margins.left() - margins.right();
    // The other controls at their natural width, as they are laid out.
    const int others = barRow_->sizeHint().width() - (inFirst ? yearWidth : 0);
    const bool wantFirst = year_->isHidden() || others + yearWidth <= room;
    if (wantFirst == inFirst) return;
    if (wantFirst) {
        // A layout item is deleted, never the control it held.
        while (QLayoutItem* item = timeRow_->takeAt(0)) delete item;
        barSlots_->insertWidget(0, year_);
    } else {
        barSlots_->removeWidget(year_);
        timeRow_->addWidget(year_);
        timeRow_->addStretch(1);
    }
}

void RecordView::placeYearLine() {
    if (yearBox_ == nullptr || yearBox_->isHidden()) return;
    // At the top centre, right of the undo buttons, never wider than the canvas allows.
    const int room = std::min(720, std::max(160, region_->width() - 2 * (history_->geometry().right() + 16)));
    // On one line when it fits, else wrapped in the room there is.
    const int padding = 2 * 14 + 2;
    const int text = std::min(room - padding, yearLine_->fontMetrics().horizontalAdvance(yearLine_->text()) + 4);
    yearLine_->setFixedWidth(text);
    yearLine_->setFixedHeight(yearLine_->heightForWidth(text));
    yearBox_->adjustSize();
    yearBox_->move((region_->width() - yearBox_->width()) / 2, 10);
    yearBox_->raise();
}

void RecordView::updateChanges() {
    if (!document_->loaded() || !document_->changesOpen()) {
        canvas_->setChangeMarks({});
        return;
    }
    if (!previousRead_) {
        changesPanel_->showState(editor::ChangesPanel::State::reading);
        canvas_->setChangeMarks({});
        return;
    }
    if (!previous_ || previous_->failed) {
        changesPanel_->showState(editor::ChangesPanel::State::failed);
        canvas_->setChangeMarks({});
        return;
    }
    if (!previous_->document) {
        changesPanel_->showState(editor::ChangesPanel::State::nothingEarlier);
        canvas_->setChangeMarks({});
        return;
    }
    auto compared = editor::compareWithSession(*previous_->document, document_->document(), document_->anonymisation());
    canvas_->setChangeMarks(std::move(compared.marks));
    changesPanel_->setRows(longDayText(previous_->day), std::move(compared.rows));
}

void RecordView::placeOverlays() {
    history_->adjustSize();
    history_->move(10, 10);
    history_->raise();
    placeYearLine();
    if (banner_->isVisible()) placeBanner();
}

void RecordView::placeBanner() {
    const int width = std::min(560, region_->width() - 32);
    banner_->setFixedWidth(std::max(120, width));
    banner_->adjustSize();
    // The banner never hides a person: at the bottom centre when no one is
    // there, else at the top centre, else in a bottom corner; when every
    // place is taken, the drawing moves up out of its way (once, as the
    // banner opens, so that it never fights the user's own panning).
    std::vector<QRect> persons;
    const QPoint offset = canvas_->viewport()->mapTo(region_, QPoint(0, 0));
    for (const auto& e : canvas_->entries()) {
        if (!e.person) continue;
        if (const auto r = canvas_->nodeViewRect(e.id)) persons.push_back(r->toAlignedRect().translated(offset));
    }
    const QSize size = banner_->size();
    // Nor the undo buttons, nor the start person's halo.
    std::vector<QRect> controls{history_->geometry()};
    if (halo_ != nullptr) {
        for (QWidget* w : std::initializer_list<QWidget*>{halo_->parentsPill(), halo_->partnerPill(), halo_->linkPill(),
                                                          halo_->childPill(), halo_->toolbar(), halo_->menuFrame()}) {
            if (w->isVisible()) controls.push_back(w->geometry());
        }
    }
    auto clear = [&](const QRect& r) {
        for (const auto& c : controls) {
            if (r.intersects(c)) return false;
        }
        for (const auto& p : persons) {
            if (r.intersects(p)) return false;
        }
        return true;
    };
    const int bottom = region_->height() - 18 - size.height();
    const int centre = (region_->width() - size.width()) / 2;
    const int right = region_->width() - 16 - size.width();
    const std::vector<QPoint> places{{centre, bottom}, {centre, 10}, {right, bottom}, {60, bottom}, {right, 10}};
    for (const auto& at : places) {
        if (clear(QRect(at, size))) {
            banner_->move(at);
            banner_->raise();
            bannerFresh_ = false;
            return;
        }
    }
    const QRect spot(QPoint(centre, bottom), size);
    banner_->move(spot.topLeft());
    banner_->raise();
    if (!bannerFresh_) return;
    bannerFresh_ = false;
    int lift = 0;
    for (const auto& p : persons) {
        if (p.intersects(spot)) lift = std::max(lift, p.bottom() - spot.top() + 8);
    }
    if (lift > 0) canvas_->panBy(0, lift);
}

void RecordView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeBar();
    personCard_->setFixedWidth(sidePanelWidth());
    linkCard_->setFixedWidth(sidePanelWidth());
    if (!sidePanel_->isHidden() && (!slide_ || slide_->state() != QAbstractAnimation::Running)) {
        sidePanel_->setFixedWidth(sidePanelWidth());
    }
    placeOverlays();
}

void RecordView::openHelp() {
    for (auto* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible()) return;  // one layer at a time
    }
    QPointer<QWidget> window = this->window();
    showHelp(window, {}, [window] {
        if (window) showGuide(window, {});
    });
}

bool RecordView::handleEscape() {
    // Linking mode first, then the halo's menus, then the card, then the selection.
    if (document_->pendingLink()) {
        document_->cancelLinking();
        return true;
    }
    if (halo_->closeMenus()) return true;
    if (document_->cardOpen()) {
        const bool inCard = sidePanel_->isAncestorOf(QApplication::focusWidget());
        document_->closeCard();
        if (inCard && document_->selectedPerson()) canvas_->focusNode(*document_->selectedPerson());
        return true;
    }
    if (document_->analysisOpen()) {
        // The isolated item first, then the panel.
        if (!analysisPanel_->highlighted().isEmpty()) analysisPanel_->clearHighlight();
        else document_->closeAnalysisPanel();
        return true;
    }
    if (document_->layersOpen()) {
        document_->closeLayersPanel();
        return true;
    }
    if (document_->changesOpen()) {
        document_->closeChangesPanel();
        return true;
    }
    if (document_->selectedPerson()) {
        const auto released = document_->releaseSelection();
        if (released) canvas_->focusNode(*released);
        return true;
    }
    return false;
}

bool RecordView::eventFilter(QObject* watched, QEvent* event) {
    // A control of the bar shown, hidden or renamed: the year finds its line again.
    if (watched == bar_ && event->type() == QEvent::LayoutRequest) arrangeBar();
    if (event->type() == QEvent::MouseButtonPress && isVisible() && document_->loaded()) {
        auto* target = qobject_cast<QWidget*>(watched);
        const bool open = (document_->cardOpen() && document_->selectedPerson()) || document_->selectedLink() ||
                          document_->selectedHousehold();
        if (open && target != nullptr && target->window() == window() && !region_->isAncestorOf(target) &&
            target != region_ && !sidePanel_->isAncestorOf(target) && target != sidePanel_) {
            // Dialogs, alerts and menus are not "outside": they answer for the selection.
            bool inDialog = false;
            for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
                if (qobject_cast<ModalOverlay*>(w) || qobject_cast<QMenu*>(w) || qobject_cast<PopoverMenu*>(w) ||
                    w->isWindow()) {
                    inDialog = w != window();
                    if (inDialog || w == window()) break;
                }
            }
            if (!inDialog) document_->pressOutside();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !isVisible() || !document_->loaded()) {
        return QWidget::eventFilter(watched, event);
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target->window() != window()) return QWidget::eventFilter(watched, event);
    // A dialog or an in-window modal layer has the keys to itself.
    if (QApplication::activeModalWidget() != nullptr) return false;
    for (auto* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible()) return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    const bool typing = typingInText(focus);
    if (key->key() == Qt::Key_Escape) {
        // Linking mode hears Escape before anything else, even in a field.
        if (document_->pendingLink()) {
            document_->cancelLinking();
            return true;
        }
        if (typing) {
            // In a card's field Escape closes the card; elsewhere the field keeps it.
            if (document_->cardOpen() && sidePanel_->isAncestorOf(focus)) return handleEscape();
            return false;
        }
        return handleEscape();
    }
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && key->key() == Qt::Key_P && !(mods & Qt::ShiftModifier)) {
        openPrintPreview();
        return true;
    }
    if (command && key->key() == Qt::Key_F && !(mods & Qt::ShiftModifier)) {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
        return true;
    }
    if (command && !typing) {
        if (key->key() == Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
            document_->onUndo();
            return true;
        }
        if ((key->key() == Qt::Key_Z && (mods & Qt::ShiftModifier)) || key->key() == Qt::Key_Y) {
            document_->onRedo();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace duradozedi

namespace duradozedi {

void RecordView::addCanvasShortcuts() {
    const auto add = [this](QWidget* scope, const QList<QKeySequence>& keys, auto run) {
        auto* action = new QAction(scope);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, run);
        scope->addAction(action);
    };
    // Ctrl+= too: on most layouts + is the shifted =.
    QList<QKeySequence> zoomIn = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomIn << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    add(this, zoomIn, [this] { canvas_->zoomIn(); });
    add(this, QKeySequence::keyBindings(QKeySequence::ZoomOut), [this] { canvas_->zoomOut(); });
    add(this, {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->fitAll(); });
    // F2 renames the selected person, from the canvas or the halo (a card's
    // field keeps its own keys).
    add(region_, {QKeySequence(Qt::Key_F2)}, [this] {
        if (document_->selectedPerson() && !document_->pendingLink()) document_->onRename();
    });
}

void RecordView::contextMenuEvent(QContextMenuEvent* e) {
    const auto& id = document_->selectedPerson();
    QWidget* focus = QApplication::focusWidget();
    if (e->reason() != QContextMenuEvent::Keyboard || !id || document_->pendingLink() || focus == nullptr ||
        !region_->isAncestorOf(focus)) {
        e->ignore();
        return;
    }
    const auto rect = canvas_->nodeViewRect(*id);
    showPersonMenu(rect ? canvas_->viewport()->mapToGlobal(rect->center().toPoint()) : e->globalPos());
    e->accept();
}

void RecordView::showPersonMenu(const QPoint& at) {
    if (personMenu_) personMenu_->close();
    // The halo's own buttons, in its order: the toolbar, then the pills. Each
    // entry presses its button, so the menu does exactly what the halo does.
    QList<QPushButton*> buttons;
    if (QFrame* toolbar = halo_->toolbar()) {
        for (QPushButton* b : toolbar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) buttons << b;
    }
    const int tools = int(buttons.size());
    for (QPushButton* pill : {halo_->parentsPill(), halo_->partnerPill(), halo_->childPill(), halo_->linkPill()}) {
        if (pill) buttons << pill;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuPersonne"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i];
        if (button->isHidden()) continue;
        if (i == tools && !menu->isEmpty()) menu->addSeparator();
        const QString text = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        QAction* action = menu->addAction(button->icon(), text);
        action->setEnabled(button->isEnabled());
        QPointer<QPushButton> guard(button);
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->isEnabled()) guard->click();
        });
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    personMenu_ = menu;
    menu->popup(at);
}

}  // namespace duradozedi
