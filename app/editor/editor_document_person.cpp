// A person's details: the card's metadata and timeline, the patient mark,
// the name, gender and pin, deletion, and the households they belong to.
#include "editor/editor_document.h"

#include <QApplication>
#include <QVariant>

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

// The key joins person, section and field, as in "n:p3:identity:lastName", so typing in one field
// can merge into one undo step while another field has a key of its own. With an empty field the
// key ends in a colon, as in "n:p3:pinned:". A section or field that matches no branch changes
// nothing.
void EditorDocument::onUpdateMetadata(const std::string& section, const std::string& field, const QVariant& value) {
    if (!selectedPerson_) return;
    const std::string key = "n:" + *selectedPerson_ + ":" + section + ":" + field;
    const std::string text = value.toString().toStdString();
    updatePerson(*selectedPerson_, key, [&](PersonNode& p) {
        auto& m = p.metadata;
        if (section == "identity") {
            auto& i = m.identity;
            if (field == "firstName") i.firstName = text;
            else if (field == "lastName") i.lastName = text;
            else if (field == "birthDate") i.birthDate = text;
            else if (field == "deathDate") i.deathDate = text;
            else if (field == "manualAge") i.manualAge = text;
            else if (field == "gender") i.gender = text;
            else if (field == "genderHistory") i.genderHistory = text;
            else if (field == "lifeSymbol") i.lifeSymbol = text;
            else if (field == "isDeceased") i.isDeceased = value.toBool();
            else if (field == "clinical") {
                // The incoming list replaces the stored one whole. Without the clear, unticked
                // entries would stay and kept ones would be stored twice.
                i.clinical.clear();
                for (const auto& c : value.toStringList()) i.clinical.push_back(c.toStdString());
            }
        } else if (section == "pinned") {
            m.pinned = value.toBool();
        } else if (section == "household") {
            m.household = text;
        } else if (section == "clinicalNotes") {
            m.clinicalNotes = text;
        }
    });
}

// Events are addressed by their position in the stored list, and the position is part of the key:
// "n:p3:tl:2:date" and "n:p3:tl:2:description" are separate edits.
void EditorDocument::onUpdateTimelineEvent(int index, const std::string& field, const QString& value) {
    if (!selectedPerson_) return;
    const std::string key = "n:" + *selectedPerson_ + ":tl:" + std::to_string(index) + ":" + field;
    updatePerson(*selectedPerson_, key, [&](PersonNode& p) {
        // The check comes before the cast to size_t, where a negative index would turn into a huge
        // one. An index past the end leaves the person unchanged.
        if (index < 0 || index >= static_cast<int>(p.metadata.timeline.size())) return;
        auto& e = p.metadata.timeline[static_cast<std::size_t>(index)];
        if (field == "date") e.date = value.toStdString();
        else if (field == "description") e.description = value.toStdString();
        else if (field == "type") e.type = value.toStdString();
    });
}

// A deletion passes no key, unlike the field edits above. The events after the erased one move
// down by one, so positions held by a caller are stale afterwards.
void EditorDocument::onDeleteTimelineEvent(int index) {
    if (!selectedPerson_) return;
    updatePerson(*selectedPerson_, std::nullopt, [&](PersonNode& p) {
        if (index < 0 || index >= static_cast<int>(p.metadata.timeline.size())) return;
        p.metadata.timeline.erase(p.metadata.timeline.begin() + index);
    });
}

void EditorDocument::onAddTimelineEvent() {
    if (!selectedPerson_) return;
    // The day is the UTC one, which can differ from the local date: at 00:30 in a zone two hours
    // ahead of UTC, the new event is dated the day before.
    const auto today = todayUtc(now());
    updatePerson(*selectedPerson_, std::nullopt,
                 [&](PersonNode& p) { p.metadata.timeline.push_back(newPersonEvent(today)); });
}

