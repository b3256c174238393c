/*
 * Works out the edits that add relatives, couples, descent lines and sibling links to a family
 * graph, and applies them. The add functions read the node and link lists and return either a
 * Failure with a message key or a Change listing new nodes, new links and links to remove;
 * applyChange then writes that Change into the document. Guards give the refusal, and for some
 * relatives the choices to offer, without building anything. New ids come from the caller's
 * IdCounter, and applyChange needs the same counter after they were taken. The clean-up functions
 * work on whole lists and return their result without touching the document.
 */
#include "document/relations.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "document/generations.h"
#include "document/queries.h"
#include "i18n/translate.h"

namespace genogram::document {

namespace {

Failure fail(std::string key, std::vector<std::pair<std::string, std::string>> params = {}) {
    return Failure{std::move(key), std::move(params)};
}

bool isKnownKind(std::string_view kind) {
    return std::find(std::begin(kRelationKinds), std::end(kRelationKinds), kind) !=
           std::end(kRelationKinds);
}


// Whether a and b are partners of at least one common union point.
bool formCouple(std::string_view a, std::string_view b, const std::vector<LinkPtr>& links) {
    // The first pass collects the unions a joins, the second looks for b on one of them. For a
    // equal to b this is true as soon as the person has any union, so callers compare the two ids
    // first.
    std::unordered_set<std::string_view> unionsOfA;
    for (const auto& l : links) {
        if (isPartnerLink(*l) && l->source == a)
            unionsOfA.insert(l->target);
    }
    for (const auto& l : links) {
        if (isPartnerLink(*l) && l->source == b && unionsOfA.count(l->target) != 0)
            return true;
    }
    return false;
}

bool hasPartnerOn(std::string_view unionId, std::string_view handle,
                  const std::vector<LinkPtr>& links) {
    // Matches on the handle alone, so a partner link counts as occupying its side even when its
    // source names no person.
    return std::any_of(links.begin(), links.end(), [&](const LinkPtr& l) {
        return l->target == unionId && l->targetHandle == handle;
    });
}

// An id without a node, or a node that is neither person nor union point, counts as x = 0 in the
// left-to-right comparisons.
double xOf(const NodeIndex& index, std::string_view id) {
    const Node* n = index.find(id);
    if (n == nullptr)
        return 0;
    if (const auto* p = n->person())
        return p->position.x;
    if (const auto* u = n->unionPoint())
        return u->position.x;
    return 0;
}

LinkPtr directLink(std::string id, std::string source, std::string sourceHandle, std::string target,
                   std::string targetHandle, LinkData data) {
    Link l;
    l.id = std::move(id);
    l.source = std::move(source);
    l.sourceHandle = std::move(sourceHandle);
    l.target = std::move(target);
    l.targetHandle = std::move(targetHandle);
    l.data = std::move(data);
    return makeLink(std::move(l));
}

struct Ends {
    std::string source, sourceHandle, target, targetHandle;
};

// The ends of a direct link between two persons: across generations from
// the elder, in one generation from the one further left.
Ends directEnds(std::string_view a, std::string_view b, const NodeIndex& index,
                const Generations& gens) {
    // A smaller generation number means an elder: with a in generation 2 and b in generation 1,
    // the link runs from the bottom of b to the top of a.
    const int ga = generationOf(gens, a);
    const int gb = generationOf(gens, b);
    if (ga == gb) {
        // The comparison is strict, so a stays the source when both have the same x.
        const bool bFirst = xOf(index, b) < xOf(index, a);
        return bFirst ? Ends{std::string(b), "right", std::string(a), "left"}
                      : Ends{std::string(a), "right", std::string(b), "left"};
    }
    return gb < ga ? Ends{std::string(b), "bottom", std::string(a), "top"}
                   : Ends{std::string(a), "bottom", std::string(b), "top"};
}

}  // namespace

// When the kind itself fixes the gender, the one in the request is ignored; for "conjoint" and
// "enfant" the request decides.
std::string genderOfKind(std::string_view kind, const RelationRequest& request) {
    if (kind == "pere" || kind == "frere" || kind == "demi-frere")
        return "homme";
    if (kind == "mere" || kind == "soeur" || kind == "demi-soeur")
        return "femme";
    return request.gender;
}

std::string personLabel(const PersonNode& person) {
    return personName(person);
}

// --- Relatives ---------------------------------------------------------------

GuardResult relationGuard(std::string_view kind, std::string_view personId,
                          const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    // Neither blocked nor choices set means the relation can be asked for directly, which is also
    // the answer for kinds not named below. The key of a choice, sharedParentId or unionId,
    // matches the request field that addRelation reads.
    const NodeIndex index(nodes);
    GuardResult r;
    const Link* descent = descentLink(personId, links);
    const UnionNode* sourceUnion = descent != nullptr ? index.unionPoint(descent->source) : nullptr;
    // Dereferences descent, so call it only once sourceUnion is known to be set, which implies
    // that descent is too.
    const auto sourcePartners = [&] { return unionPartners(descent->source, index, links); };

    if (kind == "pere" || kind == "mere") {
        // A union with one partner still has room for the second parent; with two or more the
        // request is blocked.
        if (sourceUnion != nullptr && sourcePartners().size() >= 2) {
            r.blocked = fail("lien.garde.deuxParents");
        }
    } else if (kind == "demi-frere" || kind == "demi-soeur") {
        // A half-sibling shares one known parent, so without a descent line, or with a union
        // nobody is joined to, a parent has to be added first. A single parent needs no question.
        if (descent == nullptr) {
            r.blocked = fail("lien.garde.parentDabord");
        } else if (sourceUnion != nullptr) {
            const auto partners = sourcePartners();
            if (partners.empty()) {
                r.blocked = fail("lien.garde.parentDabord");
            } else if (partners.size() >= 2) {
                // index.person cannot give null for these ids, because unionPartners lists only
                // sources that the index resolves to persons.
                GuardChoices c{"sharedParentId", "lien.choix.duCote", {}};
                for (const auto& p : partners)
                    c.options.push_back({p, personLabel(*index.person(p))});
                r.choices = std::move(c);
            }
        }
    } else if (kind == "enfant") {
        // Each union is offered under the name of its first partner other than the person. A union
        // the person is alone in keeps the general label.
        const auto unions = unionsOf(personId, index, links);
        if (!unions.empty()) {
            GuardChoices c{"unionId", "lien.choix.avecQui", {}};
            for (const auto& u : unions) {
                std::string label = i18n::translate("lien.choix.union");
                for (const auto& p : unionPartners(u, index, links)) {
                    if (p != personId) {
                        label = i18n::translate("lien.choix.avec",
                                                {{"nom", personLabel(*index.person(p))}});
                        break;
                    }
                }
                c.options.push_back({u, std::move(label)});
            }
            // The last option asks for a new union. It is offered only beside existing ones, since
            // without any union there is nothing to choose.
            c.options.push_back(
                {std::string(kNewUnion), i18n::translate("lien.choix.autrePartenaire")});
            r.choices = std::move(c);
        }
    }
    return r;
}

Result<Change> addRelation(std::string_view kind, std::string_view personId,
                           const RelationRequest& request, const std::vector<NodePtr>& nodes,
                           const std::vector<LinkPtr>& links, IdCounter& ids) {
    // All checks come before the first id is taken, so a refused request leaves the counter as it
    // was. They are made on the lists passed in and do not rely on relationGuard having been
    // called.
    const NodeIndex index(nodes);
    if (!isKnownKind(kind))
        return fail("relation.err.typeInconnu", {{"type", std::string(kind)}});
    if (index.person(personId) == nullptr) {
        return fail("relation.err.personneIntrouvableId", {{"id", std::string(personId)}});
    }
    const Link* descent = descentLink(personId, links);
    // The source is null when the descent line names no node. Parents, siblings and half-siblings
    // are refused in that case, as the new lines would start from that missing node or replace its
    // line.
    const Node* source = descent != nullptr ? index.find(descent->source) : nullptr;
    const bool sourceIsUnion = source != nullptr && source->unionPoint() != nullptr;
    const std::vector<std::string> sourcePartners =
        sourceIsUnion ? unionPartners(descent->source, index, links) : std::vector<std::string>{};

    if (kind == "pere" || kind == "mere") {
        if (descent != nullptr && source == nullptr)
            return fail("relation.err.sourceFiliation");
        if (sourceIsUnion && sourcePartners.size() >= 2)
            return fail("relation.err.dejaDeuxParents");
    } else if (kind == "frere" || kind == "soeur") {
        if (descent != nullptr && source == nullptr)
            return fail("relation.err.sourceFiliation");
    } else if (kind == "demi-frere" || kind == "demi-soeur") {
        if (descent == nullptr)
            return fail("relation.err.aucunParent");
        if (source == nullptr)
            return fail("relation.err.sourceFiliation");
        if (sourceIsUnion && sourcePartners.empty())
            return fail("relation.err.aucunParent");
        // The chosen parent must be a partner of the union the person descends from or, when the
        // line comes straight from one person, that very person.
        if (request.sharedParentId) {
            const bool valid = sourceIsUnion
                                   ? std::find(sourcePartners.begin(), sourcePartners.end(),
                                               *request.sharedParentId) != sourcePartners.end()
                                   : *request.sharedParentId == descent->source;
            if (!valid)
                return fail("relation.err.parentPartage");
        }
    } else if (kind == "enfant" && request.unionId && *request.unionId != kNewUnion) {
        // A named union must exist and have the person among its partners, otherwise the child
        // would be hung under another couple.
        if (index.unionPoint(*request.unionId) == nullptr)
            return fail("relation.err.unionIntrouvable");
        const auto partners = unionPartners(*request.unionId, index, links);
        if (std::find(partners.begin(), partners.end(), personId) == partners.end()) {
            return fail("relation.err.unionEtrangere");
        }
    }

    Change change;
    const std::string person(personId);
    // The new person's id is taken first, but the node is appended last, after any union or
    // placeholder. newPersonId tells the caller which of the new nodes is the requested one.
    const std::string newId = ids.take("node");
    NodePtr newPerson =
        makeNode(newPersonNode(newId, request.firstName, request.lastName,
                               genderOfKind(kind, request), request.birthDate, request.lifeSymbol));
    // Each call takes one edge id, so the order of the calls below fixes both the ids and the
    // order of the new links.
    auto couple = [&](const std::string& who, const char* handle, const std::string& u,
                      const char* unionHandle) {
        change.newEdges.push_back(
            makeLink(newCoupleLink(ids.take("edge"), who, handle, u, unionHandle)));
    };
    auto descend = [&](const std::string& from, const char* handle, const std::string& child) {
        change.newEdges.push_back(
            makeLink(newFiliationLink(ids.take("edge"), from, handle, child)));
    };
    auto newUnion = [&] {
        std::string u = ids.take("union");
        change.newNodes.push_back(makeNode(newUnionNode(u)));
        return u;
    };

    if (kind == "pere" || kind == "mere") {
        if (sourceIsUnion) {
            // The new parent takes the free side of the existing union: right when somebody is on
            // the left, else left. The person's own handle is the opposite one, so that the two
            // face each other.
            if (hasPartnerOn(descent->source, "union-left", links)) {
                couple(newId, "left", descent->source, "union-right");
            } else {
                couple(newId, "right", descent->source, "union-left");
            }
        } else if (descent != nullptr) {
            // The person descends straight from one parent, which leaves no place for a second.
            // The line P to C becomes P and the new parent joined to a union, and a line from that
            // union to C; the old line is removed.
            const std::string u = newUnion();
            couple(descent->source, "right", u, "union-left");
            couple(newId, "left", u, "union-right");
            descend(u, "union-children", person);
            change.removedEdgeIds.push_back(descent->id);
        } else {
            // The only parent goes on the left, so a second parent added later finds the right
            // side free in the first case above.
            const std::string u = newUnion();
            couple(newId, "right", u, "union-left");
            descend(u, "union-children", person);
        }
    } else if (kind == "frere" || kind == "soeur") {
        if (descent != nullptr) {
            // The sibling gets the same source as the person, union point or single parent, which
            // is what makes them full siblings in linkHalfSiblings.
            descend(descent->source, sourceIsUnion ? "union-children" : "bottom", newId);
        } else {
            // Without known parents the two have nothing to descend from together. A person
            // without first name, bearing the requested last name, stands in as parent of both.
            const std::string placeholderId = ids.take("node");
            NodePtr placeholder = makeNode(newPersonNode(placeholderId, "", request.lastName));
            const std::string u = newUnion();
            change.newNodes.push_back(std::move(placeholder));
            couple(placeholderId, "right", u, "union-left");
            descend(u, "union-children", person);
            descend(u, "union-children", newId);
        }
    } else if (kind == "demi-frere" || kind == "demi-soeur") {
        // Without a choice the first partner is shared. front() has an element here because an
        // empty union was refused above.
        const std::string shared = request.sharedParentId.value_or(
            sourceIsUnion ? sourcePartners.front() : descent->source);
        // The half-sibling gets a union of its own under the shared parent. The differing descent
        // source is how linkHalfSiblings recognises half-siblings.
        const std::string u = newUnion();
        couple(shared, "right", u, "union-left");
        descend(u, "union-children", newId);
    } else if (kind == "conjoint") {
        // A partner always opens a new union, so the person's earlier unions and their children
        // stay as they are.
        const std::string u = newUnion();
        couple(person, "right", u, "union-left");
        couple(newId, "left", u, "union-right");
    } else if (kind == "enfant") {
        std::string u;
        // A named union is used, and without a choice the person's single union is used. In the
        // other cases, such as two unions and no choice, a new union with this person alone is
        // opened.
        if (request.unionId && *request.unionId != kNewUnion) {
            u = *request.unionId;
        } else if (const auto unions = unionsOf(personId, index, links);
                   !request.unionId && unions.size() == 1) {
            u = unions.front();
        } else {
            u = newUnion();
            couple(person, "right", u, "union-left");
        }
        descend(u, "union-children", newId);
    }
    change.newNodes.push_back(std::move(newPerson));
    change.newPersonId = newId;
    return change;
}

// --- Links between existing persons -------------------------------------------

std::optional<Failure> transversalGuard(std::string_view a, std::string_view b,
                                        const std::vector<LinkPtr>& links,
                                        std::string_view structuralType,
                                        const std::optional<std::string>& emotionalType) {
    // This test has to come before formCouple, which would report a person with any union as a
    // couple with themselves.
    if (a == b)
        return fail("lien.garde.memePersonne");
    const bool twins = structuralType == "jumeaux" || structuralType == "jumeaux-mono";
    if (twins && formCouple(a, b, links))
        return fail("lien.garde.dejaCouple");
    // The direction does not matter: a link from b to a counts just like one from a to b.
    auto joins = [&](const Link& l) {
        return (l.source == a && l.target == b) || (l.source == b && l.target == a);
    };
    // Bonds of type "normal" may stand side by side if their emotional types differ: "proche" does
    // not prevent "conflictuelle", but a second "proche" is refused. An unset type compares as an
    // empty text.
    if (structuralType == "normal") {
        const std::string wanted = emotionalType.value_or("");
        for (const auto& l : links) {
            if (joins(*l) && !isPartnerLink(*l) && l->data.structural() == "normal" &&
                l->data.emotionalType.value_or("") == wanted) {
                return fail("lien.garde.dejaQualite");
            }
        }
        return std::nullopt;
    }
    for (const auto& l : links) {
        const std::string s(l->data.structural());
        // Two persons carry at most one sibling or twins link made this way, so any of the three
        // types blocks another, for example "germain" a later "jumeaux".
        if (joins(*l) && (s == "germain" || s == "jumeaux" || s == "jumeaux-mono")) {
            return fail("lien.garde.dejaStructurel");
        }
    }
    return std::nullopt;
}

Result<Change> addTransversalRelation(std::string_view a, std::string_view b,
                                      const std::optional<std::string>& emotionalType,
                                      const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links, IdCounter& ids,
                                      std::string_view structuralType) {
    if (auto refused = transversalGuard(a, b, links, structuralType, emotionalType))
        return *refused;
    const NodeIndex index(nodes);
    if (index.person(a) == nullptr || index.person(b) == nullptr) {
        return fail("relation.err.personneIntrouvable");
    }
    // Computed over the whole graph and only after the simple refusals. Generations decide whether
    // twins are allowed and which ends the link uses.
    const Generations gens = assignGenerations(nodes, links, patientId(nodes));
    Change change;
    if (structuralType == "jumeaux" || structuralType == "jumeaux-mono") {
        if (generationOf(gens, a) != generationOf(gens, b))
            return fail("relation.err.jumeauxGeneration");
        // Twins are joined top to top, from the one further left; with equal x the link starts at
        // a.
        const bool bFirst = xOf(index, b) < xOf(index, a);
        change.newEdges.push_back(directLink(ids.take("edge"), std::string(bFirst ? b : a), "top",
                                             std::string(bFirst ? a : b), "top",
                                             linkDataFor(std::string(structuralType))));
        return change;
    }
    // When no emotional type is given, the one set by linkDataFor stays.
    LinkData data = linkDataFor("normal");
    if (emotionalType)
        data.emotionalType = *emotionalType;
    Ends ends;
    // Couple links made here attach to the partners' left and right handles, so a bond between
    // partners of one generation uses the tops. In different generations partners are treated like
    // any two persons.
    if (formCouple(a, b, links) && generationOf(gens, a) == generationOf(gens, b)) {
        const bool bFirst = xOf(index, b) < xOf(index, a);
        ends = bFirst ? Ends{std::string(b), "top", std::string(a), "top"}
                      : Ends{std::string(a), "top", std::string(b), "top"};
    } else {
        ends = directEnds(a, b, index, gens);
    }
    change.newEdges.push_back(directLink(ids.take("edge"), ends.source, ends.sourceHandle,
                                         ends.target, ends.targetHandle, std::move(data)));
    return change;
}

std::optional<Failure> coupleGuard(std::string_view a, std::string_view b,
                                   const std::vector<NodePtr>& /*nodes*/,
                                   const std::vector<LinkPtr>& links) {
    // As in transversalGuard, equal ids are ruled out before formCouple is asked. Unions with
    // other partners are no obstacle; only a union the two already share is.
    if (a == b)
        return fail("lien.garde.coupleAvecSoi");
    if (formCouple(a, b, links))
        return fail("lien.garde.dejaEnCouple");
    return std::nullopt;
}

Result<Change> linkAsCouple(std::string_view a, std::string_view b,
                            const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                            IdCounter& ids) {
    if (auto refused = coupleGuard(a, b, nodes, links))
        return *refused;
    const NodeIndex index(nodes);
    if (index.person(a) == nullptr || index.person(b) == nullptr) {
        return fail("relation.err.personneIntrouvable");
    }
    Change change;
    // Ids are taken after the last refusal. a is put on the left side and b on the right, whatever
    // their positions.
    const std::string u = ids.take("union");
    change.newNodes.push_back(makeNode(newUnionNode(u)));
    change.newEdges.push_back(
        makeLink(newCoupleLink(ids.take("edge"), std::string(a), "right", u, "union-left")));
    change.newEdges.push_back(
        makeLink(newCoupleLink(ids.take("edge"), std::string(b), "left", u, "union-right")));
    return change;
}

// --- Parent and child ----------------------------------------------------------

std::vector<std::string> parentsOf(std::string_view personId, const std::vector<NodePtr>& nodes,
                                   const std::vector<LinkPtr>& links) {
    // Only the first descent line counts. Its source is either the single parent or a union whose
    // partners are the parents; a source that names no node gives no parents.
    const NodeIndex index(nodes);
    const Link* descent = descentLink(personId, links);
    if (descent == nullptr)
        return {};
    if (index.person(descent->source) != nullptr)
        return {descent->source};
    if (index.unionPoint(descent->source) != nullptr)
        return unionPartners(descent->source, index, links);
    return {};
}

// Walks down breadth first, through the unions a person joins and through lines starting at the
// person. With P joined to u, u leading to C and C leading directly to D, the result for P is C
// and D.
std::set<std::string> descendantsOf(std::string_view personId, const std::vector<LinkPtr>& links) {
    // Children by the node they descend from (union point or person).
    std::unordered_map<std::string_view, std::vector<std::string_view>> childrenOf;
    std::unordered_map<std::string_view, std::vector<std::string_view>> unionsOfPerson;
    for (const auto& l : links) {
        if (isPartnerLink(*l)) {
            unionsOfPerson[l->source].push_back(l->target);
        } else if (isDescentLink(*l)) {
            childrenOf[l->source].push_back(l->target);
        }
    }
    // The start person is reached again only through a descent cycle.
    std::set<std::string> out;
    // A child is queued only the first time it is met, so the walk ends even if the links form a
    // cycle. The views point into links and personId, which must stay unchanged meanwhile.
    std::unordered_set<std::string_view> reached;
    std::deque<std::string_view> queue{personId};
    auto reach = [&](std::string_view child) {
        if (reached.insert(child).second) {
            out.insert(std::string(child));
            queue.push_back(child);
        }
    };
    while (!queue.empty()) {
        const std::string_view p = queue.front();
        queue.pop_front();
        if (auto it = unionsOfPerson.find(p); it != unionsOfPerson.end()) {
            for (std::string_view u : it->second) {
                if (auto c = childrenOf.find(u); c != childrenOf.end()) {
                    for (auto child : c->second)
                        reach(child);
                }
            }
        }
        if (auto c = childrenOf.find(p); c != childrenOf.end()) {
            for (auto child : c->second)
                reach(child);
        }
    }
    return out;
}

std::optional<Failure> filiationGuard(std::string_view parent, std::string_view child,
                                      const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links,
                                      const std::optional<std::string>& unionId) {
    // A child hung under a named union descends from its other partners too, so they are checked
    // along with the chosen parent.
    std::vector<std::string> parents{std::string(parent)};
    if (unionId && *unionId != kNewUnion) {
        const NodeIndex index(nodes);
        for (const auto& p : unionPartners(*unionId, index, links)) {
            if (p != parent)
                parents.push_back(p);
        }
    }
    const auto currentParents = parentsOf(child, nodes, links);
    const auto descendants = descendantsOf(child, links);
    for (const auto& p : parents) {
        if (p == child)
            return fail("lien.garde.sonPropreEnfant");
        // Only the chosen parent is refused for already having this child. A co-parent who is
        // already a parent is no obstacle, as when a second parent is to be added to the child's
        // line.
        if (p == parent &&
            std::find(currentParents.begin(), currentParents.end(), p) != currentParents.end()) {
            return fail("lien.garde.dejaSonEnfant");
        }
        if (formCouple(p, child, links))
            return fail("lien.garde.coupleFiliation");
        // If the future parent descends from the child, the new line would make that person their
        // own ancestor.
        if (descendants.count(p) != 0)
            return fail("lien.garde.cycle");
    }
    return std::nullopt;
}

Result<Change> addFiliation(std::string_view parent, std::string_view child,
                            const std::optional<std::string>& unionId,
                            const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                            IdCounter& ids) {
    if (auto refused = filiationGuard(parent, child, nodes, links, unionId))
        return *refused;
    const NodeIndex index(nodes);
    if (index.person(parent) == nullptr || index.person(child) == nullptr) {
        return fail("relation.err.personneIntrouvable");
    }
    if (unionId && *unionId != kNewUnion) {
        // filiationGuard does not look at whether the union exists or belongs to the parent, so
        // both are checked here before an id is taken.
        if (index.unionPoint(*unionId) == nullptr)
            return fail("relation.err.unionIntrouvable");
        const auto partners = unionPartners(*unionId, index, links);
        if (std::find(partners.begin(), partners.end(), parent) == partners.end()) {
            return fail("relation.err.unionEtrangere");
        }
    }
    Change change;
    std::string u;
    // The same choice as for "enfant" in addRelation: the named union, else the parent's single
    // union when nothing was chosen, else a new one with the parent alone on the left.
    if (unionId && *unionId != kNewUnion) {
        u = *unionId;
    } else if (const auto unions = unionsOf(parent, index, links); !unionId && unions.size() == 1) {
        u = unions.front();
    } else {
        u = ids.take("union");
        change.newNodes.push_back(makeNode(newUnionNode(u)));
        change.newEdges.push_back(makeLink(
            newCoupleLink(ids.take("edge"), std::string(parent), "right", u, "union-left")));
    }
    // The child leaves every former descent line.
    for (const auto& l : links) {
        // descentLink takes the first match and the new line is appended at the end of the list,
        // so an old line left in place would go on deciding who the parents are.
        if (l->target == child && isDescentLink(*l))
            change.removedEdgeIds.push_back(l->id);
    }
    change.newEdges.push_back(
        makeLink(newFiliationLink(ids.take("edge"), u, "union-children", std::string(child))));
    return change;
}

// --- Clean-up and class connectors ---------------------------------------------------

PrunedLists pruneUnionPoints(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    // A union point is kept if a descent line starts from it or if at least two partner links with
    // an existing source reach it; otherwise it joins nobody and goes.
    const NodeIndex index(nodes);
    std::unordered_map<std::string_view, int> partnerLinks;
    std::unordered_set<std::string_view> withChildren;
    for (const auto& l : links) {
        if (isPartnerLink(*l)) {
            // Links from nodes that are gone do not count. A childless union of A and a missing B
            // has a count of 1 and is removed together with A's link.
            if (index.find(l->source) != nullptr)
                ++partnerLinks[l->target];
        } else if (isDescentLink(*l)) {
            withChildren.insert(l->source);
        }
    }
    std::unordered_set<std::string_view> removed;
    for (const auto& n : nodes) {
        // Looking up a union without partner links adds it with a count of 0, which is below 2 as
        // needed.
        if (n->unionPoint() != nullptr && withChildren.count(n->id()) == 0 &&
            partnerLinks[n->id()] < 2) {
            removed.insert(n->id());
        }
    }
    PrunedLists out;
    // With nothing to remove the lists are handed back as they came and changed is not set, so a
    // caller can tell that there is nothing to store.
    if (removed.empty()) {
        out.nodes = nodes;
        out.links = links;
        return out;
    }
    out.changed = true;
    for (const auto& n : nodes) {
        if (n->unionPoint() == nullptr || removed.count(n->id()) == 0)
            out.nodes.push_back(n);
    }
    for (const auto& l : links) {
        // Links touching a removed union go with it, so none is left pointing to it.
        if (removed.count(l->source) == 0 && removed.count(l->target) == 0)
            out.links.push_back(l);
    }
    return out;
}

HalfSiblingLinks linkHalfSiblings(const std::vector<NodePtr>& nodes,
                                  const std::vector<LinkPtr>& links, IdCounter& ids) {
    // Gives a parent whose children have different descent sources one "germain" link standing for
    // the whole group, marked with the parent's id. If A has C1 from union u1 and C2 from union
    // u2, C1 and C2 get such a connector. The caller has to add newEdges and take out retirees.
    const NodeIndex index(nodes);
    const Generations gens = assignGenerations(nodes, links, patientId(nodes));

    // Origin and parents of every person with an existing descent source.
    std::unordered_map<std::string_view, std::string> origin;
    std::vector<std::string> parentOrder;
    std::unordered_map<std::string, std::vector<std::string>> childrenOfParent;
    for (const auto& n : nodes) {
        const PersonNode* p = n->person();
        if (p == nullptr)
            continue;
        const Link* descent = descentLink(p->id, links);
        if (descent == nullptr || index.find(descent->source) == nullptr)
            continue;
        // The origin is the union point or the single parent. A child straight under A and another
        // from a union of A therefore have different origins.
        origin[p->id] = descent->source;
        const std::vector<std::string> parents = index.unionPoint(descent->source) != nullptr
                                                     ? unionPartners(descent->source, index, links)
                                                     : std::vector<std::string>{descent->source};
        for (const auto& parent : parents) {
            // Parents are remembered in the order they are first met, since the order of an
            // unordered map is not fixed and would make the new ids and links vary.
            auto [it, inserted] = childrenOfParent.try_emplace(parent);
            if (inserted)
                parentOrder.push_back(parent);
            // unionPartners can name a parent twice, and the child must still be listed once.
            if (std::find(it->second.begin(), it->second.end(), p->id) == it->second.end()) {
                it->second.push_back(p->id);
            }
        }
    }

    HalfSiblingLinks out;
    // A working copy that also receives the new connectors, so that parents handled later see
    // them. Retired links stay in it and are skipped by id.
    std::vector<LinkPtr> working = links;
    std::unordered_set<std::string> retired;
    for (const auto& parent : parentOrder) {
        const auto& children = childrenOfParent[parent];
        // Children who all share one origin are full siblings already joined by it, so they need
        // no connector.
        const bool oneOrigin = std::all_of(
            children.begin(), children.end(),
            [&](const std::string& c) { return origin[c] == origin[children.front()]; });
        if (oneOrigin)
            continue;
        // An existing connector for this parent is left alone, so running this again on the
        // updated links adds no second one.
        const bool hasConnector =
            std::any_of(working.begin(), working.end(), [&](const LinkPtr& l) {
                return l->data.structural() == "germain" && l->data.siblingClass == parent;
            });
        if (hasConnector)
            continue;

        std::unordered_set<std::string_view> childSet(children.begin(), children.end());
        std::vector<const Link*> between;
        for (const auto& l : working) {
            if (retired.count(l->id) != 0)
                continue;
            // Sibling and twins links only: an emotional link between half-siblings is no obstacle.
            const std::string s(l->data.structural());
            if (s != "germain" && s != "jumeaux" && s != "jumeaux-mono") continue;
            // Collects sibling links that cross from one origin to another within this group.
            // Those between full siblings say something else and are not touched.
            if (childSet.count(l->source) != 0 && childSet.count(l->target) != 0 &&
                origin[l->source] != origin[l->target]) {
                between.push_back(l.get());
            }
        }
        // A plain bond is a "germain" link that belongs to no class. A siblingClass stored with an
        // unexpected type sits in extras and also disqualifies the link. One twins link or another
        // parent's connector is enough to leave this parent without a connector.
        const auto isPlainBond = [](const Link* l) {
            return !isPartnerLink(*l) && l->data.structural() == "germain" &&
                   !l->data.siblingClass && !l->data.members.extras.contains("siblingClass");
        };
        if (!std::all_of(between.begin(), between.end(), isPlainBond))
            continue;
        std::vector<KeptLink> kept;
        for (const Link* l : between) {
            // A bond whose details the connector could not carry is kept and reported with those
            // details. The parent then gets no connector, and none of its other bonds are retired.
            if (auto motif = unrepresentableFields(*l))
                kept.push_back({l->id, *motif});
        }
        if (!kept.empty()) {
            out.conservees.insert(out.conservees.end(), kept.begin(), kept.end());
            continue;
        }
        std::vector<std::string> sorted = children;
        // Sorts a copy by position, ties keeping the order of children, because only the two
        // outermost children become the ends. With x of 200, 10 and 350 the connector runs from 10
        // to 350.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const std::string& x, const std::string& y) {
                             return xOf(index, x) < xOf(index, y);
                         });
        if (sorted.size() < 2)
            continue;
        for (const Link* l : between) {
            // From here on the connector replaces these plain bonds. The set keeps a link id from
            // being listed twice and hides the link from later parents.
            if (retired.insert(l->id).second)
                out.retirees.push_back(l->id);
        }
        const std::string& left = sorted.front();
        const std::string& right = sorted.back();
        // In one generation the connector goes from the right of the leftmost child to the left of
        // the rightmost; otherwise from bottom to top, still starting at the leftmost whatever the
        // generations.
        const bool sameRow = generationOf(gens, left) == generationOf(gens, right);
        LinkData data = linkDataFor("germain");
        // This mark is what hasConnector looks for and what makes the link no longer a plain bond
        // for other parents.
        data.siblingClass = parent;
        LinkPtr connector = directLink(ids.take("edge"), left, sameRow ? "right" : "bottom", right,
                                       sameRow ? "left" : "top", std::move(data));
        // Copied into the working list before the move below, which would leave nothing to copy.
        working.push_back(connector);
        out.newEdges.push_back(std::move(connector));
    }
    return out;
}

// Pass the counter the change was built with: its next value is stored so that later ids do not
// repeat those just used. The change is not checked again, so it should be applied to the lists it
// was worked out from.
void applyChange(GenogramDocument& doc, const Change& change, const IdCounter& ids) {
    if (!change.removedEdgeIds.empty()) {
        const std::unordered_set<std::string_view> removed(change.removedEdgeIds.begin(),
                                                           change.removedEdgeIds.end());
        // Old links go before the new ones are appended, so the removal cannot touch anything this
        // change adds.
        std::erase_if(doc.edges, [&](const LinkPtr& l) { return removed.count(l->id) != 0; });
    }
    doc.nodes.insert(doc.nodes.end(), change.newNodes.begin(), change.newNodes.end());
    doc.edges.insert(doc.edges.end(), change.newEdges.begin(), change.newEdges.end());
    doc.nextId = ids.next();
}

}  // namespace genogram::document
