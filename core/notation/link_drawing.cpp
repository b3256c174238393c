#include "notation/link_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "i18n/translate.h"
#include "notation/life_notation.h"
#include "notation/person_symbol.h"
#include "support/js_number.h"
#include "support/utf16.h"

namespace genogram::notation {

using document::Link;

namespace {

constexpr const char* kArrowId = "abuse-arrow";
// How far a row's bar of a sibship or relation stands over the top of the
// row's boxes: clear of the year labels (the upper line's letters reach 25
// over the box) with a zigzag's swing of 7.
constexpr double kRowBracketLift = 36;
// Separation and divorce slashes: half their height (their width half of
// that), how far the centre of one slash or of the pair keeps from the
// children's trunk, and the couple text's rise over the line above them.
constexpr double kSlashHalfHeight = 7;
constexpr double kSeparationClear = 12;
constexpr double kDivorceClear = 16.5;
constexpr double kSlashedTextRise = 14;
// A cut-off link: half its gap, half a bar's length, the repair bridge's
// half span and the distance of its control point (the curve rises half).
constexpr double kCutHalfGap = 5;
constexpr double kCutBarHalf = 6;
constexpr double kBridgeHalf = 8;
constexpr double kBridgeControl = 24;
// What a couple text keeps free on each side between the partners'
// outlines: its halo (3) and a little white.
constexpr double kCoupleTextMargin = 5;
// How far a link's look reaches to either side of its path (three strokes,
// a zigzag alone), kept clear of persons when a route is chosen.
constexpr double kRouteReach = 7;
// The swing of a zigzag drawn over parallel strokes or dashes.
constexpr double kDeepZigzag = 12;
// The cut corner of a relation's bar.
constexpr double kRelationCorner = 8;
// An arrowhead reaches 0.5 line widths past its line's end, and a little more
// with the stroke's own width: the line stops this short of the outline.
constexpr double kArrowClearance = 3;
double r2(double v) { return support::roundTo2(v); }

// The result is not rounded, so callers apply r2 after their last step on it; t = 0 gives a and t
// = 1 gives b.
Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A zigzag passes withDashes = false so that it stays solid even over dashed strokes. Arrowheads
// are not part of this style; callers add them with addArrows where they belong.
Style lineStyle(const LinkStyle& s, bool withDashes = true) {
    Style st = strokeStyle(s.colour, s.width);
    if (withDashes) st.dash = s.dashes;
    return st;
}

// Only sets markers and never clears them, so code that splits a line in two must reset the marker
// at each cut end itself.
void addArrows(Style& st, Arrowheads arrows) {
    if (arrows == Arrowheads::end || arrows == Arrowheads::both) st.markerEnd = kArrowId;
    if (arrows == Arrowheads::start || arrows == Arrowheads::both) st.markerStart = kArrowId;
}

// The text is centred on p.x. Its size, 11, is the one estimatedTextWidth assumes; change both
// together or wrapCoupleText will break lines in the wrong places.
Primitive textAt(Point p, const std::string& content) {
    Style s;
    s.fill = kInk;
    s.fontSize = 11;
    s.fontWeight = 600;
    s.anchor = Style::Anchor::middle;
    s.haloWidth = 3;
    return text(r2(p.x), r2(p.y), content, s);
}

// Stands 15 under the middle of the line, because the link's own label stands over it and both can
// be present at once.
Primitive incestText(Point mid) {
    Style s;
    s.fill = "#b91c1c";
    s.fontSize = 10.5;
    s.fontWeight = 700;
    s.anchor = Style::Anchor::middle;
    s.haloWidth = 3;
    return text(r2(mid.x), r2(mid.y + 15), i18n::translate("notation.inceste"), s);
}

// A union has a single attachment point, its centre, whatever the handle. On the sides of a
// person, stagger raises the point and sideAttachX finds x again for the new height, so the end
// stays on the outline: on the right of a circle, stagger 0 gives x + 49.21 at y + 46, and stagger
// 16 gives x + 55 at y + 30. Top and bottom ignore stagger, and an unknown handle gives the centre
// of the box.
Point handlePoint(const GeoNode& node, const std::string& handle, double stagger) {
    if (node.isUnion) return {node.x + 12, node.y + 12};
    const double x = node.x, y = node.y;
    if (handle == "top") return topPoint(x, y, node.lifeSymbol);
    if (handle == "bottom") return bottomPoint(x, y, node.lifeSymbol);
    if (handle == "left" || handle == "right") {
        return {sideAttachX(x, node.gender, handle, 16 - stagger, node.lifeSymbol), y + 46 - stagger};
    }
    return {x + 30, y + 30};
}

// Moves the segment sideways along its normal: (0,0)-(100,0) with offset 5 becomes (0,5)-(100,5).
// The side depends on the direction from a to b, so the same offset moves a reversed segment the
// other way. A segment of no length has no normal and comes back unchanged, which also avoids a
// division by zero.
std::pair<Point, Point> shifted(Point a, Point b, double offset) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (offset == 0 || len == 0) return {a, b};
    const double nx = -dy / len * offset, ny = dx / len * offset;
    return {{r2(a.x + nx), r2(a.y + ny)}, {r2(b.x + nx), r2(b.y + ny)}};
}

bool sameRow(const GeoNode& a, const GeoNode& b) { return support::jsRound(a.y) == support::jsRound(b.y); }

// A sibling bond or a relation between two persons of one row: a bar over
// the row, above the symbols and their year labels, with a drop to the top of
// each symbol — never the horizontal line at couple height, which reads as a
// marriage, and never through the persons standing between them. A
// relation's bar has cut corners, a sibship's square ones. The bar carries
// the quality's look; the drop into the person a directed link points at
// carries the arrowhead.
void drawRowBracket(DrawnLink& out, const Link& link, const GeoNode& a, const GeoNode& b, bool sibling,
                    double lane, const LinkStyle& style, DrawTarget target, bool withTexts) {
    const Point ta = topPoint(a.x, a.y, a.lifeSymbol);
    const Point tb = topPoint(b.x, b.y, b.lifeSymbol);
    // A deep zigzag over strokes needs more room above the labels.
    const double deeper = style.zigzag == ZigzagMode::over ? kDeepZigzag - 7 : 0;
    const double bar = r2(std::min(a.y, b.y) - kRowBracketLift - deeper - lane);
    const double dir = tb.x >= ta.x ? 1 : -1;
    const double corner = sibling ? 0 : kRelationCorner * dir;
    const Point barA{r2(ta.x + corner), bar}, barB{r2(tb.x - corner), bar};
    const Point kneeA{ta.x, r2(bar + std::fabs(corner))}, kneeB{tb.x, r2(bar + std::fabs(corner))};
    LinkStyle barStyle = style;
    barStyle.arrows = Arrowheads::none;
    Style drop = lineStyle(style);
    // An arrowhead's tip stops on the outline rather than inside it.
    auto dropTo = [&](Point onBar, Point knee, Point top, bool arrow) {
        Style st = drop;
        Point end = top;
        if (arrow) {
            st.markerEnd = kArrowId;
            end.y = r2(top.y - kArrowClearance);
        }
        std::vector<Point> pts{onBar};
        if (corner != 0) pts.push_back(knee);
        pts.push_back(end);
        return polyline(std::move(pts), st);
    };
    const bool toB = style.arrows == Arrowheads::end || style.arrows == Arrowheads::both;
    const bool toA = style.arrows == Arrowheads::start || style.arrows == Arrowheads::both;
    out.body.push_back(dropTo(barA, kneeA, ta, toA));
    out.body.push_back(dropTo(barB, kneeB, tb, toB));
    for (auto& p : styledSegment(barA, barB, barStyle, target)) out.body.push_back(std::move(p));
    if (!withTexts) return;
    const Point mid{(barA.x + barB.x) / 2, bar};
    const std::string label = unionLabelText(link.data);
    const double rise = style.bridge ? 22 : style.zigzag != ZigzagMode::none ? 10 : style.strokes == 3 ? 14 : 8;
    if (!label.empty()) out.texts.push_back(textAt({mid.x, mid.y - rise}, label));
    // Over the bar too: below it stand the persons' year labels.
    if (link.data.members.extras.value("incest", false)) {
        Primitive t = incestText({mid.x, mid.y - rise - 15 - (label.empty() ? 0 : 13)});
        out.texts.push_back(std::move(t));
    }
}

// The route of a link between persons of two rows, from a to b: straight
// between the sides that face each other, or, when that would cross a third
// person (or the name and year labels around one), an elbow that leaves the
// upper person at its centre height, runs down a free column and enters the
// lower one at its shoulder. `styled` is the leg that carries the link's look.
struct CrossRowRoute {
    std::vector<Point> points;
    std::size_t styled = 0;
};

// Whether a route runs through a person other than its ends: the symbol, its
// year labels above and its name below (ends: only their labels and name, the
// parts of their own box the route does not enter).
bool routeHits(const std::vector<Point>& pts, const GeoNode& a, const GeoNode& b, const Geometry& nodes) {
    for (const GeoNode& n : nodes.nodes()) {
        if (!n.isPerson) continue;
        const bool end = &n == &a || &n == &b || n.id == a.id || n.id == b.id;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const Point p = pts[i - 1], q = pts[i];
            // Widened by the reach of the link's look (three strokes: 7).
            const double w = kRouteReach;
            if (!end && segmentCrossesBox(p, q, n.x - 6 - w, n.y - 28 - w, n.x + 66 + w, n.y + 80 + w)) return true;
            if (end && (segmentCrossesBox(p, q, n.x - 6 - w, n.y - 28 - w, n.x + 66 + w, n.y + 1) ||
                        segmentCrossesBox(p, q, n.x - 6 - w, n.y + 61, n.x + 66 + w, n.y + 80 + w))) {
                return true;
            }
        }
    }
    return false;
}

