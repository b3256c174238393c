// The scene drawn again from the document: items found or made by id, the
// marks and dimming laid over them, and the name field of a rename.
#include "editor/canvas/canvas.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "editor/canvas/canvas_accessible.h"
#include "editor/editor_document.h"
#include "notation/family_at_date.h"
#include "notation/geometry.h"
#include "notation/life_notation.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/person_symbol.h"
#include "notation/spoken.h"
#include "notation/spoken_description.h"
#include "render/painter.h"
#include "storage/anonymize.h"
#include "support/text.h"
#include "ui/ui.h"
#include "editor/canvas/canvas_items.h"

namespace duradozedi::editor {

using genogram::notation::Primitive;
namespace doc = genogram::document;
namespace nt = genogram::notation;

void GenogramCanvas::rebuild() {
    ++rebuilds_;
    const auto& realNodes = document_.nodes();
    const auto& realEdges = document_.edges();
    // 1. The drawing as shown (anonymised, folded branches left out), with
    // the way back to the real household labels.
    auto drawing = document_.drawing();
    std::vector<doc::NodePtr> nodes = std::move(drawing.nodes);
    std::vector<doc::LinkPtr> edges = std::move(drawing.edges);
    std::vector<std::pair<std::string, std::string>> householdBack = std::move(drawing.households);
    if (document_.anonymisation() != genogram::storage::AnonymizeMode::aucun) {
        // The person being renamed is typed with the real first name.
        if (const auto& r = document_.renaming()) {
            for (auto& n : nodes) {
                if (n->id() != *r) continue;
                for (const auto& real : realNodes) {
                    if (real->id() == *r) n = real;
                }
            }
        }
    }
    // In a year shown, a couple its dates cannot place reads «?» for the missing date.
    if (const auto* at = document_.familyAtYear(); at != nullptr && !at->undatedLinks.empty()) {
        if (couplesFor_ != edges || couplesUndated_ != at->undatedLinks) {
            couplesFor_ = edges;
            couplesUndated_ = at->undatedLinks;
            couplesMarked_ = nt::withUndatedCouplesMarked(edges, at->undatedLinks);
        }
        edges = couplesMarked_;
    }
    // 2. Links with the union fields and kinship marks; those depend on the
    // links alone, so a drag reuses them.
    if (markedFor_ != edges || marked_.size() != edges.size()) {
        marked_ = doc::withKinshipMarks(nodes, doc::applyUnionFields(edges));
        markedFor_ = edges;
    }
    const auto& links = marked_;
    const nt::Geometry geometry(nodes);
    // The decoration plan and each link's ends are resolved against the node
    // order: kept while the links and the nodes stay the same (a drag).
    bool samePlan = plan_ && planLinks_ == marked_ && planIds_.size() == nodes.size();
    for (std::size_t i = 0; samePlan && i < nodes.size(); ++i) samePlan = planIds_[i] == nodes[i]->id();
    if (!samePlan) {
        plan_ = std::make_unique<nt::DecorationPlan>(geometry, links);
        planLinks_ = marked_;
        planIds_.clear();
        for (const auto& n : nodes) planIds_.push_back(n->id());
        linkEnds_.clear();
        linkPartnerEnds_.clear();
        partnerLinks_ = std::make_unique<nt::PartnerLinks>(links);
        for (const auto& l : links) {
            linkEnds_.emplace_back(geometry.indexOf(geometry.find(l->source)), geometry.indexOf(geometry.find(l->target)));
            // A couple line's drawing also depends on its union's other partners.
            std::vector<int> partners;
            if (doc::isPartnerLink(*l)) {
                for (const doc::Link* other : partnerLinks_->of(l->target)) {
                    const int at = geometry.indexOf(geometry.find(other->source));
                    if (at >= 0) partners.push_back(at);
                }
            }
            linkPartnerEnds_.push_back(std::move(partners));
        }
    }
    // Decorations depend on the places alone: an edit of a person's details
    // keeps them.
    bool samePlaces = samePlan && decoratedPlaces_.size() == nodes.size();
    for (std::size_t i = 0; samePlaces && i < nodes.size(); ++i) {
        samePlaces = doc::nodePosition(*nodes[i]) == decoratedPlaces_[i];
    }
    if (!samePlaces) {
        // Moved by anything but a drag (a layout, an undo): every line again.
        if (!dragging_) linksStale_ = true;
        decorations_ = plan_->decorate(geometry, true);
        decoratedPlaces_.clear();
        for (const auto& n : nodes) decoratedPlaces_.push_back(doc::nodePosition(*n));
    }
    const std::vector<nt::LinkDecoration>& decorations = decorations_;
    const nt::PartnerLinks& partnerLinks = *partnerLinks_;

    // 3. Household frames, beneath everything.
    for (auto* f : frames_) {
        exposeOld(f);
        delete f;
    }
    frames_.clear();
    std::vector<CanvasHousehold> households;
    std::vector<std::string> frameLabels;
    for (const auto& f : nt::householdFrames(nodes)) {
        std::string real = f.label;
        for (const auto& [anon, label] : householdBack) {
            if (anon == f.label) real = label;
        }
        const bool selected = document_.selectedHousehold() &&
                              genogram::support::jsTrim(real) == *document_.selectedHousehold();
        auto* item = new FrameItem(*this, f, real, selected);
        scene_->addItem(item);
        frames_.push_back(item);
        // With an item isolated by the analysis, the frames fade with the rest.
        dimForAnalysis(item, analysisMarks_ && !analysisMarks_->estompes.empty());
        // Spoken as drawn: the anonymised label and names when the view hides them.
        households.push_back({f.id, real, qs(nt::householdSpokenName(f.label)), {}, QRectF(f.x, f.y, f.width, f.height)});
        frameLabels.push_back(f.label);
    }

    // 4. Nodes: items kept by id, dropped when their node is gone. Spoken
    // names are read again only when a name or a link may have changed: all
    // of them when the links or the set of nodes changed, otherwise those of
    // the persons whose details changed and of the links around them.
    const bool linksChanged = edgesSeen_ != realEdges;
    const bool allNames = linksChanged || namesDirty_ || persons_.size() + unions_.size() != nodes.size();
    // Only the set of nodes drawn changed (a fold, another year): a link whose
    // line and ends are those it was spoken from keeps its spoken name.
    const bool namesByCount = !linksChanged && !namesDirty_;
    namesDirty_ = false;
    edgesSeen_ = realEdges;
    const auto& selected = document_.selectedPerson();
    const auto& renaming = document_.renaming();
    const auto agesAt = document_.agesAt();
    auto displayOf = [&](const doc::PersonNode& p) {
        nt::PersonDisplay display;
        display.selected = selected && *selected == p.id;
        display.evenements = document_.eventsShown();
        display.editing = renaming && *renaming == p.id;
        display.agesAt = agesAt;
        display.sansDate = agesAt && document_.undatedAtYear(p.id);
        if (analysisMarks_) {
            display.estompe = analysisMarks_->estompes.count(p.id) > 0;
            if (const auto it = analysisMarks_->pastilles.find(p.id); it != analysisMarks_->pastilles.end()) {
                for (const auto& dot : it->second) display.pastilles.push_back({dot.libelle, dot.couleur});
            }
        }
        return display;
    };
    std::unordered_set<std::string> renamed;  // persons whose details changed
    for (std::size_t i = 0; i < nodes.size() && !allNames; ++i) {
        const auto* p = nodes[i]->person();
        if (p == nullptr) continue;
        const auto it = persons_.find(p->id);
        if (it == persons_.end()) {
            renamed.insert(p->id);
        } else if (!it->second->sameDetails(nodes[i])) {
            renamed.insert(p->id);
        }
    }
    const bool namesChanged = allNames || !renamed.empty();
    // The members of the frames change with the persons' details only: a drag keeps them.
    {
        bool known = !namesChanged;
        for (auto& h : households) {
            const auto was = std::find_if(households_.begin(), households_.end(),
                                          [&](const CanvasHousehold& k) { return k.id == h.id; });
            if (known && was != households_.end()) h.description = was->description;
            else known = false;
        }
        if (!known) {
            const auto spoken = nt::householdSpokenDescriptions(frameLabels, nodes);
            for (std::size_t i = 0; i < households.size(); ++i) households[i].description = qs(spoken[i]);
        }
    }
    // The union points of the renamed persons: their children's lines name them.
    std::unordered_set<std::string> touched(renamed.begin(), renamed.end());
    if (!allNames && !renamed.empty()) {
        for (const auto& l : realEdges) {
            if (renamed.count(l->source) && doc::isPartnerLink(*l)) touched.insert(l->target);
        }
    }
    auto markOf = [this](const std::string& id) -> std::optional<ChangeMark> {
        const auto it = changeMarks_.find(id);
        return it == changeMarks_.end() ? std::nullopt : std::optional<ChangeMark>(it->second);
    };
    std::vector<CanvasEntry> entries;
    const unsigned generation = ++generation_;
    for (const auto& n : nodes) {
        if (const auto* p = n->person()) {
            auto* item = take(persons_, p->id, generation, [&] {
                auto* made = new PersonItem(*this, p->id);
                made->setCursor(locked_ ? Qt::PointingHandCursor : Qt::OpenHandCursor);
                scene_->addItem(made);
                return made;
            });
            const nt::PersonDisplay display = displayOf(*p);
            if (!item->shows(n, display)) {
                item->setVisual(nt::personCanvasVisual(*p, display));
                // Another year changes the age alone: the names read from the
                // same person and flags are kept.
                if (!item->spokenFrom(n, display.evenements)) {
                    item->setData(0, qs(nt::personSpokenName(*p)));
                    item->setSpoken(n, display.evenements, qs(nt::personSpokenDescription(*p, display.evenements)));
                    stacked_[p->id] = nt::lifeDateLabels(p->metadata.identity).empile;
                }
                item->setData(1, yearSpoken(*p, agesAt, display.sansDate) + item->spokenDescription());
            }
            item->remember(n, display);
            item->setMark(markOf(p->id));
            // Dimmed by the analysis: out of the pointer's reach.
            item->setAcceptedMouseButtons(display.estompe ? Qt::NoButton : Qt::AllButtons);
            const QPointF at(p->position.x, p->position.y);
            moveItem(item, at);
            if (namesChanged) entries.push_back({p->id, true, item->data(0).toString(), item->data(1).toString()});
        } else if (const auto* u = n->unionPoint()) {
            auto* item = take(unions_, u->id, generation, [&] {
                auto* made = new UnionItem(*this, u->id);
                made->setToolTip(qs(nt::unionPointSpokenName()));
                scene_->addItem(made);
                return made;
            });
            const QPointF at(u->position.x, u->position.y);
            moveItem(item, at);
            dimForAnalysis(item, analysisMarks_ && analysisMarks_->noeudsEstompes.count(u->id) > 0);
        }
    }
    sweep(persons_, generation, [this](const std::string& id) { stacked_.erase(id); });
    sweep(unions_, generation, [](const std::string&) {});

    // 5. Links, each with its spoken name; texts above the persons.
    nt::LinkDrawAids aids;
    aids.partners = &partnerLinks;
    const auto& selectedLink = document_.selectedLink();
    // Of a couple's two lines, the one on union-left is reached by the keyboard
    // only when the union has no line on union-right.
    std::unordered_set<std::string_view> rightSided;
    for (const auto& l : links) {
        if (l->targetHandle == "union-right") rightSided.insert(l->target);
    }
    std::optional<doc::NodeIndex> index;
    for (std::size_t li = 0; li < links.size(); ++li) {
        const auto& l = links[li];
        const auto [from, to] = linkEnds_[li];
        if (from < 0 || to < 0) continue;  // an end that names no node: nothing to draw
        aids.source = &geometry.nodes()[static_cast<std::size_t>(from)];
        aids.target = &geometry.nodes()[static_cast<std::size_t>(to)];
        const bool focusable = !(l->targetHandle == "union-left" && rightSided.count(l->target));
        const bool selectedNow = selectedLink && *selectedLink == l->id;
        const auto& partnerEnds = linkPartnerEnds_[li];
        // The nodes the drawing depends on, in a fixed order: the two ends, then the partners.
        auto endNode = [&](std::size_t k) -> const doc::NodePtr& {
            const int at = k == 0 ? from : k == 1 ? to : partnerEnds[k - 2];
            return nodes[static_cast<std::size_t>(at)];
        };
        const std::size_t endCount = 2 + partnerEnds.size();
        LinkItem* item = nullptr;
        const auto known = links_.find(l->id);
        bool same = !linksStale_ && known != links_.end();
        if (same) {
            const auto& was = known->second->inputs;
            const auto& a = was.decoration;
            const auto& b = decorations[li];
            same = was.link == l.get() && was.selected == selectedNow && was.focusable == focusable &&
                   a.siblingStagger == b.siblingStagger && a.filiationStagger == b.filiationStagger &&
                   a.marqueCouple == b.marqueCouple && a.deportParallele == b.deportParallele &&
                   was.ends.size() == endCount;
            for (std::size_t k = 0; same && k < endCount; ++k) same = was.ends[k] == endNode(k);
        }
        if (same) {
            // Drawn from the same inputs: kept as it is.
            item = known->second;
            item->seen = generation;
            if (item->inputs.texts) take(linkTexts_, l->id, generation, [] { return static_cast<LinkTextItem*>(nullptr); });
        } else {
            auto drawn = nt::drawLink(*l, decorations[li], geometry, links, nt::DrawTarget::canvas, aids);
            if (!drawn) continue;
            item = take(links_, l->id, generation, [&] {
                auto* made = new LinkItem(*this, l->id);
                scene_->addItem(made);
                return made;
            });
            std::vector<Primitive> body = std::move(drawn->body);
            for (auto& d : drawn->decor) body.push_back(std::move(d));
            item->setDrawing(std::move(body), selectedNow, focusable);
            LinkItem::Inputs in;
            in.link = l.get();
            in.decoration = decorations[li];
            in.selected = selectedNow;
            in.focusable = focusable;
            for (std::size_t k = 0; k < endCount; ++k) in.ends.push_back(endNode(k));
            in.texts = !drawn->texts.empty();
            if (in.texts) {
                auto* t = take(linkTexts_, l->id, generation, [&] {
                    auto* made = new LinkTextItem();
                    scene_->addItem(made);
                    return made;
                });
                t->setTexts(std::move(drawn->texts));
            }
            item->inputs = std::move(in);
        }
        item->setMark(markOf(l->id));
        dimForAnalysis(item, analysisMarks_ && analysisMarks_->liensEstompes.count(l->id) > 0);
        if (const auto t = linkTexts_.find(l->id); t != linkTexts_.end()) {
            dimForAnalysis(t->second, analysisMarks_ && analysisMarks_->liensEstompes.count(l->id) > 0);
        }
        if (focusable && namesChanged) {
            std::vector<const void*> spokenFrom{l.get()};
            for (std::size_t k = 0; k < endCount; ++k) spokenFrom.push_back(endNode(k).get());
            const bool stillSpoken = namesByCount && spokenFrom == item->spokenFrom;
            if ((allNames && !stillSpoken) || touched.count(l->source) || touched.count(l->target) ||
                item->spoken.isEmpty()) {
                if (!index) index.emplace(nodes);
                item->spoken = qs(nt::linkSpokenName(doc::describeLink(*l, *index, links), nt::unionLabelText(l->data)));
                item->described = qs(nt::linkSpokenDescription(*l, *index, links));
                item->spokenFrom = std::move(spokenFrom);
            }
            entries.push_back({l->id, false, item->spoken, item->described});
        }
    }
    linksStale_ = false;
    sweep(links_, generation, [](const std::string&) {});
    sweep(linkTexts_, generation, [](const std::string&) {});

    if (!fitted_ && isVisible() && !persons_.empty()) {
        fitted_ = true;
        fitAll();
    }
    // A move alone changes no name and no order: the list stays as it was.
    const bool householdsChanged =
        households.size() != households_.size() ||
        !std::equal(households.begin(), households.end(), households_.begin(),
                    [](const CanvasHousehold& a, const CanvasHousehold& b) {
                        return a.id == b.id && a.name == b.name && a.description == b.description;
                    });
    households_ = std::move(households);
    const bool changed = householdsChanged || (namesChanged && entries != entries_);
    // The same persons and links in the same order: only the texts that
    // changed are announced, so a screen reader reads the focused one again.
    const bool sameOrder = !householdsChanged && entries.size() == entries_.size() &&
                           std::equal(entries.begin(), entries.end(), entries_.begin(),
                                      [](const CanvasEntry& a, const CanvasEntry& b) { return a.id == b.id; });
    std::vector<std::pair<std::string, QAccessible::Event>> retold;
    if (changed && sameOrder) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name != entries_[i].name) retold.emplace_back(entries[i].id, QAccessible::NameChanged);
            if (entries[i].description != entries_[i].description) {
                retold.emplace_back(entries[i].id, QAccessible::DescriptionChanged);
            }
        }
    }
    if (namesChanged) entries_ = std::move(entries);
    if (changed && QAccessible::isActive()) {
        if (!sameOrder) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
        for (const auto& [id, type] : retold) {
            QAccessibleEvent event(this, type);
            event.setChild(CanvasAccessible::indexOfEntry(this, id));
            QAccessible::updateAccessibility(&event);
        }
    }
    emit viewChanged();
}

