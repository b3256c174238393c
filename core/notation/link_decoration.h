#pragma once
// The decoration pass: small offsets that keep lines apart — raised sibling
// bars, stacked children's buses, the position of the couple mark, and the
// spacing of several relations between the same two persons.
#include <optional>
#include <string>
#include <string_view>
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
// has seen before without trying its swaps again. One cache serves one plan
// (below): bands are told apart by the plan's numbering of the unions.
struct BusLaneCache {
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, double>>> bands;  // bus, stagger
};

// The links as the decoration pass reads them, resolved once against the
// nodes of a geometry; a caller that decorates many placements of the same
// nodes (the layout search) builds it once. The links must outlive it.
class DecorationPlan {
public:
    DecorationPlan(const Geometry& geometry, const std::vector<document::LinkPtr>& links);
    // One decoration per link, in link order (empty where there is none);
    // without couple marks when the caller only needs the lines.
    std::vector<LinkDecoration> decorate(const Geometry& geometry, bool withCoupleMarks = true,
                                         BusLaneCache* busCache = nullptr) const;

    struct PartnerEnd {
        std::size_t link;
        int person;  // geometry index, −1 when the source is no person
        bool right;  // drawn to the union's right handle
    };

private:
    // A sibling bar between two persons.
    struct BarLink {
        std::size_t link;
        std::string_view id;
        std::size_t a, b;
    };
    struct CoupleUnion {
        std::size_t node;
        std::vector<PartnerEnd> ends;  // every couple link of the union, in link order
    };
    // The children's lines of a union point, in link order; the unions in the
    // order of their first line.
    struct Bus {
        std::size_t node;
        std::vector<std::pair<std::size_t, std::size_t>> lines;  // link, child
    };
    std::size_t linkCount_ = 0;
    std::vector<BarLink> bars_;
    std::vector<Bus> buses_;
    std::vector<CoupleUnion> coupleUnions_;
    std::vector<std::pair<std::size_t, double>> parallel_;
};

// The four computations on a geometry, by link id.
Decorations computeDecorations(const Geometry& geometry, const std::vector<document::LinkPtr>& links,
                               bool withCoupleMarks = true);

// The links with the decoration fields written (and those that dropped to
// zero removed); a link whose values did not change is handed back as it is.
std::vector<document::LinkPtr> decorateLinks(const std::vector<document::NodePtr>& nodes,
                                             const std::vector<document::LinkPtr>& links);

// The default couple mark point of a union (used when none is computed).
std::optional<Point> defaultCoupleMark(const std::string& unionId, const Geometry& geometry,
                                       const std::vector<document::LinkPtr>& links);

}  // namespace genogram::notation
