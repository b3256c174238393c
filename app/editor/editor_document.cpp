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

namespace duradozedi::editor {

using namespace genogram::document;
namespace storage = genogram::storage;

namespace {

// A position as computed geometry is stored: to two decimals.
Position rounded(Position p) { return {genogram::support::roundTo2(p.x), genogram::support::roundTo2(p.y)}; }

NodePtr withRoundedPosition(const NodePtr& node) {
    const Position at = nodePosition(*node);
    const Position r = rounded(at);
    return r == at ? node : withPosition(node, r);
}


std::string todayUtc(std::int64_t nowMs) { return genogram::support::formatIsoTime(nowMs).substr(0, 10); }

// The union point of a partner link is its target.
std::vector<std::string> partnerLinkIdsOfUnion(const std::string& unionId, const std::vector<LinkPtr>& links) {
    std::vector<std::string> out;
    for (const auto& l : links) {
        if (isPartnerLink(*l) && l->target == unionId) out.push_back(l->id);
    }
    return out;
}

}  // namespace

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
    record_.document = {};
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
    if (!ordreShared_ || *ordreShared_ != doc_.ordreDisposition) {
        ordreShared_ = std::make_shared<const std::optional<std::vector<RowOrder>>>(doc_.ordreDisposition);
    }
    return Snapshot{doc_.nodes, doc_.edges, doc_.nextId, ordreShared_};
}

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
        return tx("canevas.dossier.anonyme");
    }
    std::string first = patient != nullptr ? patient->metadata.identity.firstName : record_.firstName;
    std::string last = patient != nullptr ? patient->metadata.identity.lastName : record_.lastName;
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
            birth = p->metadata.identity.birthDate;
            break;
        }
    }
    const auto age = genogram::notation::ageLabel(birth, std::nullopt, "", genogram::notation::todayLocal());
    if (!age) return {};
    return tx("accueil.dossiers.age", {{"age", *age}});
}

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

void EditorDocument::takeSnapshot(const std::optional<std::string>& key) {
    history_.record(snapshot(), key, now());
    emit historyChanged();
}

void EditorDocument::setDocument(GenogramDocument doc, bool notify) {
    const bool structural = structureKey(doc.nodes, doc.edges) != structureKey(doc_.nodes, doc_.edges);
    doc_ = std::move(doc);
    familyStale_ = true;
    dropMissing();
    if (notify) emit documentChanged(structural);
}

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

void EditorDocument::commitChange(const Change& change, const IdCounter& ids) {
    takeSnapshot();
    GenogramDocument doc = doc_;
    genogram::document::applyChange(doc, change, ids);
    setDocument(std::move(doc));
}

void EditorDocument::restore(Snapshot s) {
    GenogramDocument doc = doc_;
    doc.nodes = std::move(s.nodes);
    doc.edges = std::move(s.edges);
    doc.nextId = s.nextId;
    doc.ordreDisposition = s.ordre ? *s.ordre : std::nullopt;
    setDocument(std::move(doc));
    emit historyChanged();
}

void EditorDocument::onUndo() {
    if (auto s = history_.undo(snapshot())) restore(std::move(*s));
}

void EditorDocument::onRedo() {
    if (auto s = history_.redo(snapshot())) restore(std::move(*s));
}

// --- Operations on the selected person --------------------------------------------------------

std::optional<std::string> EditorDocument::onAddRelation(const std::string& kind, const RelationRequest& request) {
    if (!selectedPerson_) return std::nullopt;
    IdCounter ids(doc_.nextId);
    auto change = addRelation(kind, *selectedPerson_, request, doc_.nodes, doc_.edges, ids);
    const auto newId = change.ok() ? change.value().newPersonId : std::nullopt;
    if (!applyChange(change, ids, "canevas.err.ajoutRelation")) return std::nullopt;
    return newId;
}

std::optional<std::string> EditorDocument::onQuickAdd(const std::string& kind, const RelationRequest& request) {
    auto id = onAddRelation(kind, request);
    if (!id) return std::nullopt;
    selectedPerson_ = *id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    emit selectionChanged();
    setRenaming(*id);
    return id;
}

