/*
 * Turns nodes and links into index-based tables that a layout can read without searching by id,
 * and offers the spacing, dating and ordering rules that rest on them. A node is known by its
 * place in the input vector, and −1 stands for none. makeLayoutContext fills the tables in a fixed
 * order, since later ones read earlier ones: positions and births, generations, family ties, union
 * order, the partner's side, then the groupings by generation and birth. The other functions take
 * the finished context; coupleRuns and birthOrderBreaks use it to judge a row or a set of
 * positions.
 */
#include "notation/layout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>

#include "document/queries.h"
#include "notation/dates.h"
#include "notation/life_notation.h"

namespace genogram::notation {

using document::isDescentLink;
using document::isPartnerLink;


int LayoutContext::indexOf(const std::string& id) const {
    const auto it = index_.find(id);
    return it == index_.end() ? -1 : it->second;
}

// The union point must be a valid index, not −1. For a node that is no union point the list is
// empty and the answer is false.
bool LayoutContext::isPartner(int person, int unionPoint) const {
    const auto& partners = parentsByUnion[static_cast<std::size_t>(unionPoint)];
    return std::find(partners.begin(), partners.end(), person) != partners.end();
}

// A node at exactly (0, 0) counts as never placed, as does one with an infinite or NaN coordinate.
// A single zero is fine: (0, 50) is a real position.
bool hasRealPosition(const document::Position& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && !(p.x == 0 && p.y == 0);
}

// Related neighbours need 60 when either is a union point and 130 between two persons. Unrelated
// ones need 240 in both cases, since the larger value wins.
double minimumGap(bool aIsUnion, bool bIsUnion, bool related) {
    const double base = (aIsUnion || bIsUnion) ? 60 : 130;
    return related ? base : std::max(base, 240.0);
}

bool relatedNeighbours(const LayoutContext& c, const InitialOrder& base, int a, int b) {
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (base.rootOf[ua] == base.rootOf[ub]) return true;
    // The test for −1 matters: without it, two persons who both lack a parent source would pass
    // for siblings.
    return c.parentSource[ua] >= 0 && c.parentSource[ua] == c.parentSource[ub];
}

double minimumGapBetween(const LayoutContext& c, const InitialOrder& base, int a, int b) {
    return minimumGap(c.isUnion[static_cast<std::size_t>(a)], c.isUnion[static_cast<std::size_t>(b)],
                      relatedNeighbours(c, base, a, b));
}

// --- Union dates ------------------------------------------------------------------

namespace {

// Runs of 2 to 4 digits as a regular expression \d{2,4} finds them.
std::vector<std::string> digitRuns(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] < '0' || s[i] > '9') {
            ++i;
            continue;
        }
        std::size_t n = 0;
        while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9' && n < 4) ++n;
        // A run is cut at four digits and the scan goes on after it: "19875" gives "1987", and the
        // lone "5" is passed over.
        if (n >= 2) {
            out.push_back(s.substr(i, n));
            i += n;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

namespace {

// The earliest year written on a union's partner links (in link order).
std::optional<int> earliestYear(const LayoutContext& c, int u, const std::vector<const document::Link*>& partnerLinks) {
    std::optional<int> earliest;
    auto consider = [&](int year) {
        if (!earliest || year < *earliest) earliest = year;
    };
    for (const document::Link* l : partnerLinks) {
        const auto& d = l->data;
        bool dated = false;
        for (const auto* field : {&d.dateUnion, &d.dateSeparation, &d.dateDivorce, &d.dateDebut, &d.dateFin}) {
            if (!field->has_value() || (*field)->empty()) continue;
            // Set even when the text proves unreadable: a filled date field is enough to keep the
            // free label from being read.
            dated = true;
            if (const auto p = parsePartialDate(**field)) consider(p->annee);
        }
        if (!dated && d.eventLabel) {
            // A free label such as «m 87»: a four-digit year, when there is one,
            // makes the two-digit runs meaningless.
            const auto runs = digitRuns(*d.eventLabel);
            const bool hasYear = std::any_of(runs.begin(), runs.end(), [](const std::string& r) { return r.size() == 4; });
            for (const auto& r : runs) {
                // Runs of three digits match neither case and are ignored.
                if (r.size() == 4) consider(std::stoi(r));
                if (r.size() == 2 && !hasYear) {
                    const int n = std::stoi(r);
                    // Two-digit years up to 30 fall in the 2000s and the rest in the 1900s: 30
                    // gives 2030, 31 gives 1931 and 87 gives 1987.
                    consider(n <= 30 ? 2000 + n : 1900 + n);
                }
            }
        }
        if (d.timeline) {
            for (const auto& e : *d.timeline) {
                // Timeline dates count whether or not the link has dates of its own, but only when
                // the text begins with four digits: "1987-05" gives 1987, while "vers 1987" is
                // skipped. The check also keeps stoi from throwing on other text.
                if (e.date.size() >= 4 && std::all_of(e.date.begin(), e.date.begin() + 4, [](char ch) {
                        return ch >= '0' && ch <= '9';
                    })) {
                    consider(std::stoi(e.date.substr(0, 4)));
                }
            }
        }
    }
    // A child's birth bounds the union date too, so a couple without any date can still be
    // ordered. Dividing the key by 10000 leaves the year: 19870512 gives 1987. childrenBySource
    // and birthKey must be filled before this runs.
    for (int child : c.childrenBySource[static_cast<std::size_t>(u)]) {
        if (const auto& k = c.birthKey[static_cast<std::size_t>(child)]) consider(static_cast<int>(*k / 10000));
    }
    return earliest;
}

}  // namespace

// Scans all links on each call. makeLayoutContext groups the partner links once instead, as it
// needs the date of every union.
std::optional<int> unionDate(const LayoutContext& c, int u) {
    const std::string& id = c.ids[static_cast<std::size_t>(u)];
    std::vector<const document::Link*> partnerLinks;
    for (const auto& l : c.links) {
        if (isPartnerLink(*l) && l->target == id) partnerLinks.push_back(l.get());
    }
    return earliestYear(c, u, partnerLinks);
}

// --- Context -----------------------------------------------------------------------

LayoutContext makeLayoutContext(const std::vector<document::NodePtr>& nodes,
                                const std::vector<document::LinkPtr>& links) {
    LayoutContext c;
    const std::size_t n = nodes.size();
    c.nodes = nodes;
    c.links = links;
    c.ids.resize(n);
    c.isPerson.assign(n, false);
    c.isUnion.assign(n, false);
    c.pinned.assign(n, false);
    c.x0.assign(n, 0);
    c.y0.assign(n, 0);
    c.hadPosition.assign(n, false);
    c.birthKey.assign(n, std::nullopt);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& node = *nodes[i];
        c.ids[i] = node.id();
        // emplace does not replace an existing entry, so if an id occurs twice, the first node
        // keeps it.
        c.index_.emplace(c.ids[i], static_cast<int>(i));
        const document::Position pos = document::nodePosition(node);
        if (const auto* p = node.person()) {
            c.isPerson[i] = true;
            ++c.personCount;
            c.pinned[i] = p->metadata.pinned;
            c.birthKey[i] = dateSortKey(p->metadata.identity.birthDate);
            // The first person marked as patient becomes the index person; later ones are treated
            // like anyone else.
            if (!c.patient && p->metadata.isPatient) c.patient = static_cast<int>(i);
        } else if (node.unionPoint() != nullptr) {
            c.isUnion[i] = true;
        }
        c.x0[i] = pos.x;
        c.y0[i] = pos.y;
        c.hadPosition[i] = hasRealPosition(pos);
    }
    // The index person is always where the last layout put it.
    if (c.patient) c.hadPosition[static_cast<std::size_t>(*c.patient)] = true;

    const auto gens = document::assignGenerations(
        nodes, links, c.patient ? std::optional<std::string>(c.ids[static_cast<std::size_t>(*c.patient)]) : std::nullopt);
    c.generation.resize(n);
    for (std::size_t i = 0; i < n; ++i) c.generation[i] = document::generationOf(gens, c.ids[i]);

    c.parentsByUnion.assign(n, {});
    c.unionsByPerson.assign(n, {});
    c.childrenBySource.assign(n, {});
    c.parentSource.assign(n, -1);
    for (const auto& l : links) {
        const int s = c.indexOf(l->source);
        const int t = c.indexOf(l->target);
        // A link with an end that is not among the nodes is left out of all the family tables.
        if (s < 0 || t < 0) continue;
        if (isPartnerLink(*l)) {
            // A partner link counts only from a person to a union point. Repeated links between
            // the same two are entered once on both sides.
            if (!c.isPerson[static_cast<std::size_t>(s)] || !c.isUnion[static_cast<std::size_t>(t)]) continue;
            auto& partners = c.parentsByUnion[static_cast<std::size_t>(t)];
            if (std::find(partners.begin(), partners.end(), s) == partners.end()) partners.push_back(s);
            auto& unions = c.unionsByPerson[static_cast<std::size_t>(s)];
            if (std::find(unions.begin(), unions.end(), t) == unions.end()) unions.push_back(t);
        } else if (isDescentLink(*l)) {
            if (!c.isPerson[static_cast<std::size_t>(t)]) continue;
            // Only the target must be a person; the source may be a person or a union point. A
            // child is listed here under each of its sources, whereas parentSource keeps one.
            c.childrenBySource[static_cast<std::size_t>(s)].push_back(t);
            // The first descent link of a person is the one that counts.
            if (c.parentSource[static_cast<std::size_t>(t)] < 0) c.parentSource[static_cast<std::size_t>(t)] = s;
        }
    }
    // The partner links by the id they lead to, found in one pass.
    std::unordered_map<std::string_view, std::vector<const document::Link*>> partnerLinksTo;
    for (const auto& l : c.links) {
        if (isPartnerLink(*l)) partnerLinksTo[l->target].push_back(l.get());
    }
    const std::vector<const document::Link*> none;
    // Worked out once before sorting, so that the comparison below does not gather the dates again
    // each time.
    std::vector<std::optional<int>> dates(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.isUnion[i]) continue;
        const auto it = partnerLinksTo.find(c.ids[i]);
        dates[i] = earliestYear(c, static_cast<int>(i), it == partnerLinksTo.end() ? none : it->second);
    }
    for (auto& unions : c.unionsByPerson) {
        // Dated unions come first, earliest to latest, then undated ones; ties keep link order.
        // Unions of 1975, no date and 1968 end up as 1968, 1975, no date. The walk below relies on
        // this order when it takes the front entry as the first union.
        std::stable_sort(unions.begin(), unions.end(), [&](int a, int b) {
            const auto& da = dates[static_cast<std::size_t>(a)];
            const auto& db = dates[static_cast<std::size_t>(b)];
            if (da.has_value() != db.has_value()) return da.has_value();
            return da && *da < *db;
        });
    }

