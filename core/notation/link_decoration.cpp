#include "notation/link_decoration.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "document/queries.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"
#include "notation/person_symbol.h"
#include "support/js_number.h"

namespace genogram::notation {

using document::Link;
using document::LinkPtr;


namespace {

// The rise of each further lane of the bars over a row: a zigzag over
// strokes (12 to each side of its bar) and three strokes (reaching 7) stay apart.
constexpr double kBarLane = 20;
constexpr int kBarLanes = 4;

struct Span {
    double lo = 0;
    double hi = 0;
};
bool overlaps(const Span& a, const Span& b) { return a.lo < b.hi && b.lo < a.hi; }

// The lowest lane not used by an already placed overlapping span.
int freeLane(const std::vector<std::pair<Span, int>>& placed, const Span& s, int cap) {
    for (int lane = 0;; ++lane) {
        if (lane >= cap) return cap;
        bool used = false;
        for (const auto& [span, l] : placed) {
            if (l == lane && overlaps(span, s)) used = true;
        }
        if (!used) return lane;
    }
}

Point unionCentre(const GeoNode& u) { return {u.x + 12, u.y + 12}; }

// The horizontal legs of a partner's couple path, as (height, from, to).
struct Leg {
    double h, a, b;
};
std::vector<Leg> coupleLegs(const GeoNode& person, const Point& uc) {
    const std::vector<Point> path = couplePath(person, uc);
    std::vector<Leg> legs;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i].y == path[i - 1].y) legs.push_back({path[i].y, std::min(path[i].x, path[i - 1].x), std::max(path[i].x, path[i - 1].x)});
    }
    return legs;
}

// One union's children's bus in a band: the trunk down from the union point,
// the bar, and a pipe down to each child.
struct BusUnion {
    std::size_t bus = 0;  // place in the plan's list of unions
    std::string_view id;
    double trunk = 0;
    double childRow = 0;
    const double* pipes = nullptr;  // the children's x, into storage kept by the caller
    std::size_t pipeCount = 0;
    Span span;  // from the trunk to the farthest pipe
    // How far its bus must drop to run at the band's usual height: a union
    // point raised above its partners' line (a second partner on the same
    // side) would otherwise draw its bus a few units over another family's.
    double lift = 0;
    const double* begin() const { return pipes; }
    const double* end() const { return pipes + pipeCount; }
};

// Children's buses of one band take lanes: every bus whose span overlaps
// another's runs at a height of its own, so two sibships never read as one.
// Up to four lanes run 16 apart below the band's usual bus height; more are
// spread between 30 above it and 48 below it (clear of the parents' names,
// of the couple lines raised over the children's row and of the children's
// year labels), at least 4 apart; past that many, the last lanes are shared.
constexpr int kBusLaneCap = 20;
constexpr double kBusLaneStep = 16;
constexpr double kBusLaneRoom = 48;   // below the usual height
constexpr double kBusLaneAbove = 30;  // above it, when four lanes are not enough

// The lowest lane not marked used, or the last one.
int lowestFreeLane(const std::bitset<kBusLaneCap>& used) {
    int lane = 0;
    while (lane < kBusLaneCap - 1 && used[static_cast<std::size_t>(lane)]) ++lane;
    return lane;
}

// The lane of each bus: the lowest not used by an overlapping bus placed
// before it.
void busLanes(const std::vector<BusUnion>& order, std::vector<int>& lanes) {
    lanes.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::bitset<kBusLaneCap> used;
        for (std::size_t k = 0; k < i; ++k) {
            if (overlaps(order[k].span, order[i].span)) used[static_cast<std::size_t>(lanes[k])] = true;
        }
        lanes[i] = lowestFreeLane(used);
    }
}

// How far below the band's usual bus height each lane runs, for a band
// needing `lanes` lanes.
double laneDrop(int lane, int lanes) {
    if (lanes <= 1 + static_cast<int>(kBusLaneRoom / kBusLaneStep)) return kBusLaneStep * lane;
    const double step = (kBusLaneRoom + kBusLaneAbove) / (lanes - 1);
    return -kBusLaneAbove + step * lane;
}

// The crossings between bus `a`, laid in the lower lane, and bus `b` of the
// same child row.
int busCrossings(const BusUnion& a, const BusUnion& b) {
    auto inside = [](double x, double lo, double hi) { return std::min(lo, hi) < x && x < std::max(lo, hi); };
    int count = 0;
    for (double pipe : a) {
        for (double bar : b) {
            if (inside(pipe, b.trunk, bar)) ++count;
        }
    }
    int containing = 0;
    for (double bar : a) {
        if (inside(b.trunk, a.trunk, bar)) ++containing;
    }
    return count + static_cast<int>(b.pipeCount) * containing;
}