CrossRowRoute crossRowRoute(const GeoNode& a, const GeoNode& b, const Geometry& nodes, double offset) {
    const bool aUpper = a.y <= b.y;
    const GeoNode& up = aUpper ? a : b;
    const GeoNode& low = aUpper ? b : a;
    auto finish = [&](CrossRowRoute r) {
        if (!aUpper) {
            std::reverse(r.points.begin(), r.points.end());
            r.styled = r.points.size() - 2 - r.styled;
        }
        return r;
    };
    // Straight, between the facing sides: from the upper person's middle
    // height (its couple line leaves lower, at 16 under the middle) to the
    // lower one's shoulder.
    {
        const char* upSide = low.x + 30 < up.x + 30 ? "left" : "right";
        const char* lowSide = up.x + 30 < low.x + 30 ? "left" : "right";
        const Point from{sideAttachX(up.x, up.gender, upSide, 0, up.lifeSymbol), up.y + 30};
        const Point to{sideAttachX(low.x, low.gender, lowSide, -16, low.lifeSymbol), low.y + 14};
        auto [p, q] = shifted(from, to, offset);
        CrossRowRoute straight{{p, q}, 0};
        if (!routeHits(straight.points, up, low, nodes)) return finish(straight);
    }
    // Elbows down a column beside the upper person, beside the lower one, or
    // halfway between them. A column beside a person stands 15 clear of its
    // box: past a name of usual width, short of a union's trunk (30 or more
    // beyond the box), whose line of descent it must not follow.
    const bool lowRight = low.x + 30 >= up.x + 30;
    std::vector<double> columns;
    const double far = std::max(up.x, low.x) + 75, near = std::min(up.x, low.x) - 15;
    if (std::fabs(low.x - up.x) < 60) {
        columns = {far, near};
    } else {
        columns = {lowRight ? up.x + 75 : up.x - 15, lowRight ? low.x - 15 : low.x + 75,
                   (up.x + low.x) / 2 + 30, far, near};
    }
    CrossRowRoute fallback;
    for (const double c : columns) {
        const double column = r2(c + offset);
        const char* upSide = column >= up.x + 30 ? "right" : "left";
        const char* lowSide = column >= low.x + 30 ? "right" : "left";
        const Point p{sideAttachX(up.x, up.gender, upSide, 0, up.lifeSymbol), r2(up.y + 30 + offset)};
        const Point q{sideAttachX(low.x, low.gender, lowSide, -16, low.lifeSymbol), r2(low.y + 14 + offset)};
        CrossRowRoute elbow{{p, {column, p.y}, {column, q.y}, q}, 1};
        if (fallback.points.empty()) fallback = elbow;
        if (!routeHits(elbow.points, up, low, nodes)) return finish(elbow);
    }
    // Down beside the upper person, across over the lower row (under its
    // parents' bars, over its year labels), down beside the lower one.
    const double across = r2(low.y - 46 + offset);
    for (const double c1 : {up.x + 75, up.x - 15}) {
        for (const double c2 : {low.x - 15, low.x + 75}) {
            const double first = r2(c1 + offset), second = r2(c2 + offset);
            const Point p{sideAttachX(up.x, up.gender, first >= up.x + 30 ? "right" : "left", 0, up.lifeSymbol),
                          r2(up.y + 30 + offset)};
            const Point q{sideAttachX(low.x, low.gender, second >= low.x + 30 ? "right" : "left", -16, low.lifeSymbol),
                          r2(low.y + 14 + offset)};
            CrossRowRoute detour{{p, {first, p.y}, {first, across}, {second, across}, {second, q.y}, q}, 1};
            if (!routeHits(detour.points, up, low, nodes)) return finish(detour);
        }
    }
    return finish(fallback);
}

