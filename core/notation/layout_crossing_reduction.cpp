#include "notation/layout_crossing_reduction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "notation/layout_crossings.h"

namespace genogram::notation {

namespace {

// Above this many persons the exchange of neighbouring families moves
// families joined by a couple as one block. On a large record that keeps
// the sibling rows the sort set side by side whole; on a smaller one the
// search measures enough orders that parting them sometimes wins.
constexpr int kCouplesJoinFamiliesAbove = 300;

// How many families (or units) away sifting tries a family: unlimited, a
// dense record took twice as long for little.
constexpr std::size_t kSiftReach = 12;

struct Unit {
    std::vector<int> nodes;  // in the row's order
    bool movable = true;
    bool mirrored = false;
};

// A run of a row's nodes the exchange, the sifting or the setting of
// parentless couples moves as one, with its lines.
struct Part {
    std::vector<int> nodes;  // in the row's order
    bool movable = true;
    bool mirrored = false;
    std::vector<double> ends;  // drawn centres of the lines' other ends, above then below
    std::size_t above = 0;     // how many of `ends` are above
    std::vector<int> sources;  // the sibling rows (parent sources) it holds parts of
    std::size_t tag = 0;       // which part it is, wherever it moves

    bool shares(const Part& other) const {
        return std::any_of(sources.begin(), sources.end(), [&](int s) {
            return std::find(other.sources.begin(), other.sources.end(), s) != other.sources.end();
        });
    }
};

// The row as its parts stand.
std::vector<int> nodesOf(const std::vector<Part>& parts) {
    std::vector<int> row;
    for (const auto& part : parts) row.insert(row.end(), part.nodes.begin(), part.nodes.end());
    return row;
}

class Sweeper {
public:
    Sweeper(const LayoutContext& c, const InitialOrder& base, bool chains) : c_(c), base_(base), chains_(chains) {}

    // A node's centre in the placed drawing (the partner's side already mirrored).
    double centre(const Placement& at, int i) const {
        const auto u = static_cast<std::size_t>(i);
        return at.x[u] + (c_.isUnion[u] ? 12 : 30);
    }

    // Runs of the row joined by couple lines: a person, their union points
    // and partners, as they stand.
    std::vector<Unit> unitsOf(const std::vector<int>& row) const {
        const auto runs = coupleRuns(c_, row);
        std::vector<Unit> units(runs.size());
        for (std::size_t k = 0; k < runs.size(); ++k) {
            units[k].nodes.assign(row.begin() + static_cast<std::ptrdiff_t>(runs[k].begin),
                                  row.begin() + static_cast<std::ptrdiff_t>(runs[k].end));
            units[k].movable = runs[k].movable;
            units[k].mirrored = runs[k].mirrored;
        }
        return units;
    }

    // What a node hangs from (going down) or what hangs from it (going up).
    template <typename F>
    void neighbours(int node, bool down, F&& f) const {
        const auto u = static_cast<std::size_t>(node);
        if (down) {
            if (c_.isPerson[u] && c_.parentSource[u] >= 0) f(c_.parentSource[u]);
        } else {
            for (int child : c_.childrenBySource[u]) f(child);
        }
    }

    // The parent source a unit hangs from: that of its first person who has
    // one in the row above; −1 for none. (A couple joining two families of
    // the row goes with the family of the partner standing first.)
    int sourceOf(const Unit& unit, int gen) const {
        for (int node : unit.nodes) {
            const auto u = static_cast<std::size_t>(node);
            if (!c_.isPerson[u] || c_.parentSource[u] < 0) continue;
            if (c_.generation[static_cast<std::size_t>(c_.parentSource[u])] != gen) return c_.parentSource[u];
        }
        return -1;
    }

    // A union point standing away from one of its two partners, beside the
    // other (who has no other union and no parents on the drawing, so stands
    // in no sibling row; typically a second marriage the first walk reached
    // late), is taken with that partner to the free end of the first
    // partner's couples, so the couple line no longer runs over strangers.
    // True when the row changed.
    bool joinCouples(std::vector<int>& row) const {
        bool changed = false;
        auto place = [&](int node) { return static_cast<std::size_t>(std::find(row.begin(), row.end(), node) - row.begin()); };
        auto joined = [&](int person, std::size_t at) {  // row[at] is a union point of `person`
            return at < row.size() && c_.isUnion[static_cast<std::size_t>(row[at])] && c_.isPartner(person, row[at]);
        };
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int u = row[i];
            const auto uu = static_cast<std::size_t>(u);
            if (!c_.isUnion[uu] || c_.pinned[uu] || c_.parentsByUnion[uu].size() != 2) continue;
            const int p = c_.parentsByUnion[uu][0], q = c_.parentsByUnion[uu][1];
            const std::size_t ip = place(p), iq = place(q);
            if (ip == row.size() || iq == row.size()) continue;
            // Beside exactly one partner, `near`; the other, `far`, is away.
            const bool besideP = ip + 1 == i || i + 1 == ip, besideQ = iq + 1 == i || i + 1 == iq;
            if (besideP == besideQ) continue;
            const int near = besideP ? p : q, far = besideP ? q : p;
            const auto n = static_cast<std::size_t>(near), f = static_cast<std::size_t>(far);
            if (c_.pinned[n] || c_.unionsByPerson[n].size() != 1 || c_.parentSource[n] >= 0) continue;
            if (c_.mirror[n] != c_.mirror[uu] || c_.mirror[f] != c_.mirror[uu]) continue;
            const std::size_t at = besideP ? iq : ip;
            const bool rightFree = !joined(far, at + 1), leftFree = at == 0 || !joined(far, at - 1);
            if (!rightFree && !leftFree) continue;
            // Out of the row, then back beside the far partner, the union
            // point next to that partner.
            const std::size_t first = std::min(i, besideP ? ip : iq);
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(first), row.begin() + static_cast<std::ptrdiff_t>(first + 2));
            const std::size_t to = place(far);
            const std::vector<int> couple = rightFree ? std::vector<int>{u, near} : std::vector<int>{near, u};
            row.insert(row.begin() + static_cast<std::ptrdiff_t>(rightFree ? to + 1 : to), couple.begin(), couple.end());
            changed = true;
        }
        return changed;
    }

