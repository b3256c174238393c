/*
 * Holds the open patient record and its genogram, and is the path that edits take. An undoable
 * edit first records a snapshot of the current state, then swaps in a changed document; the swap
 * marks the family data stale, drops selections whose target is gone and tells the views whether
 * the structure changed. Nodes are replaced rather than modified, so snapshots and the live
 * document can share them. Layout results come back with the structure key they were computed for,
 * and are applied only while that key still matches.
 */
#include "editor/editor_document.h"

#include <QApplication>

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

namespace {

// A position as computed geometry is stored: to two decimals.
Position rounded(Position p) { return {genogram::support::roundTo2(p.x), genogram::support::roundTo2(p.y)}; }

// Hands back the same pointer when the position already has two decimals, so an unchanged node
// stays shared instead of being copied. An x of 10.126 becomes 10.13 in a new node.
NodePtr withRoundedPosition(const NodePtr& node) {
    const Position at = nodePosition(*node);
    const Position r = rounded(at);
    return r == at ? node : withPosition(node, r);
}

}  // namespace

// A failure with a key is translated with its parameters. One without a key shows its raw "detail"
// parameter, or empty text if it has none.
QString failureText(const genogram::Failure& f) {
    genogram::i18n::Params params;
    for (const auto& [k, v] : f.params) params.emplace_back(k, v);
    if (f.key.empty()) {
        for (const auto& [k, v] : f.params) {
            if (k == "detail") return qs(v);
        }
        return {};
    }
    return qs(genogram::i18n::translate(f.key, params));
}

// The key is the node count followed by each partner or descent link as |id:structural. Three
// nodes and one partner link l1 give "3|l1:" plus that link's structural text. Other links are
// skipped, so adding one leaves the key equal, while the same links in another order give a
// different key.
std::string structureKey(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    std::string key = std::to_string(nodes.size());
    for (const auto& l : links) {
        if (!isPartnerLink(*l) && !isDescentLink(*l)) continue;
        key += '|';
        key += l->id;
        key += ':';
        key += l->data.structural();
    }
    return key;
}

EditorDocument::EditorDocument(QObject* parent) : QObject(parent) {
    // Connected first, so every view that hears of a change reads the family
    // of the changed record.
    connect(this, &EditorDocument::documentChanged, this, [this] { familyStale_ = true; });  // any path missed below
}

// An installed clock replaces the system time, both for the history entries and for the export
// reminder.
std::int64_t EditorDocument::now() const { return clock_ ? clock_() : genogram::support::nowMillis(); }

void EditorDocument::alert(const QString& text) const {
    if (alert_) {
        alert_(text);
    } else {
        showAlert(QApplication::activeWindow(), text);
    }
}

// --- Loading --------------------------------------------------------------------------

void EditorDocument::load(storage::PatientRecord record) {
    record_ = std::move(record);
    GenogramDocument doc = record_.document;
    auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
    doc.nodes = std::move(pruned.nodes);
    doc.edges = std::move(pruned.links);
    // Ids already taken are never handed out again, even under a stale counter.
    doc.nextId = std::max(doc.nextId, counterAboveIds(doc));
    // From here doc_ is the only live copy of the genogram; recordToSave puts it back into a copy
    // of the record.
    record_.document = {};
    // Undo must not bring nodes of the previously open record into this one.
    history_.clear();
    // Every record opens with its names and events shown.
    const bool viewReset = anonymisation_ != storage::AnonymizeMode::aucun || !eventsShown_;
    anonymisation_ = storage::AnonymizeMode::aucun;
    eventsShown_ = true;
    if (viewReset) emit viewChanged();
    // Every record opens unfolded.
    const bool wasFolded = !collapsed_.empty();
    collapsed_.clear();
    hiddenValid_ = false;
    loaded_ = true;
    doc_ = std::move(doc);
    familyStale_ = true;
    emit documentChanged(true);
    emit historyChanged();
    if (wasFolded) emit layersChanged();
}

