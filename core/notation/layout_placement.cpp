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

namespace {
// How far over the row's top a union point's first raised lane runs: clear
// of the year labels over the symbols (a death year reaches 25 up).
constexpr double kRaisedLaneOverRow = 32;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
bool has(double v) { return !std::isnan(v); }
}  // namespace
// --- Placement ----------------------------------------------------------------------

namespace {

struct Placer {
    const LayoutContext& c;
    const InitialOrder& base;
    std::vector<double> x;
    std::vector<int> rowMark{};  // nodes of the row being placed carry rowStamp
    int rowStamp = 0;
    // Scratch of placeRow, kept from row to row.
    std::vector<int> groupMark{};  // sources with a child on the row carry rowStamp
    std::vector<std::size_t> groupFirst{}, groupLast{};
    std::vector<char> groupConsecutive{};
    std::vector<int> groups{};
    std::vector<double> wanted{};
    std::vector<char> follower{};

    bool related(int a, int b) const { return relatedNeighbours(c, base, a, b); }
    double gap(int a, int b) const { return minimumGapBetween(c, base, a, b); }
    bool isUnion(int i) const { return c.isUnion[static_cast<std::size_t>(i)]; }
    bool pinned(int i) const { return c.pinned[static_cast<std::size_t>(i)]; }
    double& at(int i) { return x[static_cast<std::size_t>(i)]; }

    // Mean of the placed partners' x + 30 − 12; none without placed partners.
    double centreOverPartners(int u) const {
        double sum = 0;
        int count = 0;
        for (int q : c.parentsByUnion[static_cast<std::size_t>(u)]) {
            if (has(x[static_cast<std::size_t>(q)])) {
                sum += x[static_cast<std::size_t>(q)];
                ++count;
            }
        }
        return count == 0 ? kNone : sum / count + 30 - 12;
    }

    void placeRow(const std::vector<int>& row) {
        // 2. Runs of siblings under a placed parent source.
        ++rowStamp;
        if (rowMark.size() != x.size()) {
            rowMark.assign(x.size(), 0);
            groupMark.assign(x.size(), 0);
            groupFirst.assign(x.size(), 0);
            groupLast.assign(x.size(), 0);
            groupConsecutive.assign(x.size(), 0);
        }
        wanted.assign(row.size(), kNone);
        follower.assign(row.size(), 0);
        // The row's places of each source's children, seen in row order.
        groups.clear();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int node = row[i];
            const auto un = static_cast<std::size_t>(node);
            if (!c.isPerson[un] || !base.childOfUnion[un]) continue;
            const int src = c.parentSource[un];
            if (src < 0 || !has(x[static_cast<std::size_t>(src)])) continue;
            const auto us = static_cast<std::size_t>(src);
            if (groupMark[us] != rowStamp) {
                groupMark[us] = rowStamp;
                groupFirst[us] = groupLast[us] = i;
                groupConsecutive[us] = 1;
                groups.push_back(src);
            } else {
                if (i != groupLast[us] + 1) groupConsecutive[us] = 0;
                groupLast[us] = i;
            }
        }
        for (int node : row) rowMark[static_cast<std::size_t>(node)] = rowStamp;
        for (int src : groups) {
            const auto us = static_cast<std::size_t>(src);
            std::size_t onRow = 0;
            for (int child : c.childrenBySource[us]) {
                onRow += rowMark[static_cast<std::size_t>(child)] == rowStamp ? 1 : 0;
            }
            const std::size_t first = groupFirst[us], last = groupLast[us];
            if (groupConsecutive[us] == 0 || onRow != last - first + 1) continue;
            double width = 0;
            for (std::size_t k = first + 1; k <= last; ++k) width += gap(row[k - 1], row[k]);
            wanted[first] = x[us] + 12 - 30 - width / 2;
            for (std::size_t k = first + 1; k <= last; ++k) follower[k] = 1;
        }
        // 3. Sweep.
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int node = row[i];
            const auto un = static_cast<std::size_t>(node);
            double wish = wanted[i];
            if (!has(wish) && !follower[i] && c.isPerson[un] && base.childOfUnion[un] && c.parentSource[un] >= 0) {
                wish = x[static_cast<std::size_t>(c.parentSource[un])];
            }
            if (i == 0) {
                at(node) = has(wish) ? wish : 0;
                continue;
            }
            const double allowed = at(row[i - 1]) + gap(row[i - 1], node);
            at(node) = has(wish) ? std::max(wish, allowed) : allowed;
        }
        // 4. Union points over their partners (one without placed partners keeps its x).
        for (int node : row) {
            if (!isUnion(node)) continue;
            const double centred = centreOverPartners(node);
            if (has(centred)) at(node) = centred;
        }
        // 5. Push right.
        for (std::size_t i = 1; i < row.size(); ++i) {
            at(row[i]) = std::max(at(row[i]), at(row[i - 1]) + gap(row[i - 1], row[i]));
        }
    }
};

}  // namespace