// The lanes of a band's buses and the crossings they leave, kept per bus
// (each with the buses before it), so that a swap of two neighbours recounts
// only from the first of them: the buses before keep their lanes and
// crossings. Only buses whose spans overlap share lanes or cross (every test
// needs a point strictly inside one span and within the other), so each bus
// keeps the list of those it overlaps, with what they cross either way up.
class BusLaneCount {
public:
    explicit BusLaneCount(const std::vector<BusUnion>& order) : size_(order.size()), first_(order.size() + 2, 0) {
        for (std::size_t i = 0; i < size_; ++i) {
            idOf_.emplace(order[i].bus, i);
        }
        // The lists of all buses in one table: counted, then filled.
        for (std::size_t i = 0; i < size_; ++i) {
            for (std::size_t j = i + 1; j < size_; ++j) {
                if (!overlaps(order[i].span, order[j].span)) continue;
                ++first_[i + 2];
                ++first_[j + 2];
            }
        }
        for (std::size_t i = 2; i < first_.size(); ++i) first_[i] += first_[i - 1];
        near_.resize(first_.back());
        for (std::size_t i = 0; i < size_; ++i) {
            for (std::size_t j = i + 1; j < size_; ++j) {
                if (!overlaps(order[i].span, order[j].span)) continue;
                const bool sameRow = order[i].childRow == order[j].childRow;
                const int iFirst = sameRow ? busCrossings(order[i], order[j]) : 0;
                const int jFirst = sameRow ? busCrossings(order[j], order[i]) : 0;
                near_[first_[i + 1]++] = {j, sameRow, iFirst, jFirst};
                near_[first_[j + 1]++] = {i, sameRow, jFirst, iFirst};
            }
        }
        first_.pop_back();  // each list now runs from first_[i] to first_[i + 1]
        place(order);
        lanes_.resize(size_);
        laneFrom(lanes_, 0);
        before_.assign(size_ + 1, 0);
        for (std::size_t k = 0; k < size_; ++k) before_[k + 1] = before_[k] + crossingsWithEarlier(lanes_, k);
    }
    int total() const { return before_.back(); }
    // The lanes of the counted order, by place (those `busLanes` gives it).
    const std::vector<int>& lanes() const { return lanes_; }

    // The total for `order`, which differs from the counted one from `from`
    // on; `accept` then makes it the counted one.
    int trial(const std::vector<BusUnion>& order, std::size_t from) {
        place(order);
        trialLanes_ = lanes_;
        laneFrom(trialLanes_, from);
        trialBefore_.assign(before_.begin(), before_.begin() + static_cast<std::ptrdiff_t>(from) + 1);
        for (std::size_t k = from; k < size_; ++k) {
            trialBefore_.push_back(trialBefore_.back() + crossingsWithEarlier(trialLanes_, k));
        }
        return trialBefore_.back();
    }
    void accept() {
        lanes_.swap(trialLanes_);
        before_.swap(trialBefore_);
    }

private:
    struct Near {
        std::size_t other;   // the overlapping bus
        bool sameRow;        // both over the same child row: they may cross
        int thisFirst;       // their crossings with this one in the lower lane
        int otherFirst;      // and with the other one there
    };

    struct NearList {
        const Near* from;
        const Near* to;
        const Near* begin() const { return from; }
        const Near* end() const { return to; }
    };
    NearList nearOf(std::size_t id) const { return {near_.data() + first_[id], near_.data() + first_[id + 1]}; }

    // Where each bus stands in `order`.
    void place(const std::vector<BusUnion>& order) {
        at_.resize(size_);
        idAt_.resize(size_);
        for (std::size_t k = 0; k < size_; ++k) {
            const std::size_t id = idOf_.at(order[k].bus);
            at_[id] = k;
            idAt_[k] = id;
        }
    }

    // The lane of each place from `from` on: the lowest not used by an
    // overlapping bus placed before it.
    void laneFrom(std::vector<int>& lanes, std::size_t from) const {
        for (std::size_t i = from; i < size_; ++i) {
            std::bitset<kBusLaneCap> used;
            for (const Near& n : nearOf(idAt_[i])) {
                const std::size_t k = at_[n.other];
                if (k < i) used[static_cast<std::size_t>(lanes[k])] = true;
            }
            lanes[i] = lowestFreeLane(used);
        }
    }

