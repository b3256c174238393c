#pragma once
// The automatic layout: one row per generation, couples joined at their
// union point, children under it, unrelated families apart, the partner's
// family as the mirror image of the index person's side, pinned persons
// where the user put them. This engine turns any left-to-right order of
// each row into positions; the search (layout_search) chooses the order.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/generations.h"
#include "notation/display_list.h"

namespace genogram::notation {

inline constexpr double kRowHeight = 230;

// Everything the layout computes once per record, by node index.
struct LayoutContext {
    std::vector<document::NodePtr> nodes;
    std::vector<document::LinkPtr> links;  // union fields applied
    std::vector<std::string> ids;
    // Flags are bytes, not packed bits: the layout reads them in its inner loops.
    std::vector<char> isPerson, isUnion, pinned;
    std::vector<double> x0, y0;      // positions before the layout
    std::vector<char> hadPosition;   // finite and not exactly (0, 0); the patient always
    std::vector<int> generation;
    std::optional<int> patient;
    std::vector<std::vector<int>> parentsByUnion;   // union → partners, link order
    std::vector<std::vector<int>> unionsByPerson;   // person → unions, earliest union first
    std::vector<std::vector<int>> childrenBySource; // union or lone parent → children, link order
    std::vector<int> parentSource;                  // child → its source (first descent link), −1 none
    std::vector<char> mirror;                       // the partner's side
    std::vector<std::optional<std::int64_t>> birthKey;
    int personCount = 0;
    // Found once for the placement: the nodes whose parent source is each
    // node, the generations where each source has children (ascending), and
    // the sources with children on each generation.
    std::vector<std::vector<int>> byParentSource;
    std::vector<std::vector<int>> generationsOfSource;
    std::map<int, std::vector<int>> sourcesByGeneration;
    // The children of each union point that have a known birth, oldest
    // first: families with two or more of them, whose row is read as their
    // order of births.
    std::vector<std::vector<int>> datedSiblings;

    int indexOf(const std::string& id) const;
    // Whether `person` is one of the partners of the union point `unionPoint`.
    bool isPartner(int person, int unionPoint) const;

private:
    friend LayoutContext makeLayoutContext(const std::vector<document::NodePtr>&,
                                           const std::vector<document::LinkPtr>&);
    std::unordered_map<std::string, int> index_;
};

LayoutContext makeLayoutContext(const std::vector<document::NodePtr>& nodes,
                                const std::vector<document::LinkPtr>& links);

// An order: for each generation, node indices from left to right.
using Order = std::map<int, std::vector<int>>;

struct InitialOrder {
    Order order;
    std::vector<char> childOfUnion;
    std::vector<int> rootOf;
};
InitialOrder initialOrder(const LayoutContext& c);

// Positions by node index.
struct Placement {
    std::vector<double> x;
    std::vector<double> y;
};
Placement placeFromOrder(const LayoutContext& c, const InitialOrder& base, const Order& order);

// The year of a union: from its dates, its free label, its events and its
// children's births; none when nothing is dated.
std::optional<int> unionDate(const LayoutContext& c, int unionIndex);

// The runs of a row joined by couple lines, as they stand: a person with
// their union points and partners.
struct CoupleRun {
    std::size_t begin = 0, end = 0;  // positions in the row, end excluded
    bool movable = true;             // no pinned person in it, all of it on one side of the mirror
    bool mirrored = false;           // all of it on the partner's side
};
std::vector<CoupleRun> coupleRuns(const LayoutContext& c, const std::vector<int>& row);

// Pairs of siblings of one row standing against their order of births on
// screen (`xOf` of a node): an older one right of a younger one. Siblings
// without a date, born the same day or of the same rough date count as
// either way.
template <typename XOf>
int birthOrderBreaks(const LayoutContext& c, const std::vector<int>& siblings, XOf&& xOf) {
    int breaks = 0;
    for (const int a : siblings) {
        const auto& ka = c.birthKey[static_cast<std::size_t>(a)];
        if (!ka) continue;
        for (const int b : siblings) {
            const auto& kb = c.birthKey[static_cast<std::size_t>(b)];
            breaks += kb && *ka < *kb && c.generation[static_cast<std::size_t>(a)] == c.generation[static_cast<std::size_t>(b)] &&
                              xOf(a) > xOf(b)
                          ? 1
                          : 0;
        }
    }
    return breaks;
}
// The same over every family of the drawing with two dated children.
int birthOrderBreaks(const LayoutContext& c, const std::vector<double>& x);

double minimumGap(bool aIsUnion, bool bIsUnion, bool related);
// Whether two neighbours of a row count as related for their minimum gap: of
// one family tree, or siblings.
bool relatedNeighbours(const LayoutContext& c, const InitialOrder& base, int a, int b);
// The minimum gap between two neighbours of a row.
double minimumGapBetween(const LayoutContext& c, const InitialOrder& base, int a, int b);

// A position a layout left behind: finite and not exactly (0, 0), where new
// nodes start.
bool hasRealPosition(const document::Position& p);

}  // namespace genogram::notation
