/*
 * Rearranges the left-to-right order of the nodes in each generation row; it computes no
 * coordinates itself. rowBlocks cuts a row into blocks that move as one, and the LayoutMoves
 * methods regroup, swap or sort those blocks, or the couple units that coupleRuns returns. The
 * constructor works out once what must stay put, which siblings are dated and which persons are
 * twins, and the const methods only read that state. The rearranging methods return an altered
 * copy, except twinsTogether, which edits its argument. Block indices and triples handed out as
 * candidates are positions in one particular order, so they must be applied to that same order.
 */
#include "notation/layout_search.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace genogram::notation {

// --- Blocks and moves ---------------------------------------------------------------------

std::vector<RowBlock> rowBlocks(const LayoutContext& c, const std::vector<int>& row) {
    // The blocks cover the row without gaps or overlaps, in row order, as half-open ranges; an
    // empty row gives none. With A and C children of source 7 and B from elsewhere, the row A, U,
    // B, C, where U joins A and B, is a single block with key 7.
    std::vector<RowBlock> blocks;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto node = static_cast<std::size_t>(row[i]);
        bool continues = false;
        if (!blocks.empty()) {
            const auto prev = static_cast<std::size_t>(row[i - 1]);
            // A union point joins whatever block stands before it, a partner joins right after its
            // union point, and a sibling joins when its source equals the block's key. A non-empty
            // block list implies i is at least 1, so row[i - 1] exists.
            continues = c.isUnion[node] || (c.isUnion[prev] && c.isPartner(row[i], row[i - 1])) ||
                        (blocks.back().key >= 0 && c.parentSource[node] == blocks.back().key);
        }
        if (continues) {
            blocks.back().end = i + 1;
        } else {
            // The first node alone decides the key; a partner's own parents do not change it. A
            // union point can open a block only at the start of a row, and then the key is -1,
            // which means no family.
            blocks.push_back({c.isUnion[node] ? -1 : c.parentSource[node], i, i + 1});
        }
    }
    return blocks;
}

LayoutMoves::LayoutMoves(const LayoutContext& c, const InitialOrder& base)
    : c_(c), pinnedRoot_(c.ids.size(), false) {
    // One pinned person marks every node that shares its root, so adjacentBlockPairs leaves that
    // whole family alone. A pinned union point marks only itself.
    std::set<int> roots;
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        if (c.pinned[i] && c.isPerson[i]) roots.insert(base.rootOf[i]);
    }
    for (std::size_t i = 0; i < c.ids.size(); ++i) pinnedRoot_[i] = c.pinned[i] || roots.count(base.rootOf[i]) != 0;
    datedSibling_.assign(c.ids.size(), false);
    for (const auto& family : c.datedSiblings) {
        for (int child : family) datedSibling_[static_cast<std::size_t>(child)] = true;
    }
    // Sets of twins: persons joined by twins lines, directly or through a
    // third (triplets).
    const std::size_t n = c.ids.size();
    // Disjoint sets over node indices: each node starts as its own root, and each twins link
    // merges two sets.
    std::vector<int> set(n);
    for (std::size_t i = 0; i < n; ++i) set[i] = static_cast<int>(i);
    // Halves the path while climbing: each visited node is pointed at its grandparent, which keeps
    // later lookups short.
    auto find = [&](int i) {
        while (set[static_cast<std::size_t>(i)] != i) i = set[static_cast<std::size_t>(i)] = set[static_cast<std::size_t>(set[static_cast<std::size_t>(i)])];
        return i;
    };
    bool any = false;
    for (const auto& l : c.links) {
        const auto type = l->data.structural();
        if (type != "jumeaux" && type != "jumeaux-mono") continue;
        const int a = c.indexOf(l->source), b = c.indexOf(l->target);
        if (a < 0 || b < 0 || a == b || !c.isPerson[static_cast<std::size_t>(a)] || !c.isPerson[static_cast<std::size_t>(b)]) continue;
        const int ra = find(a), rb = find(b);
        // The smaller index becomes the root. Links 5-2 and 5-8 first give set[5] = 2, then set[8]
        // = 2, so 2, 5 and 8 form one set whatever the order of the links.
        if (ra != rb) set[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
        any = true;
    }
    // Without a usable twins link twinSet_ stays empty, so it may be indexed only after checking
    // that twinSets_ is not empty.
    if (any) {
        std::map<int, std::vector<int>> sets;
        for (std::size_t i = 0; i < n; ++i) {
            if (c.isPerson[i]) sets[find(static_cast<int>(i))].push_back(static_cast<int>(i));
        }
        twinSet_.assign(n, -1);
        for (auto& [root, members] : sets) {
            // Every person was entered, so those without a twin show up here as sets of one and
            // keep -1.
            if (members.size() < 2) continue;
            // The number is taken before the push below, so it equals the index the set is about
            // to get in twinSets_.
            for (const int m : members) twinSet_[static_cast<std::size_t>(m)] = static_cast<int>(twinSets_.size());
            twinSets_.push_back(std::move(members));
        }
    }
}

