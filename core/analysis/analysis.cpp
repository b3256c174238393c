/*
 * Turns a family's nodes and links into one Analysis: counters, clinical patterns across
 * generations, notable bonds, a timeline, missing data, inconsistencies and coincidences.
 * analyseDocument first builds the node index and the couples, which the later passes read through
 * borrowed pointers; the passes never change the document. The counting passes share one Counting
 * and append to the same list of bonds, so their order sets the order of that list. Results hold
 * copied ids and texts already translated, so another language needs a new analysis.
 * analysisToJson writes the result out, while canvasMarks turns counters and a chosen key into
 * dots and dimmed elements.
 */
#include "analysis/analysis.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document/generations.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "notation/link_style.h"
#include "support/text.h"

namespace genogram::analysis {

using document::Link;
using document::LinkPtr;
using document::NodeIndex;
using document::NodePtr;
using document::PersonNode;
using document::TimelineEvent;
using i18n::translate;

namespace {

// Sizes the arrays of Counting, so an index into kCounterCategories is also an index into the
// counts and node sets.
constexpr std::size_t kCategoryCount = std::size(kCounterCategories);

// Returns kCategoryCount, one past the last valid index, for an unknown key; callers must test for
// it before indexing.
std::size_t categoryIndex(std::string_view cle) {
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
        if (kCounterCategories[i].cle == cle) return i;
    }
    return kCategoryCount;
}

// Node ids in the order first added, each once.
class NodeSet {
public:
    // The vector keeps the order and the set answers whether an id was already added; both must be
    // filled together.
    void add(const std::string& id) {
        if (seen_.insert(id).second) ids_.push_back(id);
    }
    void add(const std::vector<std::string>& ids) {
        for (const auto& id : ids) add(id);
    }
    const std::vector<std::string>& ids() const { return ids_; }
    bool empty() const { return ids_.empty(); }

private:
    std::vector<std::string> ids_;
    std::unordered_set<std::string> seen_;
};

// Persons with a life symbol are left out of the person counters, patterns, timeline and missing
// data. The passes over couples and direct links do not apply this test.
bool isCounted(const PersonNode& p) { return !notation::hasLifeSymbol(p.metadata.identity); }

// A filled-in date that parsePartialDate rejects is treated like one that was not given.
bool readable(std::string_view date) { return notation::parsePartialDate(date).has_value(); }

// An empty first name gives the translated placeholder, so a sentence built around the name still
// has a subject.
std::string shortName(const PersonNode& p) {
    const std::string& first = p.metadata.identity.firstName;
    return first.empty() ? translate("notation.sansNom") : first;
}

// The separator goes between parts only: no parts give an empty text, one part comes back
// unchanged.
std::string joinWith(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The catalogue key is built at run time, so a new quality needs an entry under the prefix that
// isAbuseQuality selects for it.
std::string qualityLabel(const std::string& quality) {
    return notation::isAbuseQuality(quality) ? translate("lien.maltraitance." + quality)
                                             : translate("lien.qualite." + quality);
}

// A couple: its union point and the partner links that enter it.
struct Couple {
    // The pointers borrow from the node and link lists, so a Couple must not outlive them.
    // couplesOf sets the point before anything else; nodeIds reads it without a null check.
    const document::UnionNode* point = nullptr;
    // Can be longer than partners: a link whose source is not a known person is kept here but adds
    // no partner.
    std::vector<const Link*> partnerLinks;
    std::vector<const PersonNode*> partners;  // the partners that exist, in link order

    // The union point comes first, then the partners in link order. A person who enters the union
    // by two links is listed once.
    std::vector<std::string> nodeIds() const {
        std::vector<std::string> ids{point->id};
        for (const auto* p : partners) {
            if (std::find(ids.begin(), ids.end(), p->id) == ids.end()) ids.push_back(p->id);
        }
        return ids;
    }
    // The joining text is used exactly as the catalogue gives it, so any spaces around the word
    // belong in the catalogue.
    std::string names() const {
        std::vector<std::string> n;
        n.reserve(partners.size());
        for (const auto* p : partners) n.push_back(shortName(*p));
        return joinWith(n, translate("commun.et"));
    }
    // Events of both partner links, an event written on both counted once.
    std::vector<const TimelineEvent*> distinctEvents() const {
        // Two events are the same when date and description both match: "1990, wedding" on both
        // links counts once, but with 1991 on one of them it counts twice. The result points into
        // the links' timelines and follows link order, not date order.
        std::vector<const TimelineEvent*> out;
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto* l : partnerLinks) {
            if (!l->data.timeline) continue;
            for (const auto& e : *l->data.timeline) {
                if (seen.emplace(e.date, e.description).second) out.push_back(&e);
            }
        }
        return out;
    }
};

// Gives one Couple for each union point, in node order, even when no partner link enters it.
// Grouping the links first avoids a walk over all links for every union.
std::vector<Couple> couplesOf(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                              const NodeIndex& index) {
    // The keys are views of the links' own target strings, which stay alive longer than this local
    // map.
    std::unordered_map<std::string_view, std::vector<const Link*>> byUnion;
    for (const auto& l : links) {
        if (document::isPartnerLink(*l)) byUnion[l->target].push_back(l.get());
    }
    std::vector<Couple> out;
    for (const auto& n : nodes) {
        const auto* u = n->unionPoint();
        if (u == nullptr) continue;
        Couple c;
        c.point = u;
        // A plain lookup: a union without partner links keeps an empty list.
        if (auto it = byUnion.find(u->id); it != byUnion.end()) c.partnerLinks = it->second;
        for (const auto* l : c.partnerLinks) {
            if (const auto* p = index.person(l->source)) c.partners.push_back(p);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Counts and node sets run in parallel but measure different things: a person with three events
// adds 3 to the count and one id to the set.
struct Counting {
    std::array<int, kCategoryCount> counts{};
    std::array<NodeSet, kCategoryCount> sets{};

    void count(std::string_view cle, int k, const std::vector<std::string>& ids) {
        const std::size_t i = categoryIndex(cle);
        // A key without a counter category, such as a clinical key the table does not list, is
        // dropped here without an error.
        if (i == kCategoryCount) return;
        counts[i] += k;
        sets[i].add(ids);
    }
};

// One person can feed several counters: each clinical key adds 1 to its own category, next to the
// death and the events.
void countPersons(const std::vector<NodePtr>& nodes, Counting& c) {
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || !isCounted(*p)) continue;
        const auto& identity = p->metadata.identity;
        for (const auto& key : notation::orderedClinicalKeys(identity.clinical)) {
            c.count(key, 1, {p->id});
        }
        if (notation::shownAsDeceased(identity)) c.count("deces", 1, {p->id});
        // Counts events, not persons, and includes those without a description or readable date,
        // which the timeline leaves out.
        if (!p->metadata.timeline.empty()) {
            c.count("evenements", static_cast<int>(p->metadata.timeline.size()), {p->id});
        }
    }
}

// The partner links of a union can state the same fact twice, so each couple adds at most one
// separation and one emotional bond.
void countCouples(const std::vector<Couple>& couples, Counting& c, std::vector<NotableBond>& bonds) {
    for (const auto& couple : couples) {
        const auto ids = couple.nodeIds();
        // The first link with a break decides and ends the search: "separation" on the first and
        // "divorce" on the second count once, with the separation text.
        for (const auto* l : couple.partnerLinks) {
            const auto type = l->data.structural();
            if (type == "separation" || type == "divorce") {
                c.count("separation", 1, ids);
                bonds.push_back({"separation",
                                 translate(type == "divorce" ? "analyse.lien.divorce" : "analyse.lien.separation",
                                           {{"noms", couple.names()}}),
                                 ids});
                break;
            }
        }
        // The first link with a quality other than "normale" decides. With "normale" on the first
        // link and "rompue" on the second, the couple counts once as "rompu".
        for (const auto* l : couple.partnerLinks) {
            if (!l->data.emotionalType || *l->data.emotionalType == "normale") continue;
            const std::string& q = *l->data.emotionalType;
            if (q == "rompue") {
                c.count("rompu", 1, ids);
                bonds.push_back({"rompu", translate("analyse.lien.rompu", {{"noms", couple.names()}}), ids});
            } else if (notation::isAbuseQuality(q)) {
                c.count("violence", 1, ids);
                bonds.push_back({"violence",
                                 translate("analyse.lien.violence",
                                           {{"maltraitance", qualityLabel(q)}, {"noms", couple.names()}}),
                                 ids});
            }
            // Leaves the loop even when that quality is neither broken nor abusive: the later
            // links are then not looked at.
            break;
        }
        const auto events = couple.distinctEvents();
        if (!events.empty()) c.count("evenements", static_cast<int>(events.size()), ids);
    }
}

// Handles bonds drawn straight between two persons. Partner links are skipped because countCouples
// has already counted them by union. Here every link counts by itself, so two broken links between
// the same persons add 2.
void countDirectLinks(const std::vector<LinkPtr>& links, const NodeIndex& index, Counting& c,
                      std::vector<NotableBond>& bonds) {
    for (const auto& l : links) {
        if (document::isPartnerLink(*l) || document::isDescentLink(*l)) continue;
        const auto* a = index.person(l->source);
        const auto* b = index.person(l->target);
        // A link with a missing end, or one that ends on a union point, has no two names to show.
        if (a == nullptr || b == nullptr) continue;
        const std::string q = l->data.emotional();
        const std::vector<std::string> ids{a->id, b->id};
        if (q == "rompue") {
            c.count("rompu", 1, ids);
            bonds.push_back({"rompu",
                             translate("analyse.lien.rompu",
                                       {{"noms", shortName(*a) + " \u21F8 " + shortName(*b)}}),
                             ids});
        } else if (notation::isAbuseQuality(q)) {
            // The names stay in source, target order and only the arrow turns. A direction that is
            // absent or unknown is shown as going from source to target.
            const std::string dir = l->data.direction.value_or("");
            const char* arrow = dir == "mutuelle" ? " \u2194 " : dir == "bToA" ? " \u2190 " : " \u2192 ";
            c.count("violence", 1, ids);
            bonds.push_back({"violence",
                             translate("analyse.lien.violence",
                                       {{"maltraitance", qualityLabel(q)},
                                        {"noms", shortName(*a) + arrow + shortName(*b)}}),
                             ids});
        }
    }
}

// A negative number brings its own sign, so -2 gives "G-2", while 2 needs the plus added: "G+2".
std::string generationLabel(int difference) {
    if (difference == 0) return "G0";
    if (difference > 0) return "G+" + std::to_string(difference);
    return "G" + std::to_string(difference);
}

// A clinical marker becomes a pattern when at least two counted persons carry it in at least two
// different generations. Without a patient there is no generation to measure from, and the list is
// empty.
std::vector<Pattern> patterns(const std::vector<NodePtr>& nodes, const FamilyGenerations& family) {
    std::vector<Pattern> out;
    if (!family.patient) return out;
    const auto& generations = family.generations;
    const auto& reached = family.reached;
    // The patient's own generation is the zero of the labels: with an anchor of 2, a person in
    // generation 0 is shown as G-2.
    const int anchor = document::generationOf(generations, *family.patient);
    for (const auto& marker : notation::kClinicalMarkers) {
        std::vector<std::pair<int, const PersonNode*>> having;
        for (const auto& n : nodes) {
            const auto* p = n->person();
            // Persons outside the reached set are skipped, so the generation looked up below is
            // never that of someone the walk did not reach.
            if (p == nullptr || !isCounted(*p) || !reached.contains(p->id)) continue;
            const auto& clinical = p->metadata.identity.clinical;
            if (std::find(clinical.begin(), clinical.end(), marker.key) == clinical.end()) continue;
            having.emplace_back(document::generationOf(generations, p->id), p);
        }
        // Two siblings in generation 1 give two persons but one distinct generation, so no
        // pattern; a parent in 0 and a child in 1 give one.
        std::set<int> distinct;
        for (const auto& [g, p] : having) distinct.insert(g);
        if (having.size() < 2 || distinct.size() < 2) continue;
        // Stable, so persons of the same generation keep their order in the document and the text
        // does not change between runs.
        std::stable_sort(having.begin(), having.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> parts;
        Pattern pattern;
        pattern.cle = std::string(marker.key);
        for (const auto& [g, p] : having) {
            parts.push_back(shortName(*p) + " (" + generationLabel(g - anchor) + ")");
            pattern.noeuds.push_back(p->id);
        }
        // The number in the sentence is that of generations, not persons: three carriers spread
        // over two generations give 2.
        pattern.texte = translate("analyse.schema.generations",
                                  {{"libelle", notation::clinicalLabel(marker.key)},
                                   {"n", static_cast<int>(distinct.size())}});
        pattern.detail = joinWith(parts, " \u2192 ");
        out.push_back(std::move(pattern));
    }
    return out;
}

// Tests the shape only, four, two and two digits with dashes, not whether the month or day exists.
// Both callers let parsePartialDate refuse the text first.
bool isIsoDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

}  // namespace

// A full day is shown day first: "1950-03-07" becomes "07/03/1950". Other readable forms are
// reduced to their year, with the wording of the qualifier if there is one. An unreadable date
// gives an empty text.
std::string shownDate(std::string_view date) {
    const auto parsed = notation::parsePartialDate(date);
    if (!parsed) return {};
    if (isIsoDay(date)) {
        return std::string(date.substr(8, 2)) + "/" + std::string(date.substr(5, 2)) + "/" + std::string(date.substr(0, 4));
    }
    const std::string year = std::to_string(parsed->annee);
    switch (parsed->qualificatif) {
        case notation::Qualifier::vers: return translate("analyse.date.vers", {{"annee", year}});
        case notation::Qualifier::avant: return translate("analyse.date.avant", {{"annee", year}});
        case notation::Qualifier::apres: return translate("analyse.date.apres", {{"annee", year}});
        // An exact date needs no wording and falls through to the bare year below.
        case notation::Qualifier::exact: break;
    }
    return year;
}

namespace {

// Nothing when the date cannot be read.
std::optional<TimelineEntry> timelineEntry(std::string_view date, std::string texte) {
    const auto parsed = notation::parsePartialDate(date);
    if (!parsed) return std::nullopt;
    TimelineEntry e;
    e.texte = std::move(texte);
    // The sort key is compared as text: "1950" is a prefix of "1950-03-07" and so comes before the
    // dated days of that year. The qualifier is not part of the key.
    e.tri = isIsoDay(date) ? std::string(date) : std::to_string(parsed->annee);
    e.affiche = shownDate(date);
    return e;
}

// Collects persons' events, then deaths, then couples' events. This order shows in the result, as
// the stable sort at the end keeps it for entries with equal keys.
std::vector<TimelineEntry> timeline(const std::vector<NodePtr>& nodes, const std::vector<Couple>& couples) {
    std::vector<TimelineEntry> out;
    // Entries whose date cannot be read are dropped without a trace; the deaths among them are
    // reported by missingData.
    auto push = [&](std::string_view date, std::string texte) {
        if (auto e = timelineEntry(date, std::move(texte))) out.push_back(std::move(*e));
    };
    const std::string dash = " \u2014 ";
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || !isCounted(*p)) continue;
        for (const auto& ev : p->metadata.timeline) {
            if (!ev.description.empty()) push(ev.date, shortName(*p) + dash + ev.description);
        }
    }
    for (const auto& n : nodes) {
        const auto* p = n->person();
        // A death date is used only while the person is shown as deceased; one left on a person
        // who is not is ignored.
        if (p == nullptr || !isCounted(*p) || !notation::shownAsDeceased(p->metadata.identity)) continue;
        push(p->metadata.identity.deathDate, translate("analyse.chrono.deces", {{"nom", shortName(*p)}}));
    }
    for (const auto& couple : couples) {
        // Uses the distinct events, or an event written on both partner links would appear twice.
        for (const auto* ev : couple.distinctEvents()) {
            if (!ev->description.empty()) push(ev->date, couple.names() + dash + ev->description);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.tri < b.tri; });
    return out;
}

// A field holding nothing but white space counts as empty.
bool hasText(const std::string& text) { return !support::jsTrim(text).empty(); }

// Looks for four gaps: death dates, birth dates, birth order among siblings and union dates. A gap
// with no node to show adds no finding.
std::vector<Finding> missingData(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                                 const NodeIndex& index, const std::vector<Couple>& couples) {
    std::vector<Finding> out;
    // The help text is found under the label's key with ".aide" added, so each label needs both
    // catalogue entries. The count is the number of ids unless the caller gives its own.
    auto add = [&](const char* cle, const char* key, const NodeSet& set, std::optional<int> n = {}) {
        if (set.empty()) return;
        out.push_back({cle, translate(key), translate(std::string(key) + ".aide"),
                       n.value_or(static_cast<int>(set.ids().size())), set.ids()});
    };
    NodeSet deaths;
    NodeSet births;
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || !isCounted(*p)) continue;
        const auto& identity = p->metadata.identity;
        if (notation::shownAsDeceased(identity) && !readable(identity.deathDate)) deaths.add(p->id);
        // An age entered by hand stands in for the birth date here, though not in the sibling
        // check below.
        if (!readable(identity.birthDate) && !hasText(identity.manualAge)) births.add(p->id);
    }
    add("manque-deces", "analyse.manque.deces", deaths);
    add("manque-naissance", "analyse.manque.naissance", births);

    NodeSet siblings;
    std::unordered_map<std::string_view, std::vector<const PersonNode*>> children;
    for (const auto& l : links) {
        // Siblings are grouped by the union they descend from, so a descent link that starts at a
        // single person does not take part.
        if (!document::isDescentLink(*l) || index.unionPoint(l->source) == nullptr) continue;
        const auto* child = index.person(l->target);
        if (child == nullptr || !isCounted(*child)) continue;
        auto& list = children[l->source];
        // A child linked twice to the same union is kept once; otherwise an only child would pass
        // for two siblings.
        if (std::find(list.begin(), list.end(), child) == list.end()) list.push_back(child);
    }
    // Walks the couples rather than the map, whose order is unspecified, so that the ids come out
    // in document order.
    for (const auto& couple : couples) {
        const auto it = children.find(couple.point->id);
        if (it == children.end() || it->second.size() < 2) continue;
        // One child without a readable birth date is enough to leave the order open, so all the
        // children of that union are listed, the dated ones too.
        const bool undated = std::any_of(it->second.begin(), it->second.end(), [](const PersonNode* c) {
            return !readable(c->metadata.identity.birthDate);
        });
        if (!undated) continue;
        for (const auto* c : it->second) siblings.add(c->id);
    }
    add("manque-ordre-fratrie", "analyse.manque.fratrie", siblings);

    NodeSet undatedUnions;
    int undatedCount = 0;
    for (const auto& couple : couples) {
        // Only unions with exactly two partner links are checked.
        if (couple.partnerLinks.size() != 2) continue;
        // A label or a readable event on either link dates the union; the two halves need not both
        // carry it.
        const bool dated = std::any_of(couple.partnerLinks.begin(), couple.partnerLinks.end(), [](const Link* l) {
            if (!notation::unionLabelText(l->data).empty()) return true;
            if (!l->data.timeline) return false;
            return std::any_of(l->data.timeline->begin(), l->data.timeline->end(),
                               [](const TimelineEvent& e) { return readable(e.date); });
        });
        if (dated) continue;
        // Counted apart because the ids mix union points and partners: three undated unions with
        // two different partners each give 3 here and nine ids.
        ++undatedCount;
        undatedUnions.add(couple.nodeIds());
    }
    add("manque-date-union", "analyse.manque.union", undatedUnions, undatedCount);
    return out;
}