// The first node marked as patient supplies the record's names and birth date. Without such a node
// the record keeps its own. The result is a copy, so record_ stays as it was.
storage::PatientRecord EditorDocument::recordToSave() const {
    storage::PatientRecord r = record_;
    for (const auto& n : doc_.nodes) {
        const auto* p = n->person();
        if (p != nullptr && p->metadata.isPatient) {
            r.firstName = p->metadata.identity.firstName;
            r.lastName = p->metadata.identity.lastName;
            r.birthDate = p->metadata.identity.birthDate;
            break;
        }
    }
    r.document = doc_;
    return r;
}

Snapshot EditorDocument::snapshot() const {
    // The row order is copied only when it differs from the last one shared, so successive
    // snapshots with the same order point to one copy.
    if (!ordreShared_ || *ordreShared_ != doc_.ordreDisposition) {
        ordreShared_ = std::make_shared<const std::optional<std::vector<RowOrder>>>(doc_.ordreDisposition);
    }
    return Snapshot{doc_.nodes, doc_.edges, doc_.nextId, ordreShared_};
}

// Returns null for an unknown id and also for a node that is not a person. The pointer belongs to
// the node held by the document, so don't keep it across an edit, which may release that node.
const PersonNode* EditorDocument::person(const std::string& id) const {
    for (const auto& n : doc_.nodes) {
        if (n->id() == id) return n->person();
    }
    return nullptr;
}

const Link* EditorDocument::link(const std::string& id) const {
    for (const auto& l : doc_.edges) {
        if (l->id == id) return l.get();
    }
    return nullptr;
}

int EditorDocument::personCount() const {
    return static_cast<int>(std::count_if(doc_.nodes.begin(), doc_.nodes.end(),
                                          [](const NodePtr& n) { return n->person() != nullptr; }));
}

QString EditorDocument::displayName() const {
    const PersonNode* patient = nullptr;
    for (const auto& n : doc_.nodes) {
        const auto* p = n->person();
        if (p != nullptr && p->metadata.isPatient) {
            patient = p;
            break;
        }
    }
    if (anonymisation_ != storage::AnonymizeMode::aucun) {
        const auto view = storage::anonymize(doc_.nodes, doc_.edges, anonymisation_);
        for (const auto& n : view.nodes) {
            const auto* p = n->person();
            if (p == nullptr || !p->metadata.isPatient) continue;
            const auto name = genogram::support::jsTrim(p->metadata.identity.firstName + " " +
                                                         p->metadata.identity.lastName);
            if (!name.empty()) return qs(name);
        }
        // With anonymisation on, a missing name ends here and never falls back to the real name in
        // the record.
        return tx("canevas.dossier.anonyme");
    }
    std::string first = patient != nullptr ? patient->metadata.identity.firstName : record_.firstName;
    std::string last = patient != nullptr ? patient->metadata.identity.lastName : record_.lastName;
    // The record's names step in only when both of the patient's are blank. A patient with just a
    // last name keeps it, and the trim below removes the joining space.
    if (genogram::support::jsTrim(first).empty() && genogram::support::jsTrim(last).empty()) {
        first = record_.firstName;
        last = record_.lastName;
    }
    const auto name = genogram::support::jsTrim(first + " " + last);
    return name.empty() ? tx("canevas.dossier.sansNom") : qs(name);
}

QString EditorDocument::ageText() const {
    std::string birth = record_.birthDate;
    for (const auto& n : doc_.nodes) {
        const auto* p = n->person();
        if (p != nullptr && p->metadata.isPatient) {
            // The patient node's date wins even when it is empty; the record's date serves only
            // when no node is the patient.
            birth = p->metadata.identity.birthDate;
            break;
        }
    }
    const auto age = genogram::notation::ageLabel(birth, std::nullopt, "", genogram::notation::todayLocal());
    if (!age) return {};
    return tx("accueil.dossiers.age", {{"age", *age}});
}

// Records the document as it stands, so it has to run before doc_ is changed.
void EditorDocument::takeSnapshot(const std::optional<std::string>& key) {
    history_.record(snapshot(), key, now());
    emit historyChanged();
}

