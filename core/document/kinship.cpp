/*
 * Answers kinship questions from the recorded descent and turns the answers into marks on links.
 * The KinshipIndex constructor reduces the links to parent lists by person number, ancestorNumbers
 * walks these upward, and kinshipOf compares two such walks. coupleKinship and incestMark choose
 * which two persons to compare, and withKinshipMarks uses a single index to mark copies of the
 * links. The free functions that share a method's name build a whole index for one question, so
 * code with several questions should keep a KinshipIndex.
 */
#include "document/kinship.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "document/union_fields.h"
#include "i18n/translate.h"

namespace genogram::document {

// The order of the passes matters: partner lists must be complete before a union point can be
// resolved to parents, and persons must be numbered before the parent lists are translated to
// numbers.
KinshipIndex::KinshipIndex(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links)
    : index_(nodes) {
    for (const auto& l : links) {
        if (isPartnerLink(*l) && index_.person(l->source) != nullptr) {
            partners_[l->target].push_back(l->source);
        }
    }
    // The first descent link of each person is the one that counts.
    for (const auto& l : links) {
        if (!isDescentLink(*l) || index_.person(l->target) == nullptr)
            continue;
        // The entry is made before the source is looked at. A first link from an unknown source,
        // or from a union point without persons, therefore leaves the child with no parents, and
        // later links don't fill them in.
        auto [it, inserted] = parents_.try_emplace(l->target);
        if (!inserted)
            continue;
        if (index_.person(l->source) != nullptr) {
            it->second = {l->source};
        } else if (index_.unionPoint(l->source) != nullptr) {
            if (auto p = partners_.find(l->source); p != partners_.end())
                it->second = p->second;
        }
    }
    for (const auto& node : nodes) {
        // A repeated id fails to insert and adds nothing to personIds_, so a person's number stays
        // equal to its position in that list.
        if (node->person() != nullptr && numbers_.emplace(node->id(), static_cast<int>(personIds_.size())).second)
            personIds_.push_back(node->id());
    }
    parentNumbers_.resize(personIds_.size());
    for (const auto& [child, parents] : parents_) {
        const int c = numberOf(child);
        if (c < 0)
            continue;
        for (const auto& parent : parents) {
            if (const int n = numberOf(parent); n >= 0)
                parentNumbers_[static_cast<std::size_t>(c)].push_back(n);
        }
    }
}

// Gives -1 for an id that isn't a numbered person; test for it before using the result as a
// position.
int KinshipIndex::numberOf(std::string_view personId) const {
    const auto it = numbers_.find(personId);
    return it == numbers_.end() ? -1 : it->second;
}

// Climbs one generation per round, so an ancestor reached by several routes is listed once, at its
// shortest distance: someone who is both grandparent and great-grandparent appears with 2. The
// argument must be a valid person number, as it is used as a position unchecked.
std::vector<std::pair<int, int>> KinshipIndex::ancestorNumbers(int person) const {
    std::vector<std::pair<int, int>> out;
    std::vector<char> visited(personIds_.size(), 0);
    // Marking the start keeps a loop in the descent from listing the person as their own ancestor.
    visited[static_cast<std::size_t>(person)] = 1;
    std::vector<int> level{person}, next;
    for (int distance = 1; distance <= kKinshipDepth && !level.empty(); ++distance) {
        next.clear();
        for (const int p : level) {
            for (const int parent : parentNumbers_[static_cast<std::size_t>(p)]) {
                if (visited[static_cast<std::size_t>(parent)] == 0) {
                    visited[static_cast<std::size_t>(parent)] = 1;
                    out.emplace_back(parent, distance);
                    next.push_back(parent);
                }
            }
        }
        level.swap(next);
    }
    return out;
}

// The reference points into the index, or to a shared empty list for a person without a descent
// link, so a non-empty result must not be used after the index is gone.
const std::vector<std::string>& KinshipIndex::parentsOfPerson(std::string_view personId) const {
    static const std::vector<std::string> none;
    const auto it = parents_.find(std::string(personId));
    return it == parents_.end() ? none : it->second;
}

// Ids are copied into strings, so the result doesn't depend on the lifetime of the nodes. An
// unknown person gives an empty list.
std::vector<std::pair<std::string, int>> KinshipIndex::ancestorsOf(
    std::string_view personId) const {
    std::vector<std::pair<std::string, int>> out;
    const int person = numberOf(personId);
    if (person < 0)
        return out;
    for (const auto& [ancestor, distance] : ancestorNumbers(person))
        out.emplace_back(std::string(personIds_[static_cast<std::size_t>(ancestor)]), distance);
    return out;
}

namespace {

// The key is completed to a translation key, for example lien.parente.fratrie.
std::string degreeLabel(const char* key) {
    return i18n::translate(std::string("lien.parente.") + key);
}

// Distance 1 and 2 have their own keys; 3 and above share the last one.
const char* directKey(int distance) {
    return distance == 1 ? "parentEnfant" : distance == 2 ? "grandParent" : "ascendant";
}

// Expects nearer <= farther, both at least 1. The tests run from specific to general: nearer 1
// with farther 3 or more falls to the third, while 2 and 4 match none and end at the last key.
// count matters only for 1 and 1, where it tells two shared parents from one.
const char* collateralKey(int nearer, int farther, int count) {
    if (nearer == 1 && farther == 1)
        return count >= 2 ? "fratrie" : "demiFratrie";
    if (nearer == 1 && farther == 2)
        return "oncleNiece";
    if (nearer == 1)
        return "grandOncle";
    if (nearer == 2 && farther == 2)
        return "cousins";
    if (nearer == 2 && farther == 3)
        return "cousinsEcart";
    if (nearer == 3 && farther == 3)
        return "cousinsIssus";
    return "eloignee";
}

}  // namespace

// Tries the direct line first, then the closest shared ancestor. The same id twice, or an id that
// isn't a person, counts as unrelated. Ancestors beyond kKinshipDepth levels aren't seen, so a
// more distant tie also gives an unrelated result.
Kinship KinshipIndex::kinshipOf(std::string_view a, std::string_view b) const {
    Kinship k;
    if (a == b || index_.person(a) == nullptr || index_.person(b) == nullptr)
        return k;
    const int na = numberOf(a), nb = numberOf(b);
    const auto ancestorsA = ancestorNumbers(na);
    const auto ancestorsB = ancestorNumbers(nb);
    auto distanceIn = [](const std::vector<std::pair<int, int>>& list, int id) -> std::optional<int> {
        for (const auto& [ancestor, d] : list) {
            if (ancestor == id)
                return d;
        }
        return std::nullopt;
    };
    // The direct line must be settled before shared ancestors are compared. A child and its parent
    // also share the grandparents, at distances 2 and 1, which would otherwise be labelled
    // oncleNiece.
    for (const auto& [ancestors, other] : {std::pair{&ancestorsA, nb}, std::pair{&ancestorsB, na}}) {
        if (auto d = distanceIn(*ancestors, other)) {
            k.related = true;
            k.kind = "directe";
            k.degree = degreeLabel(directKey(*d));
            k.commonAncestors = {std::string(personIds_[static_cast<std::size_t>(other)])};
            return k;
        }
    }
    // Distances start at 1, so 0 is free to mean that the person isn't an ancestor of b.
    std::vector<int> fromB(personIds_.size(), 0);  // distance from b, 0 when not an ancestor of b
    for (const auto& [ancestor, d] : ancestorsB)
        fromB[static_cast<std::size_t>(ancestor)] = d;
    std::optional<std::pair<int, int>> kept;
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [ancestor, da] : ancestorsA) {
        const int db = fromB[static_cast<std::size_t>(ancestor)];
        if (db == 0)
            continue;
        k.commonAncestors.emplace_back(personIds_[static_cast<std::size_t>(ancestor)]);
        pairs.emplace_back(da, db);
        // The smallest total distance wins. On a tie the first pair stays, and as ancestorsA lists
        // nearest levels first, that is the one closer to a. commonAncestors still collects every
        // shared ancestor, not just the closest.
        if (!kept || da + db < kept->first + kept->second)
            kept = {da, db};
    }
    if (!kept) {
        k.commonAncestors.clear();
        return k;
    }
    // Counts shared ancestors at exactly the kept distances. Siblings with the same two parents
    // give (1, 1) twice, so 2 and fratrie; with one shared parent the count is 1 and the key
    // demiFratrie. More remote shared ancestors, such as (2, 2), don't add to it.
    const int count = static_cast<int>(std::count(pairs.begin(), pairs.end(), *kept));
    const int nearer = std::min(kept->first, kept->second);
    const int farther = std::max(kept->first, kept->second);
    k.related = true;
    k.kind = "collaterale";
    k.degree = degreeLabel(collateralKey(nearer, farther, count));
    return k;
}