// Reports partner links that disagree, a break on a union with one partner link, and qualities
// whose drawing does not show them. Keys carry an id, so that highlightedNodes can tell findings
// of the same kind apart.
std::vector<Finding> inconsistencies(const std::vector<LinkPtr>& links, const NodeIndex& index,
                                     const std::vector<Couple>& couples) {
    std::vector<Finding> out;
    auto nameOf = [&](const std::string& id) {
        const auto* p = index.person(id);
        return p != nullptr ? shortName(*p) : translate("notation.sansNom");
    };
    for (const auto& d : document::reconcileUnionFields(links).desaccords) {
        // Entries 1 and 2 of the node list are read as the two partners without a bounds check, so
        // reconcileUnionFields must supply at least three ids.
        const std::string names = nameOf(d.noeuds[1]) + translate("commun.et") + nameOf(d.noeuds[2]);
        out.push_back({"desaccord-" + d.unionId + "-" + d.champ,
                       names + " : " + translate("analyse.champ." + d.champ),
                       translate("analyse.desaccord.aide",
                                 {{"gauche", d.gauche}, {"droite", d.droite}, {"retenu", d.retenu}}),
                       1, d.noeuds});
    }
    for (const auto& couple : couples) {
        // This check covers a separation or divorce recorded where a single partner link enters
        // the union.
        if (couple.partnerLinks.size() != 1) continue;
        const Link* l = couple.partnerLinks.front();
        const auto type = l->data.structural();
        if (type != "separation" && type != "divorce") continue;
        const auto* partner = index.person(l->source);
        std::vector<std::string> ids;
        // When the link's source is not a known person, the finding names "a union" in general and
        // points at the union point alone.
        if (partner != nullptr) ids.push_back(partner->id);
        ids.push_back(couple.point->id);
        out.push_back({"rupture-invisible-" + couple.point->id,
                       translate("analyse.rupture.libelle",
                                 {{"nom", partner != nullptr ? shortName(*partner)
                                                             : translate("analyse.rupture.uneUnion")},
                                  {"type", translate(type == "divorce" ? "analyse.rupture.divorce"
                                                                       : "analyse.rupture.separation")}}),
                       translate("analyse.rupture.aide"), 1, ids});
    }
    // A couple's two halves are drawn with the reconciled fields: read the same.
    const auto drawn = document::applyUnionFields(links);
    // Both halves of a couple share the union's id as target, so the same quality on each gives
    // the same key and one finding. Other links use their own id and are reported one by one.
    std::set<std::string> seen;
    for (const auto& l : drawn) {
        if (!notation::qualityLookDiffers(l->data)) continue;
        const std::string quality = l->data.emotional();
        const bool partner = document::isPartnerLink(*l);
        const std::string cle = "qualite-muette-" + (partner ? l->target : l->id) + "-" + quality;
        if (!seen.insert(cle).second) continue;
        auto description = document::describeLink(*l, index, drawn);
        // For a link that has a child in its description, the child's name follows the others in
        // the same joined text.
        std::vector<std::string> names = description.people;
        if (description.child) names.push_back(*description.child);
        out.push_back({cle,
                       translate("analyse.qualiteMuette.libelle",
                                 {{"noms", joinWith(names, translate("commun.et"))},
                                  {"qualite", qualityLabel(quality)}}),
                       translate("analyse.qualiteMuette.aide"), 1, {l->source, l->target}});
    }
    return out;
}