void EditorDocument::setDocument(GenogramDocument doc, bool notify) {
    // Compared before the move below, which overwrites the old document.
    const bool structural = structureKey(doc.nodes, doc.edges) != structureKey(doc_.nodes, doc_.edges);
    doc_ = std::move(doc);
    // Set before dropMissing, whose signals may lead views to read the family.
    familyStale_ = true;
    dropMissing();
    if (notify) emit documentChanged(structural);
}

// Clears whatever still points at a person or link the new document lacks. The selection signal is
// sent once, even if both the person and the link are dropped.
void EditorDocument::dropMissing() {
    std::unordered_set<std::string_view> ids;
    for (const auto& n : doc_.nodes) ids.insert(n->id());
    bool selection = false;
    if (selectedPerson_ && (!ids.count(*selectedPerson_) || person(*selectedPerson_) == nullptr)) {
        selectedPerson_.reset();
        cardOpen_ = false;
        selection = true;
    }
    if (selectedLink_ && link(*selectedLink_) == nullptr) {
        selectedLink_.reset();
        selection = true;
    }
    if (selection) emit selectionChanged();
    if (renaming_ && person(*renaming_) == nullptr) setRenaming(std::nullopt);
    if (linkingStart_ && person(*linkingStart_) == nullptr) cancelLinking();
}

// Reports a non-structural change without comparing keys, so callers must leave the node count as
// it is.
void EditorDocument::setNodes(std::vector<NodePtr> nodes) {
    doc_.nodes = std::move(nodes);
    familyStale_ = true;
    dropMissing();
    emit documentChanged(false);
}

void EditorDocument::replaceNode(const NodePtr& node) {
    std::vector<NodePtr> nodes = doc_.nodes;
    for (auto& n : nodes) {
        if (n->id() == node->id()) n = node;
    }
    setNodes(std::move(nodes));
}

// The edit runs on a copy, and an undo step is recorded only if the metadata or position really
// differ. The edit must keep the node's id, because replaceNode finds the node to swap by it.
void EditorDocument::updatePerson(const std::string& id, const std::optional<std::string>& key,
                                  const std::function<void(PersonNode&)>& edit) {
    const PersonNode* current = person(id);
    if (current == nullptr) return;
    PersonNode changed = *current;
    edit(changed);
    if (changed.metadata == current->metadata && changed.position == current->position) return;
    takeSnapshot(key);
    replaceNode(makeNode(std::move(changed)));
}

// On failure the reason is placed inside the errorKey message, and neither the document nor the
// history is touched.
bool EditorDocument::applyChange(const genogram::Result<Change>& change, IdCounter& ids, const char* errorKey) {
    if (!change.ok()) {
        alert(tx(errorKey, {{"motif", failureText(change.failure()).toStdString()}}));
        return false;
    }
    takeSnapshot();
    GenogramDocument doc = doc_;
    Change c = change.value();
    for (auto& n : c.newNodes) n = withRoundedPosition(n);
    genogram::document::applyChange(doc, c, ids);
    setDocument(std::move(doc));
    return true;
}

// Takes a change that has already succeeded, and leaves the positions of its new nodes unrounded.
void EditorDocument::commitChange(const Change& change, const IdCounter& ids) {
    takeSnapshot();
    GenogramDocument doc = doc_;
    genogram::document::applyChange(doc, change, ids);
    setDocument(std::move(doc));
}

void EditorDocument::restore(Snapshot s) {
    // Starting from the current document keeps the fields a snapshot doesn't carry.
    GenogramDocument doc = doc_;
    doc.nodes = std::move(s.nodes);
    doc.edges = std::move(s.edges);
    doc.nextId = s.nextId;
    doc.ordreDisposition = s.ordre ? *s.ordre : std::nullopt;
    setDocument(std::move(doc));
    emit historyChanged();
}

void EditorDocument::onUndo() {
    // The current state is handed over so that a redo can return to it. With nothing to undo, the
    // document stays as it is.
    if (auto s = history_.undo(snapshot())) restore(std::move(*s));
}

void EditorDocument::onRedo() {
    if (auto s = history_.redo(snapshot())) restore(std::move(*s));
}

// --- Operations on the selected person --------------------------------------------------------

void EditorDocument::beginDrag() { takeSnapshot(); }