// Looks only at the pin of each node in the block, a narrower test than pinnedRoot_, which also
// covers unpinned relatives of a pinned person.
bool LayoutMoves::blockHasPinned(const std::vector<int>& row, const RowBlock& b) const {
    for (std::size_t i = b.begin; i < b.end; ++i) {
        if (c_.pinned[static_cast<std::size_t>(row[i])]) return true;
    }
    return false;
}

// Compares every node with the first one, so the list must not be empty.
bool LayoutMoves::sameSide(std::initializer_list<int> nodes) const {
    const bool first = c_.mirror[static_cast<std::size_t>(*nodes.begin())];
    return std::all_of(nodes.begin(), nodes.end(), [&](int i) { return c_.mirror[static_cast<std::size_t>(i)] == first; });
}

// Sorts neighbouring blocks by where their parents stand in the given placement. Only runs of
// blocks lying wholly on one side are sorted; pinned blocks, blocks with nodes on both sides and
// blocks whose parent is on the other side keep their places and part the runs.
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
            // A block without a family has no parent to agree with, so its own nodes decide: all
            // mirrored counts as mirrored, anything else as free.
            const bool keyIn = blk.key >= 0 ? c_.mirror[static_cast<std::size_t>(blk.key)] : inSet == size;
            if (inSet == 0 && !keyIn) {
                status[b] = 1;
            } else if (inSet == size && keyIn) {
                status[b] = 2;
            } else {
                continue;
            }
            // A family is ranked by its parent source's x, so all its blocks get the same
            // reference; a block without a family is ranked by its leftmost node.
            const double keyX = blk.key >= 0 ? at.x[static_cast<std::size_t>(blk.key)] : smallest;
            // A NaN reference would give the sort below an inconsistent comparison, so such a
            // block is treated as fixed.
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
            // A fixed block always comes alone, because the run above grows only for a non-zero
            // status; a lone free block has nothing to be sorted against. Both are copied as they
            // stand.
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
                // Blocks with key -1 are never merged with each other, since they share no
                // parents; each becomes its own group.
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
            // Mirrored nodes have their x negated when placed, so a row's mirrored nodes run from
            // larger x to smaller. For parents at 300, 100, 300 the free side becomes 100, 300,
            // 300 and the mirrored side 300, 300, 100; equal references keep their row order.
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

// Lists the families whose blocks on a row have other blocks between them, most intruders first.
// Blocks 1, 3 and 6 of one family span 6 places for 3 blocks, so foreign is 3.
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
            // The whole span is tested, not just the family's own blocks, because gathering also
            // shifts the blocks in between.
            for (std::size_t b = list.front(); b <= list.back(); ++b) pinned |= blockHasPinned(row, blocks[b]);
            if (pinned) continue;
            out.push_back({gen, key, static_cast<int>(span - list.size())});
        }
    }
    std::stable_sort(out.begin(), out.end(), [&](const ScatteredFamily& a, const ScatteredFamily& b) {
        if (a.foreign != b.foreign) return a.foreign > b.foreign;
        if (a.row != b.row) return a.row < b.row;
        // The last tie is broken by identifier rather than node index, so the result does not
        // depend on how the nodes were numbered.
        return c_.ids[static_cast<std::size_t>(a.key)] < c_.ids[static_cast<std::size_t>(b.key)];
    });
    return out;
}