bool EditorDocument::onAddTransversalRelation(const std::string& targetId, const std::string& quality,
                                              const std::string& structuralType, const std::string& direction) {
    if (!selectedPerson_) return false;
    const std::string start = *selectedPerson_;
    IdCounter ids(doc_.nextId);
    auto change = addTransversalRelation(start, targetId, quality, doc_.nodes, doc_.edges, ids, structuralType);
    if (change.ok() && !direction.empty()) {
        // The direction is the start person's role: written relative to the
        // new link's ends so that the arrow always points at the victim.
        Change c = change.value();
        for (auto& l : c.newEdges) {
            Link copy = *l;
            std::string d = direction;
            if (copy.source != start && d != "mutuelle") d = d == "aToB" ? "bToA" : d == "bToA" ? "aToB" : d;
            copy.data.direction = d;
            l = makeLink(std::move(copy));
        }
        return applyChange(genogram::Result<Change>(std::move(c)), ids, "canevas.err.creerLien");
    }
    return applyChange(change, ids, "canevas.err.creerLien");
}

bool EditorDocument::onCreerLienAffectif(const std::string& a, const std::string& b, const std::string& quality) {
    IdCounter ids(doc_.nextId);
    auto change = addTransversalRelation(a, b, quality, doc_.nodes, doc_.edges, ids, "normal");
    std::optional<std::string> newLink;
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
    genogram::document::applyChange(doc, change.value(), ids);
    auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
    doc.nodes = std::move(pruned.nodes);
    doc.edges = std::move(pruned.links);
    setDocument(std::move(doc));
    return true;
}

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

void EditorDocument::onUpdateTimelineEvent(int index, const std::string& field, const QString& value) {
    if (!selectedPerson_) return;
    const std::string key = "n:" + *selectedPerson_ + ":tl:" + std::to_string(index) + ":" + field;
    updatePerson(*selectedPerson_, key, [&](PersonNode& p) {
        if (index < 0 || index >= static_cast<int>(p.metadata.timeline.size())) return;
        auto& e = p.metadata.timeline[static_cast<std::size_t>(index)];
        if (field == "date") e.date = value.toStdString();
        else if (field == "description") e.description = value.toStdString();
        else if (field == "type") e.type = value.toStdString();
    });
}

void EditorDocument::onDeleteTimelineEvent(int index) {
    if (!selectedPerson_) return;
    updatePerson(*selectedPerson_, std::nullopt, [&](PersonNode& p) {
        if (index < 0 || index >= static_cast<int>(p.metadata.timeline.size())) return;
        p.metadata.timeline.erase(p.metadata.timeline.begin() + index);
    });
}

void EditorDocument::onAddTimelineEvent() {
    if (!selectedPerson_) return;
    const auto today = todayUtc(now());
    updatePerson(*selectedPerson_, std::nullopt,
                 [&](PersonNode& p) { p.metadata.timeline.push_back(newPersonEvent(today)); });
}

void EditorDocument::onSetAsPatient(bool flag) {
    if (!selectedPerson_ || person(*selectedPerson_) == nullptr) return;
    GenogramDocument doc = doc_;
    bool changed = false;
    for (auto& n : doc.nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        const bool want = p->id == *selectedPerson_ ? flag : (flag ? false : p->metadata.isPatient);
        if (p->metadata.isPatient == want) continue;
        PersonNode copy = *p;
        copy.metadata.isPatient = want;
        n = makeNode(std::move(copy));
        changed = true;
    }
    if (!changed) return;
    takeSnapshot();
    setDocument(std::move(doc));
}

