/*
 * Builds the primitives and styles of the drawing tree, and checks that a finished drawing holds
 * numbers that can be written out. Each builder fills only the fields its kind uses and leaves the
 * rest at their defaults. The check depends on this: it tests the same numeric fields whatever the
 * kind, and unused ones pass as zero.
 */
#include "notation/display_list.h"

#include <cmath>

#include "support/js_number.h"

namespace genogram::notation {

Primitive group(std::vector<Primitive> children) {
    Primitive p;
    p.kind = Primitive::Kind::group;
    p.children = std::move(children);
    return p;
}

Primitive line(Point a, Point b, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::line;
    p.points = {a, b};
    p.style = std::move(style);
    return p;
}

Primitive polyline(std::vector<Point> points, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::polyline;
    p.points = std::move(points);
    p.style = std::move(style);
    return p;
}

Primitive polygon(std::vector<Point> points, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::polygon;
    p.points = std::move(points);
    p.style = std::move(style);
    return p;
}

Primitive rect(double x, double y, double width, double height, double radius, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::rect;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.radius = radius;
    p.style = std::move(style);
    return p;
}

// The centre goes into x and y, the fields that hold the corner of a rect, so code that reads them
// must look at the kind first.
Primitive circle(double cx, double cy, double r, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::circle;
    p.x = cx;
    p.y = cy;
    p.radius = r;
    p.style = std::move(style);
    return p;
}

Primitive path(std::vector<PathStep> steps, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::path;
    p.path = std::move(steps);
    p.style = std::move(style);
    return p;
}

Primitive text(double x, double y, std::string content, Style style) {
    Primitive p;
    p.kind = Primitive::Kind::text;
    p.x = x;
    p.y = y;
    p.text = std::move(content);
    p.style = std::move(style);
    return p;
}

// The fill stays unset, which means no fill, so whatever lies beneath shows through the shape.
Style strokeStyle(const std::string& colour, double width) {
    Style s;
    s.stroke = colour;
    s.strokeWidth = width;
    return s;
}

Style filledStyle(const std::string& fill, const std::string& stroke, double width) {
    Style s;
    s.fill = fill;
    s.stroke = stroke;
    s.strokeWidth = width;
    return s;
}

namespace {

// Both tests are needed because a finite value close to the limit of a double may no longer be
// finite once rounded.
bool writable(double v) { return std::isfinite(v) && std::isfinite(support::roundTo2(v)); }
bool writable(const Point& p) { return writable(p.x) && writable(p.y); }

// Calls itself on children and clip shapes, so one bad number at any depth rejects the whole
// primitive.
bool writable(const Primitive& p) {
    for (const double v : {p.x, p.y, p.width, p.height, p.radius, p.style.strokeWidth, p.style.fontSize,
                           p.style.letterSpacing, p.style.haloWidth}) {
        if (!writable(v)) return false;
    }
    for (const double v : p.style.dash) {
        if (!writable(v)) return false;
    }
    // Optional numbers are tested only when set, since an unset one has no value to read.
    if ((p.style.opacity && !writable(*p.style.opacity)) || (p.style.textLength && !writable(*p.style.textLength))) {
        return false;
    }
    for (const auto& s : p.path) {
        if (!writable(s.to) || !writable(s.control) || !writable(s.radius)) return false;
    }
    for (const auto& pt : p.points) {
        if (!writable(pt)) return false;
    }
    if ((p.translate && !writable(*p.translate)) || (p.scale && !writable(*p.scale))) return false;
    for (const auto& c : p.children) {
        if (!writable(c)) return false;
    }
    for (const auto& c : p.clipShape) {
        if (!writable(c)) return false;
    }
    return true;
}

}  // namespace

// The view box is tested as well as the content, and the first failure ends the search.
bool writableDrawing(const Drawing& drawing) {
    for (const double v : {drawing.left, drawing.top, drawing.width, drawing.height}) {
        if (!writable(v)) return false;
    }
    for (const auto& p : drawing.content) {
        if (!writable(p)) return false;
    }
    return true;
}

}  // namespace genogram::notation