namespace {

// Brings all blocks of one key together around the run with the most nodes. With family blocks F1
// (1 node), F2 (3) and F3 (2) in the row F1, X, F2, Y, F3, F2 is the main run and the result is X,
// F1, F2, F3, Y. The other blocks keep their relative order.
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
        // The strict comparison lets the leftmost run win a tie.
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
        // Family blocks from the left are placed just before the main run and those from the right
        // just after it, so the family's own order survives the move.
        if (b == mainFirst) {
            for (std::size_t k : own) {
                if (k < mainFirst) append(out, k);
            }
        }
        // Family blocks outside the main run are skipped at their old places; they are appended
        // beside the run instead, so each node is written exactly once.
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

// Does not look at pins: scatteredFamilies has already left out families with a pinned node in
// their span. The key must be a real source, since -1 would gather all blocks without a family as
// if they were one. An unknown row number returns the order unchanged.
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
        // At most three families are gathered per row, so a row with more scattered families can
        // keep some of them scattered.
        for (int time = 0; time < 3; ++time) {
            // The blocks are cut afresh each time, because gathering moves nodes and can fuse
            // blocks, which makes the earlier indices stale.
            const auto blocks = rowBlocks(c_, row);
            std::vector<int> keys;
            std::map<int, std::vector<std::size_t>> byKey;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                if (blocks[b].key < 0) continue;
                if (byKey.find(blocks[b].key) == byKey.end()) keys.push_back(blocks[b].key);
                byKey[blocks[b].key].push_back(b);
            }
            int chosen = -1;
            // The keys are tried in the order they first appear in the row, so the leftmost
            // scattered family without pins in its span goes first.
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

// Handles a person with two couples whose second partner stands beyond the first couple. In the
// row a, u1, w, u2, b the pair u2, b moves to the other side of a, giving b, u2, a, u1, w, so each
// partner stands next to a through their own union point.
Order LayoutMoves::flipCoupleAcross(const Order& order) const {
    Order out = order;
    for (auto& [gen, row] : out) {
        // Each flip moves a partner across for good; the bound only guards against a cycle.
        for (std::size_t guard = 0; guard <= row.size(); ++guard) {
            bool flipped = false;
            // The scan stops at the first flip and starts over, since the rebuilt row invalidates
            // i and the positions found with it.
            for (std::size_t i = 0; i + 1 < row.size() && !flipped; ++i) {
                const int u = row[i];
                const auto uu = static_cast<std::size_t>(u);
                if (!c_.isUnion[uu] || c_.parentsByUnion[uu].size() != 2) continue;
                const auto& partners = c_.parentsByUnion[uu];
                const int b = row[i + 1];
                if (b != partners[0] && b != partners[1]) continue;
                const int a = b == partners[0] ? partners[1] : partners[0];
                // When a is not on this row, find gives row.size(), which the next test rejects
                // along with a standing after u. A couple already side by side as a, u, b is
                // skipped too.
                const auto posA = static_cast<std::size_t>(std::find(row.begin(), row.end(), a) - row.begin());
                if (posA >= i || posA + 1 == i) continue;
                // Only a may have another couple. If b had a second union, moving b would pull it
                // away from that one.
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
                    // b and u go in reversed, directly before a, while their old places at i and i
                    // + 1 are skipped above.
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

// Finds each person, union point, person triple standing side by side whose ends can trade places:
// none pinned and all on one side. Couples in which at least one partner has parents on the chart
// come first, each group in row order.
std::vector<LayoutMoves::Triple> LayoutMoves::coupleFlipCandidates(const Order& order) const {
    std::vector<Triple> withParents, others;
    for (const auto& [gen, row] : order) {
        for (std::size_t i = 0; i + 2 < row.size(); ++i) {
            const int p = row[i], u = row[i + 1], q = row[i + 2];
            const auto up = static_cast<std::size_t>(p), uu = static_cast<std::size_t>(u),
                       uq = static_cast<std::size_t>(q);
            if (!c_.isPerson[up] || !c_.isUnion[uu] || !c_.isPerson[uq]) continue;
            if (!c_.isPartner(p, u) || !c_.isPartner(q, u)) continue;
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
    // The triple's position is checked again, so a triple from an order that has since changed
    // leaves the row as it is. The union point stays in the middle.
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
                // One node from a pinned family locks the whole block, even if the block holds no
                // pinned node itself.
                if (pinnedRoot_[static_cast<std::size_t>(row[i])]) locked[b] = true;
            }
        }
        for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
            if (!locked[b] && !locked[b + 1]) out.push_back({gen, b});
        }
    }
    return out;
}

// The left index refers to the blocks of this very row, so a pair taken from another order may
// point at different blocks. After a swap, neighbouring blocks may fuse, so pairs must be listed
// again before the next one is applied.
Order LayoutMoves::swapBlocks(const Order& order, const BlockPair& p) const {
    Order out = order;
    auto& row = out[p.row];
    const auto blocks = rowBlocks(c_, row);
    if (p.left + 1 >= blocks.size()) return out;
    const auto& a = blocks[p.left];
    const auto& b = blocks[p.left + 1];
    // Rebuilds the row as everything before the left block, the right block, the left block, then
    // the rest. Blocks [1, 2], [3], [4, 5] with left 0 become 3, 1, 2, 4, 5.
    std::vector<int> next(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(a.begin));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(b.begin), row.begin() + static_cast<std::ptrdiff_t>(b.end));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(a.begin), row.begin() + static_cast<std::ptrdiff_t>(a.end));
    next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(b.end), row.end());
    row = std::move(next);
    return out;
}