// Starts from an explicit array, so an empty list is written as [] and readers can loop over it
// without a special case.
Json idsJson(const std::vector<std::string>& ids) {
    Json a = Json::array();
    for (const auto& id : ids) a.push_back(id);
    return a;
}

Json findingsJson(const std::vector<Finding>& findings) {
    Json a = Json::array();
    for (const auto& f : findings) {
        Json o = Json::object();
        o["cle"] = f.cle;
        o["libelle"] = f.libelle;
        o["aide"] = f.aide;
        o["n"] = f.n;
        o["noeuds"] = idsJson(f.noeuds);
        a.push_back(std::move(o));
    }
    return a;
}

}  // namespace

// The index and couples point into the given lists and live only for this call. The returned
// Analysis owns its ids and texts, so it can outlive the document.
Analysis analyseDocument(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    const NodeIndex index(nodes);
    const auto couples = couplesOf(nodes, links, index);
    Analysis a;
    Counting counting;
    countPersons(nodes, counting);
    // Runs before countDirectLinks, so the bonds of couples come first in the list.
    countCouples(couples, counting, a.liensMarquants);
    countDirectLinks(links, index, counting, a.liensMarquants);
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
        // Categories that counted nothing are left out; the others keep the order of
        // kCounterCategories, not the order in which they were met.
        if (counting.counts[i] <= 0) continue;
        const auto& cat = kCounterCategories[i];
        a.compteurs.push_back({std::string(cat.cle), std::string(cat.couleur), translate(cat.libelle),
                               counting.counts[i], counting.sets[i].ids()});
    }
    // Worked out once and shared by the patterns and the coincidences, so both measure generations
    // from the same patient.
    const auto family = familyGenerations(nodes, links);
    a.schemas = patterns(nodes, family);
    a.chronologie = timeline(nodes, couples);
    a.manques = missingData(nodes, links, index, couples);
    a.incoherences = inconsistencies(links, index, couples);
    a.coincidences = findCoincidences(nodes, links, family);
    return a;
}