void EditorDocument::onDeletePerson() {
    if (!selectedPerson_) return;
    const PersonNode* p = person(*selectedPerson_);
    if (p == nullptr) return;
    const std::string id = p->id;
    long n = 0;
    for (const auto& l : doc_.edges) {
        if (l->source == id || l->target == id) ++n;
    }
    std::string name = genogram::support::jsTrim(p->metadata.identity.firstName + " " + p->metadata.identity.lastName);
    if (name.empty() || anonymisation_ != storage::AnonymizeMode::aucun) {
        name = genogram::i18n::translate("canevas.supprimer.cettePersonne");
    }
    const QString question = n > 0 ? tx("canevas.supprimer.confirmeAvecLiens", {{"nom", name}, {"n", n}})
                                   : tx("canevas.supprimer.confirme", {{"nom", name}});
    QPointer<EditorDocument> self(this);
    auto answer = [self, id](bool yes) {
        if (!yes || !self || self->person(id) == nullptr) return;
        self->takeSnapshot();
        GenogramDocument doc = self->doc_;
        std::erase_if(doc.nodes, [&](const NodePtr& node) { return node->id() == id; });
        std::erase_if(doc.edges, [&](const LinkPtr& l) { return l->source == id || l->target == id; });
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

void EditorDocument::setRenaming(std::optional<std::string> id) {
    if (renaming_ == id) return;
    renaming_ = std::move(id);
    emit renamingChanged();
}

void EditorDocument::onRename() {
    if (selectedPerson_) setRenaming(*selectedPerson_);
}

void EditorDocument::onCommitName(const QString& text) {
    if (!renaming_) return;
    const std::string id = *renaming_;
    const std::string name = genogram::support::jsTrim(text.toStdString());
    setRenaming(std::nullopt);
    updatePerson(id, "inline-name:" + id, [&](PersonNode& p) { p.metadata.identity.firstName = name; });
}

void EditorDocument::onCancelName() { setRenaming(std::nullopt); }

void EditorDocument::onCycleGender() {
    if (!selectedPerson_) return;
    const PersonNode* p = person(*selectedPerson_);
    if (p == nullptr) return;
    const auto& g = p->metadata.identity.gender;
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
    if (selectedHousehold_) {
        selectedHousehold_.reset();
        emit selectionChanged();
    }
    if (!changed) return;
    takeSnapshot();
    setNodes(std::move(nodes));
}

// --- Operations on the selected link ------------------------------------------------------

void EditorDocument::updateLinkPair(const std::optional<std::string>& key, bool alsoPartner,
                                    const std::function<void(Link&)>& edit) {
    if (!selectedLink_) return;
    const Link* selected = link(*selectedLink_);
    if (selected == nullptr) return;
    std::vector<std::string> ids{selected->id};
    if (alsoPartner && isPartnerLink(*selected)) ids = partnerLinkIdsOfUnion(selected->target, doc_.edges);
    GenogramDocument doc = doc_;
    bool changed = false;
    for (auto& l : doc.edges) {
        if (std::find(ids.begin(), ids.end(), l->id) == ids.end()) continue;
        Link copy = *l;
        edit(copy);
        // Compared through the stored form: the link has no equality of its own.
        if (copy.data.structuralType == l->data.structuralType && copy.data.emotionalType == l->data.emotionalType &&
            copy.data.direction == l->data.direction && copy.data.eventLabel == l->data.eventLabel &&
            copy.data.clinicalNotes == l->data.clinicalNotes && copy.data.timeline == l->data.timeline &&
            copy.data.consanguinity == l->data.consanguinity && copy.data.filiationKind == l->data.filiationKind &&
            copy.data.dateUnion == l->data.dateUnion && copy.data.dateSeparation == l->data.dateSeparation &&
            copy.data.dateDivorce == l->data.dateDivorce && copy.data.dateDebut == l->data.dateDebut &&
            copy.data.dateFin == l->data.dateFin) {
            continue;
        }
        l = makeLink(std::move(copy));
        changed = true;
    }
    if (!changed) return;
    takeSnapshot(key);
    setDocument(std::move(doc));
}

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
    if (!selectedLink_) return;
    updateLinkPair("e:" + *selectedLink_ + ":label", true, [&](Link& l) { l.data.eventLabel = text.toStdString(); });
}

void EditorDocument::onUpdateDateCouple(const std::string& field, const QString& text) {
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

void EditorDocument::onUpdateFiliationKind(const std::string& kind) {
    updateLinkPair(std::nullopt, false, [&](Link& l) { l.data.filiationKind = kind; });
}

void EditorDocument::onUpdateDirection(const std::string& direction) {
    updateLinkPair(std::nullopt, false, [&](Link& l) { l.data.direction = direction; });
}

std::vector<TimelineEvent> EditorDocument::linkTimeline() const {
    if (!selectedLink_) return {};
    const Link* selected = link(*selectedLink_);
    if (selected == nullptr) return {};
    std::vector<TimelineEvent> out = selected->data.timeline.value_or(std::vector<TimelineEvent>{});
    if (!isPartnerLink(*selected)) return out;
    for (const auto& id : partnerLinkIdsOfUnion(selected->target, doc_.edges)) {
        const Link* other = id == selected->id ? nullptr : link(id);
        if (other == nullptr || !other->data.timeline) continue;
        for (const auto& e : *other->data.timeline) {
            const bool known = std::any_of(out.begin(), out.end(), [&](const TimelineEvent& k) {
                return k.date == e.date && k.description == e.description;
            });
            if (!known) out.push_back(e);
        }
    }
    return out;
}

void EditorDocument::editLinkTimeline(const std::optional<std::string>& key,
                                      const std::function<void(std::vector<TimelineEvent>&)>& edit) {
    if (!selectedLink_ || link(*selectedLink_) == nullptr) return;
    std::vector<TimelineEvent> list = linkTimeline();
    edit(list);
    updateLinkPair(key, true, [&](Link& l) { l.data.timeline = list; });
}

void EditorDocument::onUpdateLinkTimelineEvent(int index, const std::string& field, const QString& value) {
    if (!selectedLink_) return;
    const std::string key = "e:" + *selectedLink_ + ":tl:" + std::to_string(index) + ":" + field;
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
    auto without = [](const GenogramDocument& d, const std::string& linkId) {
        std::vector<LinkPtr> links = d.edges;
        std::erase_if(links, [&](const LinkPtr& l) { return l->id == linkId; });
        return pruneUnionPoints(d.nodes, links);
    };
    const auto preview = without(doc_, id);
    const long n = static_cast<long>(doc_.edges.size() - 1 - preview.links.size());
    const QString question = n > 0 ? tx("canevas.supprimerLien.confirmeAvecCascade", {{"n", n}})
                                   : tx("canevas.supprimerLien.confirme");
    QPointer<EditorDocument> self(this);
    auto answer = [self, id, without](bool yes) {
        if (!yes || !self || self->link(id) == nullptr) return;
        self->takeSnapshot();
        auto pruned = without(self->doc_, id);
        GenogramDocument doc = self->doc_;
        doc.nodes = std::move(pruned.nodes);
        doc.edges = std::move(pruned.links);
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
    if (!pending_ && !linkingMessage_ && !linkingStart_) return;
    pending_.reset();
    linkingStart_.reset();
    linkingMessage_.reset();
    emit linkingChanged();
}

void EditorDocument::linkingClickOn(const std::string& id) {
    const LinkingRequest request = *pending_;
    if (!selectedPerson_ || id == *selectedPerson_) {
        linkingMessage_ = tx("lien.garde.autreQueDepart");
        emit linkingChanged();
        return;
    }
    if (request.couple) {
        if (auto refused = coupleGuard(*selectedPerson_, id, doc_.nodes, doc_.edges)) {
            linkingMessage_ = failureText(*refused);
            emit linkingChanged();
            return;
        }
        if (onLinkAsCouple(id)) cancelLinking();
        return;
    }
    if (auto refused = transversalGuard(*selectedPerson_, id, doc_.edges, "normal", request.value)) {
        linkingMessage_ = failureText(*refused);
        emit linkingChanged();
        return;
    }
    if (onAddTransversalRelation(id, request.value, "normal", request.direction)) cancelLinking();
}

// --- Canvas ----------------------------------------------------------------------------------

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

void EditorDocument::deleteSelection() {
    if (selectedPerson_) {
        onDeletePerson();
    } else if (selectedLink_) {
        onDeleteLink();
    }
}

void EditorDocument::clickPerson(const std::string& id) {
    if (person(id) == nullptr || hiddenAtYear(id)) return;
    if (pending_) {
        linkingClickOn(id);
        return;
    }
    focusPerson(id);
}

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
    const Link* chosen = right != nullptr ? right : left;
    if (chosen == nullptr) return;
    selectedLink_ = chosen->id;
    selectedPerson_.reset();
    selectedHousehold_.reset();
    emit selectionChanged();
}

void EditorDocument::clickEmpty() {
    cancelLinking();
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

void EditorDocument::selectHousehold(const std::string& label) {
    const auto trimmed = genogram::support::jsTrim(label);
    if (trimmed.empty()) return;
    selectOnly(std::nullopt, trimmed);
}

bool EditorDocument::arrowTo(const std::string& id) {
    if (!selectedPerson_ || pending_ || person(id) == nullptr || isHidden(id)) return false;
    selectedPerson_ = id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    setRenaming(std::nullopt);
    emit selectionChanged();
    return true;
}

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

void EditorDocument::pressOutside() {
    const bool selection = selectedLink_ || selectedHousehold_;
    if (!cardOpen_ && !selection) return;
    selectedLink_.reset();
    selectedHousehold_.reset();
    cardOpen_ = false;
    if (selection) emit selectionChanged();
    emit panelsChanged();
}

void EditorDocument::beginDrag() { takeSnapshot(); }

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
        if (it == placed.end()) continue;
        const Position now = nodePosition(*n);
        const double dx = std::abs(now.x - it->second.x), dy = std::abs(now.y - it->second.y);
        if (threshold > 0 ? (dx >= threshold || dy >= threshold) : now != it->second) moved = true;
        n = withPosition(n, it->second);
    }
    return {std::move(doc), moved};
}

}  // namespace

