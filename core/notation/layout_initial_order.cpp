/*
 * Builds the first left-to-right order of the nodes in each generation row, walking outwards from
 * the patient, then from people with no parent source, then from whatever is left. `Walk` places
 * people, their unions, partners and children by mutual recursion, marking nodes as placed so that
 * loops in the family end. Some steps are put off in a list owned by the outermost union call, and
 * ancestors are attached after the unions and recorded as blocks. When the walk is over,
 * `initialOrder` regroups those blocks within each row by the position of the people they hang
 * from.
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

// --- Initial order ---------------------------------------------------------------

namespace {

// The sort of the children: binary insertion after the first run, so that
// "missing date compares equal" gives the same order as the original engine.
template <typename Compare>
void insertionSortLikeV8(std::vector<int>& a, Compare cmp) {
    if (a.size() < 2) return;
    if (a.size() >= 64) {
        std::stable_sort(a.begin(), a.end(), [&](int x, int y) { return cmp(x, y) < 0; });
        return;
    }
    std::size_t run = 1;
    if (cmp(a[1], a[0]) < 0) {
        // Only a strictly falling run is taken, so the reversal never swaps two children that
        // compare equal.
        run = 2;
        while (run < a.size() && cmp(a[run], a[run - 1]) < 0) ++run;
        std::reverse(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(run));
    } else {
        // A missing date hides its neighbours from each other here: ascending keys 1950, none,
        // 1940 form one run of three, so nothing moves.
        run = 2;
        while (run < a.size() && cmp(a[run], a[run - 1]) >= 0) ++run;
    }
    for (std::size_t i = run; i < a.size(); ++i) {
        const int pivot = a[i];
        std::size_t left = 0, right = i;
        while (left < right) {
            const std::size_t mid = left + ((right - left) >> 1);
            // A tie goes to the right half, which puts the pivot after its equals and keeps their
            // given order.
            if (cmp(pivot, a[mid]) < 0) {
                right = mid;
            } else {
                left = mid + 1;
            }
        }
        for (std::size_t j = i; j > left; --j) a[j] = a[j - 1];
        a[left] = pivot;
    }
}

class Walk {
public:
    using Step = std::function<void()>;
    using Pending = std::vector<Step>;

    Walk(const LayoutContext& c, InitialOrder& out) : c_(c), out_(out), placed_(c.ids.size(), false) {}

    struct Block {
        int anchor;
        int source;
        std::vector<int> members;
    };
    // An inner block is pushed before the block that encloses it, because it finishes first;
    // `initialOrder` relies on this.
    std::vector<Block> blocks;

    // With no `list` the ancestors follow as soon as the person's unions are done; otherwise that
    // step waits in the list of the enclosing union call.
    void placePerson(int p, bool asChild, int root, Pending* list) {
        const auto up = static_cast<std::size_t>(p);
        if (placed_[up]) return;
        append(p);
        placed_[up] = true;
        if (asChild) out_.childOfUnion[up] = true;
        out_.rootOf[up] = root;
        placeUnionsOf(p, root, list, false);
        if (list == nullptr) {
            attachAncestors(p);
        } else {
            list->push_back([this, p] { attachAncestors(p); });
        }
    }

    void placeUnionsOf(int p, int root, Pending* list, bool deferred) {
        for (int u : c_.unionsByPerson[static_cast<std::size_t>(p)]) placeUnion(u, root, list, deferred);
    }

    // A null `given` makes this the outermost call, which owns the list and runs it. `deferred`
    // puts off only the children; the union and its partners still take their places at once.
    void placeUnion(int u, int root, Pending* given, bool deferred) {
        const auto uu = static_cast<std::size_t>(u);
        if (placed_[uu]) return;
        placed_[uu] = true;
        out_.rootOf[uu] = root;
        std::vector<int> open;
        for (int q : c_.parentsByUnion[uu]) {
            if (!placed_[static_cast<std::size_t>(q)]) open.push_back(q);
        }
        std::vector<int> fresh;
        if (open.size() < 2) {
            append(u);
            if (!open.empty()) {
                append(open[0]);
                fresh.push_back(open[0]);
            }
        } else {
            // The partner with fewer unions goes left, so the other's further unions can continue
            // to the right: with 1 union for B and 3 for A the order is B, u, A.
            std::stable_sort(open.begin(), open.end(), [&](int a, int b) {
                return c_.unionsByPerson[static_cast<std::size_t>(a)].size() <
                       c_.unionsByPerson[static_cast<std::size_t>(b)].size();
            });
            append(open[0]);
            append(u);
            append(open[1]);
            fresh = {open[0], open[1]};  // any further partner is placed later
        }
        for (int q : fresh) {
            // Partners are marked before the recursion below, since their other unions would
            // otherwise find them open and append them again.
            placed_[static_cast<std::size_t>(q)] = true;
            out_.rootOf[static_cast<std::size_t>(q)] = root;
        }
        Pending own;
        Pending* list = given != nullptr ? given : &own;
        Step children = [this, u, root, list] {
            std::vector<int> kids = c_.childrenBySource[static_cast<std::size_t>(u)];
            const bool descending = c_.mirror[static_cast<std::size_t>(u)];
            insertionSortLikeV8(kids, [&](int a, int b) {
                const auto& ka = c_.birthKey[static_cast<std::size_t>(a)];
                const auto& kb = c_.birthKey[static_cast<std::size_t>(b)];
                // Zero leaves the pair in its given order. For keys 1950 and 1960 the result is
                // -1, or 1 when the union is mirrored.
                if (!ka || !kb || *ka == *kb) return 0;
                return (*ka < *kb) != descending ? -1 : 1;
            });
            for (int k : kids) placePerson(k, true, root, list);
        };
        // This union's children are queued before the steps of its partners' other unions, so
        // siblings enter their row ahead of those half-siblings.
        if (deferred) list->push_back(children);
        for (int q : fresh) placeUnionsOf(q, root, list, true);
        if (!deferred) children();
        if (given == nullptr) {
            // The count is fixed before the loop, so steps added while it runs are not executed
            // here; nodes still unplaced are left to the later passes of `initialOrder`.
            const std::size_t count = own.size();
            for (std::size_t i = 0; i < count; ++i) {
                // A copy is needed because the step may push to `own` and reallocate it while
                // running.
                Step step = own[i];
                step();
            }
        }
        auto ancestors = [this, fresh] {
            for (int q : fresh) attachAncestors(q);
        };
        if (given == nullptr) {
            ancestors();
        } else {
            given->push_back(ancestors);
        }
    }

    void attachAncestors(int p) {
        const int src = c_.parentSource[static_cast<std::size_t>(p)];
        if (src < 0 || placed_[static_cast<std::size_t>(src)]) return;
        // Everything appended from this index on belongs to the new block, including ancestors
        // attached further up.
        const std::size_t before = placedOrder_.size();
        if (c_.isUnion[static_cast<std::size_t>(src)]) {
            placeUnion(src, p, nullptr, false);
        } else {
            placePerson(src, false, p, nullptr);
        }
        blocks.push_back({p, src, std::vector<int>(placedOrder_.begin() + static_cast<std::ptrdiff_t>(before), placedOrder_.end())});
    }

    bool placed(int i) const { return placed_[static_cast<std::size_t>(i)]; }

private:
    void append(int i) {
        out_.order[c_.generation[static_cast<std::size_t>(i)]].push_back(i);
        placedOrder_.push_back(i);
    }

    const LayoutContext& c_;
    InitialOrder& out_;
    std::vector<bool> placed_;
    std::vector<int> placedOrder_;
};

}  // namespace

InitialOrder initialOrder(const LayoutContext& c) {
    const std::size_t n = c.ids.size();
    InitialOrder out;
    out.childOfUnion.assign(n, false);
    out.rootOf.assign(n, -1);
    Walk walk(c, out);
    if (c.patient) walk.placePerson(*c.patient, false, *c.patient, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        if (c.isPerson[i] && c.parentSource[i] < 0) walk.placePerson(static_cast<int>(i), false, static_cast<int>(i), nullptr);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int node = static_cast<int>(i);
        if (walk.placed(node)) continue;
        if (c.isUnion[i]) {
            walk.placeUnion(node, node, nullptr, false);
        } else if (c.isPerson[i]) {
            walk.placePerson(node, false, node, nullptr);
        } else {
            // Such a node bypasses `Walk`, so it is in no block and keeps its index in the row.
            out.order[c.generation[i]].push_back(node);
            out.rootOf[i] = node;
        }
    }

    // Ancestor blocks: the parents' families on a row follow the order of the
    // children they hang from.
    std::vector<int> blockOf(n, -1);
    // Later blocks overwrite earlier ones, so a node in nested blocks counts for the outermost:
    // grandparents move together with the parents' block.
    for (std::size_t b = 0; b < walk.blocks.size(); ++b) {
        for (int m : walk.blocks[b].members) blockOf[static_cast<std::size_t>(m)] = static_cast<int>(b);
    }
    // Positions are taken for all rows before any changes, as an anchor may sit in another row and
    // the result must not depend on which row is handled first.
    std::vector<double> positionBefore(n, 0);
    for (const auto& [gen, row] : out.order) {
        for (std::size_t i = 0; i < row.size(); ++i) positionBefore[static_cast<std::size_t>(row[i])] = static_cast<double>(i);
    }
    for (auto& [gen, row] : out.order) {
        std::vector<int> blocksHere;
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int b = blockOf[static_cast<std::size_t>(row[i])];
            if (b < 0) continue;
            slots.push_back(i);
            if (std::find(blocksHere.begin(), blocksHere.end(), b) == blocksHere.end()) blocksHere.push_back(b);
        }
        if (blocksHere.size() < 2) continue;
        std::stable_sort(blocksHere.begin(), blocksHere.end(), [&](int a, int b) {
            const int anchorA = walk.blocks[static_cast<std::size_t>(a)].anchor;
            const int anchorB = walk.blocks[static_cast<std::size_t>(b)].anchor;
            return positionBefore[static_cast<std::size_t>(anchorA)] < positionBefore[static_cast<std::size_t>(anchorB)];
        });
        std::vector<int> members;
        for (int b : blocksHere) {
            for (std::size_t i : slots) {
                if (blockOf[static_cast<std::size_t>(row[i])] == b) members.push_back(row[i]);
            }
        }
        std::vector<int> refilled = row;
        // Only the slots held by blocks are refilled. Row x, a1, b1, a2 with block b sorted first
        // becomes x, b1, a1, a2: x stays and each block becomes contiguous among the slots.
        for (std::size_t k = 0; k < slots.size(); ++k) refilled[slots[k]] = members[k];
        row = std::move(refilled);
    }
    return out;
}

}  // namespace genogram::notation
