#include "notation/link_decoration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "document/queries.h"
#include "notation/person_symbol.h"
#include "support/js_number.h"

namespace genogram::notation {

using document::Link;
using document::LinkPtr;


namespace {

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
    const Point start = coupleStartPoint(person.x, person.y, person.gender, person.lifeSymbol, uc.x, uc.y);
    if (start.y == uc.y) return {{uc.y, std::min(start.x, uc.x), std::max(start.x, uc.x)}};
    double corner;
    if (std::fabs(start.x - uc.x) <= 12) {
        corner = (start.x + uc.x) / 2;
    } else {
        corner = start.x < uc.x ? uc.x - 12 : uc.x + 12;
    }
    return {{start.y, std::min(start.x, corner), std::max(start.x, corner)},
            {uc.y, std::min(corner, uc.x), std::max(corner, uc.x)}};
}

std::vector<int> busLanes(const std::vector<BusUnion>& order) {
    std::vector<std::pair<Span, int>> placed;
    std::vector<int> lanes;
    for (const auto& u : order) {
        Span s{u.trunk, u.trunk};
        for (double p : u.pipes) {
            s.lo = std::min(s.lo, p);
            s.hi = std::max(s.hi, p);
        }
        const int lane = freeLane(placed, s, 3);
        placed.push_back({s, lane});
        lanes.push_back(lane);
    }
    return lanes;
}

}  // namespace

int busCrossings(const std::vector<BusUnion>& order) {
    const std::vector<int> lanes = busLanes(order);
    int count = 0;
    auto inside = [](double x, double a, double b) { return std::min(a, b) < x && x < std::max(a, b); };
    // Two buses whose spans do not overlap cannot cross: every test below
    // needs a point strictly inside one span and within the other.
    std::vector<Span> spans;
    spans.reserve(order.size());
    for (const auto& u : order) {
        Span s{u.trunk, u.trunk};
        for (double p : u.pipes) {
            s.lo = std::min(s.lo, p);
            s.hi = std::max(s.hi, p);
        }
        spans.push_back(s);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            if (order[i].childRow != order[j].childRow || lanes[i] == lanes[j]) continue;
            if (!overlaps(spans[i], spans[j])) continue;
            const BusUnion& a = lanes[i] < lanes[j] ? order[i] : order[j];
            const BusUnion& b = lanes[i] < lanes[j] ? order[j] : order[i];
            for (double pipe : a.pipes) {
                for (double bar : b.pipes) {
                    if (inside(pipe, b.trunk, bar)) ++count;
                }
            }
            int containing = 0;
            for (double bar : a.pipes) {
                if (inside(b.trunk, a.trunk, bar)) ++containing;
            }
            count += static_cast<int>(b.pipes.size()) * containing;
        }
    }
    return count;
}

std::optional<Point> defaultCoupleMark(const std::string& unionId, const Geometry& index,
                                       const std::vector<LinkPtr>& links) {
    const auto* u = index.unionPoint(unionId);
    if (u == nullptr) return std::nullopt;
    const Point uc = unionCentre(*u);
    const Link* right = nullptr;
    std::vector<const GeoNode*> partners;
    for (const auto& l : links) {
        if (!document::isPartnerLink(*l) || l->target != unionId) continue;
        const auto* p = index.person(l->source);
        if (p == nullptr) continue;
        partners.push_back(p);
        if (l->targetHandle == "union-right" && right == nullptr) right = l.get();
    }
    if (partners.empty()) return uc;
    const GeoNode* rightPerson = right != nullptr ? index.person(right->source) : partners.front();
    if (rightPerson == nullptr) rightPerson = partners.front();
    if (partners.size() >= 2 && uc.y == rightPerson->y + 46) {
        const double x1 = partners[0]->x;
        const double x2 = partners[1]->x;
        return Point{(std::min(x1, x2) + 60 + std::max(x1, x2)) / 2, uc.y};
    }
    return uc;
}

Decorations computeDecorations(const std::vector<document::NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    return computeDecorations(Geometry(nodes), links, true);
}