bool EditorDocument::applyLayout(const std::string& key, const std::vector<NodePtr>& places,
                                 const std::vector<RowOrder>& ordre) {
    if (key != currentStructureKey()) return false;
    auto [doc, moved] = laidOut(doc_, places, ordre, 0.5);
    // Positions change only when some node really moves; the order is kept either way.
    if (!moved) doc.nodes = doc_.nodes;
    const bool ordreChanged = doc_.ordreDisposition != doc.ordreDisposition;
    if (!moved && !ordreChanged) return true;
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
    if (!when) return true;
    return (now() - *when) / 86400000.0 >= 14;
}

// --- Layers of collapsible branches -------------------------------------------------------

const std::vector<Branch>& EditorDocument::branches() const {
    // The branches follow the structure links and the set of nodes only: an
    // edit of a person's details or a drag keeps them.
    if (!branchesValid_ || branchesNodes_ != doc_.nodes.size() || branchesFor_ != doc_.edges) {
        branches_ = computeBranches(doc_.nodes, doc_.edges);
        branchesFor_ = doc_.edges;
        branchesNodes_ = doc_.nodes.size();
        branchesValid_ = true;
        hiddenValid_ = false;
    }
    return branches_;
}

const std::unordered_set<std::string>& EditorDocument::hiddenNodes() const {
    const auto& all = branches();
    if (!hiddenValid_) {
        hidden_ = genogram::document::hiddenNodes(all, collapsed_);
        hiddenValid_ = true;
    }
    return hidden_;
}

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
    if (!collapsed_.erase(attacheId)) collapsed_.insert(attacheId);
    hiddenValid_ = false;
    releaseHidden();
    emit layersChanged();
}