// --- The inline first-name field -------------------------------------------------------------

namespace {

class NameField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            if (onCancel) onCancel();
            return;
        }
        QLineEdit::keyPressEvent(e);
        // Enter names the person and ends there: passed on, it would reach
        // the person and act as a click on it.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }
};

}  // namespace

void GenogramCanvas::updateRenaming() {
    const auto& renaming = document_.renaming();
    if (nameField_ && (!renaming || *renaming != nameFieldFor_)) {
        auto* old = nameField_.data();
        nameField_ = nullptr;
        // Named with Enter or left with Escape, the person keeps the focus
        // (a click elsewhere has already moved it where the user wanted).
        const bool hadFocus = old->hasFocus();
        const std::string named = nameFieldFor_;
        old->blockSignals(true);
        old->hide();
        old->deleteLater();
        if (hadFocus && !renaming && persons_.count(named)) focusNode(named);
    }
    if (!renaming || nameField_) return;
    const auto* person = document_.person(*renaming);
    if (person == nullptr) return;
    auto* field = new NameField(viewport());
    field->setObjectName(QStringLiteral("saisiePrenom"));
    field->setProperty("visite", QStringLiteral("saisie-prenom"));
    field->setPlaceholderText(tx("noeud.prenom"));
    field->setAccessibleName(tx("noeud.prenomAria"));
    field->setAlignment(Qt::AlignCenter);
    field->setText(qs(person->metadata.identity.firstName));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1.5px solid #5b8db8; border-radius: 5px; padding: 2px 4px;"
                                        " font-weight: 600; background: white; }"));
    nameField_ = field;
    nameFieldFor_ = *renaming;
    QPointer<NameField> guard(field);
    auto commit = [this, guard] {
        if (!guard || nameField_ != guard) return;
        document_.onCommitName(guard->text());
    };
    connect(field, &QLineEdit::returnPressed, this, commit);
    connect(field, &QLineEdit::editingFinished, this, commit);
    field->onCancel = [this, guard] {
        if (guard && nameField_ == guard) document_.onCancelName();
    };
    auto place = [this, guard] {
        if (!guard) return;
        const auto rect = nodeViewRect(nameFieldFor_);
        if (!rect) return;
        const double z = zoom();
        QFont f = guard->font();
        f.setPixelSize(std::max(8, int(std::lround(11 * z))));
        guard->setFont(f);
        const int w = std::max(60, int(std::lround(76 * z)));
        guard->setFixedWidth(w);
        guard->move(int(rect->center().x() - w / 2.0), int(rect->top() + 64 * z));
    };
    connect(this, &GenogramCanvas::viewChanged, field, place);
    place();
    field->show();
    // The field takes the focus as soon as it can (the halo may hold it for a frame).
    auto tries = std::make_shared<int>(0);
    auto grab = std::make_shared<std::function<void()>>();
    *grab = [guard, tries, grab] {
        if (!guard) return;
        guard->setFocus(Qt::OtherFocusReason);
        guard->selectAll();
        if (!guard->hasFocus() && ++*tries < 20) QTimer::singleShot(16, guard, *grab);
    };
    (*grab)();
}

// --- View events --------------------------------------------------------------------------------

}  // namespace duradozedi::editor
