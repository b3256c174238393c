#include "notation/layout_search.h"

#include "notation/layout_compaction.h"
#include "notation/layout_crossing_reduction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "notation/geometry.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"

namespace genogram::notation {

using document::isDescentLink;
using document::isPartnerLink;

double layoutScore(const LayoutMeasures& m) {
    return 3 * (m.fil + m.conj) + m.enj + 2 * m.fra + m.etr + 2 * m.larg + 3 * m.inv;
}

namespace {


// --- Segments ---------------------------------------------------------------------------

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

enum class LinkRole : std::uint8_t { other, couple, child };

struct LinkInfo {
    LinkRole role = LinkRole::other;
    int unionEnd = -1;  // couple: its union point; child: its source (a number per id)
};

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

// Never compared: a child line and the couple line ending at the union point it hangs from.
bool skipPair(const LinkInfo& a, const LinkInfo& b) {
    return (a.role == LinkRole::child && b.role == LinkRole::couple && a.unionEnd == b.unionEnd) ||
           (b.role == LinkRole::child && a.role == LinkRole::couple && a.unionEnd == b.unionEnd);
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
struct SweepEvent {
    SweepEvent() = default;
    SweepEvent(double at, int kind, int segment, int link)
        : at(at), segment(segment), kindAndLink(static_cast<std::uint32_t>(kind) << 30 | static_cast<std::uint32_t>(link)) {}
    double at;
    int segment;                // place in the segment list
    std::uint32_t kindAndLink;  // the kind in the two high bits: 16 bytes an event
    int kind() const { return static_cast<int>(kindAndLink >> 30); }
    int link() const { return static_cast<int>(kindAndLink & 0x3fffffffU); }
};
// A function object, so sorts and merges inline the comparison.
struct SweepsBefore {
    bool operator()(const SweepEvent& a, const SweepEvent& b) const {
        return a.at < b.at || (a.at == b.at && (a.kindAndLink >> 30) < (b.kindAndLink >> 30));
    }
};
constexpr SweepsBefore sweepsBefore;

enum class Shape : std::uint8_t { point, horizontal, vertical, slanted };
Shape shapeOf(const LinkSegment& s) {
    if (s.a == s.b) return Shape::point;  // a point crosses nothing
    if (s.a.y == s.b.y) return Shape::horizontal;
    if (s.a.x == s.b.x) return Shape::vertical;
    return Shape::slanted;
}

// The sweep events along x, and the horizontal segments by height (kind 0),
// each sorted by `sweepsBefore`.
struct SweepEvents {
    std::vector<SweepEvent> byX;
    std::vector<SweepEvent> byY;
};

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

std::pair<long, long> countSorted(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                  const SweepEvents& events) {
    CrossingTally tally(infos);
    auto segment = [&](int i) -> const LinkSegment& { return segments[static_cast<std::size_t>(i)]; };
    // The heights of the horizontal segments, each segment's among them, and
    // the segments under the sweep line as a list per height (linked through
    // `next`/`previous`, so entering and leaving cost the same at any size).
    std::vector<double> heights;
    std::vector<int> heightOf(segments.size(), -1), next(segments.size(), -1), previous(segments.size(), -1);
    for (const auto& e : events.byY) {
        if (heights.empty() || heights.back() != e.at) heights.push_back(e.at);
        heightOf[static_cast<std::size_t>(e.segment)] = static_cast<int>(heights.size()) - 1;
    }
    std::vector<int> first(heights.size(), -1);
    for (const auto& e : events.byX) {
        const auto i = static_cast<std::size_t>(e.segment);
        if (e.kind() == 2) {
            int& head = first[static_cast<std::size_t>(heightOf[i])];
            next[i] = head;
            previous[i] = -1;
            if (head >= 0) previous[static_cast<std::size_t>(head)] = e.segment;
            head = e.segment;
        } else if (e.kind() == 0) {
            if (previous[i] >= 0) {
                next[static_cast<std::size_t>(previous[i])] = next[i];
            } else {
                first[static_cast<std::size_t>(heightOf[i])] = next[i];
            }
            if (next[i] >= 0) previous[static_cast<std::size_t>(next[i])] = previous[i];
        } else {
            // The horizontal segments strictly between the two ends.
            const auto& s = segment(e.segment);
            const double lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
            auto h = std::upper_bound(heights.begin(), heights.end(), lo);
            for (; h != heights.end() && *h < hi; ++h) {
                for (int k = first[static_cast<std::size_t>(h - heights.begin())]; k >= 0;
                     k = next[static_cast<std::size_t>(k)]) {
                    tally.consider(s, segment(k));
                }
            }
        }
    }
    std::vector<int> slanted;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (shapeOf(segments[i]) == Shape::slanted) slanted.push_back(static_cast<int>(i));
    }
    if (slanted.empty()) return {tally.fil, tally.conj};

    // A slanted segment against the straight ones: the vertical segments
    // within its x range and the horizontal ones within its y range.
    std::vector<int> byX, byY;
    for (const auto& e : events.byX) {
        if (e.kind() == 1) byX.push_back(e.segment);
    }
    byY.reserve(events.byY.size());
    for (const auto& e : events.byY) byY.push_back(e.segment);
    for (int d : slanted) {
        const auto& sd = segment(d);
        const double x0 = std::min(sd.a.x, sd.b.x), x1 = std::max(sd.a.x, sd.b.x);
        const double y0 = std::min(sd.a.y, sd.b.y), y1 = std::max(sd.a.y, sd.b.y);
        auto v = std::lower_bound(byX.begin(), byX.end(), x0, [&](int i, double x) { return segment(i).a.x < x; });
        for (; v != byX.end() && segment(*v).a.x <= x1; ++v) tally.consider(sd, segment(*v));
        auto h = std::lower_bound(byY.begin(), byY.end(), y0, [&](int i, double y) { return segment(i).a.y < y; });
        for (; h != byY.end() && segment(*h).a.y <= y1; ++h) tally.consider(sd, segment(*h));
    }

    // Slanted against slanted, in a uniform grid: each listed in every cell its
    // box touches, a pair tested only in the first cell (lowest column, then
    // row) shared by both boxes, so it is counted once.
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
    // Entries name a slanted segment by its place in `slanted`.
    std::vector<std::pair<std::pair<long, long>, int>> entries;
    std::vector<Box> boxes(slanted.size());
    for (std::size_t k = 0; k < slanted.size(); ++k) {
        const Box b = boxOf(segment(slanted[k]));
        boxes[k] = b;
        for (long cx = b.x0; cx <= b.x1; ++cx) {
            for (long cy = b.y0; cy <= b.y1; ++cy) entries.push_back({{cx, cy}, static_cast<int>(k)});
        }
    }
    std::sort(entries.begin(), entries.end());
    for (std::size_t lo = 0; lo < entries.size();) {
        std::size_t hi = lo;
        while (hi < entries.size() && entries[hi].first == entries[lo].first) ++hi;
        const auto [cx, cy] = entries[lo].first;
        for (std::size_t i = lo; i < hi; ++i) {
            const auto& bi = boxes[static_cast<std::size_t>(entries[i].second)];
            for (std::size_t j = i + 1; j < hi; ++j) {
                const auto& bj = boxes[static_cast<std::size_t>(entries[j].second)];
                if (std::max(bi.x0, bj.x0) != cx || std::max(bi.y0, bj.y0) != cy) continue;
                tally.consider(segment(slanted[static_cast<std::size_t>(entries[i].second)]),
                               segment(slanted[static_cast<std::size_t>(entries[j].second)]));
            }
        }
        lo = hi;
    }
    return {tally.fil, tally.conj};
}

// The count from scratch, handing back the sorted events.
std::pair<long, long> crossingsWith(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                    SweepEvents& events) {
    events = {};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        addSweepEvents(segments[i], static_cast<int>(i), events.byX, events.byY);
    }
    std::sort(events.byX.begin(), events.byX.end(), sweepsBefore);
    std::sort(events.byY.begin(), events.byY.end(), sweepsBefore);
    return countSorted(segments, infos, events);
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
    return crossingsWith(segments, infos, events);
}

// The structural segments of every candidate. A link is drawn again only when
// something its drawing depends on changed: its two ends, its decoration and,
// for a couple line, the union's partners; otherwise segments drawn for the
// same ends and decoration are reused.
class SegmentSource {
public:
    // The source draws from this geometry, whose nodes move between calls.
    SegmentSource(const Geometry& geometry, const std::vector<document::LinkPtr>& links)
        : geometry_(geometry), links_(links), partners_(links), infos_(linkInfos(links)), plan_(geometry, links), memo_(links.size()) {
        auto indexOf = [&](std::string_view id) { return geometry.indexOf(geometry.find(id)); };
        for (std::size_t i = 0; i < links.size(); ++i) {
            const auto& l = *links[i];
            auto& m = memo_[i];
            m.structural = isPartnerLink(l) || isDescentLink(l) || l.data.structural() == "germain" ||
                           l.data.structural() == "jumeaux" || l.data.structural() == "jumeaux-mono";
            if (m.structural) m.style = resolveLinkStyle(l.data);
            m.consanguineous = l.data.members.extras.value("consanguineous", false);
            m.ends = {indexOf(l.source), indexOf(l.target)};
            if (isPartnerLink(l)) {
                for (const document::Link* other : partners_.of(l.target)) {
                    const GeoNode* end = geometry.find(other->source);
                    m.ends.push_back(geometry.indexOf(end));
                    m.unionPartners.push_back({other, end != nullptr && end->isPerson ? end : nullptr});
                }
            }
        }
    }