void EditorDocument::expandAll() {
    if (collapsed_.empty()) return;
    collapsed_.clear();
    hiddenValid_ = false;
    emit layersChanged();
}

const genogram::notation::FamilyAtDate* EditorDocument::family() const {
    if (!viewYear_) return nullptr;
    // Asked for once per person in a redraw: the lists are compared only
    // after a change was announced.
    if (family_ && familyYear_ == viewYear_ && !familyStale_) return &*family_;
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
        if (const Link* l = link(id)) unions.insert(l->target);
    }
    return static_cast<int>(unions.size());
}

void EditorDocument::setViewYear(std::optional<int> year) {
    if (year == viewYear_) return;
    viewYear_ = year;
    if (!year) family_.reset();
    releaseHidden();
    emit yearChanged();
}

EditorDocument::Drawing EditorDocument::drawing() const {
    Drawing out;
    const auto& hidden = hiddenNodes();
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> edges;
    const GenogramDocument& base = shownFamily();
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
        if (!hidden.count(l->source) && !hidden.count(l->target)) out.edges.push_back(l);
    }
    return out;
}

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
    const bool changed = selectedPerson_ != id || selectedLink_ || selectedHousehold_;
    selectedPerson_ = id;
    selectedLink_.reset();
    selectedHousehold_.reset();
    if (renaming_ && *renaming_ != id) setRenaming(std::nullopt);
    if (changed) emit selectionChanged();
}

}  // namespace duradozedi::editor
