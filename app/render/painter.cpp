/*
 * Turns display-list primitives into QPainter calls, and measures them with the same helpers.
 * Groups recurse through paint, which nests their transform, opacity and clip; shapes become a
 * QPainterPath in shapePath, and texts take their outline and advance from a cache. Outlines and
 * bounds reuse shapePath and the text cache, so measuring follows painting. Two thread-local
 * settings, the smallest text height and letters as text, reach the nested calls without being
 * parameters: the public functions set them before painting and put them back afterwards.
 */
#include "render/painter.h"

#include "render/picture_writer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace duradozedi {

using genogram::notation::PathStep;
using genogram::notation::Point;
using genogram::notation::Primitive;
using genogram::notation::Style;

namespace {

// How much one unit of the drawing measures on the device.
double QStyleHelperScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

QColor colourOf(const std::string& c) { return QColor(QString::fromStdString(c)); }

QPointF qp(const Point& p) { return {p.x, p.y}; }

// An SVG circular arc from `from` to `to` added to a path.
void arcTo(QPainterPath& path, QPointF from, const PathStep& s) {
    const QPointF to = qp(s.to);
    const double r = s.radius;
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double d2 = dx * dx + dy * dy;
    // A zero radius or coinciding ends define no circle, and d2 is a divisor below.
    if (r <= 0 || d2 == 0) {
        path.lineTo(to);
        return;
    }
    // A radius too short to span the two ends grows to half their distance, as SVG requires: from
    // (0,0) to (10,0) with radius 3, 5 is used.
    const double rr = std::max(r, std::sqrt(d2));
    // The distance from the chord's middle to the centre, in half chords. From (0,0) to (6,0) with
    // radius 5, d2 is 9 and the factor 4/3; with sweep set and largeArc not, the centre is (3,4).
    // Equal flags take the centre on the other side.
    double factor = std::sqrt(std::max(0.0, (rr * rr - d2) / d2));
    if (s.largeArc == s.sweep) factor = -factor;
    const QPointF mid = (from + to) / 2;
    const QPointF centre(mid.x() + factor * dy, mid.y() - factor * dx);
    const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    const double end = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    double sweep = end - start;
    // SVG sweep=1 runs with increasing angles in a y-down system.
    if (s.sweep && sweep < 0) sweep += 2 * M_PI;
    // Both angles come from atan2, so their difference is within one turn and a single correction
    // gives it the wanted sign.
    if (!s.sweep && sweep > 0) sweep -= 2 * M_PI;
    const QRectF box(centre.x() - rr, centre.y() - rr, 2 * rr, 2 * rr);
    // Qt measures arc angles counter-clockwise while these grow clockwise on a y-down drawing,
    // hence both negations.
    path.arcTo(box, -qRadiansToDegrees(start), -qRadiansToDegrees(sweep));
}

QPainterPath shapePath(const Primitive& p) {
    QPainterPath path;
    switch (p.kind) {
        case Primitive::Kind::rect:
            if (p.radius > 0) {
                path.addRoundedRect(QRectF(p.x, p.y, p.width, p.height), p.radius, p.radius);
            } else {
                path.addRect(QRectF(p.x, p.y, p.width, p.height));
            }
            break;
        case Primitive::Kind::circle: path.addEllipse(QPointF(p.x, p.y), p.radius, p.radius); break;
        case Primitive::Kind::polygon:
        case Primitive::Kind::polyline:
        case Primitive::Kind::line:
            if (!p.points.empty()) {
                path.moveTo(qp(p.points[0]));
                for (std::size_t i = 1; i < p.points.size(); ++i) path.lineTo(qp(p.points[i]));
                if (p.kind == Primitive::Kind::polygon) path.closeSubpath();
            }
            break;
        case Primitive::Kind::path:
            for (const auto& s : p.path) {
                switch (s.op) {
                    case PathStep::Op::move: path.moveTo(qp(s.to)); break;
                    case PathStep::Op::line: path.lineTo(qp(s.to)); break;
                    case PathStep::Op::arc: arcTo(path, path.currentPosition(), s); break;
                    case PathStep::Op::quad: path.quadTo(qp(s.control), qp(s.to)); break;
                    case PathStep::Op::close: path.closeSubpath(); break;
                }
            }
            break;
        // Texts and groups give an empty path; callers handle them separately where they need
        // more.
        default: break;
    }
    return path;
}

QPen penOf(const Style& s) {
    if (!s.stroke || s.strokeWidth <= 0) return Qt::NoPen;
    QPen pen(colourOf(*s.stroke), s.strokeWidth);
    pen.setCapStyle(s.roundCaps ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!s.dash.empty()) {
        QList<qreal> pattern;
        for (double v : s.dash) pattern << v / s.strokeWidth;  // Qt counts in pen widths
        // Qt needs an even number of entries, and SVG repeats an odd list: 4 2 1 becomes 4 2 1 4 2
        // 1.
        if (pattern.size() % 2 == 1) pattern << pattern;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// The abuse arrowhead: a triangle (5 line widths large in the drawing) whose
// point (9, 5 of a 10 × 10 box) sits on the end of the line, turned with it.
void arrowhead(QPainter& painter, QPointF tip, QPointF from, const Style& s) {
    const double size = s.markerSize * s.strokeWidth / 10;  // units per box unit
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    painter.save();
    painter.translate(tip);
    painter.rotate(qRadiansToDegrees(angle));
    painter.scale(size, size);
    // The last transform applies to the points first: box point (9,5) goes to the origin, is
    // scaled, turned, then moved to the tip. The triangle's corner at x = 10 thus reaches one box
    // unit past the line's end.
    painter.translate(-9, -5);
    QPainterPath tri;
    tri.moveTo(0, 0);
    tri.lineTo(10, 5);
    tri.lineTo(0, 10);
    tri.closeSubpath();
    painter.fillPath(tri, QColor("#b91c1c"));
    painter.restore();
}

// A text's outline and advance in one font, kept: the canvas paints the same
// names again on every pan and zoom step.
struct TextShape {
    QPainterPath path;
    double width = 0;
    QFont font;
};

// The returned reference holds only until the next call, which may insert into the cache or clear
// it. Colour, anchor, halo and textLength are not in the key because they are applied when
// painting. The text comes last in the key, so a "|" inside it cannot be mistaken for a separator
// between the numbers.
const TextShape& textShape(const Style& s, const std::string& text) {
    static thread_local QHash<QString, TextShape> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|").arg(s.fontSize).arg(s.fontWeight).arg(int(s.italic)).arg(s.letterSpacing) +
                        QString::fromStdString(text);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    if (cache.size() > 20000) cache.clear();
    QFont font(QStringLiteral("sans-serif"));
    // Qt takes whole pixel sizes above zero, so 12.4 becomes 12 and 0.3 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(s.fontSize))));
    font.setWeight(static_cast<QFont::Weight>(s.fontWeight));
    font.setItalic(s.italic);
    if (s.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    const QString content = QString::fromStdString(text);
    TextShape shape;
    shape.width = QFontMetricsF(font).horizontalAdvance(content);
    shape.path.addText(0, 0, font, content);
    shape.font = font;
    return *cache.insert(key, std::move(shape));
}

// Below this height on the device a text is unreadable: it is left out.
thread_local double gMinimumTextPixels = 0;
// On paper and in a PDF the letters are written as text (selectable, the
// font embedded) rather than as outlines.
thread_local bool gLettersAsText = false;

void paintText(QPainter& painter, const Primitive& p) {
    const Style& s = p.style;
    // The world transform includes the enclosing groups' scales: a size of 10 at scale 0.3
    // measures 3 pixels and is left out under a minimum of 4. Zero turns the test off.
    if (gMinimumTextPixels > 0 &&
        s.fontSize * QStyleHelperScale(painter.worldTransform()) < gMinimumTextPixels) {
        return;
    }
    const TextShape& shape = textShape(s, p.text);
    double width = shape.width;
    double xScale = 1;
    // A required length stretches the letters sideways, and the anchor must use the stretched
    // width: 80 wide with a length of 100 gives a scale of 1.25 and a middle shift of 50. An empty
    // text has no width to divide by.
    if (s.textLength && width > 0) {
        xScale = *s.textLength / width;
        width = *s.textLength;
    }
    double x = p.x;
    if (s.anchor == Style::Anchor::middle) x -= width / 2;
    if (s.anchor == Style::Anchor::end) x -= width;
    const QPainterPath& path = shape.path;
    painter.save();
    painter.translate(x, p.y);
    painter.scale(xScale, 1);
    // The halo goes first so that the letters cover its inner half.
    if (s.haloWidth > 0) {
        QPen halo(Qt::white, s.haloWidth);
        halo.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, halo);
    }
    if (gLettersAsText) {
        painter.setPen(colourOf(s.fill.value_or("#000000")));
        painter.setFont(shape.font);
        painter.drawText(QPointF(0, 0), QString::fromStdString(p.text));
    } else {
        painter.fillPath(path, colourOf(s.fill.value_or("#000000")));
    }
    painter.restore();
}

void paint(QPainter& painter, const Primitive& p) {
    if (p.kind == Primitive::Kind::text) {
        paintText(painter, p);
        return;
    }
    if (p.kind == Primitive::Kind::group) {
        painter.save();
        // A child's point is scaled, then translated; primitiveOutline and primitiveBounds must
        // keep to that order.
        if (p.translate) painter.translate(p.translate->x, p.translate->y);
        if (p.scale) painter.scale(*p.scale, *p.scale);
        // Opacity multiplies down the nesting, 0.5 inside 0.5 giving 0.25. It applies to each
        // child's painting, not to the group as one picture, so overlapping children show through
        // each other.
        if (p.style.opacity) painter.setOpacity(painter.opacity() * *p.style.opacity);
        // Set after the transform, so the clip shape is in the group's own coordinates;
        // intersecting keeps an outer group's clip in force.
        if (p.clipId && !p.clipShape.empty()) painter.setClipPath(shapePath(p.clipShape.front()), Qt::IntersectClip);
        for (const auto& child : p.children) paint(painter, child);
        painter.restore();
        return;
    }
    const QPainterPath path = shapePath(p);
    painter.save();
    if (p.style.opacity) painter.setOpacity(painter.opacity() * *p.style.opacity);
    // Without a fill a shape stays hollow, whereas a text falls back to black. The stroke comes
    // after, over the fill's edge.
    if (p.style.fill) painter.fillPath(path, colourOf(*p.style.fill));
    const QPen pen = penOf(p.style);
    if (pen.style() == Qt::CustomDashLine) {
        // Dashes cut along the path itself: the device's dasher starts its
        // pattern afresh at the edge of what it paints, so a picture painted
        // in strips would shift the dots of a long dotted line at each strip.
        QPainterPathStroker stroker(pen);
        painter.fillPath(stroker.createStroke(path), pen.color());
    } else if (pen.style() != Qt::NoPen) {
        painter.strokePath(path, pen);
    }
    // The neighbouring point gives each arrowhead its direction, so the one at the start points
    // away from the line.
    if (p.points.size() >= 2) {
        if (p.style.markerEnd) arrowhead(painter, qp(p.points.back()), qp(p.points[p.points.size() - 2]), p.style);
        if (p.style.markerStart) arrowhead(painter, qp(p.points.front()), qp(p.points[1]), p.style);
    }
    painter.restore();
}

}  // namespace

void paintPrimitive(QPainter& painter, const Primitive& primitive) { paint(painter, primitive); }

void paintPrimitives(QPainter& painter, const std::vector<Primitive>& content) {
    for (const auto& p : content) paint(painter, p);
}

void paintPrimitives(QPainter& painter, const std::vector<Primitive>& content, double minimumTextPixels) {
    gMinimumTextPixels = minimumTextPixels;
    for (const auto& p : content) paint(painter, p);
    // Back to zero, so that later calls of the other functions on this thread paint texts of every
    // size.
    gMinimumTextPixels = 0;
}

// Texts add nothing to the outline, and a group's clip does not reduce it.
QPainterPath primitiveOutline(const Primitive& p) {
    if (p.kind != Primitive::Kind::group) return shapePath(p);
    QPainterPath out;
    for (const auto& child : p.children) out.addPath(primitiveOutline(child));
    if (p.scale) out = QTransform::fromScale(*p.scale, *p.scale).map(out);
    if (p.translate) out.translate(p.translate->x, p.translate->y);
    return out;
}

QRectF primitiveBounds(const Primitive& p) {
    QRectF r;
    if (p.kind == Primitive::Kind::text) {
        const double w = textShape(p.style, p.text).width;
        double x = p.x;
        if (p.style.anchor == Style::Anchor::middle) x -= w / 2;
        if (p.style.anchor == Style::Anchor::end) x -= w;
        // p.y is the baseline: the box reaches one font size above it and 0.4 below, for
        // descending letters.
        r = QRectF(x, p.y - p.style.fontSize, w, p.style.fontSize * 1.4);
    } else if (p.kind == Primitive::Kind::group) {
        r = primitivesBounds(p.children);
        if (p.scale) r = QRectF(r.topLeft() * *p.scale, r.size() * *p.scale);
        if (p.translate) r.translate(p.translate->x, p.translate->y);
    } else {
        r = shapePath(p).boundingRect();
    }
    // Strips are painted from these bounds, so a box too small would lose part of an item at a
    // strip's edge. A stroke of 2 with a halo of 3 pads by 4, or by 12 with an arrowhead.
    const double pad = p.style.strokeWidth / 2 + p.style.haloWidth + (p.style.markerEnd || p.style.markerStart ? 8 : 0);
    return r.adjusted(-pad, -pad, pad, pad);
}

QRectF primitivesBounds(const std::vector<Primitive>& content) {
    QRectF out;
    for (const auto& p : content) {
        const QRectF r = primitiveBounds(p);
        // The first box replaces the null one; an empty list returns a null rectangle.
        out = out.isNull() ? r : out.united(r);
    }
    return out;
}

void paintPrimitivesAsText(QPainter& painter, const std::vector<genogram::notation::Primitive>& content) {
    const bool before = gLettersAsText;
    gLettersAsText = true;
    paintPrimitives(painter, content);
    // The earlier value is restored rather than false, so a call made while letters are already
    // written as text leaves that mode on.
    gLettersAsText = before;
}

void paintPrimitiveAsText(QPainter& painter, const genogram::notation::Primitive& primitive) {
    const bool before = gLettersAsText;
    gLettersAsText = true;
    paint(painter, primitive);
    gLettersAsText = before;
}

}  // namespace duradozedi