    // The crossings between the bus at place k and the buses before it.
    int crossingsWithEarlier(const std::vector<int>& lanes, std::size_t k) const {
        int count = 0;
        for (const Near& n : nearOf(idAt_[k])) {
            const std::size_t j = at_[n.other];
            if (j >= k || !n.sameRow || lanes[j] == lanes[k]) continue;
            count += lanes[j] < lanes[k] ? n.otherFirst : n.thisFirst;
        }
        return count;
    }

    std::size_t size_;
    std::unordered_map<std::size_t, std::size_t> idOf_;  // a bus's number here, by its place in the plan
    std::vector<std::size_t> first_;                     // where each number's list starts in near_
    std::vector<Near> near_;                             // the lists, one after the other
    std::vector<std::size_t> at_, idAt_;                 // place by number, number by place
    std::vector<int> lanes_, trialLanes_;                // by place
    std::vector<int> before_, trialBefore_;  // crossings of the buses before each place
};

// The default couple mark: the centre of the union point, or midway between
// the two partners' boxes when the union sits on the partners' line.
Point defaultMark(Point uc, const std::vector<DecorationPlan::PartnerEnd>& ends, const Geometry& index) {
    const GeoNode* rightPerson = nullptr;
    std::vector<const GeoNode*> partners;
    for (const auto& e : ends) {
        if (e.person < 0) continue;
        const GeoNode* p = &index.nodes()[static_cast<std::size_t>(e.person)];
        partners.push_back(p);
        if (e.right && rightPerson == nullptr) rightPerson = p;
    }
    if (partners.empty()) return uc;
    if (rightPerson == nullptr) rightPerson = partners.front();
    if (partners.size() >= 2 && uc.y == rightPerson->y + 46) {
        const double x1 = partners[0]->x;
        const double x2 = partners[1]->x;
        return Point{(std::min(x1, x2) + 60 + std::max(x1, x2)) / 2, uc.y};
    }
    return uc;
}

int personIndex(const Geometry& index, std::string_view id) { return index.indexOf(index.person(id)); }

}  // namespace

std::optional<Point> defaultCoupleMark(const std::string& unionId, const Geometry& index,
                                       const std::vector<LinkPtr>& links) {
    const auto* u = index.unionPoint(unionId);
    if (u == nullptr) return std::nullopt;
    std::vector<DecorationPlan::PartnerEnd> ends;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& l = *links[i];
        if (!document::isPartnerLink(l) || l.target != unionId) continue;
        ends.push_back({i, personIndex(index, l.source), l.targetHandle == "union-right"});
    }
    return defaultMark(unionCentre(*u), ends, index);
}

