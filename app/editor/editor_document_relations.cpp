// Relations: adding relatives and links, editing and deleting a link, and
// the linking mode that joins two persons.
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

// The union point of a partner link is its target.
std::vector<std::string> partnerLinkIdsOfUnion(const std::string& unionId, const std::vector<LinkPtr>& links) {
    // The result follows link order and includes the link the caller started from. Other links
    // that end at the same node are left out.
    std::vector<std::string> out;
    for (const auto& l : links) {
        if (isPartnerLink(*l) && l->target == unionId) out.push_back(l->id);
    }
    return out;
}

}  // namespace

// An empty return has three causes: no person selected, a refused change, or an applied change
// that created no person. Callers cannot take it as proof of a refusal.
std::optional<std::string> EditorDocument::onAddRelation(const std::string& kind, const RelationRequest& request) {
    if (!selectedPerson_) return std::nullopt;
    IdCounter ids(doc_.nextId);
    auto change = addRelation(kind, *selectedPerson_, request, doc_.nodes, doc_.edges, ids);
    // The value of a change may be read only when it succeeded, hence the test before newPersonId
    // is taken.
    const auto newId = change.ok() ? change.value().newPersonId : std::nullopt;
    if (!applyChange(change, ids, "canevas.err.ajoutRelation")) return std::nullopt;
    return newId;
}

// The current selection is the person the relative is added to, so it can move to the new person
// only after onAddRelation has returned. A refusal leaves the selection as it was.
std::optional<std::string> EditorDocument::onQuickAdd(const std::string& kind, const RelationRequest& request) {
    auto id = onAddRelation(kind, request);
    if (!id) return std::nullopt;
    selectedPerson_ = *id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    emit selectionChanged();
    // Renaming opens last, once the views have been told that the new person is selected.
    setRenaming(*id);
    return id;
}

bool EditorDocument::onAddTransversalRelation(const std::string& targetId, const std::string& quality,
                                              const std::string& structuralType, const std::string& direction) {
    if (!selectedPerson_) return false;
    const std::string start = *selectedPerson_;
    IdCounter ids(doc_.nextId);
    auto change = addTransversalRelation(start, targetId, quality, doc_.nodes, doc_.edges, ids, structuralType);
    // An empty direction skips this block and leaves the link as addTransversalRelation built it.
    // A failed change skips it too and is reported by the last line.
    if (change.ok() && !direction.empty()) {
        // The direction is the start person's role: written relative to the
        // new link's ends so that the arrow always points at the victim.
        Change c = change.value();
        for (auto& l : c.newEdges) {
            Link copy = *l;
            std::string d = direction;
            // If the start person is P2 with role aToB and the new link runs from P1 to P2, the
            // source is not the start, so the stored direction becomes bToA. "mutuelle" reads the
            // same from both ends and is kept.
            if (copy.source != start && d != "mutuelle") d = d == "aToB" ? "bToA" : d == "bToA" ? "aToB" : d;
            copy.data.direction = d;
            l = makeLink(std::move(copy));
        }
        return applyChange(genogram::Result<Change>(std::move(c)), ids, "canevas.err.creerLien");
    }
    return applyChange(change, ids, "canevas.err.creerLien");
}

// Needs no selected person: both ends are given. On success the new link becomes the selection in
// place of the person, and the card closes with it.
bool EditorDocument::onCreerLienAffectif(const std::string& a, const std::string& b, const std::string& quality) {
    IdCounter ids(doc_.nextId);
    auto change = addTransversalRelation(a, b, quality, doc_.nodes, doc_.edges, ids, "normal");
    std::optional<std::string> newLink;
    // The id is read before the change is applied and comes from the last new link; a change
    // without new links leaves the link selection empty.
    if (change.ok() && !change.value().newEdges.empty()) newLink = change.value().newEdges.back()->id;
    if (!applyChange(change, ids, "canevas.err.creerLien")) return false;
    selectedLink_ = newLink;
    selectedPerson_.reset();
    cardOpen_ = false;
    emit selectionChanged();
    return true;
}

bool EditorDocument::onLinkAsCouple(const std::string& targetId) {
    if (!selectedPerson_) return false;
    IdCounter ids(doc_.nextId);
    return applyChange(linkAsCouple(*selectedPerson_, targetId, doc_.nodes, doc_.edges, ids), ids,
                       "canevas.err.creerCouple");
}