// The member names are what readers of the JSON depend on, so renaming one changes the output
// format. All seven lists are present even when empty.
Json analysisToJson(const Analysis& a) {
    Json out = Json::object();
    Json compteurs = Json::array();
    for (const auto& c : a.compteurs) {
        Json o = Json::object();
        o["cle"] = c.cle;
        o["couleur"] = c.couleur;
        o["libelle"] = c.libelle;
        // Can be larger than the number of ids beside it, since one node may count several times.
        o["n"] = c.n;
        o["noeuds"] = idsJson(c.noeuds);
        compteurs.push_back(std::move(o));
    }
    out["compteurs"] = std::move(compteurs);
    Json schemas = Json::array();
    for (const auto& s : a.schemas) {
        Json o = Json::object();
        o["cle"] = s.cle;
        o["texte"] = s.texte;
        o["detail"] = s.detail;
        o["noeuds"] = idsJson(s.noeuds);
        schemas.push_back(std::move(o));
    }
    out["schemas"] = std::move(schemas);
    Json liens = Json::array();
    for (const auto& l : a.liensMarquants) {
        Json o = Json::object();
        o["cle"] = l.cle;
        o["texte"] = l.texte;
        o["noeuds"] = idsJson(l.noeuds);
        liens.push_back(std::move(o));
    }
    out["liensMarquants"] = std::move(liens);
    Json chrono = Json::array();
    for (const auto& e : a.chronologie) {
        Json o = Json::object();
        // The sort key goes out next to the shown date, because a text such as "07/03/1950" cannot
        // be put in order as it stands.
        o["tri"] = e.tri;
        o["affiche"] = e.affiche;
        o["texte"] = e.texte;
        chrono.push_back(std::move(o));
    }
    out["chronologie"] = std::move(chrono);
    out["manques"] = findingsJson(a.manques);
    out["incoherences"] = findingsJson(a.incoherences);
    Json coincidences = Json::array();
    for (const auto& c : a.coincidences) {
        Json o = Json::object();
        o["cle"] = c.cle;
        o["texte"] = c.texte;
        o["noeuds"] = idsJson(c.noeuds);
        coincidences.push_back(std::move(o));
    }
    out["coincidences"] = std::move(coincidences);
    return out;
}