    // The partner's side: everything reached from the index person's unions,
    // never entering the index person, their parents, their parents' union
    // point or its children. When the two families are linked (a cousin
    // marriage, two siblings marrying two siblings) the walk can come back to
    // the index person's parents from above; entering one of them would
    // mirror that parent alone and draw the couple across the whole row.
    c.mirror.assign(n, false);
    if (c.patient) {
        const int p = *c.patient;
        std::vector<bool> forbidden(n, false);
        forbidden[static_cast<std::size_t>(p)] = true;
        const int src = c.parentSource[static_cast<std::size_t>(p)];
        if (src >= 0) {
            const auto s = static_cast<std::size_t>(src);
            forbidden[s] = true;
            for (int sib : c.childrenBySource[s]) forbidden[static_cast<std::size_t>(sib)] = true;
            if (c.isUnion[s]) {
                for (int parent : c.parentsByUnion[s]) forbidden[static_cast<std::size_t>(parent)] = true;
            }
        }
        std::deque<int> queue;
        // Accepts −1, so a parent source can be passed without checking. Marking a node before
        // queuing it ends the walk even when the family graph has loops.
        auto visit = [&](int i) {
            if (i < 0 || forbidden[static_cast<std::size_t>(i)] || c.mirror[static_cast<std::size_t>(i)]) return;
            c.mirror[static_cast<std::size_t>(i)] = true;
            queue.push_back(i);
        };
        // Only the first union's side: with a second partner on the same
        // side as the first, the later couple line would run through the
        // first partner's symbol. The later partners stand on the index
        // person's own side, one on each side of them.
        const auto& own = c.unionsByPerson[static_cast<std::size_t>(p)];
        if (!own.empty()) visit(own.front());
        while (!queue.empty()) {
            const int i = queue.front();
            queue.pop_front();
            const auto ui = static_cast<std::size_t>(i);
            // The walk goes in all directions: from a union point to its partners, from a person
            // to their unions and parent source, and from both to their children. The partner's
            // siblings are thus reached through the partner's parents, and the couple's own
            // children are marked too.
            if (c.isUnion[ui]) {
                for (int q : c.parentsByUnion[ui]) visit(q);
            } else {
                for (int u : c.unionsByPerson[ui]) visit(u);
                visit(c.parentSource[ui]);
            }
            for (int child : c.childrenBySource[ui]) visit(child);
        }
    }

