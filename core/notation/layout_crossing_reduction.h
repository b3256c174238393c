#pragma once
// Layered crossing reduction for the order search: each row's family units
// (a person with their partners and union points, side by side) are sorted
// by the mean place of what they hang from (the parents above, going down)
// or of what hangs from them (the children below, going up), a few sweeps
// down and up the generations. After each sweep, neighbouring families are
// exchanged and each family sifted to the place where its lines cross the
// fewest; couples without parents on the drawing set inside a sibling row
// where that uncrosses enough lines make one more order. The orders it
// reaches are candidates the search scores like any other.
#include <optional>
#include <vector>

#include "notation/layout.h"

namespace genogram::notation {

// Up to this many persons the search tries the sweeps both with and
// without chained families.
inline constexpr int kBothSweepsUpTo = 1000;

// The order after each down-and-up sweep from `start`, `sweeps` of them at
// most (stopping early when a sweep changes nothing). Persons who are pinned
// and units mixing both sides of the mirror keep their places. With
// `chains`, families joined by a couple of their children are kept side by
// side, the couple between them. With `placements`, each order's placement
// as the sweeps made it with `placeFromOrder`, in step with the orders (none
// for an order they did not place).
std::vector<Order> crossingReductionOrders(const LayoutContext& c, const InitialOrder& base, const Order& start,
                                           int sweeps, bool chains = false,
                                           std::vector<std::optional<Placement>>* placements = nullptr);

}  // namespace genogram::notation