    // The segments of every structural link, link after link.
    const std::vector<LinkSegment>& segments() {
        const Geometry& geometry = geometry_;
        const std::vector<LinkDecoration> decorations = plan_.decorate(geometry, false, &busCache_);
        // Changes add up until the next count of crossings, and the places
        // of the segments that count last saw are kept.
        if (!sinceSweep_) {
            previousOffset_.swap(offset_);
            changed_.assign(links_.size(), 0);
        }
        sinceSweep_ = true;
        offset_.assign(links_.size() + 1, 0);
        flat_.clear();
        std::vector<double> key;
        for (std::size_t i = 0; i < links_.size(); ++i) {
            auto& m = memo_[i];
            offset_[i] = flat_.size();
            if (!m.structural) continue;  // direct relations are not structure
            const auto& l = *links_[i];
            const LinkDecoration& deco = decorations[i];
            key.clear();
            for (int e : m.ends) {
                if (e < 0) {
                    key.insert(key.end(), {NAN, NAN});
                } else {
                    key.push_back(geometry.nodes()[static_cast<std::size_t>(e)].x);
                    key.push_back(geometry.nodes()[static_cast<std::size_t>(e)].y);
                }
            }
            key.insert(key.end(), {deco.siblingStagger, deco.filiationStagger, deco.deportParallele,
                                   deco.marqueCouple ? deco.marqueCouple->x : NAN,
                                   deco.marqueCouple ? deco.marqueCouple->y : NAN});
            // Two drawings are kept per link: the search mostly alternates
            // between variants of one current order, so a link often returns
            // to the place it had one candidate ago.
            auto sameKey = [&](const Slot& slot) {
                return slot.drawn && key.size() == slot.key.size() &&
                       std::equal(key.begin(), key.end(), slot.key.begin(), [](double a, double b) {
                           return a == b || (std::isnan(a) && std::isnan(b));
                       });
            };
            if (sameKey(m.slots[m.last])) {
                // drawn as for the last candidate
            } else if (sameKey(m.slots[1 - m.last])) {
                m.last = 1 - m.last;
                changed_[i] = 1;
            } else {
                m.last = 1 - m.last;
                changed_[i] = 1;
                Slot& slot = m.slots[m.last];
                slot.key = key;
                slot.drawn = true;
                slot.segments.clear();
                LinkDrawAids aids{.partners = &partners_, .style = &m.style, .unionPartners = &m.unionPartners,
                                  .consanguineous = m.consanguineous, .texts = false};
                if (m.ends[0] >= 0 && m.ends[1] >= 0) {
                    aids.source = &geometry.nodes()[static_cast<std::size_t>(m.ends[0])];
                    aids.target = &geometry.nodes()[static_cast<std::size_t>(m.ends[1])];
                }
                const auto drawn = drawLink(l, deco, geometry, links_, DrawTarget::exportDrawing, aids);
                if (drawn && drawn->kind != "direct") {
                    for (const auto& p : drawn->body) collectSegments(p, {}, static_cast<int>(i), slot.segments);
                    for (const auto& p : drawn->decor) collectSegments(p, {}, static_cast<int>(i), slot.segments);
                }
            }
            const auto& segs = m.slots[m.last].segments;
            flat_.insert(flat_.end(), segs.begin(), segs.end());
        }
        offset_[links_.size()] = flat_.size();
        return flat_;
    }

