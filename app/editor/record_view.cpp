/*
 * Assembles the editor for one record: the bar, the canvas with what floats over it, the docked
 * column and the side panel. The widgets act on a shared EditorDocument, whose signals come back
 * here and lead to the update methods, which read the document again rather than keep a copy of
 * its state. The overlays are children of the canvas region but outside its layout, so
 * placeOverlays() positions them by hand when the view moves, the window is resized or the banner
 * changes. Construction order matters, since later steps use widgets made by earlier ones.
 */
#include "editor/record_view.h"

#include "storage/anonymize.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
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
#include "editor/files/print_preview.h"
#include "editor/files/summary_sheet.h"
#include "editor/files/backup_mirror.h"
#include "editor/files/import_action.h"
#include "editor/files/image_export.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/changes_panel.h"
#include "editor/panels/layers_panel.h"
#include "ui/icons.h"
#include "services/storage_service.h"
#include "ui/ui.h"
#include "shell/guide_dialog.h"
#include "shell/help_window.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

namespace {

const char* kUndoIcon = "M9 14 4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11";
const char* kRedoIcon = "M15 14l5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13";

QIcon historyIcon(const char* path) {
    QIcon icon = lineIcon({{path}}, QColor("#475569"), 2, 18);
    const QIcon off = lineIcon({{path}}, QColor("#CBD5E1"), 2, 18);
    // A grey pixmap is added for each size under the Disabled mode; without it Qt would derive the
    // disabled look from the normal icon by itself.
    for (const auto& size : off.availableSizes()) icon.addPixmap(off.pixmap(size), QIcon::Disabled);
    return icon;
}

}  // namespace

// The document comes first because the services and widgets take a reference to it. The work area
// must exist before the overlays and the halo, which are built on region_ and canvas_. Signals are
// connected and texts set before startLoading(), so whatever loading reports finds a complete
// view.
RecordView::RecordView(StorageService& storage, QString recordId, std::function<void()> onBack,
                       std::function<void(const QString&)> onDisplayError, QWidget* parent,
                       std::function<void(const QString&)> onOpenRecord)
    : QWidget(parent), storage_(storage), id_(std::move(recordId)), onBack_(std::move(onBack)),
      onDisplayError_(std::move(onDisplayError)) {
    setObjectName(QStringLiteral("dossier"));
    document_ = new EditorDocument(this);
    // Questions and alerts open over this window, whichever window is active.
    document_->setConfirm([this](const QString& question, std::function<void(bool)> answer) {
        // window() is asked at the time of the question, not captured here, because the view can
        // be put into another window after its construction.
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

    buildBar(layout);

    loading_ = plainLabel(this, QStringLiteral("font-size: 16px; color: #6b7280;"));
    loading_->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading_, 1);

    buildWorkArea(layout);
    buildOverlays();

    // Needs both the canvas and its region, so it can't move above buildWorkArea().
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

    buildBarControls();
    connectPanels();
    connectActions();

    connect(back_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (onBack_) onBack_();
    });
    connect(document_, &EditorDocument::historyChanged, this, &RecordView::updateHistory);
    connect(document_, &EditorDocument::documentChanged, this, &RecordView::updateBar);
    connect(document_, &EditorDocument::linkingChanged, this, &RecordView::updateBanner);
    connect(document_, &EditorDocument::selectionChanged, this, &RecordView::updateSidePanel);
    connect(document_, &EditorDocument::panelsChanged, this, &RecordView::updateSidePanel);
    // An edit or an undo can remove the selected person or link without any click, so the panel is
    // also checked again on document changes.
    connect(document_, &EditorDocument::documentChanged, this, &RecordView::updateSidePanel);
    connect(canvas_, &GenogramCanvas::viewChanged, this, &RecordView::placeOverlays);
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    // The signal reports only later changes; this call gives the two buttons their first state.
    updateHistory();
    // The filter sees the events of the whole application, which is why the destructor has to take
    // it off first.
    qApp->installEventFilter(this);
    startLoading();
}