// Returns a pointer into the given Analysis, valid only while that object lives unchanged, or null
// for an unknown key. Counters are searched first, then findings, then coincidences. Patterns and
// bonds are not searched: a bond's key such as "rompu" is looked up among the counters.
const std::vector<std::string>* highlightedNodes(const Analysis& a, const std::string& cle) {
    for (const auto& c : a.compteurs) {
        if (c.cle == cle) return &c.noeuds;
    }
    for (const auto* list : {&a.manques, &a.incoherences}) {
        for (const auto& f : *list) {
            if (f.cle == cle) return &f.noeuds;
        }
    }
    for (const auto& c : a.coincidences) {
        if (c.cle == cle) return &c.noeuds;
    }
    return nullptr;
}

// The dots depend on the counters alone; dimming is added only when a key is chosen. An empty or
// unknown key therefore gives the dots with nothing dimmed.
CanvasMarks canvasMarks(const Analysis& a, const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                        const std::string& highlighted) {
    CanvasMarks marks;
    // Only persons carry dots; counters also name union points.
    const NodeIndex index(nodes);
    for (const auto& c : a.compteurs) {
        // A person named by several counters gets one dot for each, in counter order.
        for (const auto& id : c.noeuds) {
            if (index.person(id) != nullptr) marks.pastilles[id].push_back({c.couleur, c.libelle});
        }
    }
    const auto* chosen = highlighted.empty() ? nullptr : highlightedNodes(a, highlighted);
    if (chosen == nullptr) return marks;
    // A set, as every node and both ends of every link are looked up in it.
    const std::unordered_set<std::string> inside(chosen->begin(), chosen->end());
    // Persons and other nodes go into separate sets, which the caller gets as two kinds of dimmed
    // element.
    for (const auto& n : nodes) {
        if (inside.contains(n->id())) continue;
        (n->person() != nullptr ? marks.estompes : marks.noeudsEstompes).insert(n->id());
    }
    for (const auto& l : links) {
        // A link stays clear only when both its ends are highlighted: with A and B chosen, A to B
        // stays and A to C is dimmed. A couple's ids include its union point, which keeps its
        // partner links clear.
        if (!inside.contains(l->source) || !inside.contains(l->target)) marks.liensEstompes.insert(l->id);
    }
    return marks;
}

}  // namespace genogram::analysis