    // The crossings of the segments last returned. The sorted sweep events of
    // the previous call are kept for the links whose segments did not change
    // (renumbered to their new places) and merged with the sorted events of
    // the others: no full sort per candidate.
    std::pair<long, long> crossings() {
        sinceSweep_ = false;
        if (!swept_) {
            swept_ = true;
            return crossingsWith(flat_, infos_, events_);
        }
        SweepEvents& fresh = fresh_;
        fresh.byX.clear();
        fresh.byY.clear();
        for (std::size_t l = 0; l < links_.size(); ++l) {
            if (changed_[l] == 0) continue;
            for (std::size_t k = offset_[l]; k < offset_[l + 1]; ++k) {
                addSweepEvents(flat_[k], static_cast<int>(k), fresh.byX, fresh.byY);
            }
        }
        auto refresh = [&](std::vector<SweepEvent>& kept, std::vector<SweepEvent>& added) {
            std::size_t n = 0;
            for (const SweepEvent& e : kept) {
                const auto l = static_cast<std::size_t>(e.link());
                if (changed_[l] != 0) continue;
                SweepEvent moved = e;
                moved.segment = static_cast<int>(static_cast<std::size_t>(e.segment) - previousOffset_[l] + offset_[l]);
                kept[n++] = moved;
            }
            kept.resize(n);
            std::sort(added.begin(), added.end(), sweepsBefore);
            std::vector<SweepEvent>& merged = merged_;
            merged.clear();
            merged.reserve(kept.size() + added.size());
            std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged), sweepsBefore);
            kept.swap(merged);
        };
        refresh(events_.byX, fresh.byX);
        refresh(events_.byY, fresh.byY);
        return countSorted(flat_, infos_, events_);
    }

private:
    struct Slot {
        bool drawn = false;
        std::vector<double> key;
        std::vector<LinkSegment> segments;
    };
    struct Memo {
        bool structural = false;
        std::vector<int> ends;  // geometry indices the drawing reads
        LinkStyle style;        // resolved once
        bool consanguineous = false;
        std::vector<UnionPartner> unionPartners;  // a couple line's: its union's couple links
        Slot slots[2];
        int last = 0;  // the slot used by the last candidate
    };
    const Geometry& geometry_;
    const std::vector<document::LinkPtr>& links_;
    PartnerLinks partners_;
    std::vector<LinkInfo> infos_;
    DecorationPlan plan_;
    BusLaneCache busCache_;
    std::vector<Memo> memo_;
    std::vector<LinkSegment> flat_;
    std::vector<std::size_t> offset_, previousOffset_;  // first segment of each link in `flat_`
    std::vector<char> changed_;                           // segments not those the last sweep saw
    SweepEvents events_;
    SweepEvents fresh_;                  // the events of the segments drawn again, kept for their room
    std::vector<SweepEvent> merged_;     // room for a merge
    bool swept_ = false;    // events_ hold a sweep
    bool sinceSweep_ = false;  // segments returned since the last sweep
};

// Counts of persons in rows, for the strangers between partners and siblings.
class RowIndex {
public:
    void add(double y, double x) { rows_[y].push_back(x); }
    void finish() {
        for (auto& [y, xs] : rows_) std::sort(xs.begin(), xs.end());
    }
    // Values strictly between lo and hi on rows with |row − y| ≤ band (band < 0: exactly y).
    long between(double y, double band, double lo, double hi) const {
        long n = 0;
        auto count = [&](const std::vector<double>& xs) {
            const auto a = std::upper_bound(xs.begin(), xs.end(), lo);
            const auto b = std::lower_bound(a, xs.end(), hi);
            n += static_cast<long>(b - a);
        };
        if (band < 0) {
            const auto it = rows_.find(y);
            if (it != rows_.end()) count(it->second);
            return n;
        }
        for (auto it = rows_.lower_bound(y - band); it != rows_.end() && it->first <= y + band; ++it) count(it->second);
        return n;
    }

private:
    std::map<double, std::vector<double>> rows_;
};

// Pairs i < j with a[i] > a[j], by merge sort.
long inversions(std::vector<double>& a) {
    if (a.size() < 2) return 0;
    std::vector<double> tmp(a.size());
    long count = 0;
    for (std::size_t width = 1; width < a.size(); width *= 2) {
        for (std::size_t lo = 0; lo < a.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (a[j] < a[i]) {
                    count += static_cast<long>(mid - i);
                    tmp[k++] = a[j++];
                } else {
                    tmp[k++] = a[i++];
                }
            }
            while (i < mid) tmp[k++] = a[i++];
            while (j < hi) tmp[k++] = a[j++];
        }
        a.swap(tmp);
    }
    return count;
}

// The measures, given the relationship maps of a context and positions by index.
struct Previous {
    std::vector<char> has;
    std::vector<double> x, y;
};

// The persons with a previous place in the order the side-swap count reads
// them (by row, previous row, previous x), kept from one measure to the next.
struct SwapOrder {
    bool made = false;
    std::vector<double> rows;          // the row of each node when the order was made
    std::vector<int> persons;
    std::vector<std::size_t> groups;   // where each (row, previous row) starts in `persons`, and the end
};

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
        std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) {
            return at.y[static_cast<std::size_t>(a)] < at.y[static_cast<std::size_t>(b)];
        });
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
    std::vector<double> now;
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
        m.inv += static_cast<double>(inversions(now));
    }
    return m;
}

}  // namespace

PreviousPositions previousPositions(const std::vector<document::NodePtr>& nodes) {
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
    const Geometry geometry(nodes);
    SegmentSource source(geometry, links);
    return source.segments();
}

std::pair<long, long> countCrossings(const std::vector<LinkSegment>& segments,
                                     const std::vector<document::LinkPtr>& links, bool allPairs) {
    return crossingsWith(segments, linkInfos(links), allPairs);
}