// Builds the canvas region, which takes the spare width, and two columns to its right that start
// hidden. The cards and panels inside are created once and then shown or hidden, so other methods
// can use their pointers without a null check.
void RecordView::buildWorkArea(QVBoxLayout* layout) {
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
    // Hidden at first: the loading label, added to the same layout with the same stretch, has the
    // space to itself.
    work_->hide();
    layout->addWidget(work_, 1);
}

// Builds the undo toolbar, the linking banner and the year line as children of region_, so it must
// run after buildWorkArea(). None is added to the region's layout: they lie over the canvas and
// keep whatever position the placing methods give them.
void RecordView::buildOverlays() {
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
    // The buttons talk straight to the document; their enabled state comes back through
    // historyChanged and updateHistory().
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
    // The banner stays hidden until a link is pending; updateBanner() decides when it shows.
    banner_->hide();

    // In a chosen year: what the view leaves out and what it keeps undated.
    // A status line for screen readers: a frame holding the text.
    yearBox_ = new QFrame(region_);
    yearBox_->setObjectName(QStringLiteral("ligneAnnee"));
    yearBox_->setProperty("accessibleRole", int(QAccessible::StatusBar));
    // Clicks and drags on the line go through to the canvas beneath.
    yearBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    yearBox_->setStyleSheet(QStringLiteral(
        "QFrame#ligneAnnee { background: rgba(255,255,255,0.94); border: 1px solid #5b8db8; border-radius: 12px; }"));
    auto* yearBoxLayout = new QHBoxLayout(yearBox_);
    yearBoxLayout->setContentsMargins(14, 5, 14, 5);
    yearLine_ = plainLabel(yearBox_, QStringLiteral("color: #33414f; font-size: 13px; background: transparent;"));
    yearLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    yearBoxLayout->addWidget(yearLine_);
    yearBox_->hide();
}

RecordView::~RecordView() {
    // Taken off before anything is torn down, so application events no longer reach a view that is
    // partly destroyed.
    qApp->removeEventFilter(this);
    // The busy cursor belongs to the whole application and would outlast this view if it were left
    // on.
    endBusy();
    // The halo listens to the whole application: it goes before the canvas
    // and the widgets it watches.
    delete halo_;
    // placeBanner() tests this pointer before it reads the halo's buttons, so it must not keep
    // pointing at a deleted object.
    halo_ = nullptr;
    // The sheets live over the window: they go with the editor (later, so
    // that one whose print dialog is still returning is not pulled away).
    if (summary_) summary_->deleteLater();
    if (preview_) preview_->deleteLater();
}

editor::SummarySheet* RecordView::summarySheet() const { return summary_; }
editor::PrintPreview* RecordView::printPreview() const { return preview_; }

// Opens nothing before the record is loaded or while either sheet is open, so the summary and the
// print preview exclude each other. The sheet is given the whole record passed through the current
// anonymisation mode, whereas the print preview takes the drawing.
void RecordView::openSummary() {
    if (!document_->loaded() || summary_ || preview_) return;
    const auto mode = document_->anonymisation();
    const auto view = genogram::storage::anonymize(document_->nodes(), document_->edges(), mode);
    summary_ = new editor::SummarySheet(window(), view.nodes, view.edges, document_->displayName(),
                                        mode != genogram::storage::AnonymizeMode::aucun);
    summary_->present();
}

// Follows the same conditions as openSummary(). Besides the drawing it passes on the display
// choices in force, so the printed page matches the canvas: events shown, anonymised or not, and
// the family at the chosen year. The mention of anonymity stays empty in the plain mode.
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
    // Override cursors form a stack shared by the application. The flag ties one restore to one
    // busy period; a second call without it could remove a cursor set by someone else.
    if (!busy_) return;
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

bool RecordView::loaded() const { return document_->loaded(); }

void RecordView::flushBackup() { mirror_->flush(); }

// Runs once at the end of construction and again at each language change. It uses the widgets
// without null checks, so a widget named here must be created before the constructor's call. Texts
// that depend on the record's state are left to the update methods it calls.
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