// Takes no snapshot itself: beginDrag records one beforehand, so all the moves of a drag undo as
// one step.
void EditorDocument::moveNode(const std::string& id, double x, double y) {
    for (const auto& n : doc_.nodes) {
        if (n->id() != id) continue;
        const auto moved = withPosition(n, rounded(Position{x, y}));
        if (moved == n) return;
        replaceNode(moved);
        return;
    }
}

// --- Layout pass ------------------------------------------------------------------------------

std::string EditorDocument::currentStructureKey() const { return structureKey(doc_.nodes, doc_.edges); }

void EditorDocument::replaceGenogram(GenogramDocument doc) {
    takeSnapshot();
    setDocument(std::move(doc));
}

namespace {

// The document with the order and every position a layout run returned, and
// whether some node moves by `threshold` or more (by anything at all for 0).
std::pair<GenogramDocument, bool> laidOut(const GenogramDocument& current, const std::vector<NodePtr>& places,
                                          const std::vector<RowOrder>& ordre, double threshold) {
    std::unordered_map<std::string_view, Position> placed;
    for (const auto& n : places) placed.emplace(n->id(), rounded(nodePosition(*n)));
    GenogramDocument doc = current;
    doc.ordreDisposition = ordre;
    bool moved = false;
    for (auto& n : doc.nodes) {
        const auto it = placed.find(n->id());
        // Nodes the layout returned no place for stay where they are.
        if (it == placed.end()) continue;
        const Position now = nodePosition(*n);
        const double dx = std::abs(now.x - it->second.x), dy = std::abs(now.y - it->second.y);
        // Either axis is enough. With a threshold of 0.5, going from 100 to 100.4 doesn't count
        // but 100.5 does; with 0, a shift of 0.01 counts. The new position is set in both cases,
        // and the caller decides whether to keep it.
        if (threshold > 0 ? (dx >= threshold || dy >= threshold) : now != it->second) moved = true;
        n = withPosition(n, it->second);
    }
    return {std::move(doc), moved};
}

}  // namespace

bool EditorDocument::applyLayout(const std::string& key, const std::vector<NodePtr>& places,
                                 const std::vector<RowOrder>& ordre) {
    // Places computed for another structure may not fit the present nodes and links, so the result
    // is refused.
    if (key != currentStructureKey()) return false;
    auto [doc, moved] = laidOut(doc_, places, ordre, 0.5);
    // Positions change only when some node really moves; the order is kept either way.
    if (!moved) doc.nodes = doc_.nodes;
    const bool ordreChanged = doc_.ordreDisposition != doc.ordreDisposition;
    if (!moved && !ordreChanged) return true;
    // No snapshot is taken, so this layout adds no undo step of its own, unlike applyReorganize.
    setDocument(std::move(doc));
    return true;
}

bool EditorDocument::applyReorganize(const std::string& key, const std::vector<NodePtr>& places,
                                     const std::vector<RowOrder>& ordre) {
    if (key != currentStructureKey()) return false;
    auto [doc, moved] = laidOut(doc_, places, ordre, 0);
    // A diagram already in its layout gets no empty undo step.
    if (!moved && doc.ordreDisposition == doc_.ordreDisposition) return true;
    takeSnapshot();
    setDocument(std::move(doc));
    return true;
}

// --- Save state -------------------------------------------------------------------------------

void EditorDocument::setSaveFailing() {
    if (saveFailing_) return;
    saveFailing_ = true;
    emit saveStateChanged();
}

void EditorDocument::setLastExportAt(const std::string& isoTime) {
    record_.lastExportAt = isoTime;
    emit saveStateChanged();
}

bool EditorDocument::exportReminder() const {
    if (doc_.nodes.size() <= 1) return false;
    if (!record_.lastExportAt) return true;
    const auto when = genogram::support::parseIsoTime(*record_.lastExportAt);
    // An export time that can't be read counts as no export, so the reminder shows.
    if (!when) return true;
    // 86400000 is the milliseconds in a day. The division keeps fractions: 13.9 days gives no
    // reminder, exactly 14 does.
    return (now() - *when) / 86400000.0 >= 14;
}

// --- Layers of collapsible branches -------------------------------------------------------

}  // namespace duradozedi::editor