    // Inverts parentSource, so each child appears under one source only, unlike in
    // childrenBySource.
    c.byParentSource.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        if (c.parentSource[i] >= 0) c.byParentSource[static_cast<std::size_t>(c.parentSource[i])].push_back(static_cast<int>(i));
    }
    std::vector<int> childGens;
    for (std::size_t t = 0; t < n; ++t) {
        childGens.clear();
        for (int k : c.childrenBySource[t]) childGens.push_back(c.generation[static_cast<std::size_t>(k)]);
        std::sort(childGens.begin(), childGens.end());
        // Without this a source would be listed once per child. With children in generations 1, 1
        // and 2, it is entered once under 1 and once under 2.
        childGens.erase(std::unique(childGens.begin(), childGens.end()), childGens.end());
        for (int g : childGens) c.sourcesByGeneration[g].push_back(static_cast<int>(t));
    }
    // The same pairs seen from the source: the generations in which it has children.
    c.generationsOfSource.assign(n, {});
    for (const auto& [gen, sources] : c.sourcesByGeneration) {
        for (int t : sources) c.generationsOfSource[static_cast<std::size_t>(t)].push_back(gen);
    }
    for (std::size_t u = 0; u < n; ++u) {
        if (!c.isUnion[u]) continue;
        std::vector<int> dated;
        for (int k : c.byParentSource[u]) {
            if (c.birthKey[static_cast<std::size_t>(k)]) dated.push_back(k);
        }
        // A single dated child has no order to break. Undated children are left out, so they never
        // count against the birth order.
        if (dated.size() < 2) continue;
        // Siblings with the same key, such as twins, keep their node order.
        std::stable_sort(dated.begin(), dated.end(), [&](int a, int b) {
            return *c.birthKey[static_cast<std::size_t>(a)] < *c.birthKey[static_cast<std::size_t>(b)];
        });
        c.datedSiblings.push_back(std::move(dated));
    }
    return c;
}