// Reorders couple units so that dated siblings follow their births, turning the dates into "must
// come after" links between units and then sorting along those links. Units without a constraint
// move only as far as the others require.
Order LayoutMoves::birthOrder(const Order& order) const {
    Order out = order;
    for (auto& [gen, row] : out) {
        // The row's units, as they stand.
        const auto units = coupleRuns(c_, row);
        // Fixed units stay and part the row into stretches; the units of
        // each stretch are ordered on their own.
        std::vector<std::size_t> stretch(units.size());
        std::vector<char> fixed(units.size(), false);
        std::size_t stretches = 0;
        for (std::size_t k = 0; k < units.size(); ++k) {
            fixed[k] = !units[k].movable;
            // Counting up both before and after a fixed unit gives it a number of its own.
            // Movable, fixed, movable yields stretches 0, 1, 2, so siblings on either side of a
            // fixed unit are never compared.
            if (fixed[k]) ++stretches;
            stretch[k] = stretches;
            if (fixed[k]) ++stretches;
        }
        // Each family's units in a stretch, by the dated sibling each holds
        // (a unit with two dated siblings of one family, who married each
        // other, says nothing of their order).
        std::map<std::pair<int, std::size_t>, std::vector<std::pair<int, std::size_t>>> families;  // (source, stretch) -> (sibling, unit)
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (fixed[k]) continue;
            const std::size_t begin = units[k].begin, end = units[k].end;
            std::map<int, int> seen;  // source -> dated siblings of it in this unit
            for (std::size_t i = begin; i < end; ++i) {
                if (datedSibling_[static_cast<std::size_t>(row[i])]) ++seen[c_.parentSource[static_cast<std::size_t>(row[i])]];
            }
            for (std::size_t i = begin; i < end; ++i) {
                const int node = row[i];
                if (!datedSibling_[static_cast<std::size_t>(node)]) continue;
                const int source = c_.parentSource[static_cast<std::size_t>(node)];
                if (seen[source] == 1) families[{source, stretch[k]}].emplace_back(node, k);
            }
        }
        // Older before younger: each unit must stand after those of its
        // family's older siblings (the mirrored side, drawn right to left,
        // the other way).
        std::vector<std::vector<std::size_t>> after(units.size());
        std::vector<int> waiting(units.size(), 0);
        bool constrained = false;
        for (auto& [key, members] : families) {
            if (members.size() < 2) continue;
            const bool mirrored = c_.mirror[static_cast<std::size_t>(members.front().first)];
            // A family with siblings on both sides has no single reading direction, so it sets no
            // constraint.
            if (std::any_of(members.begin(), members.end(),
                            [&](const auto& m) { return c_.mirror[static_cast<std::size_t>(m.first)] != mirrored; })) {
                continue;
            }
            auto birth = [&](const auto& m) {
                // Reads the birth key without a check, so everyone listed in datedSiblings must
                // have one. Negating it on the mirrored side puts the younger first: keys 10 and
                // 20 become -10 and -20, and -20 sorts first.
                const auto k = *c_.birthKey[static_cast<std::size_t>(m.first)];
                return mirrored ? -k : k;
            };
            std::sort(members.begin(), members.end(), [&](const auto& a, const auto& b) { return birth(a) < birth(b); });
            // Each group of one birth key before the next group.
            std::size_t group = 0;
            // Linking each group only to the next is enough, as the rest follows by transitivity.
            // Keys 1, 1, 2, 3 give three links: both 1s to 2, and 2 to 3. Siblings with equal keys
            // get no link between them.
            while (group < members.size()) {
                std::size_t next = group;
                while (next < members.size() && birth(members[next]) == birth(members[group])) ++next;
                std::size_t last = next;
                while (last < members.size() && birth(members[last]) == birth(members[next])) ++last;
                for (std::size_t a = group; a < next; ++a) {
                    for (std::size_t b = next; b < last; ++b) {
                        // Two units may be linked more than once through different families. The
                        // count in waiting grows with each link, so the decrements in release
                        // still balance.
                        after[members[a].second].push_back(members[b].second);
                        ++waiting[members[b].second];
                        constrained = true;
                    }
                }
                group = next;
            }
        }
        // A row without constraints is left untouched.
        if (!constrained) continue;
        // A stable topological order: of the units free to come, the one
        // standing first comes first; where the families ask the impossible
        // (two couples each joining a sibling of both families, in
        // opposite orders), the first unit left comes anyway.
        std::vector<std::size_t> arranged;
        arranged.reserve(units.size());
        std::set<std::size_t> ready, left;
        auto release = [&](std::size_t k) {
            left.erase(k);
            arranged.push_back(k);
            for (const std::size_t next : after[k]) {
                // Links stay within one stretch, so a unit missing from left here was already let
                // out early to break a cycle and must not be arranged twice.
                if (--waiting[next] == 0 && left.count(next) != 0) ready.insert(next);
            }
        };
        for (std::size_t k = 0; k < units.size();) {
            if (fixed[k]) {
                arranged.push_back(k++);
                continue;
            }
            std::size_t end = k;
            while (end < units.size() && !fixed[end]) ++end;
            // Both sets hold unit indices, so their first element is the leftmost unit. With units
            // 0, 1, 2 and the single rule that 0 comes after 2, units 1 and 2 start ready and the
            // result is 1, 2, 0.
            for (std::size_t j = k; j < end; ++j) {
                left.insert(j);
                if (waiting[j] == 0) ready.insert(j);
            }
            while (!left.empty()) {
                std::size_t next;
                if (!ready.empty()) {
                    next = *ready.begin();
                    ready.erase(ready.begin());
                } else {
                    next = *left.begin();
                }
                release(next);
            }
            k = end;
        }
        std::vector<int> next;
        next.reserve(row.size());
        // Relies on the units covering the whole row; a node outside every unit would be lost
        // here.
        for (const std::size_t k : arranged) {
            next.insert(next.end(), row.begin() + static_cast<std::ptrdiff_t>(units[k].begin),
                        row.begin() + static_cast<std::ptrdiff_t>(units[k].end));
        }
        row = std::move(next);
    }
    return out;
}

