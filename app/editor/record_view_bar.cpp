// The record bar: its two lines, its controls in their keyboard order, and
// the actions menu's wiring.
#include "editor/record_view.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/file_actions.h"
#include "editor/files/actions_menu.h"
#include "ui/popover_menu.h"
#include "editor/files/print_preview.h"
#include "editor/files/backup_mirror.h"
#include "editor/files/status_badge.h"
#include "editor/files/import_action.h"
#include "editor/files/image_export.h"
#include "editor/panels/year_control.h"
#include "editor/panels/search_box.h"
#include "ui/ui.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

void RecordView::buildBar(QVBoxLayout* layout) {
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
}

void RecordView::buildBarControls() {
    QFrame* bar = bar_;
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
}

void RecordView::connectActions() {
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
}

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

}  // namespace duradozedi