// Compares only the first two persons in link order; a union point with fewer than two is
// unrelated.
Kinship KinshipIndex::coupleKinship(std::string_view unionId) const {
    const auto it = partners_.find(unionId);
    if (it == partners_.end() || it->second.size() < 2)
        return {};
    return kinshipOf(it->second[0], it->second[1]);
}

// Only a link with this emotional value between two persons can be marked; anything else returns
// before the ancestor walks.
IncestMark KinshipIndex::incestMark(const Link& link) const {
    if (link.data.emotional() != "violence-sexuelle" || index_.person(link.source) == nullptr ||
        index_.person(link.target) == nullptr) {
        return {};
    }
    const Kinship k = kinshipOf(link.source, link.target);
    if (!k.related)
        return {};
    return IncestMark{true, k.degree};
}

// The setting overrides the computed kinship. "force" marks the couple even when no kinship was
// found, in which case degree is empty; "off" hides a kinship that was found; any other value
// follows the computation.
ConsanguinityMark consanguinityMark(std::string_view setting, const Kinship& kinship) {
    if (setting == "force")
        return ConsanguinityMark{true, kinship.degree, "manuelle"};
    if (setting == "off")
        return ConsanguinityMark{false, std::nullopt, "masquee"};
    return ConsanguinityMark{kinship.related, kinship.related ? kinship.degree : std::nullopt,
                             "auto"};
}

