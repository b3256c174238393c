#include "notation/layout_measures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"

namespace genogram::notation {

using document::isDescentLink;
using document::isPartnerLink;

// What a far child costs in the score (each counts up to 65 / 110, below):
// about a third of a crossing. Without it nothing in the score kept children
// near their parents, and on large families the narrowest drawings hung
// children thousands of units from their union point. More weight steers
// the search by the drawings it has not compacted yet, and loses orders that
// keep siblings in their order of births.
constexpr double kChildDistanceWeight = 2;

double layoutScore(const LayoutMeasures& m) {
    return 3 * (m.fil + m.conj) + m.enj + 2 * m.fra + m.etr + 2 * m.larg + 3 * m.inv + kChildDistanceWeight * m.ecart;
}

namespace detail {

// A sibling row centred under its union point reaches this far per gap; a
// child within this much more of its place there still reads as under its
// parents (an only child beside its union point's line, 69 from it, too).
constexpr double kChildReach = 130;
constexpr double kChildNear = 70;
// Past this much further, a child counts as far, however far: so the measure
// counts the children standing away from their parents rather than the
// drift of a few rows (before the drawing is compacted, rows drift far).
constexpr double kChildFar = 65;

namespace {

// Counts of persons in rows, for the strangers between partners and siblings.
class RowIndex {
public:
    // Values go in unsorted; finish() must run before between(), whose binary searches need sorted
    // rows.
    void add(double y, double x) { rows_[y].push_back(x); }
    void finish() {
        for (auto& [y, xs] : rows_) std::sort(xs.begin(), xs.end());
    }
    // Values strictly between lo and hi on rows with |row − y| ≤ band (band < 0: exactly y).
    long between(double y, double band, double lo, double hi) const {
        long n = 0;
        auto count = [&](const std::vector<double>& xs) {
            // Both ends are left out: for 0, 110, 220 with lo 0 and hi 220 only 110 counts.
            // Searching from a onwards gives zero, not a negative count, when hi is not above lo.
            const auto a = std::upper_bound(xs.begin(), xs.end(), lo);
            const auto b = std::lower_bound(a, xs.end(), hi);
            n += static_cast<long>(b - a);
        };
        if (band < 0) {
            const auto it = rows_.find(y);
            if (it != rows_.end()) count(it->second);
            return n;
        }
        // The map is ordered by y, so the rows inside the band are neighbours and the walk can
        // stop at the first one beyond it.
        for (auto it = rows_.lower_bound(y - band); it != rows_.end() && it->first <= y + band; ++it) count(it->second);
        return n;
    }

private:
    // Keyed by the exact y, so two rows a fraction apart are separate entries; only a band joins
    // them.
    std::map<double, std::vector<double>> rows_;
};

}  // namespace

LayoutMeasures measureWith(const LayoutContext& c, Geometry& geometry, SegmentSource& source, const Placement& at,
                           const Previous& prev, SwapOrder& swaps) {
    LayoutMeasures m;
    const std::size_t n = c.ids.size();
    for (std::size_t i = 0; i < n; ++i) geometry.setPosition(i, at.x[i], at.y[i]);
    source.segments();
    const auto [fil, conj] = source.crossings();
    m.fil = static_cast<double>(fil);
    m.conj = static_cast<double>(conj);

    RowIndex persons;
    for (std::size_t i = 0; i < n; ++i) {
        if (c.isPerson[i]) persons.add(at.y[i], at.x[i]);
    }
    persons.finish();

    // Strangers between partners.
    for (std::size_t u = 0; u < n; ++u) {
        if (!c.isUnion[u] || c.parentsByUnion[u].size() < 2) continue;
        const auto& partners = c.parentsByUnion[u];
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int q : partners) {
            lo = std::min(lo, at.x[static_cast<std::size_t>(q)] + 30);
            hi = std::max(hi, at.x[static_cast<std::size_t>(q)] + 30);
        }
        const double y = at.y[static_cast<std::size_t>(partners.front())];
        long count = persons.between(y, 40, lo - 30, hi - 30);
        for (int q : partners) {
            const double qx = at.x[static_cast<std::size_t>(q)];
            if (std::fabs(at.y[static_cast<std::size_t>(q)] - y) <= 40 && qx + 30 > lo && qx + 30 < hi) --count;
        }
        m.enj += static_cast<double>(count);
    }

