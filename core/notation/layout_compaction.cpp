#include "notation/layout_compaction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace genogram::notation {

namespace {

struct Pool {
    double sum;     // Σ w·y
    double weight;  // Σ w
    std::size_t count;
    double mean() const { return sum / weight; }
};

// Room for the least-squares fit, kept from one row to the next.
struct FitRoom {
    std::vector<double> offset;
    std::vector<Pool> pools;
};

void fitInto(const std::vector<double>& target, const std::vector<double>& weight, const std::vector<double>& gap,
             std::optional<std::pair<double, double>> within, FitRoom& room, std::vector<double>& x) {
    const std::size_t n = target.size();
    // With y[i] = x[i] − (sum of the gaps before i) the constraint is y
    // non-decreasing: isotonic regression by pooling adjacent violators.
    std::vector<double>& offset = room.offset;
    offset.assign(n, 0);
    for (std::size_t i = 1; i < n; ++i) offset[i] = offset[i - 1] + gap[i - 1];
    std::vector<Pool>& pools = room.pools;
    pools.clear();
    for (std::size_t i = 0; i < n; ++i) {
        pools.push_back({weight[i] * (target[i] - offset[i]), weight[i], 1});
        while (pools.size() > 1 && pools[pools.size() - 2].mean() > pools.back().mean()) {
            Pool last = pools.back();
            pools.pop_back();
            pools.back().sum += last.sum;
            pools.back().weight += last.weight;
            pools.back().count += last.count;
        }
    }
    // Bounds on the first and last places are one constant bound on y:
    // clamping the pooled means keeps the answer the best within them.
    const double low = within ? within->first : -std::numeric_limits<double>::infinity();
    const double high = within && n > 0 ? within->second - offset[n - 1] : std::numeric_limits<double>::infinity();
    x.clear();
    x.reserve(n);
    for (const auto& p : pools) {
        const double y = std::clamp(p.mean(), low, std::max(low, high));
        for (std::size_t k = 0; k < p.count; ++k) x.push_back(y + offset[x.size()]);
    }
}


// The weighted median of sorted (value, weight) points: the middle of the
// stretch of values that leave at most half the weight on either side.
double weightedMedian(const std::vector<std::pair<double, double>>& points) {
    double total = 0;
    for (const auto& p : points) total += p.second;
    double below = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        below += points[k].second;
        if (below * 2 > total) return points[k].first;
        if (below * 2 == total) return k + 1 < points.size() ? (points[k].first + points[k + 1].first) / 2 : points[k].first;
    }
    return points.empty() ? 0 : points.back().first;
}

struct MedianPool {
    std::vector<std::pair<double, double>> points;  // sorted by value
    std::size_t count;
    double value;
};

// The least-absolute-deviations fit of items in order with minimum gaps:
// minimises the sum over items of weight × |x − target| over each item's
// targets (`targets` holds item i's from `first[i]` to `first[i + 1]`),
// subject to the gaps and bounds as `fitInto`. Pooling adjacent violators
// with the pools' weighted medians.
void fitMediansInto(const std::vector<std::pair<double, double>>& targets, const std::vector<std::size_t>& first,
                    const std::vector<double>& gap, std::optional<std::pair<double, double>> within,
                    std::vector<MedianPool>& pools, std::vector<double>& x) {
    const std::size_t n = first.size() - 1;
    std::vector<double> offset(n, 0);
    for (std::size_t i = 1; i < n; ++i) offset[i] = offset[i - 1] + gap[i - 1];
    pools.clear();
    for (std::size_t i = 0; i < n; ++i) {
        MedianPool p{{}, 1, 0};
        for (std::size_t k = first[i]; k < first[i + 1]; ++k) p.points.emplace_back(targets[k].first - offset[i], targets[k].second);
        std::sort(p.points.begin(), p.points.end());
        p.value = weightedMedian(p.points);
        pools.push_back(std::move(p));
        while (pools.size() > 1 && pools[pools.size() - 2].value > pools.back().value) {
            MedianPool last = std::move(pools.back());
            pools.pop_back();
            auto& into = pools.back();
            const auto middle = static_cast<std::ptrdiff_t>(into.points.size());
            into.points.insert(into.points.end(), last.points.begin(), last.points.end());
            std::inplace_merge(into.points.begin(), into.points.begin() + middle, into.points.end());
            into.count += last.count;
            into.value = weightedMedian(into.points);
        }
    }
    const double low = within ? within->first : -std::numeric_limits<double>::infinity();
    const double high = within && n > 0 ? within->second - offset[n - 1] : std::numeric_limits<double>::infinity();
    x.clear();
    x.reserve(n);
    for (const auto& p : pools) {
        const double y = std::clamp(p.value, low, std::max(low, high));
        for (std::size_t k = 0; k < p.count; ++k) x.push_back(y + offset[x.size()]);
    }
}

}  // namespace

