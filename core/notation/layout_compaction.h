#pragma once
// A narrower drawing of the same order: each row's rigid units (a person
// with their partners and union points) slide toward what they hang from and
// what hangs from them, as close as the minimum gaps allow (as many lines
// straight as can be), in a few passes up and down the generations. Rows holding a pinned person stay. Then any
// strip of the drawing's width left without a node is narrowed.
#include <optional>
#include <utility>
#include <vector>

#include "notation/layout.h"

namespace genogram::notation {

enum class Compaction {
    held,  // no row reaches beyond its first and last node's places
    free,  // rows may grow or shrink
    // Parents over their children: from the last row up, each row's units
    // slide toward what hangs from them only, once. The placement hangs
    // children under their parents but never spreads a row of parents
    // apart to stand over children pushed far along a wider row; this does.
    overChildren,
};

Placement compactPlacement(const LayoutContext& c, const InitialOrder& base, const Order& order,
                           const Placement& placed, Compaction how, int passes = 4);

// Narrows a placed drawing without changing any row's order: a cut runs
// down the generations, through one gap of each row (or past either end of
// it), and everything right of it moves left by as much as every gap it
// passes keeps the minimum gap and no line across it (a couple line, a
// child's line to its parents) grows or turns around. With `bands`, also
// every node right of the cut stays right of every node left of it on the
// neighbouring rows, so the lines between two rows keep their order along
// the band between them. The widest such cut is taken again and again while
// one moves the drawing's far right node by at least `minimum`. Nothing
// moves when a person is pinned or a line skips a generation. Returns
// whether anything moved.
bool narrowByCuts(const LayoutContext& c, const InitialOrder& base, const Order& order, Placement& at, bool bands,
                  double minimum = 60);

// Least-squares places for items kept in their order with minimum gaps:
// minimises Σ weight × (x − target)² subject to x[i+1] − x[i] ≥ gap[i]
// (gap has one entry fewer than target), and, when given, the first item
// no further left than `within.first` and the last no further right than
// `within.second`. Pool-adjacent-violators, linear.
std::vector<double> orderedLeastSquares(const std::vector<double>& target, const std::vector<double>& weight,
                                        const std::vector<double>& gap,
                                        std::optional<std::pair<double, double>> within = std::nullopt);

// Least-absolute-deviations places for items kept in their order with
// minimum gaps: minimises Σ weight × |x[i] − target| over each item's
// (target, weight) wishes, subject to the same gaps and bounds as above.
// An item without wishes yields to the others. Pool-adjacent-violators with
// weighted medians (a pool's value the middle of its median stretch).
std::vector<double> orderedLeastDeviations(const std::vector<std::vector<std::pair<double, double>>>& wishes,
                                           const std::vector<double>& gap,
                                           std::optional<std::pair<double, double>> within = std::nullopt);

}  // namespace genogram::notation