    // Strangers inside sibling rows, and stretched sibling rows. Each
    // source's children are taken row by row; a stamp per row marks its
    // siblings and lists their partners once.
    std::vector<int> kids, partners, ownMark(n, 0), partnerMark(n, 0);
    std::vector<double> xs;
    int stamp = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const auto& children = c.childrenBySource[s];
        if (children.size() < 2) continue;
        kids.assign(children.begin(), children.end());
        // Mostly all on one row already: then the sort has nothing to do.
        const auto byRow = [&](int a, int b) { return at.y[static_cast<std::size_t>(a)] < at.y[static_cast<std::size_t>(b)]; };
        bool inRowOrder = true;
        for (std::size_t k = 0; inRowOrder && k < kids.size(); ++k) {
            inRowOrder = !std::isnan(at.y[static_cast<std::size_t>(kids[k])]) && (k == 0 || !byRow(kids[k], kids[k - 1]));
        }
        if (!inRowOrder) std::stable_sort(kids.begin(), kids.end(), byRow);
        for (std::size_t lo = 0; lo < kids.size();) {
            const double y = at.y[static_cast<std::size_t>(kids[lo])];
            std::size_t hi = lo + 1;
            while (hi < kids.size() && at.y[static_cast<std::size_t>(kids[hi])] == y) ++hi;
            const std::size_t first = lo;
            lo = hi;
            if (hi - first < 2) continue;
            xs.clear();
            for (std::size_t k = first; k < hi; ++k) xs.push_back(at.x[static_cast<std::size_t>(kids[k])]);
            std::sort(xs.begin(), xs.end());
            const double excess = xs.back() - xs.front() - static_cast<double>(xs.size() - 1) * 110;
            if (excess > 0) m.etr += excess / 110;
            ++stamp;
            for (std::size_t k = first; k < hi; ++k) ownMark[static_cast<std::size_t>(kids[k])] = stamp;
            partners.clear();
            for (std::size_t k = first; k < hi; ++k) {
                for (int u : c.unionsByPerson[static_cast<std::size_t>(kids[k])]) {
                    for (int q : c.parentsByUnion[static_cast<std::size_t>(u)]) {
                        const auto uq = static_cast<std::size_t>(q);
                        if (ownMark[uq] == stamp || partnerMark[uq] == stamp) continue;
                        partnerMark[uq] = stamp;
                        partners.push_back(q);
                    }
                }
            }
            for (std::size_t g = 1; g < xs.size(); ++g) {
                long count = persons.between(y, -1, xs[g - 1], xs[g]);
                for (int q : partners) {
                    const auto uq = static_cast<std::size_t>(q);
                    if (at.y[uq] == y && at.x[uq] > xs[g - 1] && at.x[uq] < xs[g]) --count;
                }
                m.fra += static_cast<double>(count);
            }
        }
    }

    // How far children stand from under their parents: each child further
    // from its union point's centre than half its row of siblings, centred
    // there, would reach (and a little more).
    for (std::size_t s = 0; s < n; ++s) {
        if (!c.isUnion[s] || std::isnan(at.x[s])) continue;
        const auto& children = c.childrenBySource[s];
        const double centre = at.x[s] + 12;
        for (int child : children) {
            const auto uc = static_cast<std::size_t>(child);
            if (std::isnan(at.x[uc])) continue;
            std::size_t onRow = 0;
            for (int other : children) onRow += at.y[static_cast<std::size_t>(other)] == at.y[uc] ? 1 : 0;
            const double reach = static_cast<double>(onRow - 1) * kChildReach / 2;
            const double off = std::fabs(at.x[uc] + 30 - centre) - reach - kChildNear;
            if (off > 0) m.ecart += std::min(off, kChildFar) / 110;
        }
    }

    // Width.
    if (n > 0) {
        const auto [lo, hi] = std::minmax_element(at.x.begin(), at.x.end());
        m.larg = (*hi - *lo) / 110;
    }

