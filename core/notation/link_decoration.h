#pragma once
// The decoration pass: small offsets that keep lines apart — raised sibling
// bars, stacked children's buses, the position of the couple mark, and the
// spacing of several relations between the same two persons.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/document.h"
#include "notation/display_list.h"
#include "notation/geometry.h"

namespace genogram::notation {

struct LinkDecoration {
    double siblingStagger = 0;
    double filiationStagger = 0;
    std::optional<Point> marqueCouple;
    double deportParallele = 0;
    bool empty() const {
        return siblingStagger == 0 && filiationStagger == 0 && !marqueCouple && deportParallele == 0;
    }
};
using Decorations = std::unordered_map<std::string, LinkDecoration>;

// The four computations on the current positions; links should carry the
// union fields applied. Links without any decoration are absent.
Decorations computeDecorations(const std::vector<document::NodePtr>& nodes,
                               const std::vector<document::LinkPtr>& links);
// Remembers the lanes found for a band of children's buses, so a caller that
// decorates many nearly identical layouts (the layout search) finds a band it
// has seen before without trying its swaps again.
struct BusLaneCache {
    std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> bands;
    // The offsets of several relations between the same two persons depend
    // on the links alone: found once for the list they were found for.
    const void* parallelFor = nullptr;
    std::vector<std::pair<const document::Link*, double>> parallel;
};

// The same on a geometry; without couple marks when the caller only needs
// the lines (the layout search).
Decorations computeDecorations(const Geometry& geometry, const std::vector<document::LinkPtr>& links,
                               bool withCoupleMarks = true, BusLaneCache* busCache = nullptr);

// The links with the decoration fields written (and those that dropped to
// zero removed); a link whose values did not change is handed back as it is.
std::vector<document::LinkPtr> decorateLinks(const std::vector<document::NodePtr>& nodes,
                                             const std::vector<document::LinkPtr>& links);

// The default couple mark point of a union (used when none is computed).
std::optional<Point> defaultCoupleMark(const std::string& unionId, const Geometry& geometry,
                                       const std::vector<document::LinkPtr>& links);

// The crossing count of children's buses for one band, exposed for tests.
struct BusUnion {
    std::string id;
    double trunk = 0;
    std::vector<double> pipes;
    double childRow = 0;
};
int busCrossings(const std::vector<BusUnion>& order);

}  // namespace genogram::notation