// A route in a link's style: the styled leg carries the look (strokes,
// zigzag, cut-off), the others are plain lines of its colour and dashes; the
// arrowheads end the first and last legs.
void drawRoute(DrawnLink& out, const std::vector<Point>& pts, std::size_t styled, const LinkStyle& style,
               DrawTarget target) {
    if (pts.size() == 2) {
        out.body = styledSegment(pts[0], pts[1], style, target);
        return;
    }
    LinkStyle legStyle = style;
    legStyle.arrows = Arrowheads::none;
    const bool atEnd = style.arrows == Arrowheads::end || style.arrows == Arrowheads::both;
    const bool atStart = style.arrows == Arrowheads::start || style.arrows == Arrowheads::both;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        Point from = pts[i], to = pts[i + 1];
        const bool last = i + 2 == pts.size();
        Style st = lineStyle(style);
        // An arrowhead's tip stops on the outline rather than inside it.
        auto shorten = [](Point& tip, Point tail) {
            const double len = std::hypot(tip.x - tail.x, tip.y - tail.y);
            if (len <= kArrowClearance) return;
            tip = {r2(tip.x - (tip.x - tail.x) / len * kArrowClearance),
                   r2(tip.y - (tip.y - tail.y) / len * kArrowClearance)};
        };
        if (last && atEnd) {
            st.markerEnd = kArrowId;
            shorten(to, from);
        }
        if (i == 0 && atStart) {
            st.markerStart = kArrowId;
            shorten(from, to);
        }
        if (i == styled && (i != 0 || !atStart) && (!last || !atEnd)) {
            for (auto& p : styledSegment(from, to, legStyle, target)) out.body.push_back(std::move(p));
        } else {
            out.body.push_back(line(from, to, st));
        }
    }
}

}  // namespace