std::vector<double> orderedLeastSquares(const std::vector<double>& target, const std::vector<double>& weight,
                                        const std::vector<double>& gap, std::optional<std::pair<double, double>> within) {
    FitRoom room;
    std::vector<double> x;
    fitInto(target, weight, gap, within, room, x);
    return x;
}

std::vector<double> orderedLeastDeviations(const std::vector<std::vector<std::pair<double, double>>>& wishes,
                                           const std::vector<double>& gap, std::optional<std::pair<double, double>> within) {
    std::vector<std::pair<double, double>> targets;
    std::vector<std::size_t> first{0};
    for (const auto& w : wishes) {
        targets.insert(targets.end(), w.begin(), w.end());
        if (w.empty()) targets.emplace_back(0.0, 0.0);
        first.push_back(targets.size());
    }
    std::vector<MedianPool> pools;
    std::vector<double> x;
    fitMediansInto(targets, first, gap, within, pools, x);
    return x;
}

namespace {

// Whether two persons of a row are partners of one union point: their union
// point between them keeps them 120 apart, less than two persons' distance.
bool partnersOfOneUnion(const LayoutContext& c, int a, int b) {
    for (int u : c.unionsByPerson[static_cast<std::size_t>(a)]) {
        const auto& partners = c.parentsByUnion[static_cast<std::size_t>(u)];
        if (std::find(partners.begin(), partners.end(), b) != partners.end()) return true;
    }
    return false;
}

// A row's nodes in rigid blocks: block b holds nodes_[begin[b], begin[b + 1])
// in x order, over [left[b], right[b]] (the extent of their x).
struct Blocks {
    std::vector<std::size_t> begin;
    std::vector<double> left, right;
    std::size_t size() const { return left.size(); }
};

class Compactor {
public:
    Compactor(const LayoutContext& c, const InitialOrder& base, Placement at, Compaction how)
        : c_(c), base_(base), at_(std::move(at)), how_(how) {}

    double& x(int i) { return at_.x[static_cast<std::size_t>(i)]; }
    double centre(int i) const {
        const auto u = static_cast<std::size_t>(i);
        return at_.x[u] + (c_.isUnion[u] ? 12 : 30);
    }