Decorations computeDecorations(const Geometry& index, const std::vector<LinkPtr>& links, bool withCoupleMarks,
                               BusLaneCache* busCache) {
    Decorations out;

    // 1. Sibling bars.
    {
        struct Bar {
            const Link* link;
            Span span;
        };
        std::map<double, std::vector<Bar>> rows;
        for (const auto& l : links) {
            if (document::isPartnerLink(*l) || l->data.structural() != "germain") continue;
            if (l->sourceHandle != "left" && l->sourceHandle != "right") continue;
            const auto* a = index.person(l->source);
            const auto* b = index.person(l->target);
            if (a == nullptr || b == nullptr) continue;
            rows[support::jsRound(a->y)].push_back({l.get(), {std::min(a->x, b->x), std::max(a->x, b->x)}});
        }
        for (auto& [row, bars] : rows) {
            std::stable_sort(bars.begin(), bars.end(), [](const Bar& x, const Bar& y) {
                const double wx = x.span.hi - x.span.lo, wy = y.span.hi - y.span.lo;
                if (wx != wy) return wx > wy;
                if (x.span.lo != y.span.lo) return x.span.lo < y.span.lo;
                return x.link->id < y.link->id;
            });
            std::vector<std::pair<Span, int>> placed;
            for (const auto& bar : bars) {
                const int lane = freeLane(placed, bar.span, std::numeric_limits<int>::max());
                placed.push_back({bar.span, lane});
                if (lane > 0) out[bar.link->id].siblingStagger = std::min(16.0 * lane, 41.0);
            }
        }
    }

    // 2. Children's buses.
    {
        // Unions in the order of their first child line, found by id.
        std::vector<BusUnion> unions;
        std::vector<double> bandOf;
        std::unordered_map<std::string_view, std::size_t> unionIndex;
        std::unordered_map<std::string_view, std::vector<const Link*>> childLinks;
        for (const auto& l : links) {
            if (!document::isDescentLink(*l)) continue;
            const auto* u = index.unionPoint(l->source);
            const auto* child = index.person(l->target);
            if (u == nullptr || child == nullptr) continue;
            auto [it, inserted] = unionIndex.try_emplace(u->id, unions.size());
            if (inserted) {
                BusUnion b;
                b.id = std::string(u->id);
                b.trunk = u->x + 12;
                b.childRow = support::jsRound(child->y);
                unions.push_back(std::move(b));
                bandOf.push_back(support::jsRound(u->y / 230));
            }
            unions[it->second].pipes.push_back(child->x + 30);
            childLinks[u->id].push_back(l.get());
        }
        std::map<double, std::vector<BusUnion>> byBand;
        for (std::size_t i = 0; i < unions.size(); ++i) byBand[bandOf[i]].push_back(std::move(unions[i]));
        for (auto& [band, list] : byBand) {
            auto spanOf = [](const BusUnion& u) {
                Span s{u.trunk, u.trunk};
                for (double p : u.pipes) {
                    s.lo = std::min(s.lo, p);
                    s.hi = std::max(s.hi, p);
                }
                return s;
            };
            std::stable_sort(list.begin(), list.end(), [&](const BusUnion& a, const BusUnion& b) {
                const Span sa = spanOf(a), sb = spanOf(b);
                if (sa.hi - sa.lo != sb.hi - sb.lo) return sa.hi - sa.lo > sb.hi - sb.lo;
                if (sa.lo != sb.lo) return sa.lo < sb.lo;
                return a.id < b.id;
            });
            // A band seen before gets the lanes found then.
            std::string key;
            if (busCache != nullptr) {
                for (const auto& u : list) {
                    key += u.id;
                    key += '\0';
                    for (double v : {u.trunk, u.childRow, static_cast<double>(u.pipes.size())}) {
                        key.append(reinterpret_cast<const char*>(&v), sizeof v);
                    }
                    for (double v : u.pipes) key.append(reinterpret_cast<const char*>(&v), sizeof v);
                }
                if (const auto hit = busCache->bands.find(key); hit != busCache->bands.end()) {
                    for (const auto& [id, lane] : hit->second) {
                        for (const Link* l : childLinks[id]) out[l->id].filiationStagger = 16.0 * lane;
                    }
                    continue;
                }
            }
            // Trying swaps recounts every crossing of the band for each one; past 64
            // unions that cost grows too fast for a pass that runs on every change.
            if (list.size() >= 2 && list.size() <= 64) {
                int best = busCrossings(list);
                for (int pass = 0; pass < 3 && best > 0; ++pass) {
                    bool kept = false;
                    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
                        // Neighbours that do not overlap keep every lane and
                        // every crossing when swapped: nothing to gain.
                        if (!overlaps(spanOf(list[i]), spanOf(list[i + 1]))) continue;
                        std::swap(list[i], list[i + 1]);
                        const int c = busCrossings(list);
                        if (c < best) {
                            best = c;
                            kept = true;
                        } else {
                            std::swap(list[i], list[i + 1]);
                        }
                    }
                    if (!kept) break;
                }
            }
            const std::vector<int> lanes = busLanes(list);
            std::vector<std::pair<std::string, int>> found;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (lanes[i] == 0) continue;
                found.emplace_back(list[i].id, lanes[i]);
                for (const Link* l : childLinks[list[i].id]) out[l->id].filiationStagger = 16.0 * lanes[i];
            }
            if (busCache != nullptr) busCache->bands.emplace(std::move(key), std::move(found));
        }
    }

    // 3. Couple marks.
    if (withCoupleMarks) {
        std::vector<std::string> unionOrder;
        for (const auto& l : links) {
            if (document::isPartnerLink(*l) && index.unionPoint(l->target) != nullptr &&
                std::find(unionOrder.begin(), unionOrder.end(), l->target) == unionOrder.end()) {
                unionOrder.push_back(l->target);
            }
        }
        for (const auto& unionId : unionOrder) {
            const Point uc = unionCentre(*index.unionPoint(unionId));
            const auto p = defaultCoupleMark(unionId, index, links);
            const Link* target = nullptr;
            std::vector<const GeoNode*> partners;
            for (const auto& l : links) {
                if (!document::isPartnerLink(*l) || l->target != unionId) continue;
                if (const auto* person = index.person(l->source)) partners.push_back(person);
                if (target == nullptr || (l->targetHandle == "union-right" && target->targetHandle != "union-right")) {
                    target = l.get();
                }
            }
            std::optional<Point> best;
            double bestCost = std::numeric_limits<double>::infinity();
            for (const auto* partner : partners) {
                for (const Leg& leg : coupleLegs(*partner, uc)) {
                    std::vector<Span> free{{leg.a, leg.b}};
                    for (const auto& o : index.nodes()) {
                        if (!o.isPerson) continue;
                        const double top = o.y + 5, bottom = o.y + 55;
                        if (!(top < leg.h && leg.h < bottom)) continue;
                        const Span cut{o.x + 5 - 9.5, o.x + 55 + 9.5};
                        std::vector<Span> next;
                        for (const auto& piece : free) {
                            if (!overlaps(piece, cut)) {
                                next.push_back(piece);
                                continue;
                            }
                            if (cut.lo > piece.lo) next.push_back({piece.lo, cut.lo});
                            if (cut.hi < piece.hi) next.push_back({cut.hi, piece.hi});
                        }
                        free = std::move(next);
                    }
                    for (const auto& piece : free) {
                        if (piece.hi - piece.lo < 1) continue;
                        const double cx = std::clamp(p->x, piece.lo, piece.hi);
                        const double cost = std::fabs(cx - p->x) + 1.5 * std::fabs(leg.h - uc.y);
                        if (cost < bestCost) {
                            bestCost = cost;
                            best = Point{cx, leg.h};
                        }
                    }
                }
            }
            if (best && target != nullptr) out[target->id].marqueCouple = best;
        }
    }

    // 4. Several relations between the same two persons.
    if (busCache != nullptr && busCache->parallelFor == static_cast<const void*>(&links)) {
        for (const auto& [link, offset] : busCache->parallel) out[link->id].deportParallele = offset;
    } else {
        std::vector<std::pair<const Link*, double>> found;
        std::map<std::pair<std::string, std::string>, std::vector<const Link*>> groups;
        std::vector<std::pair<std::string, std::string>> groupOrder;
        for (const auto& l : links) {
            if (document::isPartnerLink(*l)) continue;
            const std::string s(l->data.structural());
            if (s != "normal" && s != "germain") continue;
            auto key = std::minmax(l->source, l->target);
            auto pairKey = std::pair<std::string, std::string>(key.first, key.second);
            auto [it, inserted] = groups.try_emplace(pairKey);
            if (inserted) groupOrder.push_back(pairKey);
            it->second.push_back(l.get());
        }
        for (const auto& key : groupOrder) {
            const auto& group = groups[key];
            const double n = static_cast<double>(group.size());
            if (n < 2) continue;
            for (std::size_t r = 0; r < group.size(); ++r) {
                const double offset = (static_cast<double>(r) - (n - 1) / 2) * 9;
                out[group[r]->id].deportParallele = offset;
                found.emplace_back(group[r], offset);
            }
        }
        if (busCache != nullptr) {
            busCache->parallelFor = &links;
            busCache->parallel = std::move(found);
        }
    }

    for (auto it = out.begin(); it != out.end();) {
        it = it->second.empty() ? out.erase(it) : std::next(it);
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
