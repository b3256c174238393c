/*
 * Serialises a Drawing into one standalone SVG string. toSvg writes the root element, then the
 * arrowhead definitions, then each primitive through write, which recurses into groups and hands
 * simple shapes to writeShape. All of them append to the same output string, so the order of calls
 * is the order of the markup, and attributes must be added before their tag is closed. Text goes
 * through escapeXml, and ids used for markers and clips go through encodeId both where they are
 * defined and where they are referenced.
 */
#include "notation/svg_writer.h"

#include <algorithm>

#include <cstdio>

#include "support/js_number.h"
#include "support/utf16.h"

namespace genogram::notation {

// The floating-point values of the markup are formatted here, rounded before they become text, so
// that coordinates, sizes and path data agree with each other.
std::string svgNumber(double value) { return support::jsNumberToString(support::roundTo2(value)); }

// Works by code point rather than by byte, so that characters XML forbids can be recognised. The
// `continue` statements inside the switch move the outer loop on to the next character.
std::string escapeXml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        const char32_t cp = support::decodeCodePoint(s, pos);
        switch (cp) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\'': out += "&#39;"; continue;
            default: break;
        }
        // These are the characters XML 1.0 permits: tab, line feed, carriage return, and the rest
        // without control characters below U+0020, surrogates, U+FFFE and U+FFFF. A single
        // forbidden one would make a parser reject the whole document.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed) continue;  // forbidden in XML: left out of the markup only
        // U+FFFD from bytes that do not spell it means the input was malformed there. A proper
        // U+FFFD is written instead, as copying those bytes would break the output's encoding.
        if (cp == 0xFFFD && s.substr(start, 3) != "\xEF\xBF\xBD") {
            support::appendCodePoint(out, cp);
        } else {
            out.append(s.substr(start, pos - start));
        }
    }
    return out;
}

// Letters, digits and hyphens stay; anything else becomes its code point in hexadecimal between
// "_x" and "_". The underscore is encoded too, so "a_b" gives "a_x005F_b" and cannot be confused
// with the encoding of another well-formed id.
std::string encodeId(std::string_view id) {
    std::string out;
    for (std::size_t pos = 0; pos < id.size();) {
        const std::size_t start = pos;
        const char32_t cp = support::decodeCodePoint(id, pos);
        const bool plain = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                           (cp >= '0' && cp <= '9') || cp == '-';
        if (plain) {
            out.append(id.substr(start, pos - start));
        } else {
            // The longest result, "_x10FFFF_", takes nine characters and the terminator, so 16 is
            // enough.
            char buf[16];
            std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(cp));
            out += buf;
        }
    }
    return out;
}

namespace {

// The value is escaped here, so callers pass it raw; escaping it beforehand would turn "&" into
// "&amp;amp;". The name is written as given.
void attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += escapeXml(value);
    out += '"';
}

void attr(std::string& out, std::string_view name, double value) { attr(out, name, svgNumber(value)); }

std::string pointsText(const std::vector<Point>& points) {
    std::string s;
    for (const auto& p : points) {
        if (!s.empty()) s += ' ';
        s += svgNumber(p.x) + "," + svgNumber(p.y);
    }
    return s;
}

// Uppercase commands mean absolute coordinates. An arc uses one radius for both axes and no
// rotation: radius 5, small arc, sweep on, ending at (10, 0) gives "A5 5 0 0 1 10 0".
std::string pathText(const std::vector<PathStep>& steps) {
    std::string d;
    for (const auto& s : steps) {
        switch (s.op) {
            case PathStep::Op::move: d += "M" + svgNumber(s.to.x) + " " + svgNumber(s.to.y); break;
            case PathStep::Op::line: d += "L" + svgNumber(s.to.x) + " " + svgNumber(s.to.y); break;
            case PathStep::Op::arc:
                d += "A" + svgNumber(s.radius) + " " + svgNumber(s.radius) + " 0 " + (s.largeArc ? "1" : "0") +
                     " " + (s.sweep ? "1" : "0") + " " + svgNumber(s.to.x) + " " + svgNumber(s.to.y);
                break;
            case PathStep::Op::quad:
                d += "Q" + svgNumber(s.control.x) + " " + svgNumber(s.control.y) + " " + svgNumber(s.to.x) + " " +
                     svgNumber(s.to.y);
                break;
            case PathStep::Op::close: d += "Z"; break;
        }
    }
    return d;
}