// Applies the change itself instead of using the member applyChange, because union points have to
// be pruned before the document is set. Addition and pruning so form one undo step and one
// document change.
bool EditorDocument::onAddFiliation(const std::string& parentId, const std::string& childId,
                                    const std::optional<std::string>& unionId) {
    IdCounter ids(doc_.nextId);
    auto change = addFiliation(parentId, childId, unionId, doc_.nodes, doc_.edges, ids);
    if (!change.ok()) {
        alert(tx("canevas.err.rattacher", {{"motif", failureText(change.failure()).toStdString()}}));
        return false;
    }
    takeSnapshot();
    GenogramDocument doc = doc_;
    // The qualified name is needed: inside the class, the member applyChange would hide the free
    // function. The free one works on the local copy, so doc_ stays whole until setDocument.
    genogram::document::applyChange(doc, change.value(), ids);
    auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
    doc.nodes = std::move(pruned.nodes);
    doc.edges = std::move(pruned.links);
    setDocument(std::move(doc));
    return true;
}

// All setters for the selected link end up here. The edit runs on a copy of each link concerned,
// and a snapshot is taken only if at least one of them really differs afterwards.
void EditorDocument::updateLinkPair(const std::optional<std::string>& key, bool alsoPartner,
                                    const std::function<void(Link&)>& edit) {
    if (!selectedLink_) return;
    const Link* selected = link(*selectedLink_);
    if (selected == nullptr) return;
    std::vector<std::string> ids{selected->id};
    // The ids are replaced, not extended: the selected link ends at this union, so the search
    // finds it again.
    if (alsoPartner && isPartnerLink(*selected)) ids = partnerLinkIdsOfUnion(selected->target, doc_.edges);
    GenogramDocument doc = doc_;
    bool changed = false;
    for (auto& l : doc.edges) {
        if (std::find(ids.begin(), ids.end(), l->id) == ids.end()) continue;
        Link copy = *l;
        // Called once for each link of the union, so an edit must give the same result each time:
        // assign a value, never toggle or append to what is there.
        edit(copy);
        // Compared through the stored form: the link has no equality of its own.
        if (copy.data.structuralType == l->data.structuralType && copy.data.emotionalType == l->data.emotionalType &&
            copy.data.direction == l->data.direction && copy.data.eventLabel == l->data.eventLabel &&
            copy.data.clinicalNotes == l->data.clinicalNotes && copy.data.timeline == l->data.timeline &&
            copy.data.consanguinity == l->data.consanguinity && copy.data.filiationKind == l->data.filiationKind &&
            copy.data.dateUnion == l->data.dateUnion && copy.data.dateSeparation == l->data.dateSeparation &&
            copy.data.dateDivorce == l->data.dateDivorce && copy.data.dateDebut == l->data.dateDebut &&
            copy.data.dateFin == l->data.dateFin) {
            // A link is skipped when all the fields compared above are equal. A new editable field
            // has to join that comparison, or an edit of that field alone would be dropped here.
            continue;
        }
        l = makeLink(std::move(copy));
        changed = true;
    }
    if (!changed) return;
    takeSnapshot(key);
    setDocument(std::move(doc));
}

// Partner links of one union are kept on the same type, so the edit goes to all of them. No key is
// passed, unlike for the text fields below.
void EditorDocument::onUpdateStructuralType(const std::string& type) {
    updateLinkPair(std::nullopt, true, [&](Link& l) { l.data.structuralType = type; });
}

void EditorDocument::onUpdateEmotionalType(const std::string& quality) {
    updateLinkPair(std::nullopt, true, [&](Link& l) { l.data.emotionalType = quality; });
}

void EditorDocument::onUpdateConsanguinity(const std::string& setting) {
    updateLinkPair(std::nullopt, true, [&](Link& l) { l.data.consanguinity = setting; });
}

void EditorDocument::onUpdateEventLabel(const QString& text) {
    // The setters that build a key test the selection themselves, since the id is dereferenced
    // before updateLinkPair can check it.
    if (!selectedLink_) return;
    updateLinkPair("e:" + *selectedLink_ + ":label", true, [&](Link& l) { l.data.eventLabel = text.toStdString(); });
}

