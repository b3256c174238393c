// What is selected and what is open: clicks and arrows on the drawing, the
// card, and the docked panels, one at a time.
#include "editor/editor_document.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "document/queries.h"
#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "support/iso_time.h"
#include "support/js_number.h"
#include "support/text.h"
#include "ui/ui.h"
#include "editor/editor_document_internal.h"

namespace duradozedi::editor {

using namespace genogram::document;
namespace storage = genogram::storage;

// Link and household clicks both come here with one value and std::nullopt for the other, so of
// link, household and person at most one stays selected. Both signals go out even when the same
// item is chosen again.
void EditorDocument::selectOnly(std::optional<std::string> link, std::optional<std::string> household) {
    selectedLink_ = std::move(link);
    selectedHousehold_ = std::move(household);
    selectedPerson_.reset();
    cardOpen_ = false;
    setRenaming(std::nullopt);
    emit selectionChanged();
    emit panelsChanged();
}

void EditorDocument::clickLink(const std::string& id) { selectOnly(id, std::nullopt); }

void EditorDocument::clearHousehold() {
    if (!selectedHousehold_) return;
    selectedHousehold_.reset();
    emit selectionChanged();
}

// A selected person takes precedence over a link. With just a household selected, nothing is
// deleted.
void EditorDocument::deleteSelection() {
    if (selectedPerson_) {
        onDeletePerson();
    } else if (selectedLink_) {
        onDeleteLink();
    }
}

// While a link is being drawn (pending_), the click picks an end for it and the selection is left
// to linkingClickOn. An unknown id, or a person absent in the year viewed, is ignored in both
// cases.
void EditorDocument::clickPerson(const std::string& id) {
    if (person(id) == nullptr || hiddenAtYear(id)) return;
    if (pending_) {
        linkingClickOn(id);
        return;
    }
    focusPerson(id);
}

// Selects the person and opens the card in one step. The three docked panels are closed by hand
// here, because the card and the panels share one place and each opener must clear the other
// flags.
void EditorDocument::doubleClickPerson(const std::string& id) {
    if (person(id) == nullptr || hiddenAtYear(id)) return;
    selectedPerson_ = id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    cardOpen_ = true;
    analysisOpen_ = false;
    layersOpen_ = false;
    changesOpen_ = false;
    emit selectionChanged();
    emit panelsChanged();
}

void EditorDocument::clickUnion(const std::string& id) {
    const Link* right = nullptr;
    const Link* left = nullptr;
    for (const auto& l : doc_.edges) {
        if (l->target != id) continue;
        if (l->targetHandle == "union-right" && right == nullptr) right = l.get();
        if (l->targetHandle == "union-left" && left == nullptr) left = l.get();
    }
    // A union point has no selection of its own, so the click selects a link that ends in it: the
    // first one on the "union-right" handle, else the first on "union-left". With neither, the
    // selection stays as it was.
    const Link* chosen = right != nullptr ? right : left;
    if (chosen == nullptr) return;
    selectedLink_ = chosen->id;
    selectedPerson_.reset();
    selectedHousehold_.reset();
    emit selectionChanged();
}

void EditorDocument::clickEmpty() {
    cancelLinking();
    // Read before the resets below, which would make it false every time. A click on an empty
    // drawing with nothing selected and no card open therefore announces nothing, though linking
    // is still cancelled.
    const bool had = selectedPerson_ || selectedLink_ || selectedHousehold_ || cardOpen_;
    selectedPerson_.reset();
    selectedLink_.reset();
    selectedHousehold_.reset();
    setRenaming(std::nullopt);
    cardOpen_ = false;
    if (had) {
        emit selectionChanged();
        emit panelsChanged();
    }
}

// The trimmed label is what gets stored, so " Home " selects "Home"; a blank label leaves the
// current selection alone.
void EditorDocument::selectHousehold(const std::string& label) {
    const auto trimmed = genogram::support::jsTrim(label);
    if (trimmed.empty()) return;
    selectOnly(std::nullopt, trimmed);
}

// Returns false when the move is refused: no person to start from, a link being drawn, or an
// unknown or hidden target. cardOpen_ is not touched, so an open card stays open as the selection
// moves.
bool EditorDocument::arrowTo(const std::string& id) {
    if (!selectedPerson_ || pending_ || person(id) == nullptr || isHidden(id)) return false;
    selectedPerson_ = id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    setRenaming(std::nullopt);
    emit selectionChanged();
    return true;
}

// Hands the person's id back to the caller while clearing it, and announces a change only if there
// was one. A selected link or household and the card flag are left as they are.
std::optional<std::string> EditorDocument::releaseSelection() {
    auto released = selectedPerson_;
    selectedPerson_.reset();
    setRenaming(std::nullopt);
    if (released) emit selectionChanged();
    return released;
}

void EditorDocument::openCard() {
    if (!selectedPerson_) return;
    cardOpen_ = true;
    analysisOpen_ = false;
    layersOpen_ = false;
    changesOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::closeCard() {
    if (!cardOpen_) return;
    cardOpen_ = false;
    emit panelsChanged();
}

// Unlike clickEmpty, this keeps the selected person: it drops the link or household and closes the
// card.
void EditorDocument::pressOutside() {
    const bool selection = selectedLink_ || selectedHousehold_;
    if (!cardOpen_ && !selection) return;
    selectedLink_.reset();
    selectedHousehold_.reset();
    cardOpen_ = false;
    if (selection) emit selectionChanged();
    emit panelsChanged();
}

// Opening one panel clears the other three flags before the single panelsChanged, so listeners
// never see two open at once. The other toggles follow the same pattern.
void EditorDocument::toggleLayersPanel() {
    if (layersOpen_) {
        closeLayersPanel();
        return;
    }
    layersOpen_ = true;
    analysisOpen_ = false;
    changesOpen_ = false;
    cardOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::toggleAnalysisPanel() {
    if (analysisOpen_) {
        closeAnalysisPanel();
        return;
    }
    analysisOpen_ = true;
    layersOpen_ = false;
    changesOpen_ = false;
    cardOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::closeAnalysisPanel() {
    if (!analysisOpen_) return;
    analysisOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::toggleChangesPanel() {
    if (changesOpen_) {
        closeChangesPanel();
        return;
    }
    changesOpen_ = true;
    analysisOpen_ = false;
    layersOpen_ = false;
    cardOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::closeChangesPanel() {
    if (!changesOpen_) return;
    changesOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::closeLayersPanel() {
    if (!layersOpen_) return;
    layersOpen_ = false;
    emit panelsChanged();
}

void EditorDocument::focusPerson(const std::string& id) {
    if (person(id) == nullptr || hiddenAtYear(id)) return;
    // Compared before the fields are overwritten, so focusing the person who is already the sole
    // selection emits nothing.
    const bool changed = selectedPerson_ != id || selectedLink_ || selectedHousehold_;
    selectedPerson_ = id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    // A rename in progress survives a click on the same person and ends when another is focused.
    if (renaming_ && *renaming_ != id) setRenaming(std::nullopt);
    if (changed) emit selectionChanged();
}

}  // namespace duradozedi::editor