LayoutMeasures layoutMeasures(const std::vector<document::NodePtr>& nodes,
                              const std::vector<document::LinkPtr>& rawLinks, const PreviousPositions& previous) {
    const auto links = document::withKinshipMarks(nodes, document::applyUnionFields(rawLinks));
    const LayoutContext c = makeLayoutContext(nodes, links);
    const std::size_t n = nodes.size();
    Placement at{std::vector<double>(n), std::vector<double>(n)};
    Previous prev{std::vector<char>(n, 0), std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const auto pos = document::nodePosition(*nodes[i]);
        at.x[i] = pos.x;
        at.y[i] = pos.y;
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

// --- Blocks and moves ---------------------------------------------------------------------

std::vector<RowBlock> rowBlocks(const LayoutContext& c, const std::vector<int>& row) {
    std::vector<RowBlock> blocks;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto node = static_cast<std::size_t>(row[i]);
        bool continues = false;
        if (!blocks.empty()) {
            const auto prev = static_cast<std::size_t>(row[i - 1]);
            const auto& partnersOfPrev = c.parentsByUnion[prev];
            continues = c.isUnion[node] ||
                        (c.isUnion[prev] && std::find(partnersOfPrev.begin(), partnersOfPrev.end(), row[i]) !=
                                                partnersOfPrev.end()) ||
                        (blocks.back().key >= 0 && c.parentSource[node] == blocks.back().key);
        }
        if (continues) {
            blocks.back().end = i + 1;
        } else {
            blocks.push_back({c.isUnion[node] ? -1 : c.parentSource[node], i, i + 1});
        }
    }
    return blocks;
}

LayoutMoves::LayoutMoves(const LayoutContext& c, const InitialOrder& base)
    : c_(c), base_(base), pinnedRoot_(c.ids.size(), false) {
    std::set<int> roots;
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        if (c.pinned[i] && c.isPerson[i]) roots.insert(base.rootOf[i]);
    }
    for (std::size_t i = 0; i < c.ids.size(); ++i) pinnedRoot_[i] = c.pinned[i] || roots.count(base.rootOf[i]) != 0;
}

bool LayoutMoves::blockHasPinned(const std::vector<int>& row, const RowBlock& b) const {
    for (std::size_t i = b.begin; i < b.end; ++i) {
        if (c_.pinned[static_cast<std::size_t>(row[i])]) return true;
    }
    return false;
}

bool LayoutMoves::sameSide(std::initializer_list<int> nodes) const {
    const bool first = c_.mirror[static_cast<std::size_t>(*nodes.begin())];
    return std::all_of(nodes.begin(), nodes.end(), [&](int i) { return c_.mirror[static_cast<std::size_t>(i)] == first; });
}

Order LayoutMoves::sideOrder(const Order& order, const Placement& at) const {
    Order out = order;
    for (auto& [gen, row] : out) {
        const auto blocks = rowBlocks(c_, row);
        // 0 fixed, 1 free side, 2 mirrored side.
        std::vector<int> status(blocks.size(), 0);
        std::vector<double> ref(blocks.size(), 0);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const auto& blk = blocks[b];
            if (blockHasPinned(row, blk)) continue;
            std::size_t inSet = 0;
            double smallest = std::numeric_limits<double>::infinity();
            for (std::size_t i = blk.begin; i < blk.end; ++i) {
                inSet += c_.mirror[static_cast<std::size_t>(row[i])] ? 1 : 0;
                smallest = std::min(smallest, at.x[static_cast<std::size_t>(row[i])]);
            }
            const std::size_t size = blk.end - blk.begin;
            const bool keyIn = blk.key >= 0 ? c_.mirror[static_cast<std::size_t>(blk.key)] : inSet == size;
            if (inSet == 0 && !keyIn) {
                status[b] = 1;
            } else if (inSet == size && keyIn) {
                status[b] = 2;
            } else {
                continue;
            }
            const double keyX = blk.key >= 0 ? at.x[static_cast<std::size_t>(blk.key)] : smallest;
            if (!std::isfinite(keyX)) {
                status[b] = 0;
                continue;
            }
            ref[b] = keyX;
        }
        std::vector<int> rebuilt;
        rebuilt.reserve(row.size());
        for (std::size_t b = 0; b < blocks.size();) {
            std::size_t e = b + 1;
            if (status[b] != 0) {
                while (e < blocks.size() && status[e] == status[b]) ++e;
            }
            if (e - b < 2) {
                for (std::size_t k = b; k < e; ++k) {
                    rebuilt.insert(rebuilt.end(), row.begin() + static_cast<std::ptrdiff_t>(blocks[k].begin),
                                   row.begin() + static_cast<std::ptrdiff_t>(blocks[k].end));
                }
                b = e;
                continue;
            }
            // Merge the blocks of one family and order the families by their parents.
            struct Group {
                int key;
                double ref;
                std::vector<int> nodes;
            };
            std::vector<Group> groups;
            for (std::size_t k = b; k < e; ++k) {
                Group* g = nullptr;
                if (blocks[k].key >= 0) {
                    for (auto& existing : groups) {
                        if (existing.key == blocks[k].key) g = &existing;
                    }
                }
                if (g == nullptr) {
                    groups.push_back({blocks[k].key, ref[k], {}});
                    g = &groups.back();
                }
                g->nodes.insert(g->nodes.end(), row.begin() + static_cast<std::ptrdiff_t>(blocks[k].begin),
                                row.begin() + static_cast<std::ptrdiff_t>(blocks[k].end));
            }
            const bool descending = status[b] == 2;
            std::stable_sort(groups.begin(), groups.end(), [&](const Group& x, const Group& y) {
                return descending ? x.ref > y.ref : x.ref < y.ref;
            });
            for (const auto& g : groups) rebuilt.insert(rebuilt.end(), g.nodes.begin(), g.nodes.end());
            b = e;
        }
        row = std::move(rebuilt);
    }
    return out;
}

std::vector<ScatteredFamily> LayoutMoves::scatteredFamilies(const Order& order) const {
    std::vector<ScatteredFamily> out;
    for (const auto& [gen, row] : order) {
        const auto blocks = rowBlocks(c_, row);
        std::map<int, std::vector<std::size_t>> byKey;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (blocks[b].key >= 0) byKey[blocks[b].key].push_back(b);
        }
        for (const auto& [key, list] : byKey) {
            if (list.size() < 2) continue;
            const std::size_t span = list.back() - list.front() + 1;
            if (span == list.size()) continue;  // already together
            bool pinned = false;
            for (std::size_t b = list.front(); b <= list.back(); ++b) pinned |= blockHasPinned(row, blocks[b]);
            if (pinned) continue;
            out.push_back({gen, key, static_cast<int>(span - list.size())});
        }
    }
    std::stable_sort(out.begin(), out.end(), [&](const ScatteredFamily& a, const ScatteredFamily& b) {
        if (a.foreign != b.foreign) return a.foreign > b.foreign;
        if (a.row != b.row) return a.row < b.row;
        return c_.ids[static_cast<std::size_t>(a.key)] < c_.ids[static_cast<std::size_t>(b.key)];
    });
    return out;
}