void EditorDocument::onUpdateDateCouple(const std::string& field, const QString& text) {
    // textField finds a field by name, so this list limits the method to the dates of a couple or
    // a relation. Any other name is ignored before a key is built.
    static const std::set<std::string> allowed{"dateUnion", "dateSeparation", "dateDivorce", "dateDebut", "dateFin"};
    if (!selectedLink_ || !allowed.count(field)) return;
    updateLinkPair("e:" + *selectedLink_ + ":" + field, true, [&](Link& l) {
        if (auto* f = l.data.textField(field)) *f = text.toStdString();
    });
}

void EditorDocument::onUpdateLinkNotes(const QString& text) {
    if (!selectedLink_) return;
    updateLinkPair("e:" + *selectedLink_ + ":notes", true,
                   [&](Link& l) { l.data.clinicalNotes = text.toStdString(); });
}

// Changes the selected link alone, as the kind of filiation belongs to one link and not to a
// union.
void EditorDocument::onUpdateFiliationKind(const std::string& kind) {
    updateLinkPair(std::nullopt, false, [&](Link& l) { l.data.filiationKind = kind; });
}

// The value is stored as given, relative to the link's own source and target. It is not converted
// from a start person's role as in onAddTransversalRelation.
void EditorDocument::onUpdateDirection(const std::string& direction) {
    updateLinkPair(std::nullopt, false, [&](Link& l) { l.data.direction = direction; });
}

std::vector<TimelineEvent> EditorDocument::linkTimeline() const {
    if (!selectedLink_) return {};
    const Link* selected = link(*selectedLink_);
    if (selected == nullptr) return {};
    // The selected link's events come first, so the order of the merged list can depend on which
    // partner link is selected. A link without a timeline counts as an empty list.
    std::vector<TimelineEvent> out = selected->data.timeline.value_or(std::vector<TimelineEvent>{});
    if (!isPartnerLink(*selected)) return out;
    for (const auto& id : partnerLinkIdsOfUnion(selected->target, doc_.edges)) {
        const Link* other = id == selected->id ? nullptr : link(id);
        if (other == nullptr || !other->data.timeline) continue;
        for (const auto& e : *other->data.timeline) {
            // With [A, B] on the selected link and [A, C] on the other, the result is [A, B, C].
            // Only date and description are compared; of two events that agree in both, the first
            // one met is kept.
            const bool known = std::any_of(out.begin(), out.end(), [&](const TimelineEvent& k) {
                return k.date == e.date && k.description == e.description;
            });
            if (!known) out.push_back(e);
        }
    }
    return out;
}

// Edits the merged list and writes it whole to every partner link of the union. From lists [A, B]
// and [A, C], deleting position 1 turns [A, B, C] into [A, C] on both links, so positions match
// from then on whichever link is selected.
void EditorDocument::editLinkTimeline(const std::optional<std::string>& key,
                                      const std::function<void(std::vector<TimelineEvent>&)>& edit) {
    if (!selectedLink_ || link(*selectedLink_) == nullptr) return;
    std::vector<TimelineEvent> list = linkTimeline();
    // The edit runs once, on the merged list, and the links then receive the finished result. That
    // is why adding or erasing is fine here but not in a callback given to updateLinkPair.
    edit(list);
    updateLinkPair(key, true, [&](Link& l) { l.data.timeline = list; });
}

void EditorDocument::onUpdateLinkTimelineEvent(int index, const std::string& field, const QString& value) {
    if (!selectedLink_) return;
    const std::string key = "e:" + *selectedLink_ + ":tl:" + std::to_string(index) + ":" + field;
    // The index refers to the merged list that linkTimeline returns, not to the list stored on the
    // selected link. Only date and description can be changed; another field name edits nothing.
    editLinkTimeline(key, [&](std::vector<TimelineEvent>& list) {
        if (index < 0 || index >= static_cast<int>(list.size())) return;
        auto& e = list[static_cast<std::size_t>(index)];
        if (field == "date") e.date = value.toStdString();
        else if (field == "description") e.description = value.toStdString();
    });
}

void EditorDocument::onDeleteLinkTimelineEvent(int index) {
    editLinkTimeline(std::nullopt, [&](std::vector<TimelineEvent>& list) {
        if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
    });
}

