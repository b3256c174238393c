// How the record is shown: anonymisation, events, folded branches and the
// family in the year chosen.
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

void EditorDocument::setAnonymisation(storage::AnonymizeMode mode) {
    if (anonymisation_ == mode) return;
    anonymisation_ = mode;
    emit viewChanged();
}

void EditorDocument::onToggleEvenements() {
    eventsShown_ = !eventsShown_;
    emit viewChanged();
}

// --- Document changes ----------------------------------------------------------------------

const std::vector<Branch>& EditorDocument::branches() const {
    // The branches follow the structure links and the set of nodes only: an
    // edit of a person's details or a drag keeps them.
    if (!branchesValid_ || branchesNodes_ != doc_.nodes.size() || branchesFor_ != doc_.edges) {
        // The link lists are compared by pointer, so a replaced link object triggers this work
        // even when its contents are equal. For nodes just the count is compared.
        branches_ = computeBranches(doc_.nodes, doc_.edges);
        branchesFor_ = doc_.edges;
        branchesNodes_ = doc_.nodes.size();
        branchesValid_ = true;
        // The hidden set was worked out from the old branches; left valid, it would go on hiding
        // ids from a structure that has changed.
        hiddenValid_ = false;
    }
    return branches_;
}

const std::unordered_set<std::string>& EditorDocument::hiddenNodes() const {
    // Must come before the flag is tested: branches() may clear hiddenValid_, and testing first
    // could return a stale set.
    const auto& all = branches();
    if (!hiddenValid_) {
        hidden_ = genogram::document::hiddenNodes(all, collapsed_);
        hiddenValid_ = true;
    }
    return hidden_;
}

// Drops a selection that is no longer on the drawing, and closes the card with its person. Call it
// after whatever hides people, as toggleBranch and setViewYear do.
void EditorDocument::releaseHidden() {
    bool changed = false;
    if (selectedPerson_ && isHidden(*selectedPerson_)) {
        selectedPerson_.reset();
        setRenaming(std::nullopt);
        changed = true;
        if (cardOpen_) {
            cardOpen_ = false;
            emit panelsChanged();
        }
    }
    // A link that lost an end from the drawing cannot stay selected either.
    if (selectedLink_) {
        if (const Link* l = link(*selectedLink_); l != nullptr && (isHidden(l->source) || isHidden(l->target))) {
            selectedLink_.reset();
            changed = true;
        }
    }
    if (changed) emit selectionChanged();
}

void EditorDocument::toggleBranch(const std::string& attacheId) {
    if (attacheId.empty()) return;
    // erase() returns how many ids it removed: 1 means the branch was folded and is now open, 0
    // means it was open and has to be folded.
    if (!collapsed_.erase(attacheId)) collapsed_.insert(attacheId);
    hiddenValid_ = false;
    releaseHidden();
    emit layersChanged();
}

// Needs no releaseHidden(), since unfolding cannot take a selected item off the drawing.
void EditorDocument::expandAll() {
    if (collapsed_.empty()) return;
    collapsed_.clear();
    hiddenValid_ = false;
    emit layersChanged();
}

// Returns nullptr when no year is chosen, which callers take as the whole document. Otherwise the
// result is cached along with yearHidden_ and undated_, and the pointer holds until the family is
// recomputed or reset.
const genogram::notation::FamilyAtDate* EditorDocument::family() const {
    if (!viewYear_) return nullptr;
    // Asked for once per person in a redraw: the lists are compared only
    // after a change was announced.
    if (family_ && familyYear_ == viewYear_ && !familyStale_) return &*family_;
    // Cleared before the full comparison, so that if the lists prove equal the next calls take the
    // short path above again.
    familyStale_ = false;
    if (family_ && familyYear_ == viewYear_ && familyNodes_ == doc_.nodes && familyEdges_ == doc_.edges) {
        return &*family_;
    }
    genogram::notation::PartialDate when;
    when.annee = *viewYear_;
    family_ = genogram::notation::familyAt(doc_, when);
    familyYear_ = viewYear_;
    familyNodes_ = doc_.nodes;
    familyEdges_ = doc_.edges;
    // Views of ids held by the nodes kept alongside (familyNodes_, family_).
    std::unordered_set<std::string_view> kept;
    kept.reserve(family_->document.nodes.size());
    for (const auto& n : family_->document.nodes) kept.insert(n->id());
    // The people hidden by the year are those in the document but not in the family kept: with
    // nodes A, B, C and only A and C kept, the set is {B}.
    yearHidden_.clear();
    for (const auto& n : familyNodes_) {
        if (!kept.count(n->id())) yearHidden_.insert(n->id());
    }
    undated_.clear();
    for (const auto& id : family_->undatedPersons) undated_.insert(id);
    return &*family_;
}