bool segmentCrossesBox(Point a, Point b, double left, double top, double right, double bottom) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    return t1 - t0 > 1e-9;
}

// Characters outside the basic plane take two UTF-16 units and so count double; ten plain letters
// count as 59.9.
double estimatedTextWidth(const std::string& t) {
    return static_cast<double>(support::utf16Length(t)) * 5.99;
}

// A text that fits is returned whole, dashes included. Otherwise it is cut at each spaced dash,
// which is dropped, and each part is filled word by word. With room 60, "aaaa bbbb — cccc" (95.84)
// gives "aaaa bbbb" (53.91) and "cccc".
std::vector<std::string> wrapCoupleText(const std::string& t, double room) {
    if (estimatedTextWidth(t) <= room) return {t};
    std::vector<std::string> lines;
    const std::string separator = " \u2014 ";
    std::size_t start = 0;
    while (true) {
        const auto at = t.find(separator, start);
        const std::string part = t.substr(start, at == std::string::npos ? std::string::npos : at - start);
        std::string line;
        std::size_t w = 0;
        // The bound includes part.size(), since a part ending in a space leaves w there; substr
        // accepts that position and gives an empty word.
        while (w <= part.size()) {
            const auto space = part.find(' ', w);
            const std::string word = part.substr(w, space == std::string::npos ? std::string::npos : space - w);
            const std::string candidate = line.empty() ? word : line + " " + word;
            // A word on an empty line is taken whatever its width, so a word wider than the room
            // gets its own line instead of being lost or pushing out an empty one. With zero or
            // negative room, as when the partners' boxes overlap, this puts each word on its own
            // line.
            if (!line.empty() && estimatedTextWidth(candidate) > room) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            w = space + 1;
        }
        if (!line.empty()) lines.push_back(line);
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
    return lines;
}

std::vector<Primitive> styledSegment(Point a, Point b, const LinkStyle& s, DrawTarget target) {
    std::vector<Primitive> out;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    const double nx = len == 0 ? 0 : -dy / len, ny = len == 0 ? 0 : dx / len;
    const double ux = len == 0 ? 0 : dx / len, uy = len == 0 ? 0 : dy / len;

    Primitive zigzag;
    if (s.zigzag != ZigzagMode::none) {
        const int steps = target == DrawTarget::canvas ? 10 : 12;
        // A zigzag that carries an arrowhead meets its end straight along the
        // line, and stops short of the outline: the head points at the person
        // instead of following the last zig into the symbol.
        const bool headAtEnd = s.zigzag == ZigzagMode::alone &&
                               (s.arrows == Arrowheads::end || s.arrows == Arrowheads::both);
        const bool headAtStart = s.zigzag == ZigzagMode::alone &&
                                 (s.arrows == Arrowheads::start || s.arrows == Arrowheads::both);
        const double clear = len > 4 * kArrowClearance ? kArrowClearance : 0;
        std::vector<Point> pts{headAtStart ? Point{r2(a.x + ux * clear), r2(a.y + uy * clear)} : a};
        const bool steep = std::fabs(dy) > std::fabs(dx);
        for (int i = 1; i < steps; ++i) {
            Point p = lerp(a, b, static_cast<double>(i) / steps);
            // Over strokes the zigzag swings wider than the outer ones, so at
            // half size two strokes and three still count apart under it.
            const double swing = s.zigzag == ZigzagMode::over ? kDeepZigzag : 7;
            double push = i % 2 == 1 ? -swing : swing;
            if ((headAtEnd && i == steps - 1) || (headAtStart && i == 1)) push = 0;
            if (steep) {
                p.x += push;
            } else {
                p.y += push;
            }
            pts.push_back({r2(p.x), r2(p.y)});
        }
        pts.push_back(headAtEnd ? Point{r2(b.x - ux * clear), r2(b.y - uy * clear)} : b);
        Style st = lineStyle(s, false);
        if (s.zigzag == ZigzagMode::alone) addArrows(st, s.arrows);
        zigzag = polyline(std::move(pts), st);
        if (s.zigzag == ZigzagMode::alone) return {zigzag};
    }
    if (s.zigzag == ZigzagMode::over && target == DrawTarget::canvas) out.push_back(zigzag);

    // Strokes 6 apart: at half size (a printed sheet) two or three strokes of
    // width 2 keep 2 pixels of white between them instead of merging into
    // one band, so a close bond and a fused one stay apart.
    static constexpr double kThree[] = {-6, 0, 6}, kTwo[] = {-3, 3}, kOne[] = {0};
    const std::span<const double> offsets = s.strokes == 3 ? std::span<const double>(kThree)
                                            : s.strokes == 2 ? std::span<const double>(kTwo)
                                                             : std::span<const double>(kOne);
    out.reserve(offsets.size() + (s.zigzag == ZigzagMode::over ? 1 : 0));
    bool first = true;
    for (double o : offsets) {
        const Point pa{r2(a.x + nx * o), r2(a.y + ny * o)};
        const Point pb{r2(b.x + nx * o), r2(b.y + ny * o)};
        Style st = lineStyle(s);
        if (first) addArrows(st, s.arrows);
        first = false;
        if (s.cutOff && s.strokes == 1) {
            const Point mid = lerp(pa, pb, 0.5);
            // The cut, its two bars and the repair bridge are sized to stay
            // visible at half size: bars 10 apart and 12 long, the bridge 12
            // high over a span of 16.
            const Point g1{r2(mid.x - ux * kCutHalfGap), r2(mid.y - uy * kCutHalfGap)};
            const Point g2{r2(mid.x + ux * kCutHalfGap), r2(mid.y + uy * kCutHalfGap)};
            Style firstPiece = st;
            firstPiece.markerEnd.reset();
            Style secondPiece = st;
            secondPiece.markerStart.reset();
            out.push_back(line(pa, g1, firstPiece));
            out.push_back(line(g2, pb, secondPiece));
            for (const Point g : {g1, g2}) {
                out.push_back(line({r2(g.x - nx * kCutBarHalf), r2(g.y - ny * kCutBarHalf)},
                                   {r2(g.x + nx * kCutBarHalf), r2(g.y + ny * kCutBarHalf)},
                                   strokeStyle(s.colour, 2)));
            }
            if (s.bridge) {
                const Point from{r2(mid.x - ux * kBridgeHalf), r2(mid.y - uy * kBridgeHalf)};
                const Point to{r2(mid.x + ux * kBridgeHalf), r2(mid.y + uy * kBridgeHalf)};
                const Point control{r2(mid.x - nx * kBridgeControl), r2(mid.y - ny * kBridgeControl)};
                out.push_back(path({{PathStep::Op::move, from, 0, false, false, {}},
                                    {PathStep::Op::quad, to, 0, false, false, control}},
                                   strokeStyle(s.colour, s.width)));
            }
        } else {
            out.push_back(line(pa, pb, st));
        }
    }
    if (s.zigzag == ZigzagMode::over && target == DrawTarget::exportDrawing) out.push_back(zigzag);
    return out;
}

PartnerLinks::PartnerLinks(const std::vector<document::LinkPtr>& links) {
    for (const auto& l : links) {
        if (document::isPartnerLink(*l)) {
            byUnion_[l->target].push_back(l.get());
        } else if (document::isDescentLink(*l)) {
            parentUnion_.try_emplace(l->target, l->source);
        } else if (l->data.structural() == "jumeaux" || l->data.structural() == "jumeaux-mono") {
            twins_[l->source].push_back(l.get());
            twins_[l->target].push_back(l.get());
        }
    }
}

const std::vector<const Link*>& PartnerLinks::twinsOf(std::string_view personId) const {
    static const std::vector<const Link*> none;
    const auto it = twins_.find(personId);
    return it == twins_.end() ? none : it->second;
}

std::string_view PartnerLinks::parentUnionOf(std::string_view personId) const {
    const auto it = parentUnion_.find(personId);
    return it == parentUnion_.end() ? std::string_view() : it->second;
}

std::optional<double> twinsMeetingX(std::string_view childId, std::string_view unionId, const Geometry& nodes,
                                    const PartnerLinks& index) {
    const GeoNode* child = nodes.person(childId);
    if (child == nullptr) return std::nullopt;
    for (const Link* t : index.twinsOf(childId)) {
        const std::string_view other = t->source == childId ? std::string_view(t->target) : std::string_view(t->source);
        const GeoNode* twin = nodes.person(other);
        if (twin == nullptr || other == childId || index.parentUnionOf(other) != unionId) continue;
        if (support::jsRound(twin->y) != support::jsRound(child->y)) continue;
        return r2((child->x + twin->x) / 2 + 30);
    }
    return std::nullopt;
}

// Looks up without inserting. A union with no partner link gets a reference to a static empty
// vector, which stays valid after the return.
const std::vector<const Link*>& PartnerLinks::of(std::string_view unionId) const {
    static const std::vector<const Link*> none;
    const auto it = byUnion_.find(unionId);
    return it == byUnion_.end() ? none : it->second;
}

bool unionOverRow(const GeoNode& person, Point uc) {
    return uc.y < person.y && person.y - uc.y < kUnionOverRowReach;
}

std::vector<Point> couplePath(const GeoNode& person, Point uc, double offset) {
    const Point end{uc.x, uc.y + offset};
    if (unionOverRow(person, uc)) {
        // A union point raised over the row (its line would pass other
        // persons standing between the partners): the line leaves the top of
        // the symbol, on the union's side, and runs over the symbols.
        const double side = uc.x >= person.x + 30 ? 1 : -1;
        Point top = topPoint(person.x, person.y, person.lifeSymbol);
        if (person.lifeSymbol.empty()) {
            // The first height at which the outline is 12 wide on either side.
            for (double dy = -25; dy < 0; dy += 0.5) {
                const auto half = outlineHalfWidth(person.gender, dy);
                if (half && *half >= 12) {
                    top = {person.x + 30 + side * 12, person.y + 30 + dy};
                    break;
                }
            }
        }
        // Two strokes keep 2.5 apart around the corner: the lower one inside.
        const double vx = r2(top.x + side * offset);
        return {{vx, top.y}, {vx, r2(end.y)}, {end.x, r2(end.y)}};
    }
    const Point start = coupleStartPoint(person.x, person.y, person.gender, person.lifeSymbol, uc.x, uc.y, offset);
    if (start.y == end.y) return {start, end};
    double corner;
    if (std::fabs(start.x - uc.x) <= 12) {
        corner = (start.x + uc.x) / 2;
    } else {
        corner = start.x < uc.x ? uc.x - 12 : uc.x + 12;
    }
    return {start, {r2(corner), start.y}, {r2(corner), end.y}, end};
}

std::optional<DrawnLink> drawLink(const Link& link, const LinkDecoration& deco, const Geometry& nodes,
                                  const std::vector<document::LinkPtr>& links, DrawTarget target,
                                  const LinkDrawAids& aids) {
    const bool resolvedEnds = aids.source != nullptr && aids.target != nullptr;
    const GeoNode* source = resolvedEnds ? aids.source : nodes.find(link.source);
    const GeoNode* dest = resolvedEnds ? aids.target : nodes.find(link.target);
    if (source == nullptr || dest == nullptr) return std::nullopt;
    const PartnerLinks* partnerIndex = aids.partners;
    std::optional<LinkStyle> ownStyle;
    const LinkStyle& style = aids.style != nullptr ? *aids.style : ownStyle.emplace(resolveLinkStyle(link.data));
    const bool withTexts = aids.texts;
    DrawnLink out;
    const std::string type(link.data.structural());

    if (document::isPartnerLink(link)) {
        out.kind = "couple";
        const GeoNode* person = source->isPerson ? source : nullptr;
        const GeoNode* u = dest->isUnion ? dest : nullptr;
        if (person == nullptr || u == nullptr) return std::nullopt;
        const Point uc{u->x + 12, u->y + 12};
        const bool consanguineous =
            aids.consanguineous ? *aids.consanguineous : link.data.members.extras.value("consanguineous", false);
        LinkStyle plain = style;
        plain.arrows = Arrowheads::none;  // never arrowheads on a couple line
        static constexpr double kDouble[] = {-2.5, 2.5}, kSingle[] = {0};
        for (double offset : consanguineous ? std::span<const double>(kDouble) : std::span<const double>(kSingle)) {
            std::vector<Point> pts = couplePath(*person, uc, offset);
            if (consanguineous && pts.size() == 4) {
                const double firstLeg = pts[1].x - pts[0].x;
                const double lastLeg = pts[3].x - pts[2].x;
                const double o = firstLeg != 0 ? (firstLeg > 0 ? 1 : -1) : lastLeg != 0 ? (lastLeg > 0 ? 1 : -1) : 1;
                const double vertical = pts[2].y - pts[1].y;
                const double sgn = vertical != 0 ? (vertical > 0 ? 1 : -1) : 1;
                const double shift = -o * sgn * offset;
                pts[1].x = r2(pts[1].x + shift);
                pts[2].x = r2(pts[2].x + shift);
            }
            if (pts.size() == 2) {
                for (auto& p : styledSegment(pts[0], pts[1], plain, target)) out.body.push_back(std::move(p));
            } else {
                out.body.push_back(polyline(std::move(pts), lineStyle(style)));
            }
        }
        // The couple links of the same union, in link order, with their persons.
        std::vector<UnionPartner> found;
        if (aids.unionPartners == nullptr) {
            auto add = [&](const Link* l) { found.push_back({l, nodes.person(l->source)}); };
            if (partnerIndex != nullptr) {
                for (const Link* l : partnerIndex->of(link.target)) add(l);
            } else {
                for (const auto& l : links) {
                    if (document::isPartnerLink(*l) && l->target == link.target) add(l.get());
                }
            }
        }
        const auto& sameUnion = aids.unionPartners != nullptr ? *aids.unionPartners : found;
        bool hasRightLink = false;
        for (const UnionPartner& up : sameUnion) hasRightLink = hasRightLink || up.link->targetHandle == "union-right";
        if (!hasRightLink && withTexts && !sameUnion.empty() && sameUnion.front().link->id == link.id) {
            // A union of one partner: its text (never its slashes) stands over
            // the union point, on one line.
            const std::string t = unionLabelText(link.data);
            if (!t.empty()) out.texts.push_back(textAt({uc.x, uc.y - 10}, t));
        }
        if (link.targetHandle == "union-right") {
            // The person on the last other couple link, and how many partners are persons.
            const GeoNode* otherPerson = nullptr;
            int partnerCount = 0;
            for (const UnionPartner& up : sameUnion) {
                if (up.link->id != link.id) otherPerson = up.person;
                if (up.person != nullptr) ++partnerCount;
            }
            Point m = deco.marqueCouple.value_or(uc);
            if (!deco.marqueCouple && otherPerson != nullptr && uc.y == person->y + 46) {
                // The default mark point between the partners' boxes.
                const double x1 = person->x, x2 = otherPerson->x;
                m = {(std::min(x1, x2) + 60 + std::max(x1, x2)) / 2, uc.y};
            }
            Style slash = strokeStyle(kInk, 2);
            // The slashes cut the line between two partners: none for a single-partner union.
            const bool twoPartners = partnerCount >= 2;
            const bool slashes = twoPartners && (type == "separation" || type == "divorce");
            if (slashes) {
                // On the couple line, clear of the children's trunk that comes
                // down from the union centre: a slash on it reads as a kink.
                double sx = m.x;
                const double reach = type == "divorce" ? kDivorceClear : kSeparationClear;
                if (std::fabs(sx - uc.x) < reach && m.y >= uc.y - kSlashHalfHeight) {
                    double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
                    if (otherPerson != nullptr) {
                        // The mark stays off the partners' outlines too.
                        const double extent = (type == "divorce" ? 5.5 : 0) + kSlashHalfHeight / 2 + 4;
                        lo = std::min(person->x, otherPerson->x) + 60 + extent;
                        hi = std::max(person->x, otherPerson->x) - extent;
                    }
                    const double left = uc.x - reach, right = uc.x + reach;
                    const bool leftFits = left >= lo, rightFits = right <= hi;
                    sx = leftFits && (!rightFits || sx <= uc.x) ? left : rightFits ? right : sx;
                }
                const double h = kSlashHalfHeight, w = kSlashHalfHeight / 2;
                const std::vector<double> centres =
                    type == "divorce" ? std::vector<double>{sx - 5.5, sx + 5.5} : std::vector<double>{sx};
                for (double c : centres) {
                    out.decor.push_back(line({r2(c - w), r2(m.y - h)}, {r2(c + w), r2(m.y + h)}, slash));
                }
            }
            const std::string t = withTexts ? unionLabelText(link.data) : std::string();
            if (!t.empty()) {
                const bool mayWrap = uc.y == person->y + 46 && otherPerson != nullptr;
                const double room = otherPerson != nullptr ? std::fabs(otherPerson->x - person->x) - 60 : 0;
                const std::vector<std::string> lines = mayWrap ? wrapCoupleText(t, room) : std::vector{t};
                // Over the slashes' tops with its halo when there are slashes.
                const double anchor = m.y - (slashes ? kSlashedTextRise : 10);
                // A line keeps clear of both partners' outlines with its halo:
                // one wider than the room left is squeezed into it.
                const double fit = room - 2 * kCoupleTextMargin;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const double y = anchor - 12.0 * static_cast<double>(lines.size() - 1 - i);
                    Primitive t = textAt({m.x, y}, lines[i]);
                    if (mayWrap && fit > 0 && estimatedTextWidth(lines[i]) > fit) t.style.textLength = r2(fit);
                    out.texts.push_back(std::move(t));
                }
            }
        }
        return out;
    }

    if (document::isDescentLink(link)) {
        out.kind = "child";
        const GeoNode* child = dest->isPerson ? dest : nullptr;
        if (child == nullptr) return std::nullopt;
        const Point from = source->isUnion ? Point{source->x + 12, source->y + 12} : handlePoint(*source, "bottom", 0);
        Point start = from;
        if (source->isUnion) {
            // A union point that stands inside a partner's symbol (a lone
            // parent's, when a half-sibling was added on one side): the line
            // starts under the symbol and its name, not inside them.
            auto lower = [&](const GeoNode* p) {
                if (p == nullptr || !p->isPerson) return;
                if (from.x > p->x && from.x < p->x + 60 && from.y > p->y && from.y < p->y + 60) {
                    start.y = std::max(start.y, p->y + kPersonHeight);
                }
            };
            if (partnerIndex != nullptr) {
                for (const Link* l : partnerIndex->of(source->id)) lower(nodes.find(l->source));
            } else {
                for (const auto& l : links) {
                    if (document::isPartnerLink(*l) && l->target == source->id) lower(nodes.find(l->source));
                }
            }
        }
        const Point end = topPoint(child->x, child->y, child->lifeSymbol);
        std::vector<Point> pts;
        double textY;
        double textX = (start.x + end.x) / 2;
        if (target == DrawTarget::canvas && end.y - start.y < 40) {
            const double mid = r2((start.x + end.x) / 2);
            pts = {start, {start.x, start.y + 20}, {mid, start.y + 20}, {mid, end.y - 20}, {end.x, end.y - 20}, end};
            textY = start.y + 20 - 8;
        } else {
            // The bus height comes from the row, not from the child's symbol,
            // so siblings with and without a life symbol share one bus.
            double bus = r2((from.y + child->y + 5) / 2 + deco.filiationStagger);
            if (bus < start.y + 10) bus = r2((start.y + end.y) / 2);
            // Twins leave the bar from one point, their lines spreading to
            // each: the twins' sign is part of the sibship.
            std::optional<double> meet;
            if (source->isUnion) {
                if (partnerIndex != nullptr) {
                    meet = twinsMeetingX(link.target, source->id, nodes, *partnerIndex);
                } else {
                    meet = twinsMeetingX(link.target, source->id, nodes, PartnerLinks(links));
                }
            }
            pts = {start, {start.x, bus}, {meet.value_or(end.x), bus}, end};
            textY = bus - 8;
        }
        Style st = lineStyle(style);
        addArrows(st, style.arrows);
        if (style.colour == kInk && style.width == 2) {
            out.body.push_back(polyline(std::move(pts), st));
        } else {
            // The trunk and the bar are shared with the siblings: a quality of
            // this child's bond (its colour, width and arrowheads) marks its
            // own pipe alone, and the shared part stays in ink.
            std::vector<Point> own(pts.end() - 2, pts.end());
            pts.pop_back();
            Style shared = strokeStyle(kInk, 2);
            shared.dash = style.dashes;
            shared.markerStart = st.markerStart;
            st.markerStart.reset();
            out.body.push_back(polyline(std::move(pts), shared));
            out.body.push_back(polyline(std::move(own), st));
        }
        const std::string label = withTexts ? unionLabelText(link.data) : std::string();
        if (!label.empty()) out.texts.push_back(textAt({textX, textY}, label));
        return out;
    }

    const GeoNode* a = source->isPerson ? source : nullptr;
    const GeoNode* b = dest->isPerson ? dest : nullptr;
    if (a == nullptr || b == nullptr) return std::nullopt;
    const bool twins = type == "jumeaux" || type == "jumeaux-mono";
    if (twins) {
        out.kind = "twins";
        const Point p1 = topPoint(a->x, a->y, a->lifeSymbol);
        const Point p2 = topPoint(b->x, b->y, b->lifeSymbol);
        Point apex{r2((p1.x + p2.x) / 2), r2(std::min(p1.y, p2.y) - 34)};
        {
            // Twins of one union: the caret's apex is the point of the bar
            // their lines leave from, not a sign floating over them.
            std::optional<PartnerLinks> own;
            const PartnerLinks& index = partnerIndex != nullptr ? *partnerIndex : own.emplace(links);
            const std::string_view u = index.parentUnionOf(a->id);
            const GeoNode* un = u.empty() ? nullptr : nodes.unionPoint(u);
            if (un != nullptr && index.parentUnionOf(b->id) == u && twinsMeetingX(a->id, u, nodes, index)) {
                apex.y = r2((un->y + 12 + a->y + 5) / 2);
            }
        }
        // The twins' sign is part of the descent, drawn in ink at width 2
        // whatever the quality of their bond: a coloured caret would read as
        // a relation of its own, and the legend shows it in ink.
        const Style st = strokeStyle(kInk, 2);
        out.body.push_back(polyline({p1, apex, p2}, st));
        if (type == "jumeaux-mono") {
            const Point m1 = lerp(apex, p1, 0.55), m2 = lerp(apex, p2, 0.55);
            out.decor.push_back(line({r2(m1.x), r2(m1.y)}, {r2(m2.x), r2(m2.y)}, st));
        }
        const std::string label = withTexts ? unionLabelText(link.data) : std::string();
        if (!label.empty()) out.texts.push_back(textAt({apex.x, (p1.y + p2.y) / 2 - 8}, label));
    } else {
        out.kind = type == "germain" ? "sibling" : "direct";
        if (sameRow(*a, *b)) {
            drawRowBracket(out, link, *a, *b, type == "germain", deco.siblingStagger, style, target, withTexts);
            return out;
        }
        // Across rows: from the side of each person that faces the other where
        // they stand now (whatever the stored handles say), around the persons
        // in between.
        const CrossRowRoute route = crossRowRoute(*a, *b, nodes, deco.deportParallele);
        drawRoute(out, route.points, route.styled, style, target);
        const Point mid = lerp(route.points[route.styled], route.points[route.styled + 1], 0.5);
        if (withTexts) {
            const std::string label = unionLabelText(link.data);
            // Beside a vertical leg, clear of its strokes and zigzag; over a
            // slanted or level one, above the repair bridge of a repaired cut
            // (its curve rises 12 and would vanish under the text's halo).
            const bool upright = route.points[route.styled].x == route.points[route.styled + 1].x;
            const Point at = upright ? Point{mid.x + 14 + estimatedTextWidth(label) / 2, mid.y + 4}
                                     : Point{mid.x, mid.y - (style.bridge ? 22 : 8)};
            if (!label.empty()) out.texts.push_back(textAt(at, label));
            if (link.data.members.extras.value("incest", false)) {
                out.texts.push_back(upright ? incestText({mid.x + 14 + 25, mid.y - 2}) : incestText(mid));
            }
        }
    }
    return out;
}

}  // namespace genogram::notation