void EditorDocument::onAddLinkTimelineEvent() {
    const auto today = todayUtc(now());
    editLinkTimeline(std::nullopt, [&](std::vector<TimelineEvent>& list) {
        TimelineEvent e;
        e.date = today;
        e.description = genogram::i18n::translate("evenement.nouveau");
        list.push_back(std::move(e));
    });
}

void EditorDocument::onDeleteLink() {
    if (!selectedLink_ || link(*selectedLink_) == nullptr) return;
    const std::string id = *selectedLink_;
    // Works on the document it is given and changes nothing in it, so the same steps serve the
    // preview for the question and the real deletion.
    auto without = [](const GenogramDocument& d, const std::string& linkId) {
        std::vector<LinkPtr> links = d.edges;
        std::erase_if(links, [&](const LinkPtr& l) { return l->id == linkId; });
        return pruneUnionPoints(d.nodes, links);
    };
    const auto preview = without(doc_, id);
    // Counts the links lost besides the chosen one: with 10 links before and 7 after pruning, 10 -
    // 1 - 7 = 2 go along and the question mentions them.
    const long n = static_cast<long>(doc_.edges.size() - 1 - preview.links.size());
    const QString question = n > 0 ? tx("canevas.supprimerLien.confirmeAvecCascade", {{"n", n}})
                                   : tx("canevas.supprimerLien.confirme");
    QPointer<EditorDocument> self(this);
    auto answer = [self, id, without](bool yes) {
        if (!yes || !self || self->link(id) == nullptr) return;
        self->takeSnapshot();
        // Computed again from the current document, not taken from the preview, because the record
        // may have been edited while the question was open.
        auto pruned = without(self->doc_, id);
        GenogramDocument doc = self->doc_;
        doc.nodes = std::move(pruned.nodes);
        doc.edges = std::move(pruned.links);
        // The selection may have moved on since the question was asked, so it is released only if
        // it is still this link.
        if (self->selectedLink_ == id) {
            self->selectedLink_.reset();
            emit self->selectionChanged();
        }
        self->setDocument(std::move(doc));
    };
    if (confirm_) {
        confirm_(question, answer);
    } else {
        askConfirmation(QApplication::activeWindow(), question, answer);
    }
}

// --- Linking mode ---------------------------------------------------------------------------

void EditorDocument::onStartLink(const LinkingRequest& request) {
    if (!selectedPerson_) return;
    pending_ = request;
    linkingStart_ = selectedPerson_;
    linkingMessage_.reset();
    emit linkingChanged();
}

void EditorDocument::cancelLinking() {
    // A leftover message or start person also counts as something to clear; with none of the three
    // set, no signal is sent.
    if (!pending_ && !linkingMessage_ && !linkingStart_) return;
    pending_.reset();
    linkingStart_.reset();
    linkingMessage_.reset();
    emit linkingChanged();
}

// Must be called only while a request is pending, since pending_ is dereferenced without a test.
// Each refusal sets the banner message and leaves the mode open, so another person can be clicked.
void EditorDocument::linkingClickOn(const std::string& id) {
    // A copy, because cancelLinking resets pending_ and the request must stay valid until the link
    // is made.
    const LinkingRequest request = *pending_;
    if (!selectedPerson_ || id == *selectedPerson_) {
        linkingMessage_ = tx("lien.garde.autreQueDepart");
        emit linkingChanged();
        return;
    }
    if (request.couple) {
        // The guard is asked before the operation so that a refusal appears in the banner, and the
        // pending request survives it.
        if (auto refused = coupleGuard(*selectedPerson_, id, doc_.nodes, doc_.edges)) {
            linkingMessage_ = failureText(*refused);
            emit linkingChanged();
            return;
        }
        if (onLinkAsCouple(id)) cancelLinking();
        return;
    }
    // The same "normal" type and quality go to the guard and to the creation below, so both judge
    // the same link.
    if (auto refused = transversalGuard(*selectedPerson_, id, doc_.edges, "normal", request.value)) {
        linkingMessage_ = failureText(*refused);
        emit linkingChanged();
        return;
    }
    // The mode ends only once the link exists. If the creation fails after the guard has passed,
    // the request stays pending.
    if (onAddTransversalRelation(id, request.value, "normal", request.direction)) cancelLinking();
}

// --- Canvas ----------------------------------------------------------------------------------

}  // namespace duradozedi::editor