    // The row's nodes in rigid blocks: a union point with its partners on
    // the row, and whatever their spans overlap, in x order.
    void blocksOf(const std::vector<int>& row) {
        std::vector<int>& nodes = nodes_;
        nodes.clear();
        for (int i : row) {
            if (!std::isnan(at_.x[static_cast<std::size_t>(i)])) nodes.push_back(i);
        }
        std::sort(nodes.begin(), nodes.end(), [&](int a, int b) { return x(a) < x(b) || (x(a) == x(b) && a < b); });
        // Each union point's span over its partners on the row.
        auto& spans = spans_;
        spans.clear();
        for (int node : nodes) {
            double lo = x(node), hi = x(node);
            if (c_.isUnion[static_cast<std::size_t>(node)]) {
                for (int p : c_.parentsByUnion[static_cast<std::size_t>(node)]) {
                    if (c_.generation[static_cast<std::size_t>(p)] != c_.generation[static_cast<std::size_t>(node)] ||
                        std::isnan(at_.x[static_cast<std::size_t>(p)])) {
                        continue;
                    }
                    lo = std::min(lo, x(p));
                    hi = std::max(hi, x(p));
                }
            }
            spans.emplace_back(lo, hi);
        }
        // Nodes whose spans touch form one block (spans sorted by their start).
        auto& byStart = byStart_;
        byStart.resize(nodes.size());
        std::iota(byStart.begin(), byStart.end(), 0);
        std::stable_sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) { return spans[a].first < spans[b].first; });
        Blocks& blocks = blocks_;
        blocks.left.clear();
        blocks.right.clear();
        for (std::size_t k : byStart) {
            if (!blocks.right.empty() && spans[k].first <= blocks.right.back()) {
                blocks.right.back() = std::max(blocks.right.back(), spans[k].second);
            } else {
                blocks.left.push_back(spans[k].first);
                blocks.right.push_back(spans[k].second);
            }
        }
        // Nodes in x order fall into the blocks in turn.
        blocks.begin.assign(blocks.size() + 1, nodes.size());
        if (!nodes.empty()) blocks.begin[0] = 0;
        std::size_t b = 0;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            while (b + 1 < blocks.size() && x(nodes[k]) > blocks.right[b]) blocks.begin[++b] = k;
        }
    }

    // Slides the row's blocks toward their parents above and children below.
    void compactRow(const std::vector<int>& row) {
        for (int i : row) {
            if (c_.pinned[static_cast<std::size_t>(i)]) return;
        }
        blocksOf(row);
        const Blocks& blocks = blocks_;
        if (blocks.size() == 0) return;
        const int gen = c_.generation[static_cast<std::size_t>(row.front())];
        std::vector<double>& gap = gap_;
        gap.clear();
        // Each block's wishes: for every line to a parent above or a child
        // below, the place that would make that line straight. The fit
        // makes as many of them straight as the gaps allow (the sum of the
        // distances, not of their squares: a child under its parents' union
        // point rather than every line leaning halfway).
        auto& targets = pointTargets_;
        targets.clear();
        pointFirst_.assign(1, 0);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t firstPoint = targets.size();
            for (std::size_t k = blocks.begin[b]; k < blocks.begin[b + 1]; ++k) {
                const int node = nodes_[k];
                const auto u = static_cast<std::size_t>(node);
                // Pulled up toward its parents and down toward its children at
                // once (toward its children only, over them).
                const int source = c_.isPerson[u] && how_ != Compaction::overChildren ? c_.parentSource[u] : -1;
                if (source >= 0 && c_.generation[static_cast<std::size_t>(source)] != gen &&
                    !std::isnan(at_.x[static_cast<std::size_t>(source)])) {
                    targets.emplace_back(blocks.left[b] + centre(source) - centre(node), 1.0);
                }
                // Each child's line counts, as each child's own pull up does:
                // a large sibship holds its parents over it.
                for (int child : c_.childrenBySource[u]) {
                    const auto uc = static_cast<std::size_t>(child);
                    if (c_.generation[uc] == gen || std::isnan(at_.x[uc])) continue;
                    targets.emplace_back(blocks.left[b] + centre(child) - centre(node), 1.0);
                }
            }
            // A block pulled by nothing stays, yielding to the others.
            if (targets.size() == firstPoint) targets.emplace_back(blocks.left[b], 0.05);
            pointFirst_.push_back(targets.size());
            if (b > 0) {
                const int a = nodes_[blocks.begin[b] - 1], z = nodes_[blocks.begin[b]];
                const double width = blocks.right[b - 1] - blocks.left[b - 1];
                double need = width + minimumGapBetween(c_, base_, a, z);
                // A union point that stands on its lone partner (its other
                // partner elsewhere) must not let the next person come within
                // a person's distance of that partner.
                int lastPerson = -1, firstPerson = -1;
                for (std::size_t k = blocks.begin[b]; k-- > blocks.begin[b - 1];) {
                    if (c_.isPerson[static_cast<std::size_t>(nodes_[k])]) {
                        lastPerson = nodes_[k];
                        break;
                    }
                }
                for (std::size_t k = blocks.begin[b]; k < blocks.begin[b + 1]; ++k) {
                    if (c_.isPerson[static_cast<std::size_t>(nodes_[k])]) {
                        firstPerson = nodes_[k];
                        break;
                    }
                }
                if (lastPerson >= 0 && firstPerson >= 0 && !partnersOfOneUnion(c_, lastPerson, firstPerson)) {
                    need = std::max(need, (x(lastPerson) - blocks.left[b - 1]) +
                                              minimumGapBetween(c_, base_, lastPerson, firstPerson) -
                                              (x(firstPerson) - blocks.left[b]));
                }
                gap.push_back(need);
            }
        }
        // When asked, the row never grows past where it stood.
        std::optional<std::pair<double, double>> within;
        if (how_ == Compaction::held) within.emplace(blocks.left.front(), blocks.left.back());
        fitMediansInto(targets, pointFirst_, gap, within, medianPools_, fitted_);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const double shift = fitted_[b] - blocks.left[b];
            for (std::size_t k = blocks.begin[b]; k < blocks.begin[b + 1]; ++k) x(nodes_[k]) += shift;
        }
    }

    Placement run(const Order& order, int passes) {
        std::vector<int> gens;
        for (const auto& [gen, row] : order) gens.push_back(gen);
        if (how_ == Compaction::overChildren) {
            for (std::size_t k = gens.size(); k-- > 0;) compactRow(order.at(gens[k]));
        } else {
            for (int pass = 0; pass < passes; ++pass) {
                for (std::size_t k = gens.size(); k-- > 0;) compactRow(order.at(gens[k]));
                for (std::size_t k = 0; k < gens.size(); ++k) compactRow(order.at(gens[k]));
            }
        }
        closeEmptyStrips();
        // The index person back at 0.
        if (c_.patient && !std::isnan(at_.x[static_cast<std::size_t>(*c_.patient)])) {
            const double shift = x(*c_.patient);
            for (auto& v : at_.x) {
                if (!std::isnan(v)) v -= shift;
            }
        }
        return at_;
    }

    // A strip of the drawing's width where no row has a node (each row's
    // units pulled toward their own parents and children leave such holes
    // between parts of the tree that no row sees as its own) is narrowed to
    // the widest minimum gap: everything right of it moves left, so every
    // row keeps its order and every pair of neighbours across it stays
    // further apart than any gap asks. The lines across it only get
    // shorter. Nothing moves when a person is pinned.
    void closeEmptyStrips() {
        constexpr double kKept = 240;
        std::vector<std::pair<double, double>> extents;  // each node's [left, right]
        for (std::size_t i = 0; i < at_.x.size(); ++i) {
            if (std::isnan(at_.x[i])) continue;
            if (c_.pinned[i]) return;
            extents.emplace_back(at_.x[i], at_.x[i] + (c_.isUnion[i] ? 24 : 60));
        }
        if (extents.size() < 2) return;
        std::sort(extents.begin(), extents.end());
        std::vector<std::pair<double, double>> cuts;  // (x from which nodes move, by how much in all)
        double reach = extents.front().second, removed = 0;
        for (std::size_t k = 1; k < extents.size(); ++k) {
            const auto [left, right] = extents[k];
            if (left - reach > kKept) {
                removed += left - reach - kKept;
                cuts.emplace_back(left, removed);
            }
            reach = std::max(reach, right);
        }
        if (cuts.empty()) return;
        for (auto& v : at_.x) {
            if (std::isnan(v)) continue;
            const auto after = std::upper_bound(cuts.begin(), cuts.end(), v,
                                                [](double x, const auto& cut) { return x < cut.first; });
            if (after != cuts.begin()) v -= std::prev(after)->second;
        }
    }

