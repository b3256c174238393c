#include "notation/person_symbol.h"

#include <cmath>

#include "notation/life_notation.h"
#include "support/js_number.h"
#include "support/text.h"

namespace genogram::notation {

Primitive genderShape(std::string_view gender, double t, Style style) {
    if (gender == "homme") return rect(t, t, 60 - 2 * t, 60 - 2 * t, 0, std::move(style));
    if (gender == "femme") return circle(30, 30, 30 - t, std::move(style));
    if (gender == "non-binaire") {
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

std::vector<Primitive> deathCross(std::string_view gender, double width) {
    const double c = gender == "homme" ? 5 : 9;
    return {line({c, c}, {60 - c, 60 - c}, strokeStyle(kInk, width)),
            line({60 - c, c}, {c, 60 - c}, strokeStyle(kInk, width))};
}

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
    if (person.metadata.isPatient) out.push_back(genderShape(id.gender, 2, strokeStyle(kInk, kOutlineWidth)));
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
        out.push_back(genderShape("homme", 17, strokeStyle(kInk, kOutlineWidth)));
    }
    if (shownAsDeceased(id)) {
        for (auto& l : deathCross(id.gender, kOutlineWidth)) out.push_back(std::move(l));
    }
    return out;
}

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

double sideAttachX(double x, std::string_view gender, std::string_view side, double dy,
                   std::string_view lifeSymbol) {
    const bool left = side == "left";
    if (!lifeSymbol.empty()) return left ? x : x + 60;
    const auto half = outlineHalfWidth(gender, dy);
    if (!half) return left ? x : x + 60;
    return support::roundTo2(left ? x + 30 - *half : x + 30 + *half);
}

Point topPoint(double x, double y, std::string_view lifeSymbol) {
    return lifeSymbol.empty() ? Point{x + 30, y + 5} : Point{x + 30, y};
}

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

double coupleAttachY(double yPerson, double yUnionCentre, double offset) {
    const double r = yPerson + 46;
    const double d = std::fabs(yUnionCentre - r);
    const double y = d >= 115 ? r + offset : r - d + offset;
    return std::max(y, yPerson + 5);
}

Point coupleStartPoint(const document::PersonNode& person, double xUnionCentre, double yUnionCentre,
                       double offset) {
    const auto& id = person.metadata.identity;
    const double x = person.position.x;
    const double y = person.position.y;
    const double attachY = coupleAttachY(y, yUnionCentre, offset);
    return {sideAttachX(x, id.gender, coupleSide(x, xUnionCentre), attachY - (y + 30), id.lifeSymbol),
            attachY};
}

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
    std::vector<HouseholdFrame> out;
    for (const auto& g : groups) {
        out.push_back({"foyer:" + g.label, g.label, g.left - 30, g.top - 30, g.right - g.left + 60,
                       g.bottom - g.top + 60});
    }
    return out;
}

}  // namespace genogram::notation