    // Whether a child of the source has a known birth.
    bool dated(int source) const {
        const auto& children = c_.childrenBySource[static_cast<std::size_t>(source)];
        return std::any_of(children.begin(), children.end(),
                           [&](int child) { return c_.birthKey[static_cast<std::size_t>(child)].has_value(); });
    }

    // The centres of the lines' other ends (on the rows above or below) of
    // some units, and of their own nodes.
    struct Ends {
        double sum = 0, own = 0;
        int count = 0, nodes = 0;
        // The mean centre of the lines' ends; without lines, of their own nodes.
        double key() const { return count > 0 ? sum / count : own / nodes; }
    };
    void addEnds(const Unit& unit, int gen, const Placement& at, bool down, Ends& ends) const {
        for (int node : unit.nodes) {
            ends.own += centre(at, node);
            ++ends.nodes;
            neighbours(node, down, [&](int other) {
                const auto o = static_cast<std::size_t>(other);
                if (c_.generation[o] == gen || std::isnan(at.x[o])) return;
                ends.sum += centre(at, other);
                ++ends.count;
            });
        }
    }

    // The units of one family in the order of the mean centre of their
    // children (a unit without any keeps its own centre).
    void sortUnits(std::vector<std::size_t>& members, const std::vector<Unit>& units, int gen, const Placement& at,
                   bool mirrored) const {
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(members.size());
        for (std::size_t i : members) {
            Ends ends;
            addEnds(units[i], gen, at, false, ends);
            keyed.emplace_back(mirrored ? -ends.key() : ends.key(), i);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < members.size(); ++k) members[k] = keyed[k].second;
    }