DecorationPlan::DecorationPlan(const Geometry& index, const std::vector<LinkPtr>& links) {
    auto at = [&](const GeoNode* g) { return static_cast<std::size_t>(index.indexOf(g)); };
    std::unordered_map<std::string_view, std::size_t> coupleUnionOf;
    std::unordered_map<std::size_t, std::size_t> busOf;
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> groups;
    std::vector<std::pair<std::string, std::string>> groupOrder;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& l = *links[i];
        const bool partner = document::isPartnerLink(l);
        // Sibling bonds and relations: drawn as a bar over the row when both
        // persons stand in one row (their lanes are found on the positions).
        if (!partner && (l.data.structural() == "germain" || l.data.structural() == "normal")) {
            const auto* a = index.person(l.source);
            const auto* b = index.person(l.target);
            if (a != nullptr && b != nullptr) bars_.push_back({i, l.id, at(a), at(b)});
        }
        // Child lines from a union point to a person, by union.
        if (document::isDescentLink(l)) {
            const auto* u = index.unionPoint(l.source);
            const auto* child = index.person(l.target);
            if (u != nullptr && child != nullptr) {
                auto [it, inserted] = busOf.try_emplace(at(u), buses_.size());
                if (inserted) buses_.push_back({at(u), {}});
                buses_[it->second].lines.emplace_back(i, at(child));
            }
        }
        // Couple lines, grouped by union point in the order of their first line.
        if (partner) {
            if (const auto* u = index.unionPoint(l.target)) {
                auto [it, inserted] = coupleUnionOf.try_emplace(u->id, coupleUnions_.size());
                if (inserted) coupleUnions_.push_back({at(u), {}});
                coupleUnions_[it->second].ends.push_back(
                    {i, personIndex(index, l.source), l.targetHandle == "union-right"});
            }
        }
        // Several relations between the same two persons.
        if (!partner) {
            const std::string_view s = l.data.structural();
            if (s == "normal" || s == "germain") {
                auto key = std::minmax(l.source, l.target);
                auto pairKey = std::pair<std::string, std::string>(key.first, key.second);
                auto [it, inserted] = groups.try_emplace(pairKey);
                if (inserted) groupOrder.push_back(pairKey);
                it->second.push_back(i);
            }
        }
    }
    linkCount_ = links.size();
    // The offsets of parallel relations depend on the links alone.
    for (const auto& key : groupOrder) {
        const auto& group = groups[key];
        const double n = static_cast<double>(group.size());
        if (n < 2) continue;
        // Relations beside each other keep 4 clear between their widest
        // looks: a zigzag swings 7 to each side of its line (12 over
        // strokes), three strokes reach 7; plain lines and two strokes keep
        // the 9 of a single line.
        double half = 0;
        for (const std::size_t i : group) {
            const LinkStyle look = resolveLinkStyle(links[i]->data);
            const double swing = look.zigzag == ZigzagMode::over ? 12.0 : look.zigzag == ZigzagMode::alone ? 7.0 : 0.0;
            half = std::max({half, swing, look.strokes == 3 ? 7.0 : 0.0});
        }
        const double spacing = half > 0 ? 2 * half + 4 : 9;
        for (std::size_t r = 0; r < group.size(); ++r) {
            parallel_.emplace_back(group[r], (static_cast<double>(r) - (n - 1) / 2) * spacing);
        }
    }
}