// Keeps at most one patient once a person is marked: setting the flag clears it on everybody else,
// while clearing it touches the selected person alone.
void EditorDocument::onSetAsPatient(bool flag) {
    if (!selectedPerson_ || person(*selectedPerson_) == nullptr) return;
    GenogramDocument doc = doc_;
    bool changed = false;
    for (auto& n : doc.nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        // With A marked and B selected, flag true wants false for A and true for B, so both nodes
        // are rebuilt. With flag false, A wants what it already has and is skipped.
        const bool want = p->id == *selectedPerson_ ? flag : (flag ? false : p->metadata.isPatient);
        if (p->metadata.isPatient == want) continue;
        PersonNode copy = *p;
        copy.metadata.isPatient = want;
        // Nodes are held by pointer and shared with the document this one was copied from, so a
        // changed person is a new node and the old one stays intact.
        n = makeNode(std::move(copy));
        changed = true;
    }
    // Marking the person who is already the only patient stops here, without an undo step.
    if (!changed) return;
    takeSnapshot();
    setDocument(std::move(doc));
}

// Only asks here; the deletion itself is in the answer, which may run much later. The answer
// therefore keeps the id and looks everything else up again.
void EditorDocument::onDeletePerson() {
    if (!selectedPerson_) return;
    const PersonNode* p = person(*selectedPerson_);
    if (p == nullptr) return;
    const std::string id = p->id;
    long n = 0;
    for (const auto& l : doc_.edges) {
        // A link counts once whichever end touches the person. Links that the pruning of union
        // points takes along are not in this number.
        if (l->source == id || l->target == id) ++n;
    }
    std::string name = genogram::support::jsTrim(p->metadata.identity.firstName + " " + p->metadata.identity.lastName);
    // The question must not reveal a name while the record is shown anonymised, so any mode but
    // "aucun" uses the generic wording, as a blank name does.
    if (name.empty() || anonymisation_ != storage::AnonymizeMode::aucun) {
        name = genogram::i18n::translate("canevas.supprimer.cettePersonne");
    }
    const QString question = n > 0 ? tx("canevas.supprimer.confirmeAvecLiens", {{"nom", name}, {"n", n}})
                                   : tx("canevas.supprimer.confirme", {{"nom", name}});
    // QPointer turns null when the document object is destroyed, which lets a late answer notice
    // it.
    QPointer<EditorDocument> self(this);
    auto answer = [self, id](bool yes) {
        // The person may have gone between question and answer, for instance through an undo; then
        // no snapshot is taken either.
        if (!yes || !self || self->person(id) == nullptr) return;
        self->takeSnapshot();
        GenogramDocument doc = self->doc_;
        std::erase_if(doc.nodes, [&](const NodePtr& node) { return node->id() == id; });
        std::erase_if(doc.edges, [&](const LinkPtr& l) { return l->source == id || l->target == id; });
        // Pruning comes after the person's links are removed, so it judges the union points by the
        // links that remain. Both removals belong to the one undo step taken above.
        auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
        doc.nodes = std::move(pruned.nodes);
        doc.edges = std::move(pruned.links);
        self->setDocument(std::move(doc));
    };
    if (confirm_) {
        confirm_(question, answer);
    } else {
        askConfirmation(QApplication::activeWindow(), question, answer);
    }
}

// Stays silent when nothing changes, so ending a renaming that is not open sends no signal.
void EditorDocument::setRenaming(std::optional<std::string> id) {
    if (renaming_ == id) return;
    renaming_ = std::move(id);
    emit renamingChanged();
}

void EditorDocument::onRename() {
    if (selectedPerson_) setRenaming(*selectedPerson_);
}

// The whole trimmed text becomes the first name and the last name is left alone; an empty text
// clears the first name.
void EditorDocument::onCommitName(const QString& text) {
    if (!renaming_) return;
    const std::string id = *renaming_;
    const std::string name = genogram::support::jsTrim(text.toStdString());
    // Renaming ends before the edit, so a second commit triggered by the signal finds renaming_
    // empty and returns. The id was copied above because this call resets it.
    setRenaming(std::nullopt);
    updatePerson(id, "inline-name:" + id, [&](PersonNode& p) { p.metadata.identity.firstName = name; });
}