private:
    const LayoutContext& c_;
    const InitialOrder& base_;
    Placement at_;
    Compaction how_;
    // Room reused from one row to the next.
    std::vector<int> nodes_;
    std::vector<std::pair<double, double>> spans_;
    std::vector<std::size_t> byStart_;
    Blocks blocks_;
    std::vector<double> gap_, fitted_;
    std::vector<std::pair<double, double>> pointTargets_;  // each pull of each block, for the median fit
    std::vector<std::size_t> pointFirst_;
    std::vector<MedianPool> medianPools_;
};

}  // namespace

Placement compactPlacement(const LayoutContext& c, const InitialOrder& base, const Order& order,
                           const Placement& placed, Compaction how, int passes) {
    return Compactor(c, base, placed, how).run(order, passes);
}

bool narrowByCuts(const LayoutContext& c, const InitialOrder& base, const Order& order, Placement& at, bool bands, double minimum) {
    constexpr int kMostCuts = 40;
    const auto width = [&](int i) { return c.isUnion[static_cast<std::size_t>(i)] ? 24.0 : 60.0; };
    const auto centre = [&](int i) { return at.x[static_cast<std::size_t>(i)] + width(i) / 2; };
    const auto placed = [&](int i) { return !std::isnan(at.x[static_cast<std::size_t>(i)]); };
    for (std::size_t i = 0; i < at.x.size(); ++i) {
        if (c.pinned[i] && !std::isnan(at.x[i])) return false;
    }
    // The rows, and each node's row.
    std::vector<std::vector<int>> rows;
    std::vector<int> rowOf(at.x.size(), -1);
    std::vector<int> gens;
    for (const auto& [gen, row] : order) {
        std::vector<int> nodes;
        for (int i : row) {
            if (placed(i)) nodes.push_back(i);
        }
        if (nodes.empty()) continue;
        // By x; the cuts keep this order.
        std::sort(nodes.begin(), nodes.end(), [&](int a, int b) {
            return at.x[static_cast<std::size_t>(a)] < at.x[static_cast<std::size_t>(b)] ||
                   (at.x[static_cast<std::size_t>(a)] == at.x[static_cast<std::size_t>(b)] && a < b);
        });
        for (int i : nodes) rowOf[static_cast<std::size_t>(i)] = static_cast<int>(rows.size());
        rows.push_back(std::move(nodes));
        gens.push_back(gen);
    }
    if (rows.empty()) return false;
    // The lines between neighbouring rows: union point (or lone parent) to
    // child, and a couple line to a partner standing on another row. (A line
    // within a row never limits a cut: it spans the cut's whole gap, longer
    // than the gap's room.)
    std::vector<std::vector<std::pair<int, int>>> between(rows.size());  // (on row r, on row r + 1)
    auto addLine = [&](int a, int b) {
        const int ra = rowOf[static_cast<std::size_t>(a)], rb = rowOf[static_cast<std::size_t>(b)];
        if (ra < 0 || rb < 0 || ra == rb) return true;
        const int upper = std::min(ra, rb), lower = std::max(ra, rb);
        if (lower != upper + 1 || gens[static_cast<std::size_t>(lower)] != gens[static_cast<std::size_t>(upper)] + 1) {
            return false;
        }
        between[static_cast<std::size_t>(upper)].emplace_back(ra == upper ? a : b, ra == upper ? b : a);
        return true;
    };
    for (std::size_t s = 0; s < at.x.size(); ++s) {
        if (!placed(static_cast<int>(s))) continue;
        for (int child : c.childrenBySource[s]) {
            if (!addLine(static_cast<int>(s), child)) return false;
        }
        if (c.isUnion[s]) {
            for (int p : c.parentsByUnion[s]) {
                if (!addLine(static_cast<int>(s), p)) return false;
            }
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    struct Cut {
        double at;          // nodes left of this x stay
        double slack;       // how far the gap it passes allows
        double lastLeft;    // centre of the row's last node left of it (−∞ for none)
        double firstRight;  // and of its first node right of it (+∞ for none)
    };
    bool moved = false;
    for (int round = 0; round < kMostCuts; ++round) {
        double lo = inf, hi = -inf;
        for (const auto& row : rows) {
            for (int i : row) {
                lo = std::min(lo, at.x[static_cast<std::size_t>(i)]);
                hi = std::max(hi, at.x[static_cast<std::size_t>(i)]);
            }
        }
        // Each row's cuts: before it, through each gap wide enough, after it;
        // the drawing's leftmost node stays and its rightmost moves.
        std::vector<std::vector<Cut>> cuts(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            const double first = at.x[static_cast<std::size_t>(row.front())];
            const double last = at.x[static_cast<std::size_t>(row.back())];
            if (first != lo) cuts[r].push_back({-inf, inf, -inf, centre(row.front())});
            // The persons either side of each gap, which keep their own
            // distance too (a union point may stand on its lone partner).
            std::vector<int> personAfter(row.size() + 1, -1);
            for (std::size_t k = row.size(); k-- > 0;) {
                personAfter[k] = c.isPerson[static_cast<std::size_t>(row[k])] ? row[k] : personAfter[k + 1];
            }
            int personBefore = -1;
            for (std::size_t k = 0; k + 1 < row.size(); ++k) {
                if (c.isPerson[static_cast<std::size_t>(row[k])]) personBefore = row[k];
                const double left = at.x[static_cast<std::size_t>(row[k])], right = at.x[static_cast<std::size_t>(row[k + 1])];
                const double need = minimumGapBetween(c, base, row[k], row[k + 1]);
                double slack = right - left - need;
                if (const int q = personAfter[k + 1]; personBefore >= 0 && q >= 0 && !partnersOfOneUnion(c, personBefore, q)) {
                    slack = std::min(slack, at.x[static_cast<std::size_t>(q)] - at.x[static_cast<std::size_t>(personBefore)] -
                                                minimumGapBetween(c, base, personBefore, q));
                }
                if (slack >= minimum) cuts[r].push_back({(left + right) / 2, slack, centre(row[k]), centre(row[k + 1])});
            }
            if (last != hi) cuts[r].push_back({inf, inf, centre(row.back()), inf});
        }
        if (std::any_of(cuts.begin(), cuts.end(), [](const auto& k) { return k.empty(); })) break;
        auto isLeft = [&](int i, double cutAt) { return at.x[static_cast<std::size_t>(i)] < cutAt; };
        // The widest cut, row after row: the best move reaching each cut of
        // a row is the least of the moves its own gap, the lines to the row
        // above (or, with bands, the nodes next to the cuts on both rows,
        // which hold those lines too) and the best reaching the cut above
        // allow.
        std::vector<std::vector<double>> best(rows.size());
        std::vector<std::vector<int>> from(rows.size());
        // The lines' limit on a move through cut i above and cut j below, in
        // a table: lines from left of the upper cut to right of the lower one
        // shorten by the move; those the other way round must be as long. A
        // line's upper end is left of the cuts above from iOf on, its lower
        // end left of the cuts below from jOf on. Only rows whose best move
        // through cut i is far enough are filled.
        std::vector<double> limits, left, lowered;
        std::vector<std::size_t> iOf, jOf, byUpper;
        auto lineLimits = [&](std::size_t r) {
            const auto& above = cuts[r - 1];
            const auto& here = cuts[r];
            const auto& lines = between[r - 1];
            auto firstRightOf = [&](const std::vector<Cut>& list, int node) {
                return static_cast<std::size_t>(
                    std::upper_bound(list.begin(), list.end(), at.x[static_cast<std::size_t>(node)],
                                     [](double x, const Cut& k) { return x < k.at; }) -
                    list.begin());
            };
            iOf.resize(lines.size());
            jOf.resize(lines.size());
            for (std::size_t k = 0; k < lines.size(); ++k) {
                iOf[k] = firstRightOf(above, lines[k].first);
                jOf[k] = firstRightOf(here, lines[k].second);
            }
            byUpper.resize(lines.size());
            std::iota(byUpper.begin(), byUpper.end(), 0);
            std::sort(byUpper.begin(), byUpper.end(), [&](std::size_t p, std::size_t q) { return iOf[p] < iOf[q]; });
            const std::size_t width = here.size();
            limits.resize(above.size() * width);
            // Going down the cuts above, the lines whose upper end is right
            // of the cut: those whose lower end is left of a cut below limit it.
            left.assign(width, inf);
            for (std::size_t i = above.size(), next = lines.size(); i-- > 0;) {
                for (; next > 0 && iOf[byUpper[next - 1]] > i; --next) {
                    const std::size_t k = byUpper[next - 1];
                    if (jOf[k] == width) continue;
                    const auto [a, b] = lines[k];
                    left[jOf[k]] = std::min(left[jOf[k]], std::max(0.0, centre(a) - centre(b)));
                }
                if (!(best[r - 1][i] >= minimum)) continue;
                double m = inf;
                for (std::size_t j = 0; j < width; ++j) {
                    m = std::min(m, left[j]);
                    limits[i * width + j] = m;
                }
            }
            // Going up them, the lines whose upper end is left of the cut:
            // those whose lower end is right of a cut below limit it.
            lowered.assign(width, inf);
            for (std::size_t i = 0, next = 0; i < above.size(); ++i) {
                for (; next < lines.size() && iOf[byUpper[next]] <= i; ++next) {
                    const std::size_t k = byUpper[next];
                    if (jOf[k] == 0) continue;
                    const auto [a, b] = lines[k];
                    lowered[jOf[k] - 1] = std::min(lowered[jOf[k] - 1], std::max(0.0, centre(b) - centre(a)));
                }
                if (!(best[r - 1][i] >= minimum)) continue;
                double m = inf;
                for (std::size_t j = width; j-- > 0;) {
                    m = std::min(m, lowered[j]);
                    limits[i * width + j] = std::min(limits[i * width + j], m);
                }
            }
        };
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& here = cuts[r];
            best[r].assign(here.size(), -inf);
            from[r].assign(here.size(), -1);
            if (r == 0) {
                for (std::size_t j = 0; j < here.size(); ++j) best[r][j] = here[j].slack;
                continue;
            }
            const auto& above = cuts[r - 1];
            if (!bands) lineLimits(r);
            for (std::size_t i = 0; i < above.size(); ++i) {
                if (!(best[r - 1][i] >= minimum)) continue;  // no cut through here moves far enough
                for (std::size_t j = 0; j < here.size(); ++j) {
                    const double limit = bands ? std::min(above[i].firstRight - here[j].lastLeft,
                                                          here[j].firstRight - above[i].lastLeft)
                                               : limits[i * here.size() + j];
                    const double v = std::min({here[j].slack, best[r - 1][i], limit});
                    if (v > best[r][j]) {
                        best[r][j] = v;
                        from[r][j] = static_cast<int>(i);
                    }
                }
            }
        }
        const auto& lastBest = best.back();
        const auto top = std::max_element(lastBest.begin(), lastBest.end());
        const double move = *top;
        if (!(move >= minimum) || move == inf) break;
        std::vector<double> cutAt(rows.size());
        int j = static_cast<int>(top - lastBest.begin());
        for (std::size_t r = rows.size(); r-- > 0;) {
            cutAt[r] = cuts[r][static_cast<std::size_t>(j)].at;
            if (r > 0) j = from[r][static_cast<std::size_t>(j)];
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int i : rows[r]) {
                if (!isLeft(i, cutAt[r])) at.x[static_cast<std::size_t>(i)] -= move;
            }
        }
        moved = true;
    }
    return moved;
}

}  // namespace genogram::notation