namespace {

std::vector<int> gatherRow(const std::vector<int>& row, const std::vector<RowBlock>& blocks, int key) {
    std::vector<std::size_t> own;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].key == key) own.push_back(b);
    }
    if (own.size() < 2) return row;
    // Runs of consecutive blocks; the main run holds the most nodes.
    std::size_t bestStart = 0, bestEnd = 0, bestSize = 0;
    for (std::size_t i = 0; i < own.size();) {
        std::size_t j = i + 1;
        while (j < own.size() && own[j] == own[j - 1] + 1) ++j;
        std::size_t size = 0;
        for (std::size_t k = i; k < j; ++k) size += blocks[own[k]].end - blocks[own[k]].begin;
        if (size > bestSize) {
            bestSize = size;
            bestStart = i;
            bestEnd = j;
        }
        i = j;
    }
    const std::size_t mainFirst = own[bestStart], mainLast = own[bestEnd - 1];
    std::vector<bool> isOwn(blocks.size(), false);
    for (std::size_t b : own) isOwn[b] = true;
    auto append = [&](std::vector<int>& out, std::size_t b) {
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(blocks[b].begin),
                   row.begin() + static_cast<std::ptrdiff_t>(blocks[b].end));
    };
    std::vector<int> out;
    out.reserve(row.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (b == mainFirst) {
            for (std::size_t k : own) {
                if (k < mainFirst) append(out, k);
            }
        }
        if (!isOwn[b] || (b >= mainFirst && b <= mainLast)) append(out, b);
        if (b == mainLast) {
            for (std::size_t k : own) {
                if (k > mainLast) append(out, k);
            }
        }
    }
    return out;
}

}  // namespace

Order LayoutMoves::gatherFamily(const Order& order, int rowNumber, int key) const {
    Order out = order;
    const auto it = out.find(rowNumber);
    if (it == out.end()) return out;
    it->second = gatherRow(it->second, rowBlocks(c_, it->second), key);
    return out;
}

Order LayoutMoves::gatherAllFamilies(const Order& order) const {
    Order out = order;
    for (auto& [gen, row] : out) {
        for (int time = 0; time < 3; ++time) {
            const auto blocks = rowBlocks(c_, row);
            std::vector<int> keys;
            std::map<int, std::vector<std::size_t>> byKey;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                if (blocks[b].key < 0) continue;
                if (byKey.find(blocks[b].key) == byKey.end()) keys.push_back(blocks[b].key);
                byKey[blocks[b].key].push_back(b);
            }
            int chosen = -1;
            for (int key : keys) {
                const auto& list = byKey[key];
                if (list.size() < 2 || list.back() - list.front() + 1 == list.size()) continue;
                bool pinned = false;
                for (std::size_t b = list.front(); b <= list.back(); ++b) pinned |= blockHasPinned(row, blocks[b]);
                if (pinned) continue;
                chosen = key;
                break;
            }
            if (chosen < 0) break;
            row = gatherRow(row, blocks, chosen);
        }
    }
    return out;
}

Order LayoutMoves::flipCoupleAcross(const Order& order) const {
    Order out = order;
    for (auto& [gen, row] : out) {
        // Each flip moves a partner across for good; the bound only guards against a cycle.
        for (std::size_t guard = 0; guard <= row.size(); ++guard) {
            bool flipped = false;
            for (std::size_t i = 0; i + 1 < row.size() && !flipped; ++i) {
                const int u = row[i];
                const auto uu = static_cast<std::size_t>(u);
                if (!c_.isUnion[uu] || c_.parentsByUnion[uu].size() != 2) continue;
                const auto& partners = c_.parentsByUnion[uu];
                const int b = row[i + 1];
                if (b != partners[0] && b != partners[1]) continue;
                const int a = b == partners[0] ? partners[1] : partners[0];
                const auto posA = static_cast<std::size_t>(std::find(row.begin(), row.end(), a) - row.begin());
                if (posA >= i || posA + 1 == i) continue;
                if (c_.unionsByPerson[static_cast<std::size_t>(a)].size() != 2 ||
                    c_.unionsByPerson[static_cast<std::size_t>(b)].size() != 1) {
                    continue;
                }
                if (c_.pinned[static_cast<std::size_t>(a)] || c_.pinned[uu] || c_.pinned[static_cast<std::size_t>(b)] ||
                    !sameSide({a, u, b})) {
                    continue;
                }
                std::vector<int> next;
                next.reserve(row.size());
                for (std::size_t k = 0; k < row.size(); ++k) {
                    if (k == i || k == i + 1) continue;
                    if (k == posA) {
                        next.push_back(b);
                        next.push_back(u);
                    }
                    next.push_back(row[k]);
                }
                row = std::move(next);
                flipped = true;
            }
            if (!flipped) break;
        }
    }
    return out;
}

std::vector<LayoutMoves::Triple> LayoutMoves::coupleFlipCandidates(const Order& order) const {
    std::vector<Triple> withParents, others;
    for (const auto& [gen, row] : order) {
        for (std::size_t i = 0; i + 2 < row.size(); ++i) {
            const int p = row[i], u = row[i + 1], q = row[i + 2];
            const auto up = static_cast<std::size_t>(p), uu = static_cast<std::size_t>(u),
                       uq = static_cast<std::size_t>(q);
            if (!c_.isPerson[up] || !c_.isUnion[uu] || !c_.isPerson[uq]) continue;
            const auto& partners = c_.parentsByUnion[uu];
            if (std::find(partners.begin(), partners.end(), p) == partners.end() ||
                std::find(partners.begin(), partners.end(), q) == partners.end()) {
                continue;
            }
            if (c_.pinned[up] || c_.pinned[uu] || c_.pinned[uq] || !sameSide({p, u, q})) continue;
            const Triple t{gen, i, p, u, q};
            (c_.parentSource[up] >= 0 || c_.parentSource[uq] >= 0 ? withParents : others).push_back(t);
        }
    }
    withParents.insert(withParents.end(), others.begin(), others.end());
    return withParents;
}

Order LayoutMoves::swapPartners(const Order& order, const Triple& t) const {
    Order out = order;
    auto& row = out[t.row];
    if (t.at + 2 < row.size() && row[t.at] == t.first && row[t.at + 2] == t.second) std::swap(row[t.at], row[t.at + 2]);
    return out;
}