Placement placeFromOrder(const LayoutContext& c, const InitialOrder& base, const Order& order) {
    const std::size_t n = c.ids.size();
    Placer pl{c, base, std::vector<double>(n, kNone)};
    for (const auto& [gen, row] : order) pl.placeRow(row);
    auto& x = pl.x;
    auto X = [&](int i) -> double& { return x[static_cast<std::size_t>(i)]; };

    // 6. The index person at 0.
    if (c.patient && has(X(*c.patient))) {
        const double shift = X(*c.patient);
        for (auto& v : x) {
            if (has(v)) v -= shift;
        }
    }
    // 7. The partner's side mirrored.
    for (std::size_t i = 0; i < n; ++i) {
        if (c.mirror[i] && has(x[i])) x[i] = -x[i] == 0 ? 0 : -x[i];
    }

    // Rows by generation, for the later steps.
    const Order& rows = order;
    auto rowAt = [&](int gen) -> const std::vector<int>& {
        static const std::vector<int> none;
        const auto it = rows.find(gen);
        return it == rows.end() ? none : it->second;
    };
    // Each node's place in its row.
    std::vector<std::size_t> orderIndex(n, 0);
    for (const auto& [gen, row] : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) orderIndex[static_cast<std::size_t>(row[i])] = i;
    }
    // A row by x, equal places in row order (mostly in order already, every
    // x known: then there is nothing to do).
    auto sortedRow = [&](int gen) {
        std::vector<int> row = rowAt(gen);
        bool inOrder = row.empty() || has(X(row[0]));
        for (std::size_t i = 1; inOrder && i < row.size(); ++i) inOrder = X(row[i - 1]) <= X(row[i]);
        if (!inOrder) std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return X(a) < X(b); });
        return row;
    };

    // 8. Pull the other families toward the index person.
    if (c.patient) {
        const int patientRoot = base.rootOf[static_cast<std::size_t>(*c.patient)];
        std::map<int, std::vector<int>> groups;
        for (std::size_t i = 0; i < n; ++i) {
            if (has(x[i]) && base.rootOf[i] != patientRoot) groups[base.rootOf[i]].push_back(static_cast<int>(i));
        }
        // Every row sorted once; each node knows its neighbours in that order.
        std::vector<int> leftOf(n, -1), rightOf(n, -1);
        for (const auto& [gen, unused] : rows) {
            const std::vector<int> row = sortedRow(gen);
            for (std::size_t i = 0; i + 1 < row.size(); ++i) {
                rightOf[static_cast<std::size_t>(row[i])] = row[i + 1];
                leftOf[static_cast<std::size_t>(row[i + 1])] = row[i];
            }
        }
        std::vector<int> groupOf(n, -1);
        for (const auto& [root, members] : groups) {
            for (int m : members) groupOf[static_cast<std::size_t>(m)] = root;
        }
        for (int round = 0; round < 2; ++round) {
            const double px = X(*c.patient);
            std::vector<std::pair<double, int>> byDistance;
            for (const auto& [root, members] : groups) {
                if (std::any_of(members.begin(), members.end(), [&](int m) { return pl.pinned(m); })) continue;
                double d = std::numeric_limits<double>::infinity();
                for (int m : members) d = std::min(d, std::fabs(X(m) - px));
                byDistance.emplace_back(d, root);
            }
            std::stable_sort(byDistance.begin(), byDistance.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [distance, root] : byDistance) {
                const auto& members = groups[root];
                int nearest = members.front();
                for (int m : members) {
                    if (std::fabs(X(m) - px) < std::fabs(X(nearest) - px)) nearest = m;
                }
                if (X(nearest) == px) continue;
                const double d = X(nearest) < px ? 1 : -1;
                // The neighbour pairs with exactly one end in the group and the
                // other end in the direction of the move.
                double room = std::numeric_limits<double>::infinity();
                for (int m : members) {
                    const int other = d > 0 ? rightOf[static_cast<std::size_t>(m)] : leftOf[static_cast<std::size_t>(m)];
                    if (other < 0 || groupOf[static_cast<std::size_t>(other)] == root) continue;
                    const double needed = pl.related(m, other) ? 130 : 240;
                    room = std::min(room, std::fabs(X(other) - X(m)) - needed);
                }
                if (std::isfinite(room) && room > 0) {
                    for (int m : members) X(m) += d * room;
                }
            }
        }
    }

    // 9. Lone siblings clustered near their parents' line.
    const auto& sourcesByGeneration = c.sourcesByGeneration;
    // Membership marks, stamped with the source being handled.
    std::vector<int> kidMark(n, -1), familyMark(n, -1), matterMark(n, -1);
    // Rows sorted by (x, place in the row), made when first needed and kept
    // sorted as this step moves their nodes; each node's place in its sorted
    // row (rows hold different nodes, so one table serves them all).
    std::map<int, std::vector<int>> sortedRows;
    std::vector<std::size_t> rowPosition(n, 0);
    auto currentSortedRow = [&](int gen) -> const std::vector<int>& {
        auto it = sortedRows.find(gen);
        if (it == sortedRows.end()) {
            it = sortedRows.emplace(gen, sortedRow(gen)).first;
            const auto& row = it->second;
            for (std::size_t i = 0; i < row.size(); ++i) rowPosition[static_cast<std::size_t>(row[i])] = i;
        }
        return it->second;
    };
    // A node of a sorted row moved: slid to its new place among the others.
    auto keepSorted = [&](int gen, int node) {
        const auto it = sortedRows.find(gen);
        if (it == sortedRows.end()) return;
        auto& row = it->second;
        auto before = [&](int a, int b) {
            return X(a) < X(b) ||
                   (X(a) == X(b) && orderIndex[static_cast<std::size_t>(a)] < orderIndex[static_cast<std::size_t>(b)]);
        };
        std::size_t i = rowPosition[static_cast<std::size_t>(node)];
        auto put = [&](std::size_t at, int v) {
            row[at] = v;
            rowPosition[static_cast<std::size_t>(v)] = at;
        };
        while (i > 0 && before(node, row[i - 1])) {
            put(i, row[i - 1]);
            --i;
        }
        while (i + 1 < row.size() && before(row[i + 1], node)) {
            put(i, row[i + 1]);
            ++i;
        }
        put(i, node);
    };
    // The obstacles between a trunk and its children, kept sorted per row:
    // the children of every source on the row, and the trunks of every source
    // with a child there. A source's own are subtracted when it counts.
    std::vector<int> rowOf(n, std::numeric_limits<int>::min());
    for (const auto& [gen, row] : rows) {
        for (int node : row) rowOf[static_cast<std::size_t>(node)] = gen;
    }
    const auto& byParentSource = c.byParentSource;
    const auto& generationsOfSource = c.generationsOfSource;
    std::map<int, std::vector<double>> childValues, trunkValues, rowValues;
    // Where a node stands for the nearness test: a union point by its trunk.
    auto nearX = [&](int node, double value) { return pl.isUnion(node) ? value + 12 - 30 : value; };
    for (const auto& [gen, sources] : sourcesByGeneration) {
        auto& values = trunkValues[gen];
        values.reserve(sources.size());
        for (int t : sources) {
            if (has(X(t))) values.push_back(X(t) + 12 - 30);
        }
        std::sort(values.begin(), values.end());
    }
    for (const auto& [gen, row] : rows) {
        auto& values = childValues[gen];
        auto& everyone = rowValues[gen];
        values.reserve(row.size());
        everyone.reserve(row.size());
        for (int node : row) {
            if (c.parentSource[static_cast<std::size_t>(node)] >= 0) values.push_back(X(node));
            everyone.push_back(nearX(node, X(node)));
        }
        std::sort(values.begin(), values.end());
        std::sort(everyone.begin(), everyone.end());
    }
    auto countBetween = [](const std::vector<double>& values, double lo, double hi) -> long {
        if (!(lo < hi)) return 0;
        const auto first = std::upper_bound(values.begin(), values.end(), lo);
        const auto last = std::lower_bound(first, values.end(), hi);
        return static_cast<long>(last - first);
    };
    auto replaceValue = [](std::vector<double>& values, double before, double after) {
        values.erase(std::lower_bound(values.begin(), values.end(), before));
        values.insert(std::upper_bound(values.begin(), values.end(), after), after);
    };
    // Moves a sibling, keeping the sorted obstacles in step.
    auto moveTo = [&](int node, double value) {
        const auto un = static_cast<std::size_t>(node);
        const double before = x[un];
        if (before == value) return;
        if (rowOf[un] != std::numeric_limits<int>::min()) {
            if (c.parentSource[un] >= 0) replaceValue(childValues[rowOf[un]], before, value);
            replaceValue(rowValues[rowOf[un]], nearX(node, before), nearX(node, value));
        }
        for (int g : generationsOfSource[un]) replaceValue(trunkValues[g], before + 12 - 30, value + 12 - 30);
        x[un] = value;
        if (rowOf[un] != std::numeric_limits<int>::min()) keepSorted(rowOf[un], node);
    };
    std::vector<int> kids;
    for (std::size_t s = 0; s < n; ++s) {
        const auto& children = c.childrenBySource[s];
        if (children.empty() || !has(x[s])) continue;
        kids.clear();
        for (int k : children) {
            if (has(X(k))) kids.push_back(k);
        }
        if (kids.empty()) continue;
        const int gen = c.generation[static_cast<std::size_t>(kids.front())];
        kids.erase(std::remove_if(kids.begin(), kids.end(), [&](int k) { return c.generation[static_cast<std::size_t>(k)] != gen; }),
                   kids.end());
        // Placed, so every x is known: mostly in order already.
        const auto byX = [&](int a, int b) { return X(a) < X(b); };
        if (!std::is_sorted(kids.begin(), kids.end(), byX)) std::stable_sort(kids.begin(), kids.end(), byX);
        const double trunk = x[s] + 12 - 30;
        // Obstacles strictly between a and b: the other sources' children on
        // this row and the other sources' trunks over it.
        auto obstaclesIn = [&](double a, double b) {
            const double lo = std::min(a, b), hi = std::max(a, b);
            long count = countBetween(childValues[gen], lo, hi) + countBetween(trunkValues[gen], lo, hi);
            for (int own : byParentSource[s]) {
                if (rowOf[static_cast<std::size_t>(own)] == gen && lo < X(own) && X(own) < hi) --count;
            }
            if (lo < trunk && trunk < hi) --count;  // the source's own trunk
            return count;
        };
        const auto hasUnion = [&](int k) { return !c.unionsByPerson[static_cast<std::size_t>(k)].empty(); };
        const bool anyPartnered = std::any_of(kids.begin(), kids.end(), hasUnion);
        const bool anyLone = std::any_of(kids.begin(), kids.end(), [&](int k) { return !hasUnion(k); });
        if (!anyPartnered) {
            const double lo = std::min(trunk, X(kids.front())), hi = std::max(trunk, X(kids.back()));
            if (obstaclesIn(lo, hi) == 0) continue;
            const double half = static_cast<double>(kids.size() - 1) * 65;
            const double spanLo = trunk - half, spanHi = trunk + half;
            // Blocked when anyone else on the row stands near the span.
            std::vector<int> kidSet = kids;
            std::sort(kidSet.begin(), kidSet.end());
            kidSet.erase(std::unique(kidSet.begin(), kidSet.end()), kidSet.end());
            long near = countBetween(rowValues[gen], spanLo - 130, spanHi + 130);
            for (int k : kidSet) {
                const double ox = nearX(k, X(k));
                if (rowOf[static_cast<std::size_t>(k)] == gen && ox > spanLo - 130 && ox < spanHi + 130) --near;
            }
            const bool blocked = near > 0;
            if (blocked || std::any_of(kids.begin(), kids.end(), [&](int k) { return pl.pinned(k); })) continue;
            for (std::size_t i = 0; i < kids.size(); ++i) moveTo(kids[i], spanLo + static_cast<double>(i) * 130);
            continue;
        }
        if (!anyLone || kids.size() < 2) continue;
        // The row in order, to see which lone siblings stand apart from the partnered ones.
        const std::vector<int>& row = currentSortedRow(gen);
        const int stamp = static_cast<int>(s);
        auto isKid = [&](int node) { return kidMark[static_cast<std::size_t>(node)] == stamp; };
        auto inFamily = [&](int node) { return familyMark[static_cast<std::size_t>(node)] == stamp; };
        for (int k : kids) kidMark[static_cast<std::size_t>(k)] = stamp;
        // Partnered siblings, their union points and partners.
        for (int k : kids) {
            if (!hasUnion(k)) continue;
            familyMark[static_cast<std::size_t>(k)] = stamp;
            for (int u : c.unionsByPerson[static_cast<std::size_t>(k)]) {
                familyMark[static_cast<std::size_t>(u)] = stamp;
                for (int q : c.parentsByUnion[static_cast<std::size_t>(u)]) familyMark[static_cast<std::size_t>(q)] = stamp;
            }
        }
        auto posOf = [&](int node) { return rowPosition[static_cast<std::size_t>(node)]; };
        // A lone sibling stands apart when, walking from it over other lone
        // siblings in either direction, the first other node is not a partnered
        // sibling (a union point or partner of one counts as a stranger here).
        auto loneSibling = [&](int node) { return isKid(node) && !hasUnion(node); };
        auto partneredSibling = [&](int node) { return isKid(node) && hasUnion(node); };
        std::vector<int> matter;
        for (int k : kids) {
            if (hasUnion(k)) continue;
            const std::size_t at = posOf(k);
            std::size_t i = at;
            while (i > 0 && loneSibling(row[i - 1])) --i;
            const bool touchesLeft = i > 0 && partneredSibling(row[i - 1]);
            std::size_t j = at;
            while (j + 1 < row.size() && loneSibling(row[j + 1])) ++j;
            const bool touchesRight = j + 1 < row.size() && partneredSibling(row[j + 1]);
            if (!touchesLeft && !touchesRight) matter.push_back(k);
        }
        if (matter.empty() || std::any_of(matter.begin(), matter.end(), [&](int k) { return pl.pinned(k); })) continue;
        int anchor = -1;
        for (int k : kids) {
            if (hasUnion(k) && (anchor < 0 || std::fabs(X(k) - trunk) < std::fabs(X(anchor) - trunk))) anchor = k;
        }
        for (int k : matter) matterMark[static_cast<std::size_t>(k)] = stamp;
        auto inMatter = [&](int node) { return matterMark[static_cast<std::size_t>(node)] == stamp; };
        std::size_t lo = posOf(anchor), hi = lo;
        auto joins = [&](int node) {
            return (isKid(node) && !inMatter(node)) || (inFamily(node) && !isKid(node));
        };
        while (lo > 0 && joins(row[lo - 1])) --lo;
        while (hi + 1 < row.size() && joins(row[hi + 1])) ++hi;
        const double left = X(row[lo]), right = X(row[hi]);
        const double m = static_cast<double>(matter.size());
        const double leftFirst = left - 130 * m, rightFirst = right + 130;
        // A sibling row reads as the order of births. When every lone sibling
        // that matters and some other sibling have a date, the older go left
        // of the cluster and the younger right, where no other sibling stands
        // beyond it and each is older, or younger, than every other sibling;
        // where the dates allow neither, the lone siblings stay where their
        // row put them.
        std::optional<std::int64_t> othersFirst, othersLast;
        bool othersLeft = false, othersRight = false;
        for (int k : kids) {
            if (inMatter(k)) continue;
            othersLeft = othersLeft || X(k) < left;
            othersRight = othersRight || X(k) > right;
            if (const auto& key = c.birthKey[static_cast<std::size_t>(k)]) {
                othersFirst = othersFirst ? std::min(*othersFirst, *key) : *key;
                othersLast = othersLast ? std::max(*othersLast, *key) : *key;
            }
        }
        const bool dated = othersFirst && std::all_of(matter.begin(), matter.end(), [&](int k) {
                               return c.birthKey[static_cast<std::size_t>(k)].has_value();
                           });
        if (dated) {
            std::vector<int> older, younger;
            for (int k : matter) {
                const auto key = *c.birthKey[static_cast<std::size_t>(k)];
                if (key < *othersFirst) {
                    older.push_back(k);
                } else if (key > *othersLast) {
                    younger.push_back(k);
                }
            }
            const bool allowed = older.size() + younger.size() == matter.size() && (older.empty() || !othersLeft) &&
                                 (younger.empty() || !othersRight);
            if (!allowed) continue;
            const auto byBirth = [&](int a, int b) {
                return *c.birthKey[static_cast<std::size_t>(a)] < *c.birthKey[static_cast<std::size_t>(b)];
            };
            std::stable_sort(older.begin(), older.end(), byBirth);
            std::stable_sort(younger.begin(), younger.end(), byBirth);
            for (std::size_t i = 0; i < older.size(); ++i) {
                moveTo(older[i], left - 130 * static_cast<double>(older.size() - i));
            }
            for (std::size_t i = 0; i < younger.size(); ++i) moveTo(younger[i], right + 130 * static_cast<double>(i + 1));
            continue;
        }
        const auto leftObstacles = obstaclesIn(leftFirst, trunk);
        const auto rightObstacles = obstaclesIn(rightFirst + 130 * (m - 1), trunk);
        const bool goLeft = leftObstacles != rightObstacles
                                ? leftObstacles < rightObstacles
                                : std::fabs(leftFirst - trunk) <= std::fabs(rightFirst - trunk);
        // The i-th lone sibling's place on the chosen side.
        const auto slot = [&](std::size_t i) { return (goLeft ? leftFirst : rightFirst) + 130 * static_cast<double>(i); };
        // Some without a date: they still do not move where that would take
        // dated siblings out of their order of births.
        const auto wanted = [&](int k) {
            const auto it = std::find(matter.begin(), matter.end(), k);
            return it == matter.end() ? X(k) : slot(static_cast<std::size_t>(it - matter.begin()));
        };
        if (birthOrderBreaks(c, kids, wanted) > birthOrderBreaks(c, kids, X)) continue;
        for (std::size_t i = 0; i < matter.size(); ++i) moveTo(matter[i], slot(i));
    }

    // 10. Pinned persons stay; new descendants follow their pinned ancestor.
    bool anyPlaced = false;
    for (std::size_t i = 0; i < n; ++i) anyPlaced |= !c.pinned[i] && c.hadPosition[i] && static_cast<int>(i) != c.patient.value_or(-1);
    std::vector<char> shifted(n, 0);
    std::vector<int> seenFrom(n, -1);  // the pinned person whose walk reached a node
    std::deque<int> queue;
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.pinned[i] || !c.isPerson[i]) continue;
        const double computed = has(x[i]) ? x[i] : c.x0[i];
        const double diff = c.x0[i] - computed;
        x[i] = c.x0[i];
        if (diff == 0 || !anyPlaced) continue;
        const int walk = static_cast<int>(i);
        queue.assign(1, walk);
        seenFrom[i] = walk;
        while (!queue.empty()) {
            const int p = queue.front();
            queue.pop_front();
            for (int u : c.unionsByPerson[static_cast<std::size_t>(p)]) {
                for (int child : c.childrenBySource[static_cast<std::size_t>(u)]) {
                    const auto uc = static_cast<std::size_t>(child);
                    if (seenFrom[uc] == walk) continue;
                    seenFrom[uc] = walk;
                    if (c.pinned[uc] || c.hadPosition[uc] || shifted[uc]) continue;
                    if (has(x[uc])) x[uc] += diff;
                    shifted[uc] = 1;  // each node moves once, by the first pinned ancestor
                    queue.push_back(child);
                }
            }
        }
    }

    // 11. Each row swept once more, pinned persons never pushed.
    // A node pushed past a pinned one must still keep its distance from the
    // rightmost node before it, not only from the pinned one it was sorted after.
    for (const auto& [gen, unused] : rows) {
        const std::vector<int> row = sortedRow(gen);
        int rightmost = row.empty() ? -1 : row[0];
        for (std::size_t i = 1; i < row.size(); ++i) {
            const int node = row[i];
            if (!pl.pinned(node)) {
                X(node) = std::max(X(node), X(row[i - 1]) + pl.gap(row[i - 1], node));
                if (rightmost != row[i - 1]) X(node) = std::max(X(node), X(rightmost) + pl.gap(rightmost, node));
            }
            if (X(node) >= X(rightmost)) rightmost = node;
        }
    }
    // 12. The index person back at 0.
    if (c.patient && X(*c.patient) != 0) {
        const double shift = X(*c.patient);
        for (std::size_t i = 0; i < n; ++i) {
            if (!c.pinned[i] && has(x[i])) x[i] -= shift;
        }
    }
    // 13. Union points centred again.
    std::vector<char> lonePartnerUsed(n, 0);
    for (std::size_t u = 0; u < n; ++u) {
        if (!c.isUnion[u] || !has(x[u])) continue;
        int placedCount = 0, firstPlaced = -1;
        for (int q : c.parentsByUnion[u]) {
            if (!has(X(q))) continue;
            if (placedCount++ == 0) firstPlaced = q;
        }
        if (placedCount >= 2) {
            x[u] = pl.centreOverPartners(static_cast<int>(u));
        } else if (placedCount == 1 && !lonePartnerUsed[static_cast<std::size_t>(firstPlaced)]) {
            lonePartnerUsed[static_cast<std::size_t>(firstPlaced)] = 1;
            x[u] = X(firstPlaced) + 30 - 12;
        }
    }
    // 14. An only child under its union point, when it is close and has room.
    // Each row's placed nodes by (x, place in the row), kept in step with the
    // moves, so the nearest neighbours are found by binary search.
    using Entry = std::pair<std::pair<double, std::size_t>, int>;
    std::map<int, std::vector<Entry>> byX;
    auto rowByX = [&](int gen) -> std::vector<Entry>& {
        auto it = byX.find(gen);
        if (it == byX.end()) {
            std::vector<Entry> entries;
            for (int node : rowAt(gen)) {
                if (has(X(node))) entries.push_back({{X(node), orderIndex[static_cast<std::size_t>(node)]}, node});
            }
            std::sort(entries.begin(), entries.end());
            it = byX.emplace(gen, std::move(entries)).first;
        }
        return it->second;
    };
    auto xOf = [](const Entry& e) { return e.first.first; };
    for (std::size_t u = 0; u < n; ++u) {
        if (!c.isUnion[u] || c.childrenBySource[u].size() != 1 || !has(x[u])) continue;
        const int child = c.childrenBySource[u][0];
        if (pl.pinned(child) || !has(X(child))) continue;
        const double target = x[u] + 12 - 30;
        if (std::fabs(X(child) - target) > 24) continue;
        const int gen = c.generation[static_cast<std::size_t>(child)];
        auto& entries = rowByX(gen);
        // Left: the largest x at most the target, the earliest in the row among equals.
        int leftN = -1, rightN = -1;
        const auto notAbove = std::upper_bound(entries.begin(), entries.end(), target,
                                               [&](double t, const Entry& e) { return t < xOf(e); });
        auto runEnd = notAbove;
        while (leftN < 0 && runEnd != entries.begin()) {
            const double runX = xOf(*(runEnd - 1));
            const auto runStart = std::lower_bound(entries.begin(), runEnd, runX,
                                                   [&](const Entry& e, double t) { return xOf(e) < t; });
            for (auto j = runStart; j != runEnd; ++j) {
                if (j->second != child) {
                    leftN = j->second;
                    break;
                }
            }
            runEnd = runStart;
        }
        // Right: the smallest x at least the target, the earliest in the row among equals.
        for (auto j = std::lower_bound(entries.begin(), entries.end(), target,
                                       [&](const Entry& e, double t) { return xOf(e) < t; });
             j != entries.end(); ++j) {
            if (j->second != child) {
                rightN = j->second;
                break;
            }
        }
        bool room = true;
        if (leftN >= 0 && target - X(leftN) < pl.gap(leftN, child)) room = false;
        if (rightN >= 0 && X(rightN) - target < pl.gap(child, rightN)) room = false;
        if (!room) continue;
        const Entry before{{X(child), orderIndex[static_cast<std::size_t>(child)]}, child};
        const auto at = std::lower_bound(entries.begin(), entries.end(), before);
        if (at != entries.end() && *at == before) {
            entries.erase(at);
            const Entry after{{target, before.first.second}, child};
            entries.insert(std::upper_bound(entries.begin(), entries.end(), after), after);
        }
        X(child) = target;
    }
    // 15. Keep clear of pinned persons.
    std::vector<std::size_t> pinnedPersons;
    for (std::size_t i = 0; i < n; ++i) {
        if (c.pinned[i] && c.isPerson[i]) pinnedPersons.push_back(i);
    }
    for (int pass = 0; pass < 3 && !pinnedPersons.empty(); ++pass) {
        bool changed = false;
        for (const auto& [gen, unused] : rows) {
            const double rowY = gen * kRowHeight;
            std::vector<std::pair<double, double>> pinnedBoxes;
            for (std::size_t i : pinnedPersons) {
                if (std::fabs(c.y0[i] - rowY) <= 60) {
                    pinnedBoxes.emplace_back(c.x0[i], 60);
                }
            }
            if (pinnedBoxes.empty()) continue;
            std::vector<int> row = sortedRow(gen);
            row.erase(std::remove_if(row.begin(), row.end(), [&](int i) { return pl.pinned(i) || !has(X(i)); }), row.end());
            // The forbidden stretches around the pinned boxes, for a node of
            // width w: merged, so they are disjoint and sorted.
            auto forbiddenFor = [&](double w) {
                std::vector<std::pair<double, double>> forbidden;
                for (const auto& [px, pw] : pinnedBoxes) forbidden.emplace_back(px - w - 20, px + pw + 20);
                std::sort(forbidden.begin(), forbidden.end());
                std::vector<std::pair<double, double>> merged;
                for (const auto& f : forbidden) {
                    if (!merged.empty() && f.first <= merged.back().second) {
                        merged.back().second = std::max(merged.back().second, f.second);
                    } else {
                        merged.push_back(f);
                    }
                }
                return merged;
            };
            const auto forUnions = forbiddenFor(24);
            const auto forPersons = forbiddenFor(60);
            for (std::size_t k = 0; k < row.size(); ++k) {
                const int node = row[k];
                const auto& merged = pl.isUnion(node) ? forUnions : forPersons;
                // The stretch strictly containing v: the last one starting before it.
                auto inside = [&](double v) -> const std::pair<double, double>* {
                    const auto next = std::lower_bound(merged.begin(), merged.end(), v,
                                                       [](const auto& f, double t) { return f.first < t; });
                    if (next == merged.begin()) return nullptr;
                    const auto& f = *(next - 1);
                    return v < f.second ? &f : nullptr;
                };
                const auto* f = inside(X(node));
                if (f == nullptr) continue;
                const bool left = X(node) - f->first <= f->second - X(node);
                X(node) = left ? f->first : f->second;
                changed = true;
                if (left) {
                    for (std::size_t j = k; j > 0; --j) {
                        const int a = row[j - 1], b = row[j];
                        const double need = pl.gap(a, b);
                        if (X(b) - X(a) >= need) break;
                        X(a) = X(b) - need;
                        if (const auto* g = inside(X(a))) X(a) = g->first;
                    }
                } else {
                    for (std::size_t j = k + 1; j < row.size(); ++j) {
                        const int a = row[j - 1], b = row[j];
                        const double need = pl.gap(a, b);
                        if (X(b) - X(a) >= need) break;
                        X(b) = X(a) + need;
                        if (const auto* g = inside(X(b))) X(b) = g->second;
                    }
                }
            }
        }
        if (!changed) break;
    }

    // 16. Lanes of union points. A union point is raised over the row when
    // its couple line would otherwise cross another person's symbol: an
    // earlier union of one of its partners spans the same stretch (that
    // partner stands between), or someone else stands between the partners.
    // The raised lines of a row that overlap take lanes one above the other.
    std::vector<int> lane(n, 0);
    auto centreX = [&](int i) {
        const auto ui = static_cast<std::size_t>(i);
        const double v = c.pinned[ui] ? c.x0[ui] : x[ui];
        return c.isUnion[ui] ? v + 12 : v + 30;
    };
    // Each union point's couple span over its partners on its row (and its own centre).
    std::vector<std::pair<double, double>> coupleSpan(n, {0.0, 0.0});
    std::vector<char> raised(n, 0);
    for (std::size_t u = 0; u < n; ++u) {
        if (!c.isUnion[u] || !has(x[u])) continue;
        double lo = centreX(static_cast<int>(u)), hi = lo;
        for (int q : c.parentsByUnion[u]) {
            if (!has(X(q)) && !pl.pinned(q)) continue;
            lo = std::min(lo, centreX(q));
            hi = std::max(hi, centreX(q));
        }
        coupleSpan[u] = {lo, hi};
    }
    std::vector<std::pair<double, double>> spans;
    for (std::size_t p = 0; p < n; ++p) {
        if (!c.isPerson[p]) continue;
        const auto& unions = c.unionsByPerson[p];
        spans.clear();
        for (int u : unions) {
            double lo = std::min(centreX(static_cast<int>(p)), centreX(u));
            double hi = std::max(centreX(static_cast<int>(p)), centreX(u));
            for (int q : c.parentsByUnion[static_cast<std::size_t>(u)]) {
                if (!has(X(q))) continue;
                lo = std::min(lo, centreX(q));
                hi = std::max(hi, centreX(q));
            }
            spans.emplace_back(lo, hi);
        }
        for (std::size_t k = 0; k < unions.size(); ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                if (spans[j].first < spans[k].second && spans[k].first < spans[j].second) {
                    raised[static_cast<std::size_t>(unions[k])] = 1;
                }
            }
        }
    }
    for (const auto& [gen, row] : rows) {
        // The centres of the row's persons, sorted, for the stranger test.
        std::vector<std::pair<double, int>> persons;
        std::vector<int> unions;
        for (int node : row) {
            const auto un = static_cast<std::size_t>(node);
            if (c.isPerson[un] && (has(x[un]) || c.pinned[un])) persons.emplace_back(centreX(node), node);
            if (c.isUnion[un] && has(x[un]) && !c.pinned[un]) unions.push_back(node);
        }
        std::sort(persons.begin(), persons.end());
        for (int u : unions) {
            const auto uu = static_cast<std::size_t>(u);
            if (raised[uu]) continue;
            const auto& partners = c.parentsByUnion[uu];
            // The symbols lie 25 either side of a centre; the line leaves the
            // partners' sides, so a symbol reaching into the span is crossed.
            const auto [lo, hi] = coupleSpan[uu];
            for (auto it = std::upper_bound(persons.begin(), persons.end(), std::pair{lo - 25, std::numeric_limits<int>::max()});
                 it != persons.end() && it->first < hi + 25; ++it) {
                if (it->first - 25 >= hi || it->first + 25 <= lo) continue;
                if (std::find(partners.begin(), partners.end(), it->second) != partners.end()) continue;
                // A stranger's symbol within the line's reach.
                const bool between = it->first > lo && it->first < hi;
                if (between) {
                    raised[uu] = 1;
                    break;
                }
            }
        }
        // The raised ones, widest first, each in the lowest lane over the row
        // that no overlapping raised line of the row uses.
        std::vector<int> up;
        for (int u : unions) {
            if (raised[static_cast<std::size_t>(u)]) up.push_back(u);
        }
        std::stable_sort(up.begin(), up.end(), [&](int a, int b) {
            const auto& sa = coupleSpan[static_cast<std::size_t>(a)];
            const auto& sb = coupleSpan[static_cast<std::size_t>(b)];
            const double wa = sa.second - sa.first, wb = sb.second - sb.first;
            if (wa != wb) return wa > wb;
            return sa.first < sb.first;
        });
        for (std::size_t k = 0; k < up.size(); ++k) {
            const auto& sk = coupleSpan[static_cast<std::size_t>(up[k])];
            std::vector<int> used;
            for (std::size_t j = 0; j < k; ++j) {
                const auto& sj = coupleSpan[static_cast<std::size_t>(up[j])];
                if (sj.first < sk.second && sk.first < sj.second) used.push_back(lane[static_cast<std::size_t>(up[j])]);
            }
            int l = 1;
            while (std::find(used.begin(), used.end(), l) != used.end()) ++l;
            lane[static_cast<std::size_t>(up[k])] = l;
        }
    }

    // A raised union point's line to its children drops from the raised
    // line: at its centre it could run down through the symbol of the person
    // standing between the partners. It moves along the raised line, between
    // its partners, to the nearest place a union point may stand beside the
    // row's persons.
    for (const auto& [gen, row] : rows) {
        std::vector<double> persons, onLine;  // the row's persons, and its union points on their partners' line
        bool anyRaised = false;
        for (int node : row) {
            const auto un = static_cast<std::size_t>(node);
            if (c.isPerson[un] && (has(x[un]) || c.pinned[un])) persons.push_back(c.pinned[un] ? c.x0[un] : x[un]);
            if (c.isUnion[un] && lane[un] == 0 && has(x[un])) onLine.push_back(x[un]);
            anyRaised |= c.isUnion[un] && lane[un] > 0;
        }
        if (!anyRaised) continue;
        std::sort(persons.begin(), persons.end());
        std::sort(onLine.begin(), onLine.end());
        const double gap = 60;  // a union point's distance from a person
        for (int node : row) {
            const auto un = static_cast<std::size_t>(node);
            if (!c.isUnion[un] || lane[un] == 0 || c.pinned[un] || !has(x[un])) continue;
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int q : c.parentsByUnion[un]) {
                if (!has(X(q)) && !pl.pinned(q)) continue;
                const double qx = pl.pinned(q) ? c.x0[static_cast<std::size_t>(q)] : X(q);
                lo = std::min(lo, qx);
                hi = std::max(hi, qx);
            }
            if (!(lo < hi)) continue;
            // The stretches between neighbouring persons where a union point
            // fits; first those where no couple of the row has its line
            // (the drop would cross it, beside its marks and text).
            double best = x[un], bestCost = std::numeric_limits<double>::infinity();
            const auto first = std::lower_bound(persons.begin(), persons.end(), lo);
            for (auto it = first; it != persons.end() && *it < hi; ++it) {
                if (it + 1 == persons.end() || *(it + 1) > hi) continue;
                const double from = *it + gap, to = *(it + 1) - gap;
                if (from > to) continue;
                const auto other = std::upper_bound(onLine.begin(), onLine.end(), *it);
                const bool taken = other != onLine.end() && *other < *(it + 1);
                const double at = std::clamp(x[un], from, to);
                const double cost = std::fabs(at - x[un]) + (taken ? 1e6 : 0);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = at;
                }
            }
            x[un] = best;
        }
    }

    // 17 and 18. Heights and the result.
    Placement out;
    out.x.assign(n, 0);
    out.y.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (c.pinned[i]) {
            out.x[i] = c.x0[i];
            out.y[i] = c.y0[i];
            continue;
        }
        out.x[i] = has(x[i]) ? x[i] : 0;
        out.y[i] = c.generation[i] * kRowHeight;
    }
    // A union point whose place an earlier one (in node order) took moves up
    // a lane, at most eight times. Only points at the same x can meet, so
    // they are taken x by x, each group in node order.
    // Lane 0 is the partners' line; a raised lane runs over the row, clear of
    // the symbols of the persons standing between the partners (16 up into
    // them, the line crossed their squares and the first couple's text).
    auto unionHeight = [&](std::size_t i, int l) {
        const double row = c.generation[i] * kRowHeight;
        return l == 0 ? row + 46 - 12 : row - kRaisedLaneOverRow - 12 - (l - 1) * 16;
    };
    std::vector<std::pair<double, int>> unionsByX;
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.isUnion[i]) continue;
        if (std::isnan(out.x[i])) {
            out.y[i] = unionHeight(i, lane[i]);
        } else {
            unionsByX.emplace_back(out.x[i], static_cast<int>(i));
        }
    }
    std::sort(unionsByX.begin(), unionsByX.end());
    std::vector<double> taken;
    for (std::size_t lo = 0; lo < unionsByX.size();) {
        std::size_t hi = lo + 1;
        while (hi < unionsByX.size() && unionsByX[hi].first == unionsByX[lo].first) ++hi;
        taken.clear();
        for (std::size_t k = lo; k < hi; ++k) {
            const auto i = static_cast<std::size_t>(unionsByX[k].second);
            int l = lane[i];
            double y = unionHeight(i, l);
            for (int extra = 0; extra < 8 && std::find(taken.begin(), taken.end(), y) != taken.end(); ++extra) {
                y = unionHeight(i, ++l);
            }
            taken.push_back(y);
            out.y[i] = y;
        }
        lo = hi;
    }
    return out;
}

}  // namespace genogram::notation