void styleAttributes(std::string& out, const Style& s, bool isText) {
    if (isText) {
        attr(out, "fill", s.fill.value_or("#000000"));
        if (s.fontSize > 0) attr(out, "font-size", s.fontSize);
        // 400 is the normal weight in SVG, so it needs no attribute.
        if (s.fontWeight != 400) attr(out, "font-weight", std::to_string(s.fontWeight));
        if (s.italic) attr(out, "font-style", "italic");
        if (s.anchor == Style::Anchor::middle) attr(out, "text-anchor", "middle");
        if (s.anchor == Style::Anchor::end) attr(out, "text-anchor", "end");
        if (s.letterSpacing != 0) attr(out, "letter-spacing", s.letterSpacing);
        // The halo is a white stroke painted before the fill. Without paint-order it would be
        // drawn over the letters and thin them.
        if (s.haloWidth > 0) {
            attr(out, "stroke", "#ffffff");
            attr(out, "stroke-width", s.haloWidth);
            attr(out, "stroke-linejoin", "round");
            attr(out, "paint-order", "stroke");
        }
        // The renderer fits the text to this length by stretching or squeezing the glyphs as well
        // as the gaps.
        if (s.textLength) {
            attr(out, "textLength", *s.textLength);
            attr(out, "lengthAdjust", "spacingAndGlyphs");
        }
    } else {
        // SVG fills a shape with black when no fill is given, so "none" has to be written out.
        attr(out, "fill", s.fill.value_or("none"));
        if (s.stroke) {
            attr(out, "stroke", *s.stroke);
            attr(out, "stroke-width", s.strokeWidth);
        }
        if (!s.dash.empty()) {
            std::string d;
            for (double v : s.dash) d += (d.empty() ? "" : ",") + svgNumber(v);
            attr(out, "stroke-dasharray", d);
        }
        if (s.roundCaps) attr(out, "stroke-linecap", "round");
        // The reference must be encoded like the marker's id in toSvg, or the arrowhead would not
        // be found.
        if (s.markerStart) attr(out, "marker-start", "url(#" + encodeId(*s.markerStart) + ")");
        if (s.markerEnd) attr(out, "marker-end", "url(#" + encodeId(*s.markerEnd) + ")");
    }
    if (s.opacity) attr(out, "opacity", *s.opacity);
}

void write(std::string& out, const Primitive& p);

void writeShape(std::string& out, const Primitive& p) {
    switch (p.kind) {
        // A line must come with at least two points; further ones are ignored.
        case Primitive::Kind::line:
            out += "<line";
            attr(out, "x1", p.points[0].x);
            attr(out, "y1", p.points[0].y);
            attr(out, "x2", p.points[1].x);
            attr(out, "y2", p.points[1].y);
            break;
        case Primitive::Kind::polyline:
            out += "<polyline";
            attr(out, "points", pointsText(p.points));
            break;
        case Primitive::Kind::polygon:
            out += "<polygon";
            attr(out, "points", pointsText(p.points));
            break;
        case Primitive::Kind::rect:
            out += "<rect";
            attr(out, "x", p.x);
            attr(out, "y", p.y);
            attr(out, "width", p.width);
            attr(out, "height", p.height);
            if (p.radius > 0) attr(out, "rx", p.radius);
            break;
        case Primitive::Kind::circle:
            out += "<circle";
            attr(out, "cx", p.x);
            attr(out, "cy", p.y);
            attr(out, "r", p.radius);
            break;
        case Primitive::Kind::path:
            out += "<path";
            attr(out, "d", pathText(p.path));
            break;
        // Text and groups are handled by write. Returning here, before any attribute is added,
        // leaves the output untouched.
        default: return;
    }
    // A name in `attributes` must not repeat one written for the shape or its style, since XML
    // forbids the same attribute twice on an element.
    for (const auto& [k, v] : p.attributes) attr(out, k, v);
    styleAttributes(out, p.style, false);
    out += "/>";
}

