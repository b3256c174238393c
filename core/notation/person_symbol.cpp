#include "notation/person_symbol.h"

#include <cmath>

#include "notation/dates.h"
#include "notation/life_notation.h"
#include "support/js_number.h"
#include "support/text.h"
#include "support/utf16.h"

namespace genogram::notation {

// The inset t is measured from the box, and a negative one draws outside it: 5 gives a square from
// 5 to 55 or a circle of radius 25. Any other gender, the empty string included, gives the
// diamond.
Primitive genderShape(std::string_view gender, double t, Style style) {
    if (gender == "homme") return rect(t, t, 60 - 2 * t, 60 - 2 * t, 0, std::move(style));
    if (gender == "femme") return circle(30, 30, 30 - t, std::move(style));
    if (gender == "non-binaire") {
        // Half a circle for the upper part; the lines that follow close it with square lower
        // corners.
        PathStep arc{PathStep::Op::arc, {60 - t, 30}, 30 - t, false, true, {}};
        return path({{PathStep::Op::move, {t, 30}, 0, false, false, {}},
                     arc,
                     {PathStep::Op::line, {60 - t, 60 - t}, 0, false, false, {}},
                     {PathStep::Op::line, {t, 60 - t}, 0, false, false, {}},
                     {PathStep::Op::close, {}, 0, false, false, {}}},
                    std::move(style));
    }
    return polygon({{30, t}, {60 - t, 30}, {30, 60 - t}, {t, 30}}, std::move(style));
}

namespace {

// In the circle the ends lie 16 across and 16 up from the centre, about 22.6 away against a radius
// of 25. In the diamond they lie 11 and 11 away, and 22 stays under the 25 of its sides.
std::vector<Primitive> deathCross(std::string_view gender, double width) {
    // The ends stay clear of the outline: corner to corner in a square, well
    // inside the curve of a circle and the sides of a diamond.
    const double c = gender == "homme"                               ? 5
                     : gender == "femme" || gender == "non-binaire" ? 14
                                                                     : 19;
    return {line({c, c}, {60 - c, 60 - c}, strokeStyle(kInk, width)),
            line({60 - c, c}, {c, 60 - c}, strokeStyle(kInk, width))};
}

// Colours half of the box right to its edges and leaves it to the caller to clip it to the
// outline. A region not named here falls to the left half.
Primitive regionRect(std::string_view region, std::string_view colour) {
    Style s;
    s.fill = std::string(colour);
    if (region == "recovery") {
        s.opacity = 0.92;
        return polygon({{30, 38}, {21, 51}, {39, 51}}, s);
    }
    s.opacity = 0.5;
    if (region == "bottom") return rect(0, 30, 60, 30, 0, s);
    if (region == "right") return rect(30, 0, 30, 60, 0, s);
    return rect(0, 0, 30, 60, 0, s);
}

}  // namespace

std::vector<Primitive> personSymbol(const document::PersonNode& person) {
    const auto& id = person.metadata.identity;
    std::vector<Primitive> out;
    const std::string& symbol = id.lifeSymbol;
    if (!symbol.empty()) {
        if (symbol == "grossesse") {
            out.push_back(polygon({{30, 12}, {48, 46}, {12, 46}}, filledStyle(kWhite, kInk, kOutlineWidth)));
        } else if (symbol == "fausse-couche") {
            out.push_back(circle(30, 30, 7, filledStyle(kInk, kInk, kOutlineWidth)));
        } else if (symbol == "ivg") {
            out.push_back(line({20, 20}, {40, 40}, strokeStyle(kInk, 3)));
            out.push_back(line({40, 20}, {20, 40}, strokeStyle(kInk, 3)));
        } else if (symbol == "mort-ne") {
            Primitive small = group({genderShape(id.gender, 5, filledStyle(kWhite, kInk, kOutlineWidth))});
            for (auto& l : deathCross(id.gender, kOutlineWidth)) small.children.push_back(std::move(l));
            small.translate = Point{11.4, 11.4};
            small.scale = 0.62;
            out.push_back(std::move(small));
        } else {
            // An unknown life symbol is still a life symbol: the plain outline alone.
            out.push_back(genderShape(id.gender, 5, filledStyle(kWhite, kInk, kOutlineWidth)));
        }
        return out;
    }
    if (person.metadata.isPatient) {
        // The index person's second outline stands clearly apart from the
        // first: about 3.5 units of white between the two strokes, measured
        // square to the sides (a diamond's sides lie diagonally, so its inset
        // reaches further out).
        const bool diamond = id.gender != "homme" && id.gender != "femme" && id.gender != "non-binaire";
        out.push_back(genderShape(id.gender, diamond ? -4 : -1, strokeStyle(kInk, kOutlineWidth)));
    }
    out.push_back(genderShape(id.gender, 5, filledStyle(kWhite, kInk, kOutlineWidth)));
    const auto keys = orderedClinicalKeys(id.clinical);
    if (!keys.empty()) {
        Primitive tint = group();
        for (const auto& key : keys) {
            for (const auto& m : kClinicalMarkers) {
                if (m.key == key) tint.children.push_back(regionRect(m.region, m.color));
            }
        }
        tint.clipId = "clin-" + person.id;
        tint.clipShape.push_back(genderShape(id.gender, 5, Style{}));
        out.push_back(std::move(tint));
    }
    if (id.genderHistory == "assignee-femme") {
        out.push_back(genderShape("femme", 17, strokeStyle(kInk, kOutlineWidth)));
    } else if (id.genderHistory == "assigne-homme") {
        // Inside a diamond the 26-unit square would poke through its sides
        // (half-width 12 at the square's corners): a 20-unit one fits.
        const bool diamond = id.gender != "homme" && id.gender != "femme" && id.gender != "non-binaire";
        out.push_back(genderShape("homme", diamond ? 20 : 17, strokeStyle(kInk, kOutlineWidth)));
    }
    if (shownAsDeceased(id)) {
        for (auto& l : deathCross(id.gender, kOutlineWidth)) out.push_back(std::move(l));
    }
    return out;
}

// Half the width of the outline at a height dy from its centre, negative upwards. At 16 a square
// gives 25, a circle 19.21 and a diamond 9. Beyond 25 there is no outline, and the early return
// also keeps the square roots from going negative.
std::optional<double> outlineHalfWidth(std::string_view gender, double dy) {
    if (std::fabs(dy) > 25) return std::nullopt;
    double half = 0;
    if (gender == "homme") {
        half = 25;
    } else if (gender == "femme") {
        half = std::sqrt(625 - dy * dy);
    } else if (gender == "non-binaire") {
        half = dy >= 0 ? 25 : std::sqrt(625 - dy * dy);
    } else {
        half = 25 - std::fabs(dy);
    }
    return support::roundTo2(half);
}

// Here dy is counted from the centre of the box. A life symbol, or a height off the outline,
// attaches at the edge of the box instead. Any side other than "left" is treated as right: a
// circle at x = 100 with dy = 16 gives 149.21.
double sideAttachX(double x, std::string_view gender, std::string_view side, double dy,
                   std::string_view lifeSymbol) {
    const bool left = side == "left";
    if (!lifeSymbol.empty()) return left ? x : x + 60;
    const auto half = outlineHalfWidth(gender, dy);
    if (!half) return left ? x : x + 60;
    return support::roundTo2(left ? x + 30 - *half : x + 30 + *half);
}

// Each value repeats the top of what personSymbol draws: the dot 30 - 7 = 23, the reduced outline
// 11.4 + 3.1 = 14.5. The final 5 is the inset of the plain outline, which an unknown life symbol
// gets as well.
double symbolTop(std::string_view lifeSymbol) {
    // Lines reach the symbol itself, not the empty top of its 60-unit box.
    if (lifeSymbol == "grossesse") return 12;
    if (lifeSymbol == "fausse-couche") return 23;
    if (lifeSymbol == "ivg") return 20;
    if (lifeSymbol == "mort-ne") return 11.4 + 5 * 0.62;
    return 5;
}

Point topPoint(double x, double y, std::string_view lifeSymbol) { return {x + 30, y + symbolTop(lifeSymbol)}; }

// The plain outline ends at 55. With a life symbol the line starts at the bottom of the box,
// whatever the symbol's own height.
Point bottomPoint(double x, double y, std::string_view lifeSymbol) {
    return lifeSymbol.empty() ? Point{x + 30, y + 55} : Point{x + 30, y + 60};
}

Point sideHandlePoint(double x, double y, std::string_view gender, std::string_view side,
                      std::string_view lifeSymbol) {
    return {sideAttachX(x, gender, side, 16, lifeSymbol), y + 46};
}

std::string coupleSide(double xPerson, double xUnionCentre) {
    return xUnionCentre < xPerson + 30 ? "left" : "right";
}

// The usual height is 46 under the top of the box. A union less than 115 away vertically, above or
// below, raises the point by that distance: for a person at 100, a centre at 146 gives 146, one at
// 166 gives 126, and one at 261 gives 146 again. The last line keeps the point from rising above
// the top of the outline, so a centre at 206 gives 105 rather than 86.
double coupleAttachY(double yPerson, double yUnionCentre, double offset) {
    const double r = yPerson + 46;
    const double d = std::fabs(yUnionCentre - r);
    const double y = d >= 115 ? r + offset : r - d + offset;
    return std::max(y, yPerson + 5);
}

// The height has to be settled first, because the x of the outline depends on it.
Point coupleStartPoint(double x, double y, std::string_view gender, std::string_view lifeSymbol,
                       double xUnionCentre, double yUnionCentre, double offset) {
    const double attachY = coupleAttachY(y, yUnionCentre, offset);
    return {sideAttachX(x, gender, coupleSide(x, xUnionCentre), attachY - (y + 30), lifeSymbol), attachY};
}

namespace {
// The least room a household frame leaves around its members.
constexpr double kFrameMinMargin = 6;
}  // namespace

std::vector<HouseholdFrame> householdFrames(const std::vector<document::NodePtr>& nodes) {
    struct Extent {
        std::string label;
        double left, top, right, bottom;
    };
    std::vector<Extent> groups;
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        const std::string label = support::jsTrim(p->metadata.household);
        if (label.empty()) continue;
        const double w = p->width.value_or(kPersonWidth);
        const double h = p->height.value_or(kPersonHeight);
        Extent* e = nullptr;
        for (auto& g : groups) {
            if (g.label == label) e = &g;
        }
        if (e == nullptr) {
            groups.push_back({label, p->position.x, p->position.y, p->position.x + w, p->position.y + h});
            continue;
        }
        e->left = std::min(e->left, p->position.x);
        e->top = std::min(e->top, p->position.y);
        e->right = std::max(e->right, p->position.x + w);
        e->bottom = std::max(e->bottom, p->position.y + h);
    }
    // The frame's sides stand 30 from its members, closer where a person who
    // does not live there stands within that band: a side drawn through him
    // and his labels would say he belongs. (One standing between members
    // cannot be left out of a rectangle.)
    struct Box {
        double left, top, right, bottom;
    };
    std::vector<std::pair<std::string, Box>> others;
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        const double x = p->position.x, y = p->position.y;
        others.push_back({support::jsTrim(p->metadata.household), {x - 6, y - 28, x + 66, y + 80}});
    }
    std::vector<HouseholdFrame> out;
    for (const auto& g : groups) {
        double left = 30, top = 30, right = 30, bottom = 30;
        for (const auto& [label, b] : others) {
            if (label == g.label) continue;
            const bool acrossRows = b.bottom > g.top - top && b.top < g.bottom + bottom;
            const bool acrossColumns = b.right > g.left - left && b.left < g.right + right;
            if (acrossRows && b.right <= g.left && b.right > g.left - left) {
                left = std::max(kFrameMinMargin, g.left - b.right - 2);
            }
            if (acrossRows && b.left >= g.right && b.left < g.right + right) {
                right = std::max(kFrameMinMargin, b.left - g.right - 2);
            }
            if (acrossColumns && b.bottom <= g.top && b.bottom > g.top - top) {
                top = std::max(kFrameMinMargin, g.top - b.bottom - 2);
            }
            if (acrossColumns && b.top >= g.bottom && b.top < g.bottom + bottom) {
                bottom = std::max(kFrameMinMargin, b.top - g.bottom - 2);
            }
        }
        out.push_back({"foyer:" + g.label, g.label, g.left - left, g.top - top, g.right - g.left + left + right,
                       g.bottom - g.top + top + bottom});
    }
    return out;
}



