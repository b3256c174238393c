#pragma once
// The drawing of the notation as a small tree of primitives. The same list
// is written as SVG for the standalone drawing and painted with QPainter on
// the canvas, in pictures and in print, so the notation is drawn once.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace genogram::notation {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// One step of a path.
struct PathStep {
    enum class Op { move, line, arc, quad, close };
    Op op = Op::move;
    Point to;
    // arc: radius and flags as in SVG; quad: control point.
    double radius = 0;
    bool largeArc = false;
    bool sweep = false;
    Point control;
    bool operator==(const PathStep&) const = default;
};

struct Style {
    std::optional<std::string> stroke;  // colour, none = no outline
    std::optional<std::string> fill;    // colour, none = no fill
    double strokeWidth = 0;
    std::vector<double> dash;
    std::optional<double> opacity;
    std::optional<std::string> markerStart;  // id of an arrowhead definition
    std::optional<std::string> markerEnd;
    double markerSize = 5;  // the arrowhead's side, in line widths
    bool roundCaps = false;
    // Text.
    double fontSize = 0;
    int fontWeight = 400;
    bool italic = false;
    enum class Anchor { start, middle, end } anchor = Anchor::start;
    double letterSpacing = 0;
    double haloWidth = 0;  // a white outline painted behind the letters
    std::optional<double> textLength;  // squeezed to exactly this width
    bool operator==(const Style&) const = default;
};

struct Primitive {
    enum class Kind { group, path, line, polyline, polygon, rect, circle, text };
    Kind kind = Kind::group;
    Style style;
    // Geometry.
    std::vector<PathStep> path;
    std::vector<Point> points;  // line (2), polyline, polygon
    double x = 0, y = 0, width = 0, height = 0, radius = 0;  // rect (radius = corners), circle (x, y centre)
    std::string text;                                          // text at (x, y), baseline
    // Group.
    std::vector<Primitive> children;
    std::optional<Point> translate;
    std::optional<double> scale;
    // Clip of a group: an id and the shape (one primitive) it clips to.
    std::optional<std::string> clipId;
    std::vector<Primitive> clipShape;
    // Extra attributes kept in the SVG (data-edge, data-estompe …).
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const Primitive&) const = default;
};

// The whole drawing: its view box and content.
struct Drawing {
    double left = 0, top = 0, width = 0, height = 0;
    std::vector<Primitive> content;
    bool withArrowDefinition = false;
    // Written as the SVG's <title> and <desc> when not empty (what a reader
    // of the file, or a screen reader, is told the drawing is).
    std::string title{};
    std::string description{};
};

// Helpers that build primitives.
// Whether every number of the drawing stays a finite number once written
// (coordinates are written to the hundredth): positions near the limits of a
// double would otherwise reach the markup as Infinity or NaN.
bool writableDrawing(const Drawing& drawing);

Primitive group(std::vector<Primitive> children = {});
Primitive line(Point a, Point b, Style style);
Primitive polyline(std::vector<Point> points, Style style);
Primitive polygon(std::vector<Point> points, Style style);
Primitive rect(double x, double y, double width, double height, double radius, Style style);
Primitive circle(double cx, double cy, double r, Style style);
Primitive path(std::vector<PathStep> steps, Style style);
Primitive text(double x, double y, std::string content, Style style);

Style strokeStyle(const std::string& colour, double width);
Style filledStyle(const std::string& fill, const std::string& stroke, double width);

}  // namespace genogram::notation