    // Persons that swapped sides, row by row (same row now and before): by
    // row, then by previous x, equal previous x by current x ascending so
    // they never count. The order up to the previous x is kept while no
    // person changed rows (rows stay the same during a search).
    bool sameRows = swaps.made;
    for (std::size_t i = 0; sameRows && i < n; ++i) {
        if (c.isPerson[i] && prev.has[i] && at.y[i] != swaps.rows[i]) sameRows = false;
    }
    if (!sameRows) {
        swaps.rows = at.y;
        swaps.persons.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (c.isPerson[i] && prev.has[i]) swaps.persons.push_back(static_cast<int>(i));
        }
        std::sort(swaps.persons.begin(), swaps.persons.end(), [&](int a, int b) {
            const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
            return std::tie(at.y[ua], prev.y[ua], prev.x[ua], a) < std::tie(at.y[ub], prev.y[ub], prev.x[ub], b);
        });
        swaps.groups.clear();
        for (std::size_t k = 0; k < swaps.persons.size(); ++k) {
            const auto i = static_cast<std::size_t>(swaps.persons[k]);
            const auto before = k == 0 ? i : static_cast<std::size_t>(swaps.persons[k - 1]);
            if (k == 0 || at.y[i] != at.y[before] || prev.y[i] != prev.y[before]) swaps.groups.push_back(k);
        }
        swaps.groups.push_back(swaps.persons.size());
        swaps.made = true;
    }
    std::vector<double> now, room;
    for (std::size_t g = 0; g + 1 < swaps.groups.size(); ++g) {
        now.clear();
        for (std::size_t k = swaps.groups[g]; k < swaps.groups[g + 1]; ++k) {
            now.push_back(at.x[static_cast<std::size_t>(swaps.persons[k])]);
        }
        // Equal previous x: current x ascending.
        for (std::size_t lo = 0; lo < now.size();) {
            const double px = prev.x[static_cast<std::size_t>(swaps.persons[swaps.groups[g] + lo])];
            std::size_t hi = lo + 1;
            while (hi < now.size() && prev.x[static_cast<std::size_t>(swaps.persons[swaps.groups[g] + hi])] == px) ++hi;
            if (hi - lo > 1) std::sort(now.begin() + static_cast<std::ptrdiff_t>(lo), now.begin() + static_cast<std::ptrdiff_t>(hi));
            lo = hi;
        }
        m.inv += static_cast<double>(inversions(now, room));
    }
    return m;
}

}  // namespace detail

using detail::measureWith;
using detail::Previous;
using detail::SegmentSource;
using detail::SwapOrder;


PreviousPositions previousPositions(const std::vector<document::NodePtr>& nodes) {
    // The patient is kept at any finite position, even one that hasRealPosition turns down. If an
    // id occurs twice, the first node's position stays.
    PreviousPositions out;
    for (const auto& n : nodes) {
        const auto pos = document::nodePosition(*n);
        const bool patient = n->person() != nullptr && n->person()->metadata.isPatient;
        if (hasRealPosition(pos) || (patient && std::isfinite(pos.x) && std::isfinite(pos.y))) {
            out.emplace(n->id(), Point{pos.x, pos.y});
        }
    }
    return out;
}

std::vector<LinkSegment> structuralSegments(const std::vector<document::NodePtr>& nodes,
                                            const std::vector<document::LinkPtr>& links) {
    // The links are drawn as given, without the union fields and kinship marks that layoutMeasures
    // applies first. The result is a copy, so it outlives the local source.
    const Geometry geometry(nodes);
    SegmentSource source(geometry, links);
    return source.segments();
}

LayoutMeasures layoutMeasures(const std::vector<document::NodePtr>& nodes,
                              const std::vector<document::LinkPtr>& rawLinks, const PreviousPositions& previous) {
    // Kept in a named local because the segment source holds a reference to it, as it does to the
    // geometry.
    const auto links = document::withKinshipMarks(nodes, document::applyUnionFields(rawLinks));
    const LayoutContext c = makeLayoutContext(nodes, links);
    const std::size_t n = nodes.size();
    Placement at{std::vector<double>(n), std::vector<double>(n)};
    Previous prev{std::vector<char>(n, 0), std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const auto pos = document::nodePosition(*nodes[i]);
        at.x[i] = pos.x;
        at.y[i] = pos.y;
        // A node without an earlier place keeps has at 0, and the swap count passes over it; its
        // zero coordinates are never read as a position.
        if (const auto it = previous.find(c.ids[i]); it != previous.end()) {
            prev.has[i] = true;
            prev.x[i] = it->second.x;
            prev.y[i] = it->second.y;
        }
    }
    Geometry geometry(nodes);
    SegmentSource source(geometry, links);
    SwapOrder swaps;
    return measureWith(c, geometry, source, at, prev, swaps);
}

}  // namespace genogram::notation