std::vector<LayoutMoves::BlockPair> LayoutMoves::adjacentBlockPairs(const Order& order) const {
    std::vector<BlockPair> out;
    for (const auto& [gen, row] : order) {
        const auto blocks = rowBlocks(c_, row);
        std::vector<bool> locked(blocks.size(), false);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (std::size_t i = blocks[b].begin; i < blocks[b].end; ++i) {
                if (pinnedRoot_[static_cast<std::size_t>(row[i])]) locked[b] = true;
            }
        }
        for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
            if (!locked[b] && !locked[b + 1]) out.push_back({gen, b});
        }
    }
    return out;
}

Order LayoutMoves::swapBlocks(const Order& order, const BlockPair& p) const {
    Order out = order;
    auto& row = out[p.row];
    const auto blocks = rowBlocks(c_, row);
    if (p.left + 1 >= blocks.size()) return out;
    const auto& a = blocks[p.left];
    const auto& b = blocks[p.left + 1];
    std::vector<int> next(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(a.begin));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(b.begin), row.begin() + static_cast<std::ptrdiff_t>(b.end));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(a.begin), row.begin() + static_cast<std::ptrdiff_t>(a.end));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(b.end), row.end());
    row = std::move(next);
    return out;
}

// --- Search -------------------------------------------------------------------------------

namespace {

struct Candidate {
    Order order;
    Placement at;
    LayoutMeasures measures;
    double score = std::numeric_limits<double>::infinity();
};

class Search;

// Orders a search will likely measure next, measured ahead by a thread whose
// own search has ended. A measure depends on the order alone, so the search
// goes exactly as without help; it only finds some answers ready.
class Lookahead {
public:
    // Whether a thread is helping: orders are offered only then.
    bool helped() const { return helped_.load(std::memory_order_relaxed); }

    // The orders the search will try next if none of them wins, in turn;
    // they replace those still waiting.
    void offer(std::vector<Order> orders) {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        for (auto& o : orders) {
            if (ready_.count(o) == 0 && !(busy_ && *busy_ == o)) waiting_.push_back(std::move(o));
        }
        changed_.notify_all();
    }

    // The candidate of an order measured ahead, waiting for it if it is
    // being measured; nothing when it was not offered.
    std::optional<Candidate> take(const Order& order) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !(busy_ && *busy_ == order); });
        if (const auto it = ready_.find(order); it != ready_.end()) {
            Candidate k = std::move(it->second);
            ready_.erase(it);
            return k;
        }
        const auto w = std::find(waiting_.begin(), waiting_.end(), order);
        if (w != waiting_.end()) waiting_.erase(w);
        return std::nullopt;
    }

    // Run by the idle thread: measures the offered orders with its own
    // search until the helped search ends.
    void help(Search& helper);

    // The helped search has ended: the helper stops.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_.clear();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Order> waiting_;
    std::optional<Order> busy_;  // being measured by the helper
    std::map<Order, Candidate> ready_;
    bool closed_ = false;
    std::atomic<bool> helped_{false};
};

class Search {
public:
    Search(const LayoutContext& c, const InitialOrder& base, const std::vector<document::LinkPtr>& links,
           const Previous& prev, Lookahead* lookahead = nullptr)
        : c_(c), base_(base), links_(links), geometry_(c.nodes), segments_(geometry_, links), prev_(prev),
          moves_(c, base), lookahead_(lookahead) {}

    Candidate evaluate(Order order) {
        // The moves sometimes propose an order already measured: the answer
        // is the same, so it is not computed again.
        if (const auto it = measured_.find(order); it != measured_.end()) return it->second;
        std::optional<Candidate> ahead = lookahead_ != nullptr ? lookahead_->take(order) : std::nullopt;
        Candidate k = ahead ? std::move(*ahead) : measure(std::move(order));
        ++evaluations;
        measured_.emplace(k.order, k);
        return k;
    }

    bool helped() const { return lookahead_ != nullptr && lookahead_->helped(); }

    // When a thread helps: offers the orders `next` gives for the items from
    // `first` on, those the search tries if the current order stays (up to
    // `limit` of them, the current order itself skipped as the search does).
    template <typename Items, typename Next>
    void offerAhead(const Order& current, const Items& items, std::size_t first, std::size_t limit, Next next) {
        if (!helped()) return;
        std::vector<Order> orders;
        for (std::size_t i = first; i < items.size() && orders.size() < limit; ++i) {
            Order o = next(items[i]);
            if (o != current && measured_.count(o) == 0) orders.push_back(std::move(o));
        }
        lookahead_->offer(std::move(orders));
    }
    void offerAhead(const Order& current, const std::vector<Order>& orders) {
        offerAhead(current, orders, 0, orders.size(), [](const Order& o) { return o; });
    }

    // An order placed and measured, neither counted nor remembered: the
    // answer depends on the order alone, whichever search computes it.
    Candidate measure(Order order) {
        Candidate k;
        k.order = std::move(order);
        k.at = placeFromOrder(c_, base_, k.order);
        k.measures = measureWith(c_, geometry_, segments_, k.at, prev_, swaps_);
        k.score = layoutScore(k.measures);
        return k;
    }

    bool measured(const Order& order) const { return measured_.count(order) != 0; }

    // The same order at other places (a compacted drawing), measured.
    Candidate measurePlaced(const Order& order, Placement at) {
        Candidate k;
        k.order = order;
        k.at = std::move(at);
        k.measures = measureWith(c_, geometry_, segments_, k.at, prev_, swaps_);
        k.score = layoutScore(k.measures);
        ++evaluations;
        return k;
    }

    // Tries an order; keeps it when it changed and scores lower.
    bool tryOrder(Candidate& current, Order next) {
        if (next == current.order) return false;
        Candidate k = evaluate(std::move(next));
        if (k.score < current.score) {
            current = std::move(k);
            return true;
        }
        return false;
    }