// Cuts a row into half-open stretches [begin, end) of neighbours joined as partner and union
// point. In the row A, u, B, C, with A and B partners of u, the runs are [0, 3) and [3, 4). A
// person standing between two of their unions joins both couples into one run.
std::vector<CoupleRun> coupleRuns(const LayoutContext& c, const std::vector<int>& row) {
    std::vector<CoupleRun> runs;
    runs.reserve(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            const int prev = row[i - 1], node = row[i];
            const auto up = static_cast<std::size_t>(prev), un = static_cast<std::size_t>(node);
            if ((c.isPerson[up] && c.isUnion[un] && c.isPartner(prev, node)) ||
                (c.isUnion[up] && c.isPerson[un] && c.isPartner(node, prev))) {
                runs.back().end = i + 1;
                continue;
            }
        }
        runs.push_back({i, i + 1});
    }
    for (auto& run : runs) {
        std::size_t mirrored = 0;
        for (std::size_t i = run.begin; i < run.end; ++i) {
            const auto u = static_cast<std::size_t>(row[i]);
            // One pinned member holds the whole run, since moving the others would pull the couple
            // apart.
            if (c.pinned[u]) run.movable = false;
            mirrored += c.mirror[u] ? 1 : 0;
        }
        // A run counts as mirrored only when all its members are. With two of three on the
        // partner's side it belongs to neither side as a whole, so it may not move.
        run.mirrored = mirrored == run.end - run.begin;
        if (mirrored != 0 && !run.mirrored) run.movable = false;
    }
    return runs;
}

// Adds up the breaks of each family in datedSiblings, so families with fewer than two dated
// children contribute nothing. x is read by node index, not by place in a row, and needs an entry
// for each of those siblings.
int birthOrderBreaks(const LayoutContext& c, const std::vector<double>& x) {
    int breaks = 0;
    for (const auto& family : c.datedSiblings) {
        breaks += birthOrderBreaks(c, family, [&](int node) { return x[static_cast<std::size_t>(node)]; });
    }
    return breaks;
}

}  // namespace genogram::notation