std::vector<LinkDecoration> DecorationPlan::decorate(const Geometry& index, bool withCoupleMarks,
                                                     BusLaneCache* busCache) const {
    std::vector<LinkDecoration> out(linkCount_);
    const auto& nodes = index.nodes();

    // 1. Bars over a row (sibling bonds and relations): on each row, the widest first, each in the lowest lane
    // that no bar already placed over the same stretch uses.
    {
        struct Bar {
            const BarLink* bar;
            Span span;
        };
        std::map<double, std::vector<Bar>> rows;
        for (const auto& b : bars_) {
            const GeoNode& a = nodes[b.a];
            const GeoNode& c = nodes[b.b];
            if (support::jsRound(a.y) != support::jsRound(c.y)) continue;
            rows[support::jsRound(a.y)].push_back({&b, {std::min(a.x, c.x), std::max(a.x, c.x)}});
        }
        for (auto& [row, bars] : rows) {
            std::stable_sort(bars.begin(), bars.end(), [](const Bar& x, const Bar& y) {
                const double wx = x.span.hi - x.span.lo, wy = y.span.hi - y.span.lo;
                if (wx != wy) return wx > wy;
                if (x.span.lo != y.span.lo) return x.span.lo < y.span.lo;
                return x.bar->id < y.bar->id;
            });
            std::vector<std::pair<Span, int>> placed;
            for (const auto& bar : bars) {
                // Past the fourth lane bars share the highest one: no longer search.
                const int lane = freeLane(placed, bar.span, kBarLanes);
                placed.push_back({bar.span, lane});
                if (lane > 0) out[bar.bar->link].siblingStagger = kBarLane * lane;
            }
        }
    }

    // 2. Children's buses: the unions of a band of rows, in the order of their
    // first child line, given lanes so their buses cross as little as possible.
    {
        std::vector<double> pipes;
        for (const auto& bus : buses_) {
            for (const auto& line : bus.lines) pipes.push_back(nodes[line.second].x + 30);
        }
        std::map<double, std::vector<BusUnion>> byBand;
        std::size_t next = 0;
        for (std::size_t k = 0; k < buses_.size(); ++k) {
            const Bus& bus = buses_[k];
            const GeoNode& u = nodes[bus.node];
            BusUnion b;
            b.bus = k;
            b.id = u.id;
            b.trunk = u.x + 12;
            b.childRow = support::jsRound(nodes[bus.lines.front().second].y);
            b.pipes = pipes.data() + next;
            b.pipeCount = bus.lines.size();
            next += bus.lines.size();
            b.span = {b.trunk, b.trunk};
            for (double p : b) {
                b.span.lo = std::min(b.span.lo, p);
                b.span.hi = std::max(b.span.hi, p);
            }
            const double band = support::jsRound(u.y / 230);
            // The drawing's bus height without lanes, and the band's usual one
            // (from a union point on its partners' line).
            const double own = (u.y + 12 + b.childRow + 5) / 2;
            const double usual = (band * 230 + 46 + b.childRow + 5) / 2;
            if (usual > own && usual - own <= 120) b.lift = usual - own;
            byBand[band].push_back(b);
        }
        auto setStagger = [&](std::size_t bus, double stagger) {
            for (const auto& line : buses_[bus].lines) out[line.first].filiationStagger = stagger;
        };
        std::vector<int> lanes;
        for (auto& [band, list] : byBand) {
            std::stable_sort(list.begin(), list.end(), [&](const BusUnion& a, const BusUnion& b) {
                const double wa = a.span.hi - a.span.lo, wb = b.span.hi - b.span.lo;
                if (wa != wb) return wa > wb;
                if (a.span.lo != b.span.lo) return a.span.lo < b.span.lo;
                return a.id < b.id;
            });
            // A band seen before gets the lanes found then.
            std::string key;
            if (busCache != nullptr) {
                for (const auto& u : list) {
                    const auto bus = static_cast<double>(u.bus);
                    for (double v : {bus, u.trunk, u.childRow, static_cast<double>(u.pipeCount), u.lift}) {
                        key.append(reinterpret_cast<const char*>(&v), sizeof v);
                    }
                    key.append(reinterpret_cast<const char*>(u.pipes), u.pipeCount * sizeof(double));
                }
                if (const auto hit = busCache->bands.find(key); hit != busCache->bands.end()) {
                    for (const auto& [bus, stagger] : hit->second) setStagger(bus, stagger);
                    continue;
                }
            }
            // Swaps are tried up to 64 unions: past that, listing every
            // overlapping pair grows too fast for a pass that runs on every
            // change.
            if (list.size() == 1) {
                lanes.assign(1, 0);
            } else if (list.size() <= 64) {
                BusLaneCount count(list);
                int best = count.total();
                for (int pass = 0; pass < 3 && best > 0; ++pass) {
                    bool kept = false;
                    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
                        // Neighbours that do not overlap keep every lane and
                        // every crossing when swapped: nothing to gain.
                        if (!overlaps(list[i].span, list[i + 1].span)) continue;
                        std::swap(list[i], list[i + 1]);
                        const int c = count.trial(list, i);
                        if (c < best) {
                            count.accept();
                            best = c;
                            kept = true;
                        } else {
                            std::swap(list[i], list[i + 1]);
                        }
                    }
                    if (!kept) break;
                }
                lanes = count.lanes();
            } else {
                // Too many to try swaps: taken from the left, the lanes are
                // as few as the most buses over any one point.
                std::stable_sort(list.begin(), list.end(), [](const BusUnion& a, const BusUnion& b) { return a.span.lo < b.span.lo; });
                busLanes(list, lanes);
            }
            const int laneCount = lanes.empty() ? 0 : *std::max_element(lanes.begin(), lanes.end()) + 1;
            std::vector<std::pair<std::size_t, double>> found;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const double stagger = list[i].lift + laneDrop(lanes[i], laneCount);
                if (stagger == 0) continue;
                found.emplace_back(list[i].bus, stagger);
                setStagger(list[i].bus, stagger);
            }
            if (busCache != nullptr) busCache->bands.emplace(std::move(key), std::move(found));
        }
    }

    // 3. Couple marks: the point of the partners' lines nearest the default
    // mark that no person's box covers.
    if (withCoupleMarks) {
        // Persons by height: a leg is cut only by the persons whose box spans its height.
        std::vector<std::pair<double, double>> byHeight;  // (y, x)
        for (const auto& o : nodes) {
            if (o.isPerson) byHeight.emplace_back(o.y, o.x);
        }
        std::sort(byHeight.begin(), byHeight.end());
        std::vector<Span> free, next;  // the stretches of a leg no box covers
        for (const auto& cu : coupleUnions_) {
            const Point uc = unionCentre(nodes[cu.node]);
            const Point p = defaultMark(uc, cu.ends, index);
            const PartnerEnd* target = nullptr;
            std::vector<const GeoNode*> partners;
            for (const auto& e : cu.ends) {
                if (e.person >= 0) partners.push_back(&nodes[static_cast<std::size_t>(e.person)]);
                if (target == nullptr || (e.right && !target->right)) target = &e;
            }
            std::optional<Point> best;
            double bestCost = std::numeric_limits<double>::infinity();
            for (const auto* partner : partners) {
                for (const Leg& leg : coupleLegs(*partner, uc)) {
                    free.assign(1, Span{leg.a, leg.b});
                    // Boxes from y + 5 to y + 55 that hold the leg's height strictly inside.
                    const auto first = std::upper_bound(byHeight.begin(), byHeight.end(), leg.h - 55,
                                                        [](double h, const auto& e) { return h < e.first; });
                    for (auto o = first; o != byHeight.end(); ++o) {
                        const double top = o->first + 5, bottom = o->first + 55;
                        if (!(top < leg.h)) break;
                        if (!(leg.h < bottom)) continue;
                        const Span cut{o->second + 5 - 9.5, o->second + 55 + 9.5};
                        next.clear();
                        for (const auto& piece : free) {
                            if (!overlaps(piece, cut)) {
                                next.push_back(piece);
                                continue;
                            }
                            if (cut.lo > piece.lo) next.push_back({piece.lo, cut.lo});
                            if (cut.hi < piece.hi) next.push_back({cut.hi, piece.hi});
                        }
                        std::swap(free, next);
                    }
                    for (const auto& piece : free) {
                        if (piece.hi - piece.lo < 1) continue;
                        const double cx = std::clamp(p.x, piece.lo, piece.hi);
                        const double cost = std::fabs(cx - p.x) + 1.5 * std::fabs(leg.h - uc.y);
                        if (cost < bestCost) {
                            bestCost = cost;
                            best = Point{cx, leg.h};
                        }
                    }
                }
            }
            if (best && target != nullptr) out[target->link].marqueCouple = best;
        }
    }

    // 4. Several relations between the same two persons.
    for (const auto& [link, offset] : parallel_) out[link].deportParallele = offset;
    return out;
}