namespace {

// The row with the unit of twin `moving` (a person with their union points
// and partners) beside the unit of twin `anchor`, turned so that the two
// face each other: after the anchor's unit when the anchor closes it (or
// stands inside it), before it when the anchor opens it. Nothing when the
// two already face each other, share a unit, or the unit cannot move.
std::optional<std::vector<int>> joinTwin(const LayoutContext& c, const std::vector<int>& row, int anchor, int moving) {
    const auto runs = coupleRuns(c, row);
    // Both twins must be on this row: a missing one would yield an index past the last run. The
    // caller picks both from the row itself.
    auto runOf = [&](int node) {
        const auto at = static_cast<std::size_t>(std::find(row.begin(), row.end(), node) - row.begin());
        return static_cast<std::size_t>(
            std::find_if(runs.begin(), runs.end(), [&](const CoupleRun& r) { return at >= r.begin && at < r.end; }) -
            runs.begin());
    };
    const std::size_t ra = runOf(anchor), rm = runOf(moving);
    const CoupleRun& a = runs[ra];
    const CoupleRun& m = runs[rm];
    const bool anchorCloses = row[a.end - 1] == anchor, anchorOpens = row[a.begin] == anchor;
    const bool facing = (rm == ra + 1 && row[m.begin] == moving && anchorCloses) ||
                        (rm + 1 == ra && row[m.end - 1] == moving && anchorOpens);
    if (ra == rm || facing || !m.movable) return std::nullopt;
    std::vector<int> unit(row.begin() + static_cast<std::ptrdiff_t>(m.begin), row.begin() + static_cast<std::ptrdiff_t>(m.end));
    // An anchor alone in its unit both opens and closes it, and then the moving unit goes after
    // it.
    const bool before = !anchorCloses && anchorOpens;
    // The unit is reversed only when that brings the twin to the near end. With anchor unit T1 and
    // moving unit P, U, T2, the unit becomes T2, U, P and the row reads T1, T2, U, P. A twin
    // inside its unit gains nothing from a turn.
    if ((before ? unit.back() : unit.front()) != moving && (before ? unit.front() : unit.back()) == moving) {
        std::reverse(unit.begin(), unit.end());
    }
    std::vector<int> next;
    next.reserve(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i >= m.begin && i < m.end) continue;
        if (before && i == a.begin) next.insert(next.end(), unit.begin(), unit.end());
        next.push_back(row[i]);
        if (!before && i + 1 == a.end) next.insert(next.end(), unit.begin(), unit.end());
    }
    // Happens when the moving unit is already beside the anchor's but its twin stands inside it.
    // Reporting nothing keeps the caller from counting a move that changes nothing.
    if (next == row) return std::nullopt;
    return next;
}