void write(std::string& out, const Primitive& p) {
    if (p.kind == Primitive::Kind::text) {
        out += "<text";
        attr(out, "x", p.x);
        attr(out, "y", p.y);
        for (const auto& [k, v] : p.attributes) attr(out, k, v);
        styleAttributes(out, p.style, true);
        out += '>';
        out += escapeXml(p.text);
        out += "</text>";
        return;
    }
    if (p.kind != Primitive::Kind::group) {
        writeShape(out, p);
        return;
    }
    out += "<g";
    std::string transform;
    // SVG applies the rightmost transform first, so the content is scaled about its own origin and
    // then moved. With translate (10, 20) and scale 2, the point (3, 4) becomes (6, 8), then (16,
    // 28).
    if (p.translate) transform = "translate(" + svgNumber(p.translate->x) + " " + svgNumber(p.translate->y) + ")";
    if (p.scale) transform += (transform.empty() ? "" : " ") + std::string("scale(") + svgNumber(*p.scale) + ")";
    if (!transform.empty()) attr(out, "transform", transform);
    if (p.clipId) attr(out, "clip-path", "url(#" + encodeId(*p.clipId) + ")");
    for (const auto& [k, v] : p.attributes) attr(out, k, v);
    // Of a group's style only the opacity is written; it applies to the group as a whole.
    if (p.style.opacity) attr(out, "opacity", *p.style.opacity);
    out += '>';
    // The clip path sits inside the group that uses it. Its shapes are not painted; they only
    // bound what the children show, and they follow the group's transform.
    if (p.clipId) {
        out += "<clipPath";
        attr(out, "id", encodeId(*p.clipId));
        out += '>';
        for (const auto& shape : p.clipShape) write(out, shape);
        out += "</clipPath>";
    }
    // Later children are painted over earlier ones.
    for (const auto& child : p.children) write(out, child);
    out += "</g>";
}

// Walks the primitives and their children in depth, listing each marker id once in order of first
// use. The size comes from that first use; a later primitive naming the same id with another size
// does not change it.
void collectMarkers(const std::vector<Primitive>& content, std::vector<std::pair<std::string, double>>& markers) {
    for (const auto& p : content) {
        for (const auto& id : {p.style.markerStart, p.style.markerEnd}) {
            if (!id) continue;
            const bool known = std::any_of(markers.begin(), markers.end(), [&](const auto& m) { return m.first == *id; });
            if (!known) markers.emplace_back(*id, p.style.markerSize);
        }
        collectMarkers(p.children, markers);
    }
}

}  // namespace

std::string toSvg(const Drawing& d) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    attr(out, "viewBox", svgNumber(d.left) + " " + svgNumber(d.top) + " " + svgNumber(d.width) + " " +
                             svgNumber(d.height));
    attr(out, "width", d.width);
    attr(out, "height", d.height);
    attr(out, "font-family", "ui-sans-serif, system-ui, sans-serif");
    out += '>';
    if (!d.title.empty()) out += "<title>" + escapeXml(d.title) + "</title>";
    if (!d.description.empty()) out += "<desc>" + escapeXml(d.description) + "</desc>";
    // Arrowhead definitions: the drawing's shared one, then any other marker
    // a primitive names (the legend's icons carry their own, smaller ones).
    std::vector<std::pair<std::string, double>> markers;
    // Added before the walk, so a primitive that names this same id finds it known and the size
    // stays 5.
    if (d.withArrowDefinition) markers.emplace_back("abuse-arrow", 5);
    collectMarkers(d.content, markers);
    // Without markers no defs element is written.
    if (!markers.empty()) {
        out += "<defs>";
        for (const auto& [id, size] : markers) {
            out += "<marker";
            attr(out, "id", encodeId(id));
            out += " viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\"";
            attr(out, "markerWidth", size);
            attr(out, "markerHeight", size);
            // auto-start-reverse turns the head round at the start of a line, so a single
            // definition points outwards at both ends.
            out += " orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10Z\" fill=\"#b91c1c\"/></marker>";
        }
        out += "</defs>";
    }
    for (const auto& p : d.content) write(out, p);
    out += "</svg>";
    return out;
}

}  // namespace genogram::notation