void RecordView::updateHistory() {
    undo_->setEnabled(document_->canUndo());
    redo_->setEnabled(document_->canRedo());
}

// Shows the banner while a link is pending and hides it otherwise. A refusal message takes
// precedence over the usual invitation, which names the person the link starts from. The same
// frame serves both, so each branch sets its own colours; otherwise the warning's would remain
// after the refusal is gone.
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
    // The label's text can carry markup; the pattern cuts each tag, from its opening bracket to
    // the next closing one, out of the accessible name.
    banner_->setAccessibleName(bannerText_->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    // Must be read before show(): only a banner going from hidden to shown is fresh, and only a
    // fresh one may move the drawing. A change of text in an open banner doesn't count.
    if (banner_->isHidden()) bannerFresh_ = true;
    banner_->show();
    banner_->raise();
    // Comes after show(), because placeOverlays() leaves out a banner that isn't visible.
    placeOverlays();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(banner_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// At most 360 px, and at most 92% of the window. The cap holds from 392 px up; a window of 380 px
// gives 349.6, cut to 349.
int RecordView::sidePanelWidth() const {
    return std::min(360, static_cast<int>(window()->width() * 0.92));
}

// Picks one content for the side panel, in the order person card, link card, household, and hides
// the panel when none applies. It is called from several signals and can run repeatedly: the
// visible card is synchronised on each call, but the sliding entrance starts only when the panel
// was hidden.
void RecordView::updateSidePanel() {
    const auto& selected = document_->selectedPerson();
    // A person folded away in a branch shows no card.
    // One whose birth date, typed in the card, puts them after the year shown
    // keeps the card being typed in.
    const bool card = document_->cardOpen() && selected && document_->person(*selected) != nullptr &&
                      !document_->isFolded(*selected);
    const auto& link = document_->selectedLink();
    // The id is looked up again because a selection can name a link the document no longer holds;
    // it then counts as no selection.
    const bool linkCard = !card && link && document_->link(*link) != nullptr;
    const bool household = !card && !linkCard && householdPanel_->hasHousehold();
    // The card is told once, on the way from shown to hidden, and before setVisible() below
    // changes what isHidden() answers.
    if (!card && !personCard_->isHidden()) personCard_->closed();
    personCard_->setVisible(card);
    linkCard_->setVisible(linkCard);
    householdPanel_->setVisible(household);
    if (household) householdPanel_->sync();
    householdPanel_->setFixedWidth(sidePanelWidth());
    if (!card && !linkCard && !household) {
        // isHidden() tells whether the panel itself was hidden. isVisible() would also be false
        // while a parent such as work_ is hidden.
        if (!sidePanel_->isHidden()) {
            // A slide still running would go on setting the width of a panel that is already
            // closed.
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
        // Set to zero before show(), so the panel doesn't appear at its old width for a moment
        // before sliding.
        sidePanel_->setFixedWidth(0);
        sidePanel_->show();
        // Created on the first opening and then reused, so valueChanged is connected once and not
        // again at each opening.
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

// Called whenever the view moves, the region's size may have changed or the banner's text changes.
// The toolbar is placed first because placeBanner() reads its geometry as an obstacle.
void RecordView::placeOverlays() {
    history_->adjustSize();
    history_->move(10, 10);
    history_->raise();
    placeYearLine();
    if (banner_->isVisible()) placeBanner();
}

void RecordView::placeBanner() {
    // Leaves 16 px on each side up to a width of 560. A region of 400 px gives 368; one of 140 px
    // gives 108, which the next line raises to 120.
    const int width = std::min(560, region_->width() - 32);
    banner_->setFixedWidth(std::max(120, width));
    // The text wraps, so the height can be worked out only after the width is fixed.
    banner_->adjustSize();
    // The banner never hides a person: at the bottom centre when no one is
    // there, else at the top centre, else in a bottom corner; when every
    // place is taken, the drawing moves up out of its way (once, as the
    // banner opens, so that it never fights the user's own panning).
    std::vector<QRect> persons;
    // The persons' rectangles are in viewport coordinates and the banner's in those of region_;
    // this offset brings them into the same system before they are compared.
    const QPoint offset = canvas_->viewport()->mapTo(region_, QPoint(0, 0));
    for (const auto& e : canvas_->entries()) {
        if (!e.person) continue;
        // Entries without a rectangle in the view are left out. toAlignedRect() rounds outwards,
        // so a fraction of a pixel still counts as occupied.
        if (const auto r = canvas_->nodeViewRect(e.id)) persons.push_back(r->toAlignedRect().translated(offset));
    }
    const QSize size = banner_->size();
    // Nor the undo buttons, nor the start person's halo.
    std::vector<QRect> controls{history_->geometry()};
    if (halo_ != nullptr) {
        for (QWidget* w : std::initializer_list<QWidget*>{halo_->parentsPill(), halo_->partnerPill(), halo_->linkPill(),
                                                          halo_->childPill(), halo_->toolbar(), halo_->menuFrame()}) {
            // Only the halo's visible parts are obstacles; a hidden one keeps a geometry that
            // would block a free place.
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
    // In a region of 1000 by 700 with a banner of 560 by 48, bottom is 700 - 18 - 48 = 634, centre
    // is 220 and right is 424.
    const int bottom = region_->height() - 18 - size.height();
    const int centre = (region_->width() - size.width()) / 2;
    const int right = region_->width() - 16 - size.width();
    // Tried in order, and the first free one wins: bottom centre, top centre, bottom right, bottom
    // left, top right.
    const std::vector<QPoint> places{{centre, bottom}, {centre, 10}, {right, bottom}, {60, bottom}, {right, 10}};
    for (const auto& at : places) {
        if (clear(QRect(at, size))) {
            banner_->move(at);
            banner_->raise();
            // Finding a place also uses up the one chance to move the drawing, so a person dragged
            // under the banner later doesn't set off a pan.
            bannerFresh_ = false;
            return;
        }
    }
    // Every place is taken: the banner goes to the bottom centre anyway, over whatever is there.
    const QRect spot(QPoint(centre, bottom), size);
    banner_->move(spot.topLeft());
    banner_->raise();
    if (!bannerFresh_) return;
    // Cleared before panBy(): if the pan reports viewChanged, placeOverlays() brings control back
    // here, and a flag still set would pan a second time.
    bannerFresh_ = false;
    int lift = 0;
    for (const auto& p : persons) {
        // The person reaching furthest below the banner's top decides. With the top at 634 and a
        // person ending at 690, the distance is 690 - 634 + 8 = 64, the 8 being a gap. Controls
        // don't count here, as panning the drawing doesn't move them.
        if (p.intersects(spot)) lift = std::max(lift, p.bottom() - spot.top() + 8);
    }
    if (lift > 0) canvas_->panBy(0, lift);
}

// The panel's width depends on the window's, so it is worked out again at each resize, and the
// overlays are placed last, after the widths have been set.
void RecordView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeBar();
    personCard_->setFixedWidth(sidePanelWidth());
    linkCard_->setFixedWidth(sidePanelWidth());
    // While the slide runs, the width belongs to the animation; setting it here would make the
    // panel jump to full width and back.
    if (!sidePanel_->isHidden() && (!slide_ || slide_->state() != QAbstractAnimation::Running)) {
        sidePanel_->setFixedWidth(sidePanelWidth());
    }
    placeOverlays();
}

// Opens the help unless a modal layer is already visible anywhere in this window, and gives it a
// callback that leads on to the guide.
void RecordView::openHelp() {
    for (auto* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible()) return;  // one layer at a time
    }
    // The callback can run after the window has been destroyed; the QPointer is null by then and
    // the guide is not opened. The view itself isn't captured, so it may go first.
    QPointer<QWidget> window = this->window();
    showHelp(window, {}, [window] {
        if (window) showGuide(window, {});
    });
}

}  // namespace duradozedi
