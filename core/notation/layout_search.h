#pragma once
// Which order the layout uses: placed candidates are scored (crossing lines,
// strangers between partners or inside sibling rows, stretched sibling rows,
// width, persons that swapped sides since the last layout) and a bounded set
// of reorderings is tried, keeping a change only when it lowers the score.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "notation/display_list.h"
#include "notation/layout.h"

namespace genogram::notation {

struct LayoutMeasures {
    double fil = 0;   // crossings between structural lines, no couple line among them
    double conj = 0;  // crossings involving a couple line
    double enj = 0;   // persons between the two partners of a couple
    double fra = 0;   // persons inside a sibling row they do not belong to
    double etr = 0;   // stretch of sibling rows beyond 110 per gap, in 110s
    double larg = 0;  // width of the diagram in 110s
    double inv = 0;   // pairs of persons of a row whose left-right order flipped
    double ecart = 0;  // children further from their union point than their sibling row needs, in 110s
    bool operator==(const LayoutMeasures&) const = default;
};

double layoutScore(const LayoutMeasures& m);

// Positions before the layout, by node id: only the real ones (finite, not
// exactly (0, 0)); the index person always counts.
using PreviousPositions = std::map<std::string, Point>;
PreviousPositions previousPositions(const std::vector<document::NodePtr>& nodes);

// The measures of placed nodes.
LayoutMeasures layoutMeasures(const std::vector<document::NodePtr>& nodes,
                              const std::vector<document::LinkPtr>& links, const PreviousPositions& previous);

// The straight pieces of the structural lines the drawing draws, by link.
struct LinkSegment {
    Point a, b;
    int link = 0;  // index in the link list
};
std::vector<LinkSegment> structuralSegments(const std::vector<document::NodePtr>& nodes,
                                            const std::vector<document::LinkPtr>& links);
// Proper crossings between segments of different links, split by whether a
// couple line is involved: {fil, conj}. The fast count buckets segments in a
// grid; the all-pairs count is the plain definition.
std::pair<long, long> countCrossings(const std::vector<LinkSegment>& segments,
                                     const std::vector<document::LinkPtr>& links, bool allPairs = false);

// --- Row blocks and the reordering moves --------------------------------------------

struct RowBlock {
    int key = -1;  // parent source, −1 none
    std::size_t begin = 0, end = 0;  // positions in the row, end excluded
};
std::vector<RowBlock> rowBlocks(const LayoutContext& c, const std::vector<int>& row);

struct ScatteredFamily {
    int row = 0;
    int key = -1;
    int foreign = 0;
};

class LayoutMoves {
public:
    LayoutMoves(const LayoutContext& c, const InitialOrder& base);

    Order sideOrder(const Order& order, const Placement& at) const;
    std::vector<ScatteredFamily> scatteredFamilies(const Order& order) const;
    Order gatherFamily(const Order& order, int row, int key) const;
    Order gatherAllFamilies(const Order& order) const;
    Order flipCoupleAcross(const Order& order) const;

    struct Triple {
        int row = 0;
        std::size_t at = 0;  // position of the first person
        int first = -1, union_ = -1, second = -1;
    };
    std::vector<Triple> coupleFlipCandidates(const Order& order) const;
    Order swapPartners(const Order& order, const Triple& t) const;

    struct BlockPair {
        int row = 0;
        std::size_t left = 0;  // index of the left block among the row's blocks
    };
    std::vector<BlockPair> adjacentBlockPairs(const Order& order) const;
    Order swapBlocks(const Order& order, const BlockPair& p) const;

    // Each family's dated siblings put in their order of births, oldest
    // first on screen, each with the partners and union points joined to
    // them by couple lines; the other units of the row keep their order,
    // each moving as little as it can. Units with a pinned person or
    // standing on both sides of the mirror stay where they are.
    Order birthOrder(const Order& order) const;

    // Twins (persons joined by a twins line, on one row) side by side: each
    // twin's unit (with their partners and union points) moved beside the
    // unit of the first twin of their set in the row, turned so that the
    // twins face each other. Units with a pinned person or standing on both
    // sides of the mirror stay. False when the order was already so.
    bool twinsTogether(Order& order) const;
    bool hasTwins() const { return !twinSets_.empty(); }

private:
    bool blockHasPinned(const std::vector<int>& row, const RowBlock& b) const;
    bool sameSide(std::initializer_list<int> nodes) const;
    const LayoutContext& c_;
    std::vector<char> pinnedRoot_;  // node whose root is the root of a pinned person
    std::vector<char> datedSibling_;  // a child of a family with two or more dated children, dated itself
    std::vector<std::vector<int>> twinSets_;  // persons joined by twins lines, by set, in node order
    std::vector<int> twinSet_;                // each node's set, −1 none
};

// --- The layout as the editor calls it -------------------------------------------------

// The work one search may spend on new candidates, in pairs of segments
// compared by the crossing counts (a segment drawn counts for 50). Family
// trees stay far below it; it bounds the time of the layout on the dense
// records the import accepts. A drawing whose single crossing count would
// cost more than a quarter of it is not searched: its first order is placed, its crossings not
// counted (`fil` and `conj` are NaN, the score infinite).
inline constexpr std::size_t kMeasureBudget = 25'000'000;

struct LayoutResult {
    std::vector<document::NodePtr> places;
    std::vector<document::RowOrder> ordre;
    LayoutMeasures measures;  // of the chosen layout
    double score = 0;
    int evaluations = 0;  // candidates placed and measured
    int blockSwaps = 0;   // block swaps evaluated by the deep search
    int birthOrderBreaks = 0;  // pairs of dated siblings standing against their order of births
    double rank = 0;  // what the layout weighed when it chose: the score, the births and the faults a reader meets
};

// How far the layout goes: everything it knows, or only the search of
// reorderings (from the first order and from the order with partners moved
// across, each drawing as placed), the baseline the rest must never lose to.
enum class LayoutReach { full, reorderingsOnly };

// The crossings of the straight lines from each child to their parents'
// union point (a lone parent's centre), those between the same two rows
// (generations), each union point taken on its row: what a plain layered
// drawing of the same order shows. A large family's layout weighs them.
long straightCrossings(const LayoutContext& c, const Placement& at);

// What a layout weighs when it chooses: the score, and each pair of dated
// siblings standing against their order of births as a few crossings.
double rankedScore(double score, int birthOrderBreaks);

LayoutResult layoutDiagram(const std::vector<document::NodePtr>& nodes, const std::vector<document::LinkPtr>& links,
                           const std::optional<std::vector<document::RowOrder>>& stored,
                           LayoutReach reach = LayoutReach::full);

}  // namespace genogram::notation