Decorations computeDecorations(const std::vector<document::NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    return computeDecorations(Geometry(nodes), links, true);
}

Decorations computeDecorations(const Geometry& index, const std::vector<LinkPtr>& links, bool withCoupleMarks) {
    const auto found = DecorationPlan(index, links).decorate(index, withCoupleMarks);
    Decorations out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const LinkDecoration& d = found[i];
        if (d.empty()) continue;
        // Links share an id only in a damaged list: their fields add up.
        LinkDecoration& e = out[links[i]->id];
        if (d.siblingStagger != 0) e.siblingStagger = d.siblingStagger;
        if (d.filiationStagger != 0) e.filiationStagger = d.filiationStagger;
        if (d.marqueCouple) e.marqueCouple = d.marqueCouple;
        if (d.deportParallele != 0) e.deportParallele = d.deportParallele;
    }
    return out;
}

std::vector<LinkPtr> decorateLinks(const std::vector<document::NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    const Decorations decorations = computeDecorations(nodes, links);
    std::vector<LinkPtr> out;
    out.reserve(links.size());
    for (const auto& l : links) {
        const auto it = decorations.find(l->id);
        const LinkDecoration d = it == decorations.end() ? LinkDecoration{} : it->second;
        Json fields = Json::object();
        if (d.siblingStagger != 0) fields["siblingStagger"] = d.siblingStagger;
        if (d.filiationStagger != 0) fields["filiationStagger"] = d.filiationStagger;
        if (d.marqueCouple) fields["marqueCouple"] = Json{{"x", d.marqueCouple->x}, {"y", d.marqueCouple->y}};
        if (d.deportParallele != 0) fields["deportParallele"] = d.deportParallele;
        bool same = true;
        for (const char* name : {"siblingStagger", "filiationStagger", "marqueCouple", "deportParallele"}) {
            const auto& extras = l->data.members.extras;
            const bool had = extras.contains(name);
            if (had != fields.contains(name) || (had && extras[name] != fields[name])) same = false;
        }
        if (same) {
            out.push_back(l);
            continue;
        }
        Link copy = *l;
        for (const char* name : {"siblingStagger", "filiationStagger", "marqueCouple", "deportParallele"}) {
            copy.data.members.extras.erase(name);
        }
        for (auto f = fields.begin(); f != fields.end(); ++f) copy.data.members.extras[f.key()] = f.value();
        out.push_back(document::makeLink(std::move(copy)));
    }
    return out;
}

}  // namespace genogram::notation