    // Sorts the row's families (the units hanging from one parent source,
    // kept together; dated siblings in their order of births) by
    // the centre of that source (going down) or the mean centre of their
    // children (going up); true when the row changed.
    bool sortRow(std::vector<int>& row, Placement& at, bool down) const {
        std::vector<Unit> units = unitsOf(row);
        if (units.size() < 2) return false;
        const int gen = c_.generation[static_cast<std::size_t>(row.front())];
        struct Family {
            std::vector<std::size_t> units;
            int source = -1;
            bool movable = true;
            bool mirrored = false;
            double siblingsAway = 0;  // centres of its children standing in other families' units
            int siblingsAwayCount = 0;
            double key = 0;
        };
        std::vector<Family> families;
        std::map<int, std::size_t> bySource;
        std::vector<std::size_t> unitFamily(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (down) flipIfBetter(units[i], at);
            const int source = sourceOf(units[i], gen);
            std::size_t f;
            if (source >= 0 && bySource.count(source) != 0) {
                f = bySource[source];
            } else {
                f = families.size();
                families.emplace_back();
                families.back().mirrored = units[i].mirrored;
                families.back().source = source;
                if (source >= 0) bySource[source] = f;
            }
            unitFamily[i] = f;
            auto& family = families[f];
            family.units.push_back(i);
            family.movable = family.movable && units[i].movable && units[i].mirrored == family.mirrored;
        }
        // Siblings standing in another family's couple pull their own
        // family toward them, so a sibling row is not torn apart.
        for (std::size_t i = 0; i < units.size(); ++i) {
            for (int node : units[i].nodes) {
                const auto u = static_cast<std::size_t>(node);
                if (!c_.isPerson[u] || c_.parentSource[u] < 0 || std::isnan(at.x[u])) continue;
                const auto it = bySource.find(c_.parentSource[u]);
                if (it == bySource.end() || it->second == unitFamily[i]) continue;
                families[it->second].siblingsAway += centre(at, node);
                ++families[it->second].siblingsAwayCount;
            }
        }
        for (auto& family : families) {
            Ends ends;
            for (std::size_t i : family.units) addEnds(units[i], gen, at, down, ends);
            ends.sum += family.siblingsAway;
            ends.count += family.siblingsAwayCount;
            // A family hanging from nothing keeps its own place.
            family.key = ends.key();
        }
        // Going up, siblings of unknown birth order stand in the order of
        // their own children (a dated sibling row keeps its order of births;
        // going down they all hang from the same parents, which says
        // nothing of their order).
        if (!down) {
            for (auto& family : families) {
                if (family.movable && family.source >= 0 && family.units.size() > 1 && !dated(family.source)) {
                    sortUnits(family.units, units, gen, at, family.mirrored);
                }
            }
        }
        if (chains_) families = chained(std::move(families), units, unitFamily, bySource, gen, at, down);
        // Each side sorted in its own places: the partner's side is drawn
        // mirrored, so its order runs the other way. Families of unrelated
        // trees (other roots) keep to their own places too: mixed, they
        // would stand the wider gap of strangers apart. Fixed families stay.
        // Going up, a tree that has a single family on this row (typically
        // the parents of somebody who married in, reached only late by the
        // walk) is not held to its own places: it goes where its children
        // put it among the other families of its side, so it stands above
        // them instead of at the end of the row. It makes at most two
        // strangers' gaps. (Going down such a family hangs from nothing and
        // its key is its own place, which says nothing of where it belongs.)
        std::vector<std::size_t> placed(families.size());
        for (std::size_t f = 0; f < families.size(); ++f) placed[f] = f;
        auto before = [&](std::size_t a, std::size_t b) {
            return families[a].mirrored ? families[a].key > families[b].key : families[a].key < families[b].key;
        };
        std::map<std::pair<bool, int>, std::vector<std::size_t>> slotsOf;  // (side, root) -> its families' places
        for (std::size_t f = 0; f < families.size(); ++f) {
            if (!families[f].movable) continue;
            const int root = base_.rootOf[static_cast<std::size_t>(units[families[f].units.front()].nodes.front())];
            slotsOf[{families[f].mirrored, root}].push_back(f);
        }
        std::vector<std::size_t> floating;
        std::map<bool, int> treesOnSide;
        for (const auto& [group, slots] : slotsOf) ++treesOnSide[group.first];
        for (const auto& [group, slots] : slotsOf) {
            if (!down && slots.size() == 1 && treesOnSide[group.first] > 1) {
                floating.push_back(slots.front());
                continue;
            }
            std::vector<std::size_t> movers = slots;
            std::stable_sort(movers.begin(), movers.end(), before);
            for (std::size_t k = 0; k < slots.size(); ++k) placed[slots[k]] = movers[k];
        }
        if (!floating.empty()) {
            std::vector<char> floats(families.size(), 0);
            for (std::size_t f : floating) floats[f] = 1;
            std::vector<std::size_t> rest;
            for (std::size_t f : placed) {
                if (floats[f] == 0) rest.push_back(f);
            }
            std::sort(floating.begin(), floating.end());
            for (std::size_t f : floating) {
                // Before the first free family of its side that it sorts
                // before; else after the last family of its side.
                std::size_t at = rest.size(), lastOfSide = rest.size();
                for (std::size_t k = 0; k < rest.size(); ++k) {
                    const auto& other = families[rest[k]];
                    if (other.mirrored != families[f].mirrored) continue;
                    lastOfSide = k;
                    if (other.movable && before(f, rest[k])) {
                        at = k;
                        break;
                    }
                }
                if (at == rest.size() && lastOfSide != rest.size()) at = lastOfSide + 1;
                rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), f);
            }
            placed = std::move(rest);
        }
        std::vector<int> next;
        next.reserve(row.size());
        for (std::size_t f : placed) {
            for (std::size_t i : families[f].units) next.insert(next.end(), units[i].nodes.begin(), units[i].nodes.end());
        }
        if (next == row) return false;
        // Without chains, a sort that would cross more lines to the rows
        // above and below than the row's present order is not taken: sweeps
        // of whole families sometimes undo what the last one gained. (Chained
        // families move in larger blocks, and do better left free to pass
        // through a worse order.)
        if (!chains_ && crossingsAround(next, at) > crossingsAround(row, at)) return false;
        // The row's new places, without placing the whole drawing again: its
        // nodes take the row's old centres, left to right, in the order of
        // their families' keys (fixed families where they were), each
        // family's in its own order.
        std::vector<double> byKey;  // per node
        std::vector<int> nodes;
        std::vector<double> xs;
        for (std::size_t f = 0; f < families.size(); ++f) {
            const double key = families[f].movable ? families[f].key : centre(at, units[families[f].units.front()].nodes.front());
            for (std::size_t i : families[f].units) {
                for (int node : units[i].nodes) {
                    const double x = at.x[static_cast<std::size_t>(node)];
                    if (std::isnan(x)) continue;
                    nodes.push_back(node);
                    byKey.push_back(key);
                    xs.push_back(x);
                }
            }
        }
        std::vector<std::size_t> rank(nodes.size());
        for (std::size_t k = 0; k < rank.size(); ++k) rank[k] = k;
        std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) { return byKey[a] < byKey[b]; });
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k < rank.size(); ++k) at.x[static_cast<std::size_t>(nodes[rank[k]])] = xs[k];
        row = std::move(next);
        return true;
    }

    // Families joined by a couple of their children (a son of one married to
    // a daughter of the other) stand side by side, that couple between them
    // and each sibling row whole on its side of it: chains of families, at
    // most two couples per family, taken in row order. Each chain then moves
    // as one family (its key below).
    template <typename Family>
    std::vector<Family> chained(std::vector<Family> families, std::vector<Unit>& units,
                                const std::vector<std::size_t>& unitFamily, const std::map<int, std::size_t>& bySource,
                                int gen, const Placement& at, bool down) const {
        const std::size_t n = families.size();
        std::vector<std::size_t> chainOf(n);
        for (std::size_t f = 0; f < n; ++f) chainOf[f] = f;
        auto find = [&](std::size_t f) {
            while (chainOf[f] != f) f = chainOf[f] = chainOf[chainOf[f]];
            return f;
        };
        std::vector<std::vector<std::pair<std::size_t, std::size_t>>> linked(n);  // (other family, couple's unit)
        std::vector<char> isLink(units.size(), 0);
        bool any = false;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::size_t f = unitFamily[i];
            if (!families[f].movable || linked[f].size() >= 2) continue;
            for (int node : units[i].nodes) {
                const auto u = static_cast<std::size_t>(node);
                const int source = c_.isPerson[u] ? c_.parentSource[u] : -1;
                if (source < 0 || source == families[f].source ||
                    c_.generation[static_cast<std::size_t>(source)] == gen) {
                    continue;
                }
                const auto it = bySource.find(source);
                if (it == bySource.end()) continue;
                const std::size_t g = it->second;
                if (g == f || !families[g].movable || families[g].mirrored != families[f].mirrored ||
                    linked[g].size() >= 2 || find(f) == find(g)) {
                    continue;
                }
                linked[f].emplace_back(g, i);
                linked[g].emplace_back(f, i);
                chainOf[find(f)] = find(g);
                isLink[i] = 1;
                any = true;
                break;
            }
        }
        if (!any) return families;
        auto before = [&](const Family& a, const Family& b) { return a.mirrored ? a.key > b.key : a.key < b.key; };
        std::vector<Family> out;
        std::vector<char> seen(n, 0);
        for (std::size_t start = 0; start < n; ++start) {
            if (seen[start] != 0 || linked[start].size() > 1) continue;
            // Walk the chain from this end.
            std::vector<std::size_t> path{start}, couples;
            seen[start] = 1;
            for (std::size_t f = start;;) {
                const auto next = std::find_if(linked[f].begin(), linked[f].end(),
                                               [&](const auto& l) { return seen[l.first] == 0; });
                if (next == linked[f].end()) break;
                couples.push_back(next->second);
                f = next->first;
                seen[f] = 1;
                path.push_back(f);
            }
            if (path.size() > 1 && before(families[path.back()], families[path.front()])) {
                std::reverse(path.begin(), path.end());
                std::reverse(couples.begin(), couples.end());
            }
            Family chain = families[path.front()];
            chain.units.clear();
            for (std::size_t k = 0; k < path.size(); ++k) {
                const Family& family = families[path[k]];
                for (std::size_t i : family.units) {
                    if (isLink[i] == 0) chain.units.push_back(i);
                }
                if (k + 1 == path.size()) break;
                // The couple faces each way its own family stands.
                auto& couple = units[couples[k]].nodes;
                auto from = [&](int source) {
                    return std::find_if(couple.begin(), couple.end(), [&](int node) {
                        return c_.isPerson[static_cast<std::size_t>(node)] &&
                               c_.parentSource[static_cast<std::size_t>(node)] == source;
                    });
                };
                if (from(families[path[k + 1]].source) < from(family.source)) std::reverse(couple.begin(), couple.end());
                chain.units.push_back(couples[k]);
            }
            // A chain's key is the centre that best puts each of its persons
            // over (or under) what its lines reach, each standing at its
            // place along the chain (130 per person): a long chain's mean
            // key would put its families far from their parents. A chain
            // reaching nothing keeps the mean of its families' keys, by
            // their units.
            if (path.size() > 1) {
                double keys = 0, count = 0;
                for (const std::size_t f : path) {
                    keys += families[f].key * static_cast<double>(families[f].units.size());
                    count += static_cast<double>(families[f].units.size());
                }
                chain.key = keys / count;
                double offset = 0, sum = 0, offsets = 0;
                int pulls = 0, nodes = 0;
                for (std::size_t i : chain.units) {
                    for (int node : units[i].nodes) {
                        neighbours(node, down, [&](int other) {
                            const auto o = static_cast<std::size_t>(other);
                            if (c_.generation[o] == gen || std::isnan(at.x[o])) return;
                            sum += centre(at, other) - offset;
                            ++pulls;
                        });
                        offsets += offset;
                        ++nodes;
                        if (c_.isPerson[static_cast<std::size_t>(node)]) offset += 130;
                    }
                }
                if (pulls > 0) chain.key = sum / pulls + offsets / nodes;
            }
            out.push_back(std::move(chain));
        }
        return out;
    }

    // Exchanges neighbouring families of the row (on the same side, both
    // free to move) while that lowers the crossings of the straight lines
    // from them to the rows above and below: two lines between neighbouring
    // rows cross when their ends stand in opposite orders. Only the pairs of
    // lines of the two families change. Then each family is sifted (below).
    // The row's places follow; true when the row changed.
    bool transposeRow(std::vector<int>& row, Placement& at) const {
        std::vector<Unit> units = unitsOf(row);
        if (units.size() < 2) return false;
        const int gen = c_.generation[static_cast<std::size_t>(row.front())];
        // Only a family's units standing together move together; on a large
        // record so do neighbouring families joined by a couple of their
        // children (a person of one whose parents are the other's), which
        // the sort set side by side: parted, a sibling row would stand on
        // both sides of a stranger's.
        std::vector<Part> families;
        auto joinedTo = [&](const Part& family, const Unit& unit, int source) {
            if (source >= 0 && std::find(family.sources.begin(), family.sources.end(), source) != family.sources.end()) {
                return true;
            }
            if (c_.personCount <= kCouplesJoinFamiliesAbove || !family.movable || !unit.movable ||
                family.mirrored != unit.mirrored) {
                return false;
            }
            auto hangsFrom = [&](const std::vector<int>& nodes, const std::vector<int>& sources) {
                return std::any_of(nodes.begin(), nodes.end(), [&](int node) {
                    const auto u = static_cast<std::size_t>(node);
                    return c_.isPerson[u] && c_.parentSource[u] >= 0 &&
                           std::find(sources.begin(), sources.end(), c_.parentSource[u]) != sources.end();
                });
            };
            return (source >= 0 && hangsFrom(family.nodes, {source})) || hangsFrom(unit.nodes, family.sources);
        };
        for (const auto& unit : units) {
            const int source = sourceOf(unit, gen);
            if (!families.empty() && joinedTo(families.back(), unit, source)) {
                auto& family = families.back();
                family.nodes.insert(family.nodes.end(), unit.nodes.begin(), unit.nodes.end());
                family.movable = family.movable && unit.movable && unit.mirrored == family.mirrored;
                if (source >= 0 && std::find(family.sources.begin(), family.sources.end(), source) == family.sources.end()) {
                    family.sources.push_back(source);
                }
                continue;
            }
            families.push_back({unit.nodes, unit.movable, unit.mirrored, {}, 0, {}});
            if (source >= 0) families.back().sources.push_back(source);
        }
        if (families.size() < 2) return false;
        for (auto& family : families) gatherEnds(family, gen, at);
        auto leftEdge = [&](const Part& f) {
            double x = INFINITY;
            for (int node : f.nodes) x = std::min(x, at.x[static_cast<std::size_t>(node)]);
            return x;
        };
        bool changed = false;
        for (int pass = 0; pass < 4; ++pass) {
            bool improved = false;
            for (std::size_t i = 0; i + 1 < families.size(); ++i) {
                Part& f = families[i];
                Part& g = families[i + 1];
                if (!f.movable || !g.movable || f.mirrored != g.mirrored) continue;
                // Two parts of one sibling row keep their order (birth order).
                if (f.shares(g)) continue;
                if (std::isnan(leftEdge(f)) || std::isnan(leftEdge(g))) continue;
                const bool fLeft = leftEdge(f) < leftEdge(g);
                const Part& left = fLeft ? f : g;
                const Part& right = fLeft ? g : f;
                if (pairCrossings(left, right, true) >= pairCrossings(left, right, false)) continue;
                // The right one's nodes take the leftmost of the two families' places.
                std::vector<int> drawn;
                for (const Part* h : {&right, &left}) {
                    std::vector<int> nodes = h->nodes;
                    std::sort(nodes.begin(), nodes.end(), [&](int a, int b) {
                        return at.x[static_cast<std::size_t>(a)] < at.x[static_cast<std::size_t>(b)];
                    });
                    drawn.insert(drawn.end(), nodes.begin(), nodes.end());
                }
                std::vector<double> xs;
                for (int node : drawn) xs.push_back(at.x[static_cast<std::size_t>(node)]);
                std::sort(xs.begin(), xs.end());
                for (std::size_t k = 0; k < drawn.size(); ++k) at.x[static_cast<std::size_t>(drawn[k])] = xs[k];
                std::swap(f, g);
                improved = changed = true;
            }
            if (!improved) break;
        }
        changed |= sift(families, at);
        if (!changed) return false;
        row = nodesOf(families);
        return true;
    }

    // Crossings of the lines of `left` with those of `right` (left drawn
    // first, or right first when `swapped`): each has `ends`, the drawn
    // centres of its lines' other ends, the first `above` of them above,
    // each half sorted. Lines on the same side cross when their ends stand
    // the other way round: counted by walking both sorted halves at once.
    static long pairCrossings(const Part& left, const Part& right, bool swapped) {
        long n = 0;
        for (const bool up : {true, false}) {
            const auto l0 = left.ends.begin() + static_cast<std::ptrdiff_t>(up ? 0 : left.above);
            const auto l1 = up ? left.ends.begin() + static_cast<std::ptrdiff_t>(left.above) : left.ends.end();
            const auto r0 = right.ends.begin() + static_cast<std::ptrdiff_t>(up ? 0 : right.above);
            const auto r1 = up ? right.ends.begin() + static_cast<std::ptrdiff_t>(right.above) : right.ends.end();
            auto r = r0;
            const long count = static_cast<long>(r1 - r0);
            for (auto l = l0; l != l1; ++l) {
                if (swapped) {
                    // right ends beyond this left end
                    while (r != r1 && *r <= *l) ++r;
                    n += count - static_cast<long>(r - r0);
                } else {
                    // right ends short of this left end
                    while (r != r1 && *r < *l) ++r;
                    n += static_cast<long>(r - r0);
                }
            }
        }
        return n;
    }

    // A part's lines: the drawn centres of their other ends, those above
    // (the first `above`) then those below.
    void gatherEnds(Part& part, int gen, const Placement& at) const {
        for (const bool up : {true, false}) {
            for (int node : part.nodes) {
                neighbours(node, up, [&](int other) {
                    const auto o = static_cast<std::size_t>(other);
                    if (c_.generation[o] == gen || std::isnan(at.x[o])) return;
                    part.ends.push_back(centre(at, other));
                });
            }
            if (up) part.above = part.ends.size();
        }
        const auto split = part.ends.begin() + static_cast<std::ptrdiff_t>(part.above);
        std::sort(part.ends.begin(), split);
        std::sort(split, part.ends.end());
    }

    // The run of parts around part i it may move among: those `joins`
    // accepts, up to `kSiftReach` on each side.
    template <typename Joins>
    static std::pair<std::size_t, std::size_t> runAround(const std::vector<Part>& parts, std::size_t i,
                                                         const Joins& joins) {
        std::size_t lo = i, hi = i;
        while (lo > 0 && i - lo < kSiftReach && joins(parts[lo - 1])) --lo;
        while (hi + 1 < parts.size() && hi - i < kSiftReach && joins(parts[hi + 1])) ++hi;
        return {lo, hi};
    }

    // Where part i is best put among the others of the run lo..hi (place p
    // = before the p-th of them): fewest crossings of its lines with
    // theirs, plus `extra(p)`; its own place unless another is strictly
    // better.
    template <typename Extra>
    static std::size_t bestPlace(const std::vector<Part>& parts, std::size_t i, std::size_t lo, std::size_t hi,
                                 const Extra& extra) {
        const Part& f = parts[i];
        // The crossings when `a` comes before `b` in the row: drawn left
        // of it, or right of it on the mirrored side.
        auto costBefore = [&](const Part& a, const Part& b) {
            return f.mirrored ? pairCrossings(b, a, false) : pairCrossings(a, b, false);
        };
        long crossings = 0;
        for (std::size_t k = lo; k <= hi; ++k) {
            if (k != i) crossings += costBefore(f, parts[k]);
        }
        const std::size_t now = i - lo;
        double best = INFINITY, here = INFINITY;
        std::size_t bestAt = now;
        for (std::size_t p = 0, k = lo;; ++p, ++k) {
            if (k == i) ++k;
            const double cost = static_cast<double>(crossings) + extra(p);
            if (p == now) here = cost;
            if (cost < best) {
                best = cost;
                bestAt = p;
            }
            if (k > hi) break;
            crossings += costBefore(parts[k], f) - costBefore(f, parts[k]);
        }
        return best < here ? bestAt : now;
    }

    // Part i moved to place `to` among the others of the run lo..hi; the
    // run's nodes keep the run's places, in the new order. False (nothing
    // moved) when a node of the run has no place.
    static bool moveWithinRun(std::vector<Part>& parts, std::size_t i, std::size_t lo, std::size_t hi, std::size_t to,
                              Placement& at) {
        std::vector<double> xs;
        for (std::size_t k = lo; k <= hi; ++k) {
            for (int node : parts[k].nodes) xs.push_back(at.x[static_cast<std::size_t>(node)]);
        }
        if (std::any_of(xs.begin(), xs.end(), [](double x) { return std::isnan(x); })) return false;
        std::sort(xs.begin(), xs.end());
        if (parts[i].mirrored) std::reverse(xs.begin(), xs.end());
        const auto part = [&](std::size_t k) { return parts.begin() + static_cast<std::ptrdiff_t>(k); };
        if (lo + to < i) {
            std::rotate(part(lo + to), part(i), part(i + 1));
        } else {
            std::rotate(part(i), part(i + 1), part(lo + to + 1));
        }
        std::size_t x = 0;
        for (std::size_t k = lo; k <= hi; ++k) {
            for (int node : parts[k].nodes) at.x[static_cast<std::size_t>(node)] = xs[x++];
        }
        return true;
    }

    // A couple whose partners have no parents on the drawing (typically the
    // parents of somebody who married in) may stand inside a sibling row
    // of another family, between two of its units, where their lines cross
    // enough fewer lines to pay for the strangers they put in it; the sort
    // and the exchange move whole sibling rows and never do. Each such
    // couple is tried at every place among the free units within
    // `kSiftReach` of it, on its side, and put where it costs least; the
    // places of the units it passes follow. True when the row changed.
    bool insertParentlessCouples(std::vector<int>& row, Placement& at) const {
        std::vector<Unit> units = unitsOf(row);
        if (units.size() < 3) return false;
        const int gen = c_.generation[static_cast<std::size_t>(row.front())];
        struct Couple {
            std::size_t tag;  // its part
            double persons = 0, width = 0;
        };
        std::vector<Part> parts;  // each unit, with its persons' parent sources
        std::vector<Couple> couples;  // a couple, none of its persons with parents drawn
        for (const auto& unit : units) {
            Part part;
            part.tag = parts.size();
            part.nodes = unit.nodes;
            part.movable = unit.movable;
            part.mirrored = unit.mirrored;
            gatherEnds(part, gen, at);
            double lo = INFINITY, hi = -INFINITY, persons = 0;
            int unions = 0;
            for (int node : unit.nodes) {
                const auto u = static_cast<std::size_t>(node);
                if (std::isnan(at.x[u])) part.movable = false;
                lo = std::min(lo, at.x[u]);
                hi = std::max(hi, at.x[u] + (c_.isUnion[u] ? 24 : 60));
                if (c_.isPerson[u]) {
                    persons += 1;
                    const int source = c_.parentSource[u];
                    if (source >= 0 && c_.generation[static_cast<std::size_t>(source)] != gen) part.sources.push_back(source);
                }
                unions += c_.isUnion[u] ? 1 : 0;
            }
            if (part.movable && unions > 0 && part.sources.empty()) couples.push_back({part.tag, persons, hi - lo});
            parts.push_back(std::move(part));
        }
        if (couples.empty()) return false;
        bool changed = false;
        for (const auto& couple : couples) {
            std::size_t i = 0;
            while (i < parts.size() && parts[i].tag != couple.tag) ++i;
            if (i == parts.size()) continue;
            const Part& f = parts[i];
            // (Not a structured binding: the cost below captures `lo`, which clang 14 refuses.)
            const auto run = runAround(parts, i, [&](const Part& g) { return g.movable && g.mirrored == f.mirrored; });
            const std::size_t lo = run.first, hi = run.second;
            if (lo == hi) continue;
            // Sibling rows a place stands inside: those with children both
            // among the units before and after it, in the row without f
            // (places and indices counted without it).
            std::map<int, std::pair<std::size_t, std::size_t>> span;  // source -> first, last index
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (k == i) continue;
                const std::size_t at = k < i ? k : k - 1;
                for (int source : parts[k].sources) {
                    auto [it, fresh] = span.try_emplace(source, at, at);
                    if (!fresh) it->second.second = at;
                }
            }
            // Its cost: 3 per crossing; for each sibling row it stands
            // inside, 4 per person and 2 per 110 of stretch (twice what the
            // score counts for them: the crossings counted here are of
            // straight lines, which the sibling row's drawn lines, joined
            // on one bus, cross less often). In crossings, a third of that.
            const double inside = 4 * couple.persons + 2 * couple.width / 110;
            auto siblingRowsAt = [&](std::size_t place) {  // before the unit at index `place`
                int n = 0;
                for (const auto& [source, range] : span) n += range.first < place && place <= range.second ? 1 : 0;
                return n;
            };
            const std::size_t to =
                bestPlace(parts, i, lo, hi, [&](std::size_t p) { return inside * siblingRowsAt(lo + p) / 3; });
            if (to == i - lo || !moveWithinRun(parts, i, lo, hi, to, at)) continue;
            changed = true;
        }
        if (!changed) return false;
        row = nodesOf(parts);
        return true;
    }

    // Each family of the row's side drawn left to right, in turn, tried at
    // every place among the free families around it (up to a fixed one,
    // the other side, another part of its own sibling row, or
    // `kSiftReach` families away) and put where its lines cross the fewest
    // of theirs. The places of the nodes it passes follow; true when the
    // row changed.
    bool sift(std::vector<Part>& families, Placement& at) const {
        bool changed = false;
        // Each family once, in the order they stand now.
        for (std::size_t t = 0; t < families.size(); ++t) families[t].tag = t;
        for (std::size_t t = 0; t < families.size(); ++t) {
            std::size_t i = 0;
            while (i < families.size() && families[i].tag != t) ++i;
            if (i == families.size()) continue;
            const Part& f = families[i];
            if (!f.movable) continue;
            const auto [lo, hi] = runAround(families, i, [&](const Part& g) {
                return g.movable && g.mirrored == f.mirrored && !f.shares(g);
            });
            if (lo == hi) continue;
            const std::size_t to = bestPlace(families, i, lo, hi, [](std::size_t) { return 0.0; });
            if (to == i - lo || !moveWithinRun(families, i, lo, hi, to, at)) continue;
            changed = true;
        }
        return changed;
    }

    // Crossings of the straight lines from a row, in the given order, to its
    // neighbours on the rows above and below (at their places): two lines
    // on the same side cross when their ends stand in opposite orders.
    long crossingsAround(const std::vector<int>& row, const Placement& at) const {
        if (row.empty()) return 0;
        const int gen = c_.generation[static_cast<std::size_t>(row.front())];
        long total = 0;
        for (const bool up : {true, false}) {
            std::vector<std::pair<std::size_t, double>> lines;  // (rank in the row, other end)
            for (std::size_t r = 0; r < row.size(); ++r) {
                neighbours(row[r], up, [&](int other) {
                    const auto o = static_cast<std::size_t>(other);
                    if (c_.generation[o] == gen || std::isnan(at.x[o])) return;
                    lines.emplace_back(r, centre(at, other));
                });
            }
            std::sort(lines.begin(), lines.end());
            std::vector<double>& ends = ends_;
            ends.clear();
            for (const auto& l : lines) ends.push_back(l.second);
            total += detail::inversions(ends, room_);
        }
        return total;
    }

    // A couple whose partners' parents stand the other way round is turned.
    void flipIfBetter(Unit& unit, const Placement& at) const {
        if (!unit.movable || unit.nodes.size() < 3) return;
        std::vector<double> above;
        for (int node : unit.nodes) {
            const auto u = static_cast<std::size_t>(node);
            if (c_.isPerson[u] && c_.parentSource[u] >= 0 && !std::isnan(at.x[static_cast<std::size_t>(c_.parentSource[u])])) {
                above.push_back(centre(at, c_.parentSource[u]));
            }
        }
        if (above.size() < 2) return;
        // In drawing order: the mirrored side runs right to left.
        if (unit.mirrored) std::reverse(above.begin(), above.end());
        long rising = 0, falling = 0;
        for (std::size_t i = 0; i < above.size(); ++i) {
            for (std::size_t j = i + 1; j < above.size(); ++j) {
                rising += above[i] < above[j] ? 1 : 0;
                falling += above[i] > above[j] ? 1 : 0;
            }
        }
        if (falling > rising) std::reverse(unit.nodes.begin(), unit.nodes.end());
    }

    const LayoutContext& c_;
    const InitialOrder& base_;
    bool chains_;
    // Working lists of the crossing counts, kept from one count to the next.
    mutable std::vector<double> ends_, room_;
};

}  // namespace

