#pragma once
// Every link drawn with its style: couple paths, children's buses, twins'
// carets, sibling bars and direct relations, with their marks and texts.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "document/queries.h"
#include "notation/display_list.h"
#include "notation/geometry.h"
#include "notation/link_decoration.h"
#include "notation/link_style.h"

namespace genogram::notation {

enum class DrawTarget { canvas, exportDrawing };

// The pieces of one drawn link: its body (the kind's path in its style),
// decorations drawn with it (separation slashes, the monozygotic bar), and
// its texts, drawn above the persons.
struct DrawnLink {
    std::string kind;  // direct, couple, child, sibling, twins
    std::vector<Primitive> body;
    std::vector<Primitive> decor;
    std::vector<Primitive> texts;
};

// The couple links of each union point, in link order: built once when many
// links are drawn, so a couple line does not scan every link.
class PartnerLinks {
public:
    explicit PartnerLinks(const std::vector<document::LinkPtr>& links);
    const std::vector<const document::Link*>& of(std::string_view unionId) const;
    // The twins links of a person, and the union a person descends from
    // (empty when none): twins of one union share a point of its bar.
    const std::vector<const document::Link*>& twinsOf(std::string_view personId) const;
    std::string_view parentUnionOf(std::string_view personId) const;

private:
    std::unordered_map<std::string_view, std::vector<const document::Link*>> byUnion_;
    std::unordered_map<std::string_view, std::vector<const document::Link*>> twins_;
    std::unordered_map<std::string_view, std::string_view> parentUnion_;
};

// The x of the point of the union's bar where a child's line and its twin's
// meet, when the child has a twin descending from the same union.
std::optional<double> twinsMeetingX(std::string_view childId, std::string_view unionId, const Geometry& nodes,
                                    const PartnerLinks& index);

// A couple link of a union and its person in the geometry (none when the
// link does not start at a person).
struct UnionPartner {
    const document::Link* link;
    const GeoNode* person;
};

// What a caller that draws the same links many times looks up once: the
// couple links of each union, the link's style and couple kind read from its
// data, its end nodes in the geometry and, for a couple line, its union's
// couple links with their persons. Texts may be left out where only the
// lines count.
struct LinkDrawAids {
    const PartnerLinks* partners = nullptr;
    const LinkStyle* style = nullptr;
    const GeoNode* source = nullptr;  // both ends given, or neither
    const GeoNode* target = nullptr;
    const std::vector<UnionPartner>* unionPartners = nullptr;
    std::optional<bool> consanguineous;
    bool texts = true;
};

// Nothing when an end node is missing.
std::optional<DrawnLink> drawLink(const document::Link& link, const LinkDecoration& decoration,
                                  const Geometry& nodes, const std::vector<document::LinkPtr>& links,
                                  DrawTarget target, const LinkDrawAids& aids = {});

// A straight segment in a link style: strokes, cut-off with bars and bridge,
// zigzag, arrowheads on the first stroke (or the lone zigzag).
std::vector<Primitive> styledSegment(Point a, Point b, const LinkStyle& style, DrawTarget target);

// The text lines of a couple text in the room between the partners.
std::vector<std::string> wrapCoupleText(const std::string& text, double room);

// How far over a person's top a union point may stand and still be drawn as
// a lane over its partners' row (further up, the partner stands on another row).
inline constexpr double kUnionOverRowReach = 69;
// Whether the union centre stands over the person's row, above the symbols.
bool unionOverRow(const GeoNode& person, Point unionCentre);
// A couple line from a person to its union centre, its strokes `offset` from
// the centre line: an elbow from the person's side, or, for a union point
// over the row, up from the top of the symbol and across over the row.
std::vector<Point> couplePath(const GeoNode& person, Point unionCentre, double offset = 0);

// Whether the segment from a to b passes through the inside of the box.
bool segmentCrossesBox(Point a, Point b, double left, double top, double right, double bottom);

// Estimated width of a text at 11 px: 5.99 units per UTF-16 code unit.
double estimatedTextWidth(const std::string& text);

}  // namespace genogram::notation
