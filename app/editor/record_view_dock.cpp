// The docked column beside the canvas: the layers, analysis and changes
// panels, one at a time, and their toggles on the bar.
#include "editor/record_view.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/changes_panel.h"
#include "editor/panels/layers_panel.h"
#include "editor/panels/search_box.h"
#include "ui/ui.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

void RecordView::connectPanels() {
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

}  // namespace duradozedi