std::vector<Order> crossingReductionOrders(const LayoutContext& c, const InitialOrder& base, const Order& start,
                                           int sweeps, bool chains, std::vector<std::optional<Placement>>* placements) {
    std::vector<Order> out;
    if (placements != nullptr) placements->clear();
    if (start.size() < 2) return out;
    // An order reached, with its placement when made.
    auto reached = [&](Order order, const Placement* at) {
        out.push_back(std::move(order));
        if (placements == nullptr) return;
        placements->push_back(at != nullptr ? std::optional<Placement>(*at) : std::nullopt);
    };
    const Sweeper sweeper(c, base, chains);
    Order order = start;
    std::vector<int> gens;
    for (const auto& [gen, row] : order) gens.push_back(gen);
    // Couples standing apart joined first.
    bool joined = false;
    for (const int gen : gens) joined |= sweeper.joinCouples(order[gen]);
    // The drawing of `order` as it now stands, when the last sweep placed it.
    std::optional<Placement> placed;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        bool changed = std::exchange(joined, false);
        // Down: each row after the one above it; up: each row after the one below.
        for (const bool down : {true, false}) {
            // Placed once a pass, each sorted row updating its own places:
            // placing the whole drawing again after each row cost a third of
            // the work and ended on worse orders.
            Placement at = placed ? std::move(*placed) : placeFromOrder(c, base, order);
            placed.reset();
            for (std::size_t k = 1; k < gens.size(); ++k) {
                const int gen = down ? gens[k] : gens[gens.size() - 1 - k];
                changed |= sweeper.sortRow(order[gen], at, down);
            }
        }
        // Sweeps can come back to an order they left (and would go round
        // again): they stop there.
        auto seen = [&] { return std::find(out.begin(), out.end(), order) != out.end(); };
        if (seen()) break;
        // Then neighbouring families exchanged and each family sifted,
        // where that uncrosses lines; the next sweep starts from there.
        Placement at = placeFromOrder(c, base, order);
        if (changed) reached(order, &at);
        bool transposed = false;
        for (const int gen : gens) transposed |= sweeper.transposeRow(order[gen], at);
        if (transposed && seen()) break;
        // Nothing moved (the start order already stands as the sweeps
        // would put it): no further sweep, though parentless couples are
        // tried.
        const bool still = !changed && !transposed;
        // Besides, the same order with parentless couples set inside
        // sibling rows where that uncrosses enough lines: one more
        // candidate, not a step of the sweeps (whose whole-family moves
        // would take them out again or, following them, tear other sibling
        // rows).
        Order inserted = order;
        // (The exchange moved rows only approximately: placed afresh then.)
        // The next sweep starts from this drawing.
        placed = transposed ? placeFromOrder(c, base, order) : std::move(at);
        if (transposed) reached(order, &*placed);
        Placement insertedAt = *placed;
        bool moved = false;
        for (const int gen : gens) moved |= sweeper.insertParentlessCouples(inserted[gen], insertedAt);
        if (moved && std::find(out.begin(), out.end(), inserted) == out.end()) reached(std::move(inserted), nullptr);
        if (still) break;
    }
    return out;
}

}  // namespace genogram::notation