    void localImprovement(Candidate& current) {
        for (int round = 0; round < 3; ++round) {
            bool kept = false;
            // When a thread helps: the families gathered one by one from
            // `from` on, then all at once, offered ahead.
            auto offerGathers = [&](const std::vector<ScatteredFamily>& scattered, std::size_t from) {
                std::vector<Order> orders;
                for (std::size_t i = from; i < scattered.size() && i < 4; ++i) {
                    orders.push_back(moves_.gatherFamily(current.order, scattered[i].row, scattered[i].key));
                }
                orders.push_back(moves_.gatherAllFamilies(current.order));
                offerAhead(current.order, orders);
            };
            if (helped()) offerGathers(moves_.scatteredFamilies(current.order), 0);
            kept |= tryOrder(current, moves_.sideOrder(current.order, current.at));
            const auto scattered = moves_.scatteredFamilies(current.order);
            for (std::size_t i = 0; i < scattered.size() && i < 4; ++i) {
                if (helped()) offerGathers(scattered, i + 1);
                kept |= tryOrder(current, moves_.gatherFamily(current.order, scattered[i].row, scattered[i].key));
            }
            kept |= tryOrder(current, moves_.gatherAllFamilies(current.order));
            if (!kept) break;
        }
    }

    static double tangles(const Candidate& k) { return k.measures.fil + k.measures.conj + k.measures.enj; }

    void deepSearch(Candidate& current) {
        // 1. Partners swapped where lines cross or strangers stand between partners.
        if (tangles(current) > 0) {
            const auto triples = moves_.coupleFlipCandidates(current.order);
            for (std::size_t i = 0; i < triples.size() && i < 12 && tangles(current) > 0; ++i) {
                offerAhead(current.order, triples, i + 1, 12 - (i + 1),
                           [&](const auto& t) { return moves_.swapPartners(current.order, t); });
                tryOrder(current, moves_.swapPartners(current.order, triples[i]));
            }
        }
        // 2. A partner moved across.
        if (tangles(current) > 0) {
            Order flipped = moves_.flipCoupleAcross(current.order);
            if (flipped != current.order) {
                Candidate k = evaluate(std::move(flipped));
                localImprovement(k);
                if (k.score < current.score) current = std::move(k);
            }
        }
        // 3. Families gathered.
        int budget = 8;
        for (int round = 0; round < 4 && budget > 0; ++round) {
            bool improved = false;
            const auto scattered = moves_.scatteredFamilies(current.order);
            for (std::size_t i = 0; i < scattered.size(); ++i) {
                if (budget == 0) break;
                const auto& s = scattered[i];
                Order next = moves_.gatherFamily(current.order, s.row, s.key);
                if (next == current.order) continue;
                --budget;
                offerAhead(current.order, scattered, i + 1, static_cast<std::size_t>(budget),
                           [&](const auto& f) { return moves_.gatherFamily(current.order, f.row, f.key); });
                if (tryOrder(current, std::move(next))) {
                    improved = true;
                    break;
                }
            }
            if (!improved) break;
        }
        // 4. Neighbouring blocks swapped.
        budget = c_.personCount > 120 ? 6 : 20;
        for (int round = 0; round < 6 && budget > 0; ++round) {
            bool improved = false;
            const auto pairs = moves_.adjacentBlockPairs(current.order);
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                if (budget == 0) break;
                Order next = moves_.swapBlocks(current.order, pairs[i]);
                if (next == current.order) continue;
                --budget;
                ++blockSwaps;
                offerAhead(current.order, pairs, i + 1, static_cast<std::size_t>(budget),
                           [&](const auto& p) { return moves_.swapBlocks(current.order, p); });
                if (tryOrder(current, std::move(next))) {
                    improved = true;
                    break;
                }
            }
            if (!improved) break;
        }
    }

    int evaluations = 0;
    int blockSwaps = 0;

private:
    const LayoutContext& c_;
    const InitialOrder& base_;
    const std::vector<document::LinkPtr>& links_;
    Geometry geometry_;
    SegmentSource segments_;
    Previous prev_;
    SwapOrder swaps_;
    LayoutMoves moves_;
    Lookahead* lookahead_;
    std::map<Order, Candidate> measured_;
};

void Lookahead::help(Search& helper) {
    helped_ = true;
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
        if (closed_) break;
        busy_ = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        std::optional<Candidate> k;
        try {
            k = helper.measure(*busy_);
        } catch (...) {
            // The helped search measures the order itself.
        }
        lock.lock();
        if (k) ready_.emplace(*busy_, std::move(*k));
        busy_.reset();
        changed_.notify_all();
        if (!k) break;
    }
    helped_ = false;
}

// Joins a thread when leaving the scope, however it is left.
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

// The best of the orders a layered crossing reduction reaches from `start`,
// scored by `search`; nothing when it reaches none.
std::optional<Candidate> layeredCandidate(Search& search, const LayoutContext& c, const InitialOrder& base,
                                          const Order& start) {
    const int sweeps = c.personCount <= 300 ? 3 : c.personCount <= 1000 ? 2 : 1;
    std::optional<Candidate> best;
    for (Order& o : crossingReductionOrders(c, base, start, sweeps)) {
        Candidate k = search.evaluate(std::move(o));
        if (!best || k.score < best->score) best = std::move(k);
    }
    return best;
}

// Generation numbers as the stored object's keys: integer keys first in
// ascending order, then the negative ones in the order they were written.
std::vector<document::RowOrder> storedForm(const LayoutContext& c, const Order& order) {
    std::vector<document::RowOrder> out;
    auto emit = [&](int gen, const std::vector<int>& row) {
        std::vector<std::string> ids;
        ids.reserve(row.size());
        for (int i : row) ids.push_back(c.ids[static_cast<std::size_t>(i)]);
        out.emplace_back(std::to_string(gen), std::move(ids));
    };
    for (const auto& [gen, row] : order) {
        if (gen >= 0) emit(gen, row);
    }
    for (const auto& [gen, row] : order) {
        if (gen < 0) emit(gen, row);
    }
    return out;
}

}  // namespace