namespace {

// The estimated width of an age in 12 px bold (5.99 per character at 11 px,
// scaled, and a tenth more for the weight).
double estimatedAgeWidth(const std::string& age) {
    return static_cast<double>(support::utf16Length(age)) * 5.99 * 12 / 11 * 1.1;
}

}  // namespace

std::vector<Primitive> yearLabels(const document::Identity& identity, const char* colour) {
    std::vector<Primitive> out;
    Style label;
    label.fill = colour;
    // 12 px, not 10: on a printed sheet at half size a 5 px year is a smudge.
    label.fontSize = kYearLabelSize;
    label.fontWeight = 600;
    const auto dates = lifeDateLabels(identity);
    // The line that comes down to the top of the symbol (a child's line, a
    // sibship's drop) runs between the two labels: the birth ends short of
    // the middle, the death starts past it, however long either is. The death
    // stands one line higher, so a long one never runs into the birth label
    // of the person to its right.
    if (!dates.naissance.empty()) {
        Style before = label;
        before.anchor = Style::Anchor::end;
        out.push_back(text(30 - kYearLabelGap, -4, dates.naissance, before));
    }
    if (!dates.deces.empty()) out.push_back(text(30 + kYearLabelGap, -16, dates.deces, label));
    return out;
}

Primitive undatedMark(const char* colour) {
    Style s;
    s.fill = colour;
    s.fontSize = kYearLabelSize;
    s.fontWeight = 600;
    s.anchor = Style::Anchor::end;
    return text(30 - kYearLabelGap, -4, "?", s);
}