// Pairs of dated siblings of `person`'s family standing against their order
// of births on screen in `row` (the partner's side is drawn right to left).
int birthBreaksAround(const LayoutContext& c, const std::vector<int>& row, int person) {
    const int source = c.parentSource[static_cast<std::size_t>(person)];
    if (source < 0) return 0;
    std::vector<std::pair<std::size_t, int>> dated;  // (place, sibling)
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto u = static_cast<std::size_t>(row[i]);
        if (c.isPerson[u] && c.parentSource[u] == source && c.birthKey[u]) dated.emplace_back(i, row[i]);
    }
    int breaks = 0;
    for (std::size_t x = 0; x < dated.size(); ++x) {
        for (std::size_t y = x + 1; y < dated.size(); ++y) {
            const auto a = static_cast<std::size_t>(dated[x].second), b = static_cast<std::size_t>(dated[y].second);
            if (*c.birthKey[a] == *c.birthKey[b]) continue;
            // On the free side a pair breaks the order when the younger stands first, on the
            // mirrored side when the older does. Keys 10, 30, 20 in row order give one break (30
            // before 20) on the free side and two on the mirrored side; equal keys count for
            // neither.
            const bool olderFirst = *c.birthKey[a] < *c.birthKey[b];  // a stands before b in the row
            breaks += olderFirst == (c.mirror[a] != 0) ? 1 : 0;
        }
    }
    return breaks;
}

}  // namespace

// Edits the order in place and returns true only if some row really changed.
bool LayoutMoves::twinsTogether(Order& order) const {
    // Also guards the indexing of twinSet_ below, which is empty when there are no twin sets.
    if (twinSets_.empty()) return false;
    bool changed = false;
    std::vector<std::pair<int, int>> found;  // (set, rank among the row's twins)
    for (auto& [gen, row] : order) {
        found.clear();
        for (const int node : row) {
            const int set = twinSet_[static_cast<std::size_t>(node)];
            if (set >= 0) found.emplace_back(set, static_cast<int>(found.size()));
        }
        if (found.size() < 2) continue;
        std::vector<int> twins;
        for (const int node : row) {
            if (twinSet_[static_cast<std::size_t>(node)] >= 0) twins.push_back(node);
        }
        // Sorting by set and then rank puts the members of each set together while keeping their
        // row order. The rank is also the index into twins.
        std::stable_sort(found.begin(), found.end());
        for (std::size_t from = 0; from < found.size();) {
            std::size_t to = from;
            while (to < found.size() && found[to].first == found[from].first) ++to;
            // Each set's twins on this row, in row order.
            std::vector<int> here;
            for (std::size_t k = from; k < to; ++k) here.push_back(twins[static_cast<std::size_t>(found[k].second)]);
            from = to;
            // Each twin after the first joins the one before: its unit moves
            // to theirs, or theirs to it, whichever leaves fewer of their
            // dated brothers and sisters out of their order of births (the
            // first on a tie); a unit that cannot move stays.
            for (std::size_t t = 1; t < here.size(); ++t) {
                // Each attempt is a full candidate row, or nothing when the pair already faces
                // each other, shares a unit or the unit cannot move. If only the first twin can
                // move, its row is taken only when joinTwin would not then move the second twin in
                // turn, so the two attempts cannot keep undoing each other.
                auto toAnchor = joinTwin(c_, row, here[t - 1], here[t]);
                auto toTwin = joinTwin(c_, row, here[t], here[t - 1]);
                if (toAnchor && toTwin &&
                    birthBreaksAround(c_, *toTwin, here[t]) < birthBreaksAround(c_, *toAnchor, here[t])) {
                    toAnchor = std::move(toTwin);
                } else if (!toAnchor && toTwin && !joinTwin(c_, *toTwin, here[t - 1], here[t])) {
                    // Only the first twin's unit can move (the second's is
                    // fixed): it goes to the second.
                    toAnchor = std::move(toTwin);
                }
                // toAnchor now holds the chosen row, whichever twin moved. The next pair is worked
                // out on this updated row, although here keeps the twins' order from before the
                // moves.
                if (toAnchor) {
                    row = std::move(*toAnchor);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

}  // namespace genogram::notation