void EditorDocument::onCancelName() { setRenaming(std::nullopt); }

void EditorDocument::onCycleGender() {
    if (!selectedPerson_) return;
    const PersonNode* p = person(*selectedPerson_);
    if (p == nullptr) return;
    const auto& g = p->metadata.identity.gender;
    // Goes from "homme" to "femme", then to empty, then back to "homme". Any other stored value
    // also leads to "homme".
    const char* next = g == "homme" ? "femme" : g == "femme" ? "" : "homme";
    onUpdateMetadata("identity", "gender", QString::fromLatin1(next));
}

void EditorDocument::onTogglePin() {
    if (!selectedPerson_) return;
    const PersonNode* p = person(*selectedPerson_);
    if (p == nullptr) return;
    onUpdateMetadata("pinned", "", !p->metadata.pinned);
}

// --- Households ------------------------------------------------------------------------------

std::vector<std::string> EditorDocument::householdMembers(const std::string& label) const {
    std::vector<std::string> out;
    // Both sides are trimmed, so "Maison " and "Maison" are one household. A blank label returns
    // no one; otherwise every person without a household would match.
    const auto wanted = genogram::support::jsTrim(label);
    if (wanted.empty()) return out;
    for (const auto& n : doc_.nodes) {
        const auto* p = n->person();
        if (p != nullptr && genogram::support::jsTrim(p->metadata.household) == wanted) out.push_back(p->id);
    }
    return out;
}

void EditorDocument::renameHousehold(const std::string& editedLabel, const std::vector<std::string>& members,
                                     const QString& newLabel) {
    // The text is stored as typed, spaces included, while the selection below takes the trimmed
    // form. Typing "Maison " stores the space but selects "Maison", which householdMembers still
    // matches; a space typed between two words is thus not lost midway.
    const std::string typed = newLabel.toStdString();
    std::vector<NodePtr> nodes = doc_.nodes;
    bool changed = false;
    for (auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || std::find(members.begin(), members.end(), p->id) == members.end()) continue;
        if (p->metadata.household == typed) continue;
        PersonNode copy = *p;
        copy.metadata.household = typed;
        n = makeNode(std::move(copy));
        changed = true;
    }
    const auto trimmed = genogram::support::jsTrim(typed);
    std::optional<std::string> selection;
    if (!trimmed.empty()) selection = trimmed;
    // The selection moves with the labels, and is told once both agree: a
    // view between the two would see a household without members and close.
    const bool selectionMoves = selectedHousehold_ != selection;
    selectedHousehold_ = selection;
    if (changed) {
        // The key uses the label the edit started from, not the new one: it stays the same from
        // one keystroke to the next as long as the caller passes the same editedLabel.
        takeSnapshot("household:rename:" + genogram::support::jsTrim(editedLabel));
        setNodes(std::move(nodes));
    }
    if (selectionMoves) emit selectionChanged();
}

void EditorDocument::removeFromHousehold(const std::string& personId) {
    updatePerson(personId, std::nullopt, [](PersonNode& p) { p.metadata.household.clear(); });
}

void EditorDocument::dissolveHousehold(const std::string& label) {
    const auto members = householdMembers(label);
    std::vector<NodePtr> nodes = doc_.nodes;
    bool changed = false;
    for (auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || std::find(members.begin(), members.end(), p->id) == members.end()) continue;
        PersonNode copy = *p;
        copy.metadata.household.clear();
        n = makeNode(std::move(copy));
        changed = true;
    }
    // Ends the household selection whichever household it names, and does so before the labels go,
    // so that no view sees a selected household without members. This happens even when the label
    // has no members and no undo step follows.
    if (selectedHousehold_) {
        selectedHousehold_.reset();
        emit selectionChanged();
    }
    if (!changed) return;
    takeSnapshot();
    setNodes(std::move(nodes));
}

// --- Operations on the selected link ------------------------------------------------------

}  // namespace duradozedi::editor