std::vector<Primitive> ageMark(const document::Identity& identity, const std::optional<CalendarDay>& at) {
    std::vector<Primitive> out;
    const auto age = personAgeLabel(identity, at ? *at : todayLocal());
    if (!age) return out;
    Style s;
    s.fill = kInk;
    s.fontSize = 12;
    s.fontWeight = 700;
    s.anchor = Style::Anchor::middle;
    s.haloWidth = 3;
    // Over a death cross, a tint or the inner shape a halo is not enough once
    // printed at half size: the age gets a white plate of its own.
    const bool busy = shownAsDeceased(identity) || !orderedClinicalKeys(identity.clinical).empty() ||
                      identity.genderHistory == "assignee-femme" || identity.genderHistory == "assigne-homme";
    if (busy && identity.lifeSymbol.empty()) {
        const double w = support::roundTo2(estimatedAgeWidth(*age) + 6);
        Style plate;
        plate.fill = kWhite;
        out.push_back(rect(support::roundTo2(30 - w / 2), 23, w, 15, 3, plate));
    }
    out.push_back(text(30, 34, *age, s));
    return out;
}

Primitive personCanvasVisual(const document::PersonNode& p, const PersonDisplay& display) {
    Primitive g = group();
    g.translate = Point{p.position.x, p.position.y};
    const auto& id = p.metadata.identity;
    if (display.selected) {
        Style glow = strokeStyle("#5b8db8", 6);
        glow.opacity = 0.45;
        g.children.push_back(genderShape(id.lifeSymbol.empty() ? id.gender : "", 5, glow));
    }
    for (auto& s : personSymbol(p)) g.children.push_back(std::move(s));

    for (auto& t : yearLabels(id, kInk)) g.children.push_back(std::move(t));
    if (display.sansDate) g.children.push_back(undatedMark(kGrey));
    for (auto& t : ageMark(id, display.agesAt)) g.children.push_back(std::move(t));
    double below = 64;  // top of the text under the symbol
    if (!display.editing) {
        const DisplayName name = displayName(id);
        if (!name.texte.empty()) {
            Style s;
            s.fill = name.absent ? "#64748b" : kInk;
            s.fontSize = 11;
            s.fontWeight = name.absent ? 400 : 600;
            s.italic = name.absent;
            s.anchor = Style::Anchor::middle;
            std::vector<std::string> lines{name.texte};
            if (support::utf16Length(name.texte) > 16 && !support::jsTrim(id.firstName).empty() &&
                !support::jsTrim(id.lastName).empty()) {
                lines = {support::jsTrim(id.firstName), support::jsTrim(id.lastName)};
            }
            for (const auto& l : lines) {
                g.children.push_back(text(30, below + 10, l, s));
                below += 13.2;
            }
        }
    }
    if (display.evenements) {
        const auto groups = groupTimelineEvents(p.metadata);
        if (!groups.empty()) {
            const double top = below + 4;
            const double start = 30 - badgeRowWidth(static_cast<int>(groups.size())) / 2;
            for (std::size_t i = 0; i < groups.size(); ++i) {
                const double x = start + static_cast<double>(i) * 16;
                Style fill;
                fill.fill = groups[i].couleur;
                g.children.push_back(rect(x, top, 13, 13, 3.5, fill));
                Style letter;
                letter.fill = kWhite;
                letter.fontSize = 9;
                letter.fontWeight = 700;
                letter.anchor = Style::Anchor::middle;
                g.children.push_back(text(x + 6.5, top + 9.5, eventLetter(groups[i].cle), letter));
            }
            below = top + 13;
        }
    }
    if (!display.pastilles.empty()) {
        const double top = below + 3;
        const double n = static_cast<double>(display.pastilles.size());
        const double start = 30 - (n * 8 + (n - 1) * 3) / 2;
        for (std::size_t i = 0; i < display.pastilles.size(); ++i) {
            g.children.push_back(circle(start + static_cast<double>(i) * 11 + 4, top + 4, 4,
                                        filledStyle(display.pastilles[i].couleur, kWhite, 1)));
        }
    }
    if (p.metadata.pinned) {
        // A padlock in a 24 × 24 box drawn 13 × 13 at the top-right corner, 6 outside.
        Primitive lock = group();
        lock.translate = Point{53, -6};
        lock.scale = 13.0 / 24.0;
        lock.children.push_back(rect(5, 11, 14, 9, 2, filledStyle(kWhite, "#446e96", 2.2)));
        lock.children.push_back(path({{PathStep::Op::move, {8, 11}, 0, false, false, {}},
                                      {PathStep::Op::line, {8, 8}, 0, false, false, {}},
                                      {PathStep::Op::arc, {16, 8}, 4, false, true, {}},
                                      {PathStep::Op::line, {16, 11}, 0, false, false, {}}},
                                     strokeStyle("#446e96", 2.2)));
        g.children.push_back(std::move(lock));
    }
    if (display.estompe) {
        g.style.opacity = 0.18;
        g.attributes.emplace_back("data-estompe", "1");
    }
    if (p.metadata.isPatient) g.attributes.emplace_back("data-visite", "canevas-patient");
    return g;
}

}  // namespace genogram::notation