LayoutResult layoutDiagram(const std::vector<document::NodePtr>& nodes, const std::vector<document::LinkPtr>& rawLinks,
                           const std::optional<std::vector<document::RowOrder>>& stored) {
    LayoutResult result;
    if (nodes.empty()) {
        result.places = nodes;
        return result;
    }
    const std::size_t n = nodes.size();
    // The consanguinity and incest marks change how couple and relation lines
    // are drawn, never the places: on a large record they are found on
    // another thread while the context and the first orders are made.
    const auto unionLinks = document::applyUnionFields(rawLinks);
    std::vector<document::LinkPtr> links;
    std::exception_ptr marksFailure;
    std::thread marker;
    if (n >= 500 && std::thread::hardware_concurrency() > 1) {
        marker = std::thread([&] {
            try {
                links = document::withKinshipMarks(nodes, unionLinks);
            } catch (...) {
                marksFailure = std::current_exception();
            }
        });
    } else {
        links = document::withKinshipMarks(nodes, unionLinks);
    }
    const JoinOnExit joinMarks{marker};
    LayoutContext context = makeLayoutContext(nodes, unionLinks);
    const LayoutContext& c = context;
    const InitialOrder base = initialOrder(c);
    Previous prev{c.hadPosition, c.x0, c.y0};

    // The stored order: the initial one with each stored row's persons in
    // their stored places (persons not stored keep their order, after them).
    std::optional<Order> kept;
    if (stored) {
        Order order = base.order;
        bool changed = false;
        for (auto& [gen, row] : order) {
            const std::string key = std::to_string(gen);
            const auto it = std::find_if(stored->begin(), stored->end(), [&](const auto& r) { return r.first == key; });
            if (it == stored->end()) continue;
            std::unordered_map<std::string_view, std::size_t> rank;
            for (std::size_t i = 0; i < it->second.size(); ++i) rank.emplace(it->second[i], i);
            std::vector<int> sorted = row;
            std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
                const auto rx = rank.find(c.ids[static_cast<std::size_t>(x)]);
                const auto ry = rank.find(c.ids[static_cast<std::size_t>(y)]);
                const std::size_t vx = rx == rank.end() ? std::numeric_limits<std::size_t>::max() : rx->second;
                const std::size_t vy = ry == rank.end() ? std::numeric_limits<std::size_t>::max() : ry->second;
                return vx < vy;
            });
            if (sorted != row) {
                row = std::move(sorted);
                changed = true;
            }
        }
        if (changed) kept = std::move(order);
    }
    // The stored order is measured by whichever search ends first, while the
    // other still runs.
    std::atomic<bool> keptClaimed{!kept};
    std::optional<Candidate> keptMeasured;
    auto measureKept = [&](Search& s) {
        if (!keptClaimed.exchange(true)) keptMeasured = s.measure(*kept);
    };

    // Two independent searches: from the initial order, and from the same
    // order with partners moved across. Each is sequential and deterministic;
    // the second runs on another thread when there is a core for it.
    // The first to end then measures ahead for the other.
    const Order flipped = LayoutMoves(c, base).flipCoupleAcross(base.order);
    if (marker.joinable()) marker.join();
    if (marksFailure) std::rethrow_exception(marksFailure);
    context.links = links;  // the same dates, with the marks
    Lookahead aheadOfMain, aheadOfWorker;
    std::optional<Candidate> b;
    int otherEvaluations = 0, otherSwaps = 0;
    auto searchFlipped = [&](bool parallel) {
        Search other(c, base, links, prev, parallel ? &aheadOfWorker : nullptr);
        Candidate k = other.evaluate(flipped);
        other.localImprovement(k);
        other.deepSearch(k);
        aheadOfWorker.close();
        // Then a layered crossing reduction from what it found.
        if (auto layered = layeredCandidate(other, c, base, k.order); layered && layered->score < k.score) {
            k = std::move(*layered);
        }
        b = std::move(k);
        otherEvaluations = other.evaluations;
        otherSwaps = other.blockSwaps;
        measureKept(other);
        if (parallel) aheadOfMain.help(other);
    };
    std::thread worker;
    std::exception_ptr failure;
    const bool withFlip = flipped != base.order;
    if (withFlip && std::thread::hardware_concurrency() > 1 && c.personCount >= 40) {
        worker = std::thread([&] {
            try {
                searchFlipped(true);
            } catch (...) {
                failure = std::current_exception();
            }
            aheadOfWorker.close();
        });
    }
    // The worker is joined on every way out, a failure of this thread
    // included (the look-ahead it may help is closed first).
    const JoinOnExit joiner{worker};
    struct CloseOnExit {
        Lookahead& lookahead;
        ~CloseOnExit() { lookahead.close(); }
    } closer{aheadOfMain};
    // Made while the other search already runs.
    Search search(c, base, links, prev, worker.joinable() ? &aheadOfMain : nullptr);
    Candidate a = search.evaluate(base.order);
    search.localImprovement(a);
    search.deepSearch(a);
    aheadOfMain.close();
    measureKept(search);
    if (worker.joinable()) {
        aheadOfWorker.help(search);
        worker.join();
        if (failure) std::rethrow_exception(failure);
    } else if (withFlip) {
        searchFlipped(false);
    }
    search.evaluations += otherEvaluations;
    search.blockSwaps += otherSwaps;
    if (!withFlip) {
        // No second search: the layered reduction starts from the first one's order.
        if (auto layered = layeredCandidate(search, c, base, a.order); layered && layered->score < a.score) {
            a = std::move(*layered);
        }
    }
    if (b && b->score < a.score) a = std::move(*b);

    // The stored order is kept unless the search is clearly better. It
    // counts as an evaluation unless the first search had measured it.
    if (kept) {
        if (!search.measured(*kept)) ++search.evaluations;
        if (!(a.score <= keptMeasured->score - 1)) a = std::move(*keptMeasured);
    }

    // The chosen order drawn narrower, kept when it scores lower.
    if (Candidate narrow = search.measurePlaced(a.order, compactPlacement(c, base, a.order, a.at));
        narrow.score < a.score) {
        a = std::move(narrow);
    }

    // Each node copied with its new place (pinned persons stay): in two
    // halves at once on a large record, where the copies take milliseconds.
    result.places.resize(n);
    auto place = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto* p = nodes[i]->person();
            const bool pinned = p != nullptr && p->metadata.pinned;
            result.places[i] = pinned ? nodes[i] : document::withPosition(nodes[i], {a.at.x[i], a.at.y[i]});
        }
    };
    if (n >= 500 && std::thread::hardware_concurrency() > 1) {
        std::exception_ptr halfFailure;
        std::thread half([&] {
            try {
                place(n / 2, n);
            } catch (...) {
                halfFailure = std::current_exception();
            }
        });
        {
            const JoinOnExit halfJoiner{half};
            place(0, n / 2);
        }
        if (halfFailure) std::rethrow_exception(halfFailure);
    } else {
        place(0, n);
    }
    result.ordre = storedForm(c, a.order);
    result.measures = a.measures;
    result.score = a.score;
    result.evaluations = search.evaluations;
    result.blockSwaps = search.blockSwaps;
    return result;
}

}  // namespace genogram::notation