const GenogramDocument& EditorDocument::shownFamily() const {
    const auto* f = family();
    return f != nullptr ? f->document : doc_;
}

std::optional<genogram::notation::CalendarDay> EditorDocument::agesAt() const {
    const auto* f = family();
    return f != nullptr ? std::optional<genogram::notation::CalendarDay>(f->ageDay) : std::nullopt;
}

bool EditorDocument::hiddenAtYear(const std::string& id) const {
    // The call to family() comes first for two reasons: it refreshes yearHidden_ if needed, and it
    // rules out ids left in the set after the year was cleared.
    return family() != nullptr && yearHidden_.count(id) != 0;
}

bool EditorDocument::undatedAtYear(const std::string& id) const {
    return family() != nullptr && undated_.count(id) != 0;
}

int EditorDocument::hiddenAtYearCount() const {
    const auto* f = family();
    return f != nullptr ? f->hiddenPersons : 0;
}

int EditorDocument::undatedShown() const {
    const auto* f = family();
    return f != nullptr ? static_cast<int>(f->undatedPersons.size()) : 0;
}

int EditorDocument::undatedUnionsShown() const {
    const auto* f = family();
    if (f == nullptr) return 0;
    // A couple has two partner links: counted once, by its union point.
    std::unordered_set<std::string> unions;
    for (const auto& id : f->undatedLinks) {
        // Two undated links A to U and B to U both insert U, which gives one union. An id that no
        // longer resolves to a link is skipped.
        if (const Link* l = link(id)) unions.insert(l->target);
    }
    return static_cast<int>(unions.size());
}

void EditorDocument::setViewYear(std::optional<int> year) {
    if (year == viewYear_) return;
    viewYear_ = year;
    if (!year) family_.reset();
    // Runs before yearChanged, so listeners redraw with the selection already adjusted to the new
    // year.
    releaseHidden();
    emit yearChanged();
}

// Applies the three filters in order: the year, then anonymisation, then folded branches. Folding
// matches by id, so it relies on the anonymised nodes and links keeping the ids of the originals.
EditorDocument::Drawing EditorDocument::drawing() const {
    Drawing out;
    const auto& hidden = hiddenNodes();
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> edges;
    const GenogramDocument& base = shownFamily();
    // These point at whichever lists are current, so nothing is copied until the end. The local
    // nodes and edges are declared outside the block below because the pointers may refer to them
    // after it.
    const std::vector<NodePtr>* shownNodes = &base.nodes;
    const std::vector<LinkPtr>* shownEdges = &base.edges;
    if (anonymisation_ != storage::AnonymizeMode::aucun) {
        auto view = storage::anonymize(base.nodes, base.edges, anonymisation_);
        nodes = std::move(view.nodes);
        edges = std::move(view.edges);
        out.households = std::move(view.households);
        shownNodes = &nodes;
        shownEdges = &edges;
    }
    if (hidden.empty()) {
        out.nodes = *shownNodes;
        out.edges = *shownEdges;
        return out;
    }
    out.nodes.reserve(shownNodes->size());
    for (const auto& n : *shownNodes) {
        if (!hidden.count(n->id())) out.nodes.push_back(n);
    }
    out.edges.reserve(shownEdges->size());
    for (const auto& l : *shownEdges) {
        // A link goes as soon as either end is hidden, so that none is drawn towards a missing
        // node.
        if (!hidden.count(l->source) && !hidden.count(l->target)) out.edges.push_back(l);
    }
    return out;
}

}  // namespace duradozedi::editor
