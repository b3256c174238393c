#include "notation/layout_crossings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "document/queries.h"

namespace genogram::notation {

namespace detail {

using document::isDescentLink;
using document::isPartnerLink;


void collectSegments(const Primitive& p, Point offset, int link, std::vector<LinkSegment>& out) {
    auto add = [&](Point a, Point b) {
        out.push_back({{a.x + offset.x, a.y + offset.y}, {b.x + offset.x, b.y + offset.y}, link});
    };
    switch (p.kind) {
        case Primitive::Kind::group: {
            const Point inner = p.translate ? Point{offset.x + p.translate->x, offset.y + p.translate->y} : offset;
            for (const auto& child : p.children) collectSegments(child, inner, link, out);
            break;
        }
        case Primitive::Kind::line:
        case Primitive::Kind::polyline:
            for (std::size_t i = 1; i < p.points.size(); ++i) add(p.points[i - 1], p.points[i]);
            break;
        case Primitive::Kind::polygon:
            for (std::size_t i = 1; i < p.points.size(); ++i) add(p.points[i - 1], p.points[i]);
            if (p.points.size() > 2) add(p.points.back(), p.points.front());
            break;
        case Primitive::Kind::path: {
            Point at{}, start{};
            for (const auto& s : p.path) {
                switch (s.op) {
                    case PathStep::Op::move:
                        at = start = s.to;
                        break;
                    case PathStep::Op::line:
                    case PathStep::Op::arc:
                        add(at, s.to);
                        at = s.to;
                        break;
                    case PathStep::Op::quad:  // a bridge: its two legs through the control point
                        add(at, s.control);
                        add(s.control, s.to);
                        at = s.to;
                        break;
                    case PathStep::Op::close:
                        add(at, start);
                        at = start;
                        break;
                }
            }
            break;
        }
        default:
            break;
    }
}



std::vector<LinkInfo> linkInfos(const std::vector<document::LinkPtr>& links) {
    std::vector<LinkInfo> out(links.size());
    std::unordered_map<std::string_view, int> numbers;
    auto number = [&](std::string_view id) { return numbers.emplace(id, static_cast<int>(numbers.size())).first->second; };
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& l = *links[i];
        if (isPartnerLink(l)) {
            out[i] = {LinkRole::couple, number(l.target)};
        } else if (isDescentLink(l)) {
            out[i] = {LinkRole::child, number(l.source)};
        }
    }
    return out;
}

// Never compared: a child line and the couple line ending at the union point
// it hangs from, nor the couple lines of one union point (the slashes of a
// divorce, drawn with one partner's line, cut the other's on purpose).
bool skipPair(const LinkInfo& a, const LinkInfo& b) {
    return a.role != LinkRole::other && b.role != LinkRole::other && a.unionEnd == b.unionEnd &&
           (a.role == LinkRole::couple || b.role == LinkRole::couple);
}

int orientation(Point a, Point b, Point c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool properCrossing(const LinkSegment& s, const LinkSegment& t) {
    const int o1 = orientation(s.a, s.b, t.a), o2 = orientation(s.a, s.b, t.b);
    if (o1 == 0 || o2 == 0 || o1 == o2) return false;
    const int o3 = orientation(t.a, t.b, s.a), o4 = orientation(t.a, t.b, s.b);
    return o3 != 0 && o4 != 0 && o3 != o4;
}


// Counts crossing pairs: couple crossings when either line is a couple line,
// filiation crossings otherwise.
struct CrossingTally {
    explicit CrossingTally(const std::vector<LinkInfo>& infos) : infos(infos) {}
    void consider(const LinkSegment& s, const LinkSegment& t) {
        if (s.link == t.link) return;
        const auto& a = infos[static_cast<std::size_t>(s.link)];
        const auto& b = infos[static_cast<std::size_t>(t.link)];
        if (skipPair(a, b) || !properCrossing(s, t)) return;
        if (a.role == LinkRole::couple || b.role == LinkRole::couple) {
            ++conj;
        } else {
            ++fil;
        }
    }
    const std::vector<LinkInfo>& infos;
    long fil = 0;
    long conj = 0;
};

// Most lines of the notation are horizontal or vertical. Two parallel
// segments never cross properly, so only horizontal × vertical pairs and
// pairs with a slanted segment remain. The first are found by a sweep along x
// over the horizontal segments: at one x, horizontal segments ending there
// leave first (kind 0), then the vertical ones are tested (kind 1), then the
// horizontal ones starting there enter (kind 2), so only strict crossings are
// seen. The order of events of the same x and kind changes nothing.

enum class Shape : std::uint8_t { point, horizontal, vertical, slanted };
Shape shapeOf(const LinkSegment& s) {
    if (s.a == s.b) return Shape::point;  // a point crosses nothing
    if (s.a.y == s.b.y) return Shape::horizontal;
    if (s.a.x == s.b.x) return Shape::vertical;
    return Shape::slanted;
}


long inversions(std::vector<double>& values, std::vector<double>& room) {
    std::vector<double>& a = values;
    if (a.size() < 2) return 0;
    room.resize(a.size());
    long count = 0;
    for (std::size_t width = 1; width < a.size(); width *= 2) {
        for (std::size_t lo = 0; lo < a.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (a[j] < a[i]) {
                    count += static_cast<long>(mid - i);
                    room[k++] = a[j++];
                } else {
                    room[k++] = a[i++];
                }
            }
            while (i < mid) room[k++] = a[i++];
            while (j < hi) room[k++] = a[j++];
        }
        a.swap(room);
    }
    return count;
}

void addSweepEvents(const LinkSegment& s, int index, std::vector<SweepEvent>& byX, std::vector<SweepEvent>& byY) {
    switch (shapeOf(s)) {
        case Shape::horizontal:
            byX.emplace_back(std::min(s.a.x, s.b.x), 2, index, s.link);
            byX.emplace_back(std::max(s.a.x, s.b.x), 0, index, s.link);
            byY.emplace_back(s.a.y, 0, index, s.link);
            break;
        case Shape::vertical:
            byX.emplace_back(s.a.x, 1, index, s.link);
            break;
        default:
            break;
    }
}

// A Fenwick tree of counts over the compressed heights, in a list it is lent.
class HeightCounts {
public:
    HeightCounts(std::vector<long>& tree, std::size_t n) : tree_(tree) { tree_.assign(n + 1, 0); }
    void add(std::size_t i, int delta) {
        for (++i; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    // The count over [0, i).
    long below(std::size_t i) const {
        long sum = 0;
        for (; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return sum;
    }

private:
    std::vector<long>& tree_;
};

// Proper crossings of horizontal with vertical segments, by the classes (0 or
// 1) of the horizontal and of the vertical one: out[h][v]. The sweep along x
// takes `byX` (sorted by `sweepsBefore`) and the distinct heights, sorted;
// a vertical segment counts the horizontal ones under the sweep line whose
// height lies strictly between its ends, without listing them, so a drawing
// full of crossings costs no more than one without.
using ClassCounts = std::array<std::array<long, 2>, 2>;
template <typename ClassOf>
ClassCounts countHorizontalVertical(const std::vector<LinkSegment>& segments, const std::vector<SweepEvent>& byX,
                                    const std::vector<double>& heights, ClassOf classOf, CountRoom& room) {
    ClassCounts out{};
    std::array<HeightCounts, 2> active{HeightCounts(room.below[0], heights.size()),
                                       HeightCounts(room.below[1], heights.size())};
    auto heightIndex = [&](double y) {
        return static_cast<std::size_t>(std::lower_bound(heights.begin(), heights.end(), y) - heights.begin());
    };
    for (const auto& e : byX) {
        const auto& s = segments[static_cast<std::size_t>(e.segment)];
        const int c = classOf(e.segment);
        if (e.kind() != 1) {
            active[static_cast<std::size_t>(c)].add(heightIndex(s.a.y), e.kind() == 2 ? 1 : -1);
            continue;
        }
        const double lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
        const auto from = static_cast<std::size_t>(std::upper_bound(heights.begin(), heights.end(), lo) - heights.begin());
        const auto to = heightIndex(hi);
        if (from >= to) continue;
        for (std::size_t h = 0; h < 2; ++h) {
            out[h][static_cast<std::size_t>(c)] += active[h].below(to) - active[h].below(from);
        }
    }
    return out;
}

// The same count for a few segments, pair by pair, or by the sweep when they
// are many.
template <typename ClassOf>
ClassCounts countHorizontalVertical(const std::vector<LinkSegment>& segments, const std::vector<int>& members,
                                    ClassOf classOf, CountRoom& room) {
    ClassCounts out{};
    std::vector<int>& horizontal = room.horizontal;
    std::vector<int>& vertical = room.vertical;
    horizontal.clear();
    vertical.clear();
    for (int i : members) {
        const Shape shape = shapeOf(segments[static_cast<std::size_t>(i)]);
        if (shape == Shape::horizontal) horizontal.push_back(i);
        if (shape == Shape::vertical) vertical.push_back(i);
    }
    if (horizontal.size() * vertical.size() <= 256) {
        for (int h : horizontal) {
            for (int v : vertical) {
                if (properCrossing(segments[static_cast<std::size_t>(h)], segments[static_cast<std::size_t>(v)])) {
                    ++out[static_cast<std::size_t>(classOf(h))][static_cast<std::size_t>(classOf(v))];
                }
            }
        }
        return out;
    }
    std::vector<SweepEvent> byX, byY;
    for (int i : members) addSweepEvents(segments[static_cast<std::size_t>(i)], i, byX, byY);
    std::sort(byX.begin(), byX.end(), sweepsBefore);
    std::vector<double> heights;
    for (const auto& e : byY) heights.push_back(e.at);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return countHorizontalVertical(segments, byX, heights, classOf, room);
}

// Proper crossings between members of a group of which at least one is
// slanted, among the pairs `counted` accepts, each pair once.
template <typename Counted>
long slantedPairsWithin(const std::vector<LinkSegment>& segments, const std::vector<int>& members, Counted counted,
                        CountWork& work) {
    long n = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& si = segments[static_cast<std::size_t>(members[i])];
        if (shapeOf(si) != Shape::slanted) continue;
        if (!work.spend(static_cast<long long>(members.size()))) return n;
        for (std::size_t j = 0; j < members.size(); ++j) {
            if (j == i) continue;
            const auto& sj = segments[static_cast<std::size_t>(members[j])];
            // A slanted pair is seen from its first member only.
            if (shapeOf(sj) == Shape::slanted && j < i) continue;
            if (counted(members[i], members[j]) && properCrossing(si, sj)) ++n;
        }
    }
    return n;
}

// Slanted segments (bridges, twins lines) against all others, without the
// exclusions (taken away by the caller). When they are many, each kind of
// partner is grouped so that a long slanted line over a crowded row costs a
// few binary searches:
//  - vertical segments by their pair of end heights: along a slanted line the
//    heights strictly between them form one interval of x;
//  - horizontal segments by height: the line meets each height at one x;
//  - slanted segments by their pair of end heights: two with the same ends'
//    heights cross exactly when their ends stand in opposite orders, an
//    inversion count; the others are compared in a grid.
// Where a computed x falls within a rounding margin of an end, the segments
// there are tested one by one, so the count is the plain definition's.
template <typename InfoOf>
void countSlanted(const std::vector<LinkSegment>& segments, const SweepEvents& events,
                  const std::vector<double>& heights, CrossingTally& tally, InfoOf info, CountWork& work) {
    auto segment = [&](int i) -> const LinkSegment& { return segments[static_cast<std::size_t>(i)]; };
    auto isCouple = [&](int i) { return info(i).role == LinkRole::couple ? 1 : 0; };
    std::vector<int> slanted;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (shapeOf(segments[i]) == Shape::slanted) slanted.push_back(static_cast<int>(i));
    }
    if (slanted.empty()) return;
    auto addPair = [&](int slantedOne, long withCouple, long withOther) {
        if (isCouple(slantedOne) != 0) {
            tally.conj += withCouple + withOther;
        } else {
            tally.conj += withCouple;
            tally.fil += withOther;
        }
    };
    // One segment tested against the slanted one, counted when they cross.
    auto testPair = [&](int slantedOne, int other) {
        if (properCrossing(segment(slantedOne), segment(other))) addPair(slantedOne, isCouple(other), 1 - isCouple(other));
    };
    auto margin = [](double a, double b) { return 1e-7 * (1 + std::abs(a) + std::abs(b)); };
    // Ends of a slanted segment: p has the smaller x.
    auto ends = [&](int i) {
        const auto& sg = segment(i);
        return sg.a.x < sg.b.x ? std::pair{sg.a, sg.b} : std::pair{sg.b, sg.a};
    };
    // The x where the segment's line is at height y.
    auto xAt = [&](int i, double y) {
        const auto [p, q] = ends(i);
        return p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    };

    // A few slanted segments (the twins lines of a family): each against the
    // vertical segments within its x range and the horizontal ones within its
    // y range, one by one.
    if (slanted.size() <= 64) {
        std::vector<int> columns, rows;
        for (const auto& e : events.byX) {
            if (e.kind() == 1) columns.push_back(e.segment);
        }
        rows.reserve(events.byY.size());
        for (const auto& e : events.byY) rows.push_back(e.segment);
        for (int d : slanted) {
            if (!work.complete()) return;
            const auto& sd = segment(d);
            const double x0 = std::min(sd.a.x, sd.b.x), x1 = std::max(sd.a.x, sd.b.x);
            const double y0 = std::min(sd.a.y, sd.b.y), y1 = std::max(sd.a.y, sd.b.y);
            auto v = std::lower_bound(columns.begin(), columns.end(), x0,
                                      [&](int i, double x) { return segment(i).a.x < x; });
            for (; v != columns.end() && segment(*v).a.x <= x1; ++v) {
                work.spend(1);
                testPair(d, *v);
            }
            auto h = std::lower_bound(rows.begin(), rows.end(), y0, [&](int i, double y) { return segment(i).a.y < y; });
            for (; h != rows.end() && segment(*h).a.y <= y1; ++h) {
                work.spend(1);
                testPair(d, *h);
            }
        }
    } else {
        // Vertical segments by (low end, high end), each group sorted by x, with
        // the running count of couple lines.
        struct Column {
            double x;
            int segment;
        };
        struct VerticalBand {
            double lo, hi;
            std::vector<Column> columns;
            std::vector<int> couplesBefore;  // couple lines among the first k columns
        };
        std::vector<VerticalBand> verticalBands;
        {
            std::vector<std::pair<std::pair<double, double>, Column>> keyed;
            for (const auto& e : events.byX) {
                if (e.kind() != 1) continue;
                const auto& sg = segment(e.segment);
                keyed.push_back({{std::min(sg.a.y, sg.b.y), std::max(sg.a.y, sg.b.y)}, {sg.a.x, e.segment}});
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
            for (const auto& [band, column] : keyed) {
                if (verticalBands.empty() || verticalBands.back().lo != band.first || verticalBands.back().hi != band.second) {
                    verticalBands.push_back({band.first, band.second, {}, {0}});
                }
                auto& vb = verticalBands.back();
                vb.columns.push_back(column);  // byX is sorted by x, so each band is too
                vb.couplesBefore.push_back(vb.couplesBefore.back() + isCouple(column.segment));
            }
        }
        // Horizontal segments by height: their left and right ends sorted, per height.
        struct Level {
            std::vector<Column> starts, endsAt;
            std::vector<int> couplesInStarts, couplesInEnds;  // running counts
        };
        std::vector<Level> levels(heights.size());
        for (const auto& e : events.byX) {
            if (e.kind() == 1) continue;
            const auto& sg = segment(e.segment);
            auto& level = levels[static_cast<std::size_t>(std::lower_bound(heights.begin(), heights.end(), sg.a.y) - heights.begin())];
            (e.kind() == 2 ? level.starts : level.endsAt).push_back({e.at, e.segment});
        }
        for (auto& level : levels) {
            for (auto* list : {&level.starts, &level.endsAt}) {
                auto& running = list == &level.starts ? level.couplesInStarts : level.couplesInEnds;
                running.assign(1, 0);
                for (const auto& col : *list) running.push_back(running.back() + isCouple(col.segment));
            }
        }
        auto firstAtOrAfter = [](const std::vector<Column>& list, double x) {
            return static_cast<std::size_t>(
                std::lower_bound(list.begin(), list.end(), x, [](const Column& c, double v) { return c.x < v; }) - list.begin());
        };
        auto firstAfter = [](const std::vector<Column>& list, double x) {
            return static_cast<std::size_t>(
                std::upper_bound(list.begin(), list.end(), x, [](double v, const Column& c) { return v < c.x; }) - list.begin());
        };

        for (int d : slanted) {
            if (!work.spend(static_cast<long long>(verticalBands.size()) + 1)) return;
            const auto [p, q] = ends(d);
            const double ylo = std::min(p.y, q.y), yhi = std::max(p.y, q.y);
            // Against vertical segments.
            for (const auto& vb : verticalBands) {
                if (vb.lo >= yhi || vb.hi <= ylo) continue;
                const double xa = xAt(d, std::max(vb.lo, ylo)), xb = xAt(d, std::min(vb.hi, yhi));
                const double lo = std::max(p.x, std::min(xa, xb)), hi = std::min(q.x, std::max(xa, xb));
                const double m = margin(p.x, q.x);
                const std::size_t from = firstAtOrAfter(vb.columns, lo - m), to = firstAfter(vb.columns, hi + m);
                if (from >= to) continue;
                // Surely crossing: strictly inside the margins.
                const std::size_t sureFrom = std::max(from, firstAfter(vb.columns, lo + m));
                const std::size_t sureTo = std::min(to, std::max(sureFrom, firstAtOrAfter(vb.columns, hi - m)));
                if (sureFrom < sureTo) {
                    const long couples = vb.couplesBefore[sureTo] - vb.couplesBefore[sureFrom];
                    addPair(d, couples, static_cast<long>(sureTo - sureFrom) - couples);
                }
                for (std::size_t k = from; k < to; ++k) {
                    if (k == sureFrom && sureFrom < sureTo) k = sureTo;
                    if (k >= to) break;
                    work.spend(1);
                    testPair(d, vb.columns[k].segment);
                }
            }
            // Against horizontal segments at heights strictly between its ends.
            const auto firstLevel = std::upper_bound(heights.begin(), heights.end(), ylo) - heights.begin();
            const auto lastLevel = std::lower_bound(heights.begin(), heights.end(), yhi) - heights.begin();
            for (auto h = firstLevel; h < lastLevel; ++h) {
                work.spend(1);
                const auto& level = levels[static_cast<std::size_t>(h)];
                const double x = xAt(d, heights[static_cast<std::size_t>(h)]);
                const double m = margin(p.x, q.x);
                // Sure: left end before x - m and right end after x + m: those
                // starting before x - m, less those ending before it, less those
                // ending within the margin (tested below with the others there).
                const std::size_t started = firstAtOrAfter(level.starts, x - m);
                const std::size_t ended = firstAtOrAfter(level.endsAt, x - m);
                const std::size_t endedInMargin = firstAfter(level.endsAt, x + m);
                long couples = level.couplesInStarts[started] - level.couplesInEnds[ended];
                long all = static_cast<long>(started) - static_cast<long>(ended);
                for (std::size_t k = ended; k < endedInMargin; ++k) {
                    work.spend(1);
                    const int t = level.endsAt[k].segment;
                    const auto& st = segment(t);
                    if (std::min(st.a.x, st.b.x) >= x - m) continue;  // started in the margin: tested below
                    --all;
                    couples -= isCouple(t);
                    testPair(d, t);
                }
                addPair(d, couples, all - couples);
                for (std::size_t k = started; k < level.starts.size() && level.starts[k].x <= x + m; ++k) {
                    work.spend(1);
                    const int t = level.starts[k].segment;
                    testPair(d, t);
                }
            }
        }
    }

    // Slanted against slanted: by bands of the same end heights, an inversion
    // count per band; pairs from different bands in a uniform grid.
    struct Leg {
        double ylo, yhi, top, bottom;  // x at the low and at the high end
        int segment;
    };
    std::vector<Leg> legs;
    legs.reserve(slanted.size());
    for (int d : slanted) {
        const auto& sg = segment(d);
        const bool aLow = sg.a.y < sg.b.y;
        legs.push_back({std::min(sg.a.y, sg.b.y), std::max(sg.a.y, sg.b.y), aLow ? sg.a.x : sg.b.x,
                        aLow ? sg.b.x : sg.a.x, d});
    }
    std::sort(legs.begin(), legs.end(), [](const Leg& l, const Leg& r) {
        return std::tie(l.ylo, l.yhi, l.top, l.bottom, l.segment) < std::tie(r.ylo, r.yhi, r.top, r.bottom, r.segment);
    });
    std::vector<int> bandOf(legs.size());
    for (std::size_t lo = 0, band = 0; lo < legs.size(); ++band) {
        std::size_t hi = lo;
        while (hi < legs.size() && legs[hi].ylo == legs[lo].ylo && legs[hi].yhi == legs[lo].yhi) ++hi;
        for (std::size_t k = lo; k < hi; ++k) bandOf[k] = static_cast<int>(band);
        if (hi - lo >= 2) {
            // Sorted by the top x: a pair crosses when the later (strictly
            // greater top) has a strictly smaller bottom.
            std::vector<double> bottoms;
            for (std::size_t k = lo; k < hi; ++k) bottoms.push_back(legs[k].bottom);
            std::sort(bottoms.begin(), bottoms.end());
            bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
            std::vector<long> trees[2];
            std::array<HeightCounts, 2> seen{HeightCounts(trees[0], bottoms.size()), HeightCounts(trees[1], bottoms.size())};
            long seenCount[2] = {0, 0};
            for (std::size_t g = lo; g < hi;) {
                std::size_t gEnd = g;
                while (gEnd < hi && legs[gEnd].top == legs[g].top) ++gEnd;
                for (std::size_t k = g; k < gEnd; ++k) {
                    const auto rank = static_cast<std::size_t>(
                        std::upper_bound(bottoms.begin(), bottoms.end(), legs[k].bottom) - bottoms.begin());
                    const long couples = seenCount[1] - seen[1].below(rank);
                    const long others = seenCount[0] - seen[0].below(rank);
                    addPair(legs[k].segment, couples, others);
                }
                for (std::size_t k = g; k < gEnd; ++k) {
                    const auto rank = static_cast<std::size_t>(
                        std::lower_bound(bottoms.begin(), bottoms.end(), legs[k].bottom) - bottoms.begin());
                    const int c = isCouple(legs[k].segment);
                    seen[static_cast<std::size_t>(c)].add(rank, 1);
                    ++seenCount[c];
                }
                g = gEnd;
            }
        }
        lo = hi;
    }
    // Different bands: each listed in every cell its box touches, a pair
    // tested only in the first cell (lowest column, then row) both share.
    constexpr double kCellW = 120, kCellH = 60;
    struct Box {
        long x0, x1, y0, y1;
    };
    auto boxOf = [&](const LinkSegment& sg) {
        return Box{static_cast<long>(std::floor(std::min(sg.a.x, sg.b.x) / kCellW)),
                   static_cast<long>(std::floor(std::max(sg.a.x, sg.b.x) / kCellW)),
                   static_cast<long>(std::floor(std::min(sg.a.y, sg.b.y) / kCellH)),
                   static_cast<long>(std::floor(std::max(sg.a.y, sg.b.y) / kCellH))};
    };
    // Entries name a leg by its place in `legs`.
    std::vector<std::pair<std::pair<long, long>, int>> entries;
    std::vector<Box> boxes(legs.size());
    const bool oneBand = !legs.empty() && bandOf.back() == 0;
    for (std::size_t k = 0; k < legs.size() && !oneBand; ++k) {
        const Box b = boxOf(segment(legs[k].segment));
        boxes[k] = b;
        // Each entry is sorted: about twenty comparisons.
        if (!work.spend(20 * (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1))) return;
        for (long cx = b.x0; cx <= b.x1; ++cx) {
            for (long cy = b.y0; cy <= b.y1; ++cy) entries.push_back({{cx, cy}, static_cast<int>(k)});
        }
    }
    std::sort(entries.begin(), entries.end());
    for (std::size_t lo = 0; lo < entries.size();) {
        std::size_t hi = lo;
        while (hi < entries.size() && entries[hi].first == entries[lo].first) ++hi;
        const auto [cx, cy] = entries[lo].first;
        if (!work.spend(static_cast<long long>((hi - lo) * (hi - lo) / 2))) return;
        for (std::size_t i = lo; i < hi; ++i) {
            const auto ki = static_cast<std::size_t>(entries[i].second);
            for (std::size_t j = i + 1; j < hi; ++j) {
                const auto kj = static_cast<std::size_t>(entries[j].second);
                if (bandOf[ki] == bandOf[kj]) continue;
                const auto& bi = boxes[ki];
                const auto& bj = boxes[kj];
                if (std::max(bi.x0, bj.x0) != cx || std::max(bi.y0, bj.y0) != cy) continue;
                testPair(legs[ki].segment, legs[kj].segment);
            }
        }
        lo = hi;
    }
}

std::pair<long, long> countSorted(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                  const SweepEvents& events, CountWork& work, CountRoom* lent) {
    CountRoom own;
    CountRoom& room = lent != nullptr ? *lent : own;
    CrossingTally tally(infos);
    // The sweeps cost about a comparison per event and level.
    work.spend(static_cast<long long>(events.byX.size() + events.byY.size()) * 8);
    auto segment = [&](int i) -> const LinkSegment& { return segments[static_cast<std::size_t>(i)]; };
    auto info = [&](int i) -> const LinkInfo& { return infos[static_cast<std::size_t>(segment(i).link)]; };

    // Horizontal against vertical: every proper crossing counted by the
    // sweep, then the pairs that are never compared taken away — two pieces
    // of one link, and a child line against a couple line ending at the union
    // point it hangs from (found within each link and each union point).
    std::vector<double>& heights = room.heights;
    heights.clear();
    for (const auto& e : events.byY) {
        if (heights.empty() || heights.back() != e.at) heights.push_back(e.at);
    }
    const auto all = countHorizontalVertical(segments, events.byX, heights,
                                             [&](int i) { return info(i).role == LinkRole::couple ? 1 : 0; }, room);
    tally.fil += all[0][0];
    tally.conj += all[0][1] + all[1][0] + all[1][1];
    // Each link's pieces: a run of the list when the links come one after
    // the other, as the drawing collects them (else sorted into runs).
    std::vector<int>& bySource = room.bySource;
    bySource.resize(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) bySource[i] = static_cast<int>(i);
    if (!std::is_sorted(segments.begin(), segments.end(),
                        [](const LinkSegment& a, const LinkSegment& b) { return a.link < b.link; })) {
        std::stable_sort(bySource.begin(), bySource.end(), [&](int a, int b) { return segment(a).link < segment(b).link; });
    }
    std::vector<std::pair<std::size_t, std::size_t>>& runOfLink = room.runOfLink;
    runOfLink.assign(infos.size(), {0, 0});
    for (std::size_t lo = 0; lo < bySource.size();) {
        std::size_t hi = lo;
        const int link = segment(bySource[lo]).link;
        while (hi < bySource.size() && segment(bySource[hi]).link == link) ++hi;
        runOfLink[static_cast<std::size_t>(link)] = {lo, hi};
        lo = hi;
    }
    std::vector<int>& members = room.members;
    members.clear();
    std::vector<long>& ownPairs = room.own;  // horizontal-vertical pairs within each link
    ownPairs.assign(infos.size(), 0);
    auto addRun = [&](std::size_t link) {
        const auto [lo, hi] = runOfLink[link];
        members.insert(members.end(), bySource.begin() + static_cast<std::ptrdiff_t>(lo),
                       bySource.begin() + static_cast<std::ptrdiff_t>(hi));
    };
    for (std::size_t link = 0; link < infos.size(); ++link) {
        if (runOfLink[link].second - runOfLink[link].first < 2) continue;
        members.clear();
        addRun(link);
        if (!work.spend(static_cast<long long>(members.size()))) return {tally.fil, tally.conj};
        const auto within = countHorizontalVertical(segments, members, [](int) { return 0; }, room);
        const long slantedOwn = slantedPairsWithin(segments, members, [](int, int) { return true; }, work);
        ownPairs[link] = within[0][0];
        (infos[link].role == LinkRole::couple ? tally.conj : tally.fil) -= within[0][0] + slantedOwn;
    }
    // The child and couple lines of each union point, links grouped by a
    // counting sort on the union's number.
    int unions = 0;
    for (const auto& li : infos) {
        if (li.role != LinkRole::other) unions = std::max(unions, li.unionEnd + 1);
    }
    std::vector<int>& firstOfUnion = room.firstOfUnion;
    std::vector<int>& linksByUnion = room.linksByUnion;
    firstOfUnion.assign(static_cast<std::size_t>(unions) + 1, 0);
    for (const auto& li : infos) {
        if (li.role != LinkRole::other) ++firstOfUnion[static_cast<std::size_t>(li.unionEnd) + 1];
    }
    for (std::size_t u = 0; u < static_cast<std::size_t>(unions); ++u) firstOfUnion[u + 1] += firstOfUnion[u];
    linksByUnion.resize(static_cast<std::size_t>(firstOfUnion.back()));
    {
        std::vector<int>& fill = room.fill;
        fill.assign(firstOfUnion.begin(), firstOfUnion.end() - 1);
        for (std::size_t link = 0; link < infos.size(); ++link) {
            if (infos[link].role == LinkRole::other) continue;
            linksByUnion[static_cast<std::size_t>(fill[static_cast<std::size_t>(infos[link].unionEnd)]++)] =
                static_cast<int>(link);
        }
    }
    for (std::size_t u = 0; u < static_cast<std::size_t>(unions); ++u) {
        int couples = 0;
        bool child = false;
        long ownOfCouples = 0;
        members.clear();
        for (int k = firstOfUnion[u]; k < firstOfUnion[u + 1]; ++k) {
            const auto link = static_cast<std::size_t>(linksByUnion[static_cast<std::size_t>(k)]);
            if (runOfLink[link].first == runOfLink[link].second) continue;
            if (infos[link].role == LinkRole::couple) {
                ++couples;
                ownOfCouples += ownPairs[link];
            } else {
                child = true;
            }
            addRun(link);
        }
        if (couples == 0 || (!child && couples < 2)) continue;
        if (!work.spend(static_cast<long long>(members.size()))) return {tally.fil, tally.conj};
        const auto pairs = countHorizontalVertical(segments, members,
                                                   [&](int i) { return info(i).role == LinkRole::couple ? 1 : 0; }, room);
        // Couple with child lines, and couple lines with each other (less
        // the pairs within one line, taken off above).
        tally.conj -= pairs[0][1] + pairs[1][0] + (couples >= 2 ? pairs[1][1] - ownOfCouples : 0);
        tally.conj -= slantedPairsWithin(segments, members, [&](int i, int j) {
            const auto& a = segment(i);
            const auto& b = segment(j);
            return a.link != b.link && (info(i).role == LinkRole::couple || info(j).role == LinkRole::couple);
        }, work);
    }

    countSlanted(segments, events, heights, tally, info, work);
    return {tally.fil, tally.conj};
}

// The count from scratch, handing back the sorted events.
std::pair<long, long> crossingsWith(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                    SweepEvents& events, CountWork& work, CountRoom* room) {
    events = {};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        addSweepEvents(segments[i], static_cast<int>(i), events.byX, events.byY);
    }
    std::sort(events.byX.begin(), events.byX.end(), sweepsBefore);
    std::sort(events.byY.begin(), events.byY.end(), sweepsBefore);
    return countSorted(segments, infos, events, work, room);
}

// The count from scratch; all pairs compared one by one when asked (the
// definition the sweep must agree with).
std::pair<long, long> crossingsWith(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                    bool allPairs) {
    if (allPairs) {
        CrossingTally tally(infos);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            for (std::size_t j = i + 1; j < segments.size(); ++j) tally.consider(segments[i], segments[j]);
        }
        return {tally.fil, tally.conj};
    }
    SweepEvents events;
    CountWork work;
    return crossingsWith(segments, infos, events, work);
}

}  // namespace detail

std::pair<long, long> countCrossings(const std::vector<LinkSegment>& segments,
                                     const std::vector<document::LinkPtr>& links, bool allPairs) {
    return detail::crossingsWith(segments, detail::linkInfos(links), allPairs);
}

}  // namespace genogram::notation