// Returns a copy, which is needed because the list belongs to a temporary index that ends with
// this statement.
std::vector<std::string> parentsOfPerson(std::string_view personId,
                                         const std::vector<NodePtr>& nodes,
                                         const std::vector<LinkPtr>& links) {
    return KinshipIndex(nodes, links).parentsOfPerson(personId);
}

std::vector<std::pair<std::string, int>> ancestorsOf(std::string_view personId,
                                                     const std::vector<NodePtr>& nodes,
                                                     const std::vector<LinkPtr>& links) {
    return KinshipIndex(nodes, links).ancestorsOf(personId);
}

Kinship kinshipOf(std::string_view a, std::string_view b, const std::vector<NodePtr>& nodes,
                  const std::vector<LinkPtr>& links) {
    return KinshipIndex(nodes, links).kinshipOf(a, b);
}

Kinship coupleKinship(std::string_view unionId, const std::vector<NodePtr>& nodes,
                      const std::vector<LinkPtr>& links) {
    return KinshipIndex(nodes, links).coupleKinship(unionId);
}

IncestMark incestMark(const Link& link, const std::vector<NodePtr>& nodes,
                      const std::vector<LinkPtr>& links) {
    return KinshipIndex(nodes, links).incestMark(link);
}

// Input links are never changed: a link that needs a mark set or removed is copied first, and the
// others are passed on as the same pointer. The output keeps the order and number of the input
// links.
std::vector<LinkPtr> withKinshipMarks(const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links) {
    const KinshipIndex kin(nodes, links);
    std::unordered_map<std::string, ConsanguinityMark> perUnion;
    std::vector<LinkPtr> out;
    out.reserve(links.size());
    // Sets or clears a flag together with its degree. A flag set without a degree, as with a
    // forced mark on unrelated partners, also removes an older degree so that it can't be shown
    // beside the new flag.
    auto setMark = [](Link& l, const char* flag, const char* degreeField, bool on,
                      const std::optional<std::string>& degree) {
        if (on) {
            l.data.members.extras[flag] = true;
            if (degree) {
                l.data.members.extras[degreeField] = *degree;
            } else {
                l.data.members.extras.erase(degreeField);
            }
        } else {
            l.data.members.extras.erase(flag);
            l.data.members.extras.erase(degreeField);
        }
    };
    for (const auto& l : links) {
        // A link that already carries a mark can't take the unchanged path, since the mark may no
        // longer hold and has to be rewritten or erased.
        const bool hadMark = l->data.members.extras.contains("consanguineous") ||
                             l->data.members.extras.contains("incest");
        if (isPartnerLink(*l)) {
            auto it = perUnion.find(l->target);
            if (it == perUnion.end()) {
                // The setting is read from the first partner link of the union point and the
                // result is reused for its other partner links, so a different setting on a later
                // link has no effect.
                const std::string setting = l->data.consanguinity.value_or("auto");
                it = perUnion
                         .emplace(l->target,
                                  consanguinityMark(setting, kin.coupleKinship(l->target)))
                         .first;
            }
            if (!it->second.marked && !hadMark) {
                out.push_back(l);
                continue;
            }
            Link copy = *l;
            setMark(copy, "consanguineous", "consanguinityDegree", it->second.marked,
                    it->second.degree);
            out.push_back(makeLink(std::move(copy)));
        } else {
            const IncestMark mark = kin.incestMark(*l);
            if (!mark.incest && !hadMark) {
                out.push_back(l);
                continue;
            }
            Link copy = *l;
            setMark(copy, "incest", "incestDegree", mark.incest, mark.degree);
            out.push_back(makeLink(std::move(copy)));
        }
    }
    return out;
}

}  // namespace genogram::document
