/*
 * Builds the standalone picture of a genogram as a tree of primitives and writes it as SVG,
 * together with the legend that explains its signs. The export first resolves the links, draws
 * them by kind and measures the bounds, then fills the drawing in painting order: household
 * frames, links, persons, link texts, legend, mention. The legend goes from keys found in the
 * nodes and links to an icon and a label for each key, laid out in columns. Legend and mention
 * come after the measuring because they depend on the width and add to the height; ids are
 * neutralised last, just before the markup is written.
 */
#include "notation/export_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "i18n/translate.h"
#include "notation/family_at_date.h"
#include "notation/life_notation.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"
#include "notation/person_symbol.h"
#include "notation/svg_writer.h"
#include "support/js_number.h"
#include "support/text.h"
#include "support/utf16.h"

namespace genogram::notation {

using document::Link;
using document::LinkPtr;
using document::NodePtr;
using document::PersonNode;

namespace {

constexpr const char* kLegendTitle = "#64748b";
constexpr const char* kLegendText = "#182737";
constexpr const char* kGreen = "#059669";
constexpr const char* kRed = "#dc2626";
constexpr const char* kAbuse = "#b91c1c";

Style textStyle(double size, int weight, const char* colour) {
    Style s;
    s.fill = colour;
    s.fontSize = size;
    s.fontWeight = weight;
    return s;
}

std::vector<Point> zig(std::initializer_list<Point> pts) { return std::vector<Point>(pts); }

// Any other value, an empty one included, becomes "indetermine", so a person's gender always leads
// to a key that has an icon and a place in the order.
std::string genderEntry(const std::string& gender) {
    return gender == "homme" || gender == "femme" || gender == "non-binaire" ? gender : "indetermine";
}

constexpr double kLegendColumn = 250;  // the narrowest column
constexpr double kLegendColumnGap = 16;

}  // namespace

// The order is also a filter: legendEntries keeps only keys listed here, so a new sign must be
// added to this list as well as to legendIcon, or it never reaches the legend. Event categories
// carry the prefix "evt:" to keep them apart from the other keys.
const std::vector<std::string>& legendOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> o = {"homme", "femme", "indetermine", "non-binaire", "historique-genre",
                                      "patient", "deces", "grossesse", "fausse-couche", "ivg", "mort-ne",
                                      "addiction", "illnessPhysical", "illnessMental", "recovery"};
        for (const auto& c : kEventCategories) o.push_back("evt:" + std::string(c.cle));
        for (const char* k : {"union-filiation", "union-libre", "fiancailles", "separation", "divorce", "adoption",
                              "placement", "fratrie", "relation", "jumeaux", "jumeaux-mono", "foyer", "proche", "fusionnelle",
                              "distante", "conflictuelle", "fusionnelle-conflictuelle", "proche-conflictuelle",
                              "distante-conflictuelle", "rompue", "rompue-reparee", "consanguine",
                              "violence-physique", "violence-psychologique", "violence-sexuelle", "negligence",
                              "inceste"}) {
            o.emplace_back(k);
        }
        return o;
    }();
    return order;
}

// Gathers the keys in the order they are met, each once, then reads them back through legendOrder.
// The result is thus the same whatever the order of the nodes and links.
std::vector<std::string> legendEntries(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                                       bool withEvents) {
    std::vector<std::string> found;
    auto add = [&](const std::string& key) {
        if (std::find(found.begin(), found.end(), key) == found.end()) found.push_back(key);
    };
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        const auto& id = p->metadata.identity;
        if (withEvents) {
            for (const auto& g : groupTimelineEvents(p->metadata)) add("evt:" + g.cle);
        }
        const bool knownSymbol = id.lifeSymbol == "grossesse" || id.lifeSymbol == "fausse-couche" ||
                                 id.lifeSymbol == "ivg" || id.lifeSymbol == "mort-ne";
        // A known life symbol replaces the gender shape, so gender, death and clinical signs are
        // left out. A person with "ivg" who also has clinical markers adds "ivg" alone here;
        // events and household are looked at separately.
        if (knownSymbol) {
            add(id.lifeSymbol);
        } else if (!id.lifeSymbol.empty()) {
            // An unknown life symbol draws the plain gender shape alone.
            add(genderEntry(id.gender));
        } else {
            add(genderEntry(id.gender));
            // Only the signs actually drawn: the two known assigned genders.
            if (id.genderHistory == "assignee-femme" || id.genderHistory == "assigne-homme") add("historique-genre");
            if (shownAsDeceased(id)) add("deces");
            for (const auto& k : orderedClinicalKeys(id.clinical)) add(k);
        }
        // Unlike the gender shape, the patient sign is dropped for any life symbol, even an
        // unknown one.
        if (p->metadata.isPatient && id.lifeSymbol.empty()) add("patient");
        // A blank household label draws no frame.
        if (!support::jsTrim(p->metadata.household).empty()) add("foyer");
    }
    // The kinship marks follow from the genogram itself: computed here as for drawing.
    const document::NodeIndex index(nodes);
    // Union fields are applied before the kinship marks, the same order as in exportDrawing. When
    // exportDrawing asks for the legend, its links have already been through both steps and go
    // through them again here.
    const auto marked = document::withKinshipMarks(nodes, document::applyUnionFields(links));
    for (const auto& l : marked) {
        const std::string type(l->data.structural());
        const bool breakMark = type == "separation" || type == "divorce";
        // The target of a partner link is the union, whose partners are counted over the resolved
        // links. A "divorce" link to a union with one partner adds "union-filiation"; with two
        // partners it adds "divorce".
        if (breakMark && document::isPartnerLink(*l) &&
            document::unionPartners(l->target, index, marked).size() < 2) {
            // The slashes of a single-partner union are not drawn.
            add("union-filiation");
        } else if (!document::isPartnerLink(*l) && !document::isDescentLink(*l) &&
                   (type == "germain" || type == "normal")) {
            // A sibship's bar and a relation's are signs of their own, told
            // apart from a union's line.
            add(type == "germain" ? "fratrie" : "relation");
        } else if (type == "union-libre" || type == "fiancailles" || breakMark || type == "jumeaux" ||
                   type == "jumeaux-mono") {
            add(type);
        } else {
            // The remaining types share the plain line, among them "normal" on a partner or
            // descent link.
            add("union-filiation");
        }
        // Adds to the line key chosen above instead of replacing it: an adopted child's link gives
        // both "union-filiation" and "adoption". A missing kind counts as "biologique", which has
        // no entry of its own.
        if (document::isDescentLink(*l)) {
            const std::string kind = l->data.filiationKind.value_or("biologique");
            if (kind == "adoption" || kind == "placement") add(kind);
        }
        const std::string quality = l->data.emotional();
        if (quality != "normale" && !qualityLookDiffers(l->data)) {
            // Only a quality listed in kQualities becomes a key; an unknown value from the data is
            // passed over.
            for (const auto q : kQualities) {
                if (q == quality) add(quality);
            }
        }
        // Consanguinity counts on partner links only, while the incest mark counts on a link of
        // any sort. An absent mark reads as false.
        if (document::isPartnerLink(*l) && l->data.members.extras.value("consanguineous", false)) add("consanguine");
        if (l->data.members.extras.value("incest", false)) add("inceste");
    }
    std::vector<std::string> ordered;
    for (const auto& key : legendOrder()) {
        if (std::find(found.begin(), found.end(), key) != found.end()) ordered.push_back(key);
    }
    return ordered;
}

// Turns a key into its text in the current language. "evt:" keys lose their four-character prefix
// and are wrapped in the event sentence, clinical keys use the clinical labels, and the rest are
// looked up directly: "homme" becomes "notation.legende.homme".
std::string legendLabel(const std::string& entry) {
    if (entry.rfind("evt:", 0) == 0) {
        return i18n::translate("notation.legende.evenement", {{"libelle", eventLabel(entry.substr(4))}});
    }
    for (const auto& m : kClinicalMarkers) {
        if (m.key == entry) return clinicalLabel(entry);
    }
    return i18n::translate("notation.legende." + entry);
}

// Draws the sign of one key in a small cell whose middle line is y = 13. The icon's width comes
// back through w: 30 for shapes, 34 for line samples, 46 for the incest word. Callers need it to
// place the label 8 further right. An unknown key gives no primitives and a width of 34.
std::vector<Primitive> legendIcon(const std::string& e, double& w) {
    w = 30;
    std::vector<Primitive> out;
    const Style ink22 = strokeStyle(kInk, 2.2);
    const Primitive square = rect(4, 3, 20, 20, 0, filledStyle(kWhite, kInk, 2.2));
    const Primitive theLine = line({2, 13}, {32, 13}, strokeStyle(kInk, 2));
    auto lineWith = [&](std::vector<double> dash) {
        Style s = strokeStyle(kInk, 2);
        s.dash = std::move(dash);
        return line({2, 13}, {32, 13}, s);
    };
    // Each abuse icon has its own arrowhead, a little smaller than the drawing's.
    auto legendArrow = [](Style& s, const char* id) {
        s.markerEnd = id;
        s.markerSize = 4.5;
    };
    // The line stops at x = 26 where the other samples run to 32, which leaves room for the
    // arrowhead. Its side is counted in line widths: at a width of 2.6 it measures 4.5 × 2.6 =
    // 11.7.
    auto arrowLine = [&](double width, std::vector<double> dash, const char* marker) {
        Style s = strokeStyle(kAbuse, width);
        s.dash = std::move(dash);
        legendArrow(s, marker);
        return line({2, 13}, {26, 13}, s);
    };
    // Swings 8 either side of the middle, from 5 to 21, so its peaks stand clear of parallel lines
    // drawn at 7 and 19. The plain conflict zigzag swings only 6.
    const std::vector<Point> deepZigzag = zig({{2, 13}, {7, 5}, {12, 21}, {17, 5}, {22, 21}, {27, 5}, {32, 13}});
    if (e == "homme") {
        out.push_back(square);
    } else if (e == "femme") {
        out.push_back(circle(14, 13, 10, filledStyle(kWhite, kInk, 2.2)));
    } else if (e == "indetermine") {
        out.push_back(polygon({{14, 2}, {25, 13}, {14, 24}, {3, 13}}, filledStyle(kWhite, kInk, 2.2)));
    } else if (e == "non-binaire") {
        // An arch over a square base: the arc of radius 10 runs over the top from x = 4 to x = 24
        // and peaks at y = 3, so the shape fills the same 20 by 20 box as the square.
        out.push_back(path({{PathStep::Op::move, {4, 13}, 0, false, false, {}},
                            {PathStep::Op::arc, {24, 13}, 10, false, true, {}},
                            {PathStep::Op::line, {24, 23}, 0, false, false, {}},
                            {PathStep::Op::line, {4, 23}, 0, false, false, {}},
                            {PathStep::Op::close, {}, 0, false, false, {}}},
                           filledStyle(kWhite, kInk, 2.2)));
    } else if (e == "historique-genre") {
        out.push_back(square);
        out.push_back(circle(14, 13, 5, strokeStyle(kInk, 2)));
    } else if (e == "patient") {
        out.push_back(circle(14, 13, 12, strokeStyle(kInk, 1.5)));
        out.push_back(circle(14, 13, 8, strokeStyle(kInk, 2.2)));
    } else if (e == "deces") {
        out.push_back(circle(14, 13, 10, filledStyle(kWhite, kInk, 2.2)));
        out.push_back(line({6, 5}, {22, 21}, ink22));
        out.push_back(line({22, 5}, {6, 21}, ink22));
    } else if (e == "grossesse") {
        out.push_back(polygon({{14, 4}, {24, 22}, {4, 22}}, filledStyle(kWhite, kInk, 2)));
    } else if (e == "fausse-couche") {
        Style s;
        s.fill = kInk;
        out.push_back(circle(14, 13, 5, s));
    } else if (e == "ivg") {
        out.push_back(line({8, 7}, {20, 19}, strokeStyle(kInk, 2.6)));
        out.push_back(line({20, 7}, {8, 19}, strokeStyle(kInk, 2.6)));
    } else if (e == "mort-ne") {
        out.push_back(rect(8, 7, 12, 12, 0, filledStyle(kWhite, kInk, 2)));
        out.push_back(line({10, 9}, {18, 17}, strokeStyle(kInk, 1.6)));
        out.push_back(line({18, 9}, {10, 17}, strokeStyle(kInk, 1.6)));
    } else if (e == "addiction" || e == "illnessPhysical" || e == "illnessMental") {
        // Each marker tints its own half of the square at half opacity: addiction the lower half,
        // physical illness the right, mental illness the left. The colour is taken from
        // kClinicalMarkers, so the legend follows a change made there.
        Style tint;
        tint.opacity = 0.5;
        for (const auto& m : kClinicalMarkers) {
            if (m.key == e) tint.fill = std::string(m.color);
        }
        if (e == "addiction") out.push_back(rect(4, 13, 20, 10, 0, tint));
        if (e == "illnessPhysical") out.push_back(rect(14, 3, 10, 20, 0, tint));
        if (e == "illnessMental") out.push_back(rect(4, 3, 10, 20, 0, tint));
        // The outline goes on top of the tint and must lose its white fill, which would otherwise
        // hide the colour.
        Primitive outline = square;
        outline.style.fill.reset();
        out.push_back(outline);
    } else if (e == "recovery") {
        out.push_back(square);
        Style s;
        s.fill = "#047857";
        out.push_back(polygon({{14, 12}, {9, 22}, {19, 22}}, s));
    } else if (e.rfind("evt:", 0) == 0) {
        const std::string cle = e.substr(4);
        Style s;
        s.fill = std::string(eventColour(cle));
        // Keeps the proportions of the badge under a person: a corner of 5.5 on 20 here, 3.5 on 13
        // there.
        out.push_back(rect(4, 3, 20, 20, 5.5, s));
        Style letter = textStyle(13, 700, kWhite);
        letter.anchor = Style::Anchor::middle;
        out.push_back(text(14, 18, eventLetter(cle), letter));
    } else {
        w = 34;
        if (e == "union-filiation") out.push_back(theLine);
        else if (e == "union-libre") out.push_back(lineWith({5, 4}));
        else if (e == "fiancailles") out.push_back(lineWith({2, 3}));
        else if (e == "separation" || e == "divorce") {
            out.push_back(theLine);
            // One slash centred on x = 18 for a separation; a divorce has two, centred on 16 and
            // 20, so the pair keeps the same middle.
            if (e == "separation") out.push_back(line({15, 6}, {21, 20}, strokeStyle(kInk, 2)));
            else {
                out.push_back(line({13, 6}, {19, 20}, strokeStyle(kInk, 2)));
                out.push_back(line({17, 6}, {23, 20}, strokeStyle(kInk, 2)));
            }
        } else if (e == "adoption") out.push_back(lineWith({9, 3, 2, 3}));
        else if (e == "placement") out.push_back(lineWith({2, 3, 2, 3, 2, 9}));
        else if (e == "fratrie") {
            // Square corners for a sibship and cut corners for a relation: the shape of the bar is
            // what tells these two icons apart.
            out.push_back(polyline({{4, 22}, {4, 7}, {30, 7}, {30, 22}}, strokeStyle(kInk, 2)));
        } else if (e == "relation") {
            out.push_back(polyline({{4, 22}, {4, 14}, {11, 7}, {23, 7}, {30, 14}, {30, 22}}, strokeStyle(kInk, 2)));
        } else if (e == "jumeaux" || e == "jumeaux-mono") {
            out.push_back(polyline({{4, 22}, {17, 5}, {30, 22}}, strokeStyle(kInk, 2)));
            // At y = 13.5, halfway down, the two legs are at x = 10.5 and 23.5, so the bar from 10
            // to 24 reaches half a unit past each.
            if (e == "jumeaux-mono") out.push_back(line({10, 13.5}, {24, 13.5}, strokeStyle(kInk, 2)));
        } else if (e == "foyer") {
            // Same colour, width and dashes as the household frames in exportDrawing; change both
            // together or the legend no longer matches the drawing.
            Style s = strokeStyle(kTeal, 2);
            s.dash = {6, 5};
            out.push_back(rect(2, 4, 30, 18, 6, s));
        } else if (e == "proche") {
            out.push_back(line({2, 10}, {32, 10}, strokeStyle(kGreen, 2)));
            out.push_back(line({2, 16}, {32, 16}, strokeStyle(kGreen, 2)));
        } else if (e == "fusionnelle") {
            for (double y : {7.0, 13.0, 19.0}) out.push_back(line({2, y}, {32, y}, strokeStyle(kGreen, 2)));
        } else if (e == "distante") {
            Style s = strokeStyle(kGrey, 1.5);
            s.dash = {3, 4};
            out.push_back(line({2, 13}, {32, 13}, s));
        } else if (e == "conflictuelle") {
            out.push_back(polyline(zig({{2, 13}, {7, 7}, {12, 19}, {17, 7}, {22, 19}, {27, 7}, {32, 13}}),
                                   strokeStyle(kRed, 2)));
        } else if (e == "fusionnelle-conflictuelle") {
            for (double y : {7.0, 13.0, 19.0}) out.push_back(line({2, y}, {32, y}, strokeStyle(kRed, 2)));
            out.push_back(polyline(deepZigzag, strokeStyle(kRed, 2)));
        } else if (e == "proche-conflictuelle") {
            for (double y : {10.0, 16.0}) out.push_back(line({2, y}, {32, y}, strokeStyle(kRed, 2)));
            out.push_back(polyline(deepZigzag, strokeStyle(kRed, 2)));
        } else if (e == "distante-conflictuelle") {
            Style s = strokeStyle(kRed, 2);
            s.dash = {3, 4};
            out.push_back(line({2, 13}, {32, 13}, s));
            out.push_back(polyline(deepZigzag, strokeStyle(kRed, 2)));
        } else if (e == "rompue" || e == "rompue-reparee") {
            // Both signs share the cut line, open from 12 to 22 with a bar at each end. The
            // repaired one differs by its green colour and by an arch over the gap, which peaks at
            // (13 − 9) / 2 = 2 and so stays inside the cell.
            const char* c = e == "rompue" ? kGrey : kGreen;
            out.push_back(line({2, 13}, {12, 13}, strokeStyle(c, 2)));
            out.push_back(line({22, 13}, {32, 13}, strokeStyle(c, 2)));
            out.push_back(line({12, 7}, {12, 19}, strokeStyle(c, 2)));
            out.push_back(line({22, 7}, {22, 19}, strokeStyle(c, 2)));
            if (e == "rompue-reparee") {
                out.push_back(path({{PathStep::Op::move, {9, 13}, 0, false, false, {}},
                                    {PathStep::Op::quad, {25, 13}, 0, false, false, {17, -9}}},
                                   strokeStyle(c, 2)));
            }
        } else if (e == "consanguine") {
            out.push_back(line({2, 10.5}, {32, 10.5}, strokeStyle(kInk, 2)));
            out.push_back(line({2, 15.5}, {32, 15.5}, strokeStyle(kInk, 2)));
        } else if (e == "violence-physique") {
            Style s = strokeStyle(kAbuse, 2.2);
            legendArrow(s, "lg-vph");
            out.push_back(polyline(zig({{2, 13}, {6, 7}, {10, 19}, {14, 7}, {18, 19}, {22, 10}}), s));
        } else if (e == "violence-psychologique") {
            out.push_back(arrowLine(2.2, {10, 4}, "lg-vps"));
        } else if (e == "violence-sexuelle") {
            out.push_back(arrowLine(2.6, {10, 4, 2, 4}, "lg-vsx"));
        } else if (e == "negligence") {
            out.push_back(arrowLine(2.5, {2.5, 4.5}, "lg-neg"));
        } else if (e == "inceste") {
            // A word instead of a sign, hence the wider cell: the label starts at 46 + 8 = 54.
            w = 46;
            out.push_back(text(0, 17, i18n::translate("notation.inceste"), textStyle(10.5, 700, kAbuse)));
        }
    }
    return out;
}

namespace {

// How far an entry's label reaches from the start of its column.
double legendRowWidth(const std::string& entry) {
    // legendIcon is called only for the width it reports; its primitives are thrown away.
    double w = 30;
    (void)legendIcon(entry, w);
    // The estimate is for a font size of 11 and labels are written at 12. An estimate of 110 in a
    // cell of 30 gives 30 + 8 + 120 = 158. legendBlock places its labels by the same sum, so both
    // must change together.
    return w + 8 + estimatedTextWidth(legendLabel(entry)) * 12 / 11;
}

}  // namespace

double legendColumnWidth(const std::vector<std::string>& entries) {
    // Columns widen to the longest label, so no label runs into the next column.
    double widest = 0;
    for (const auto& e : entries) widest = std::max(widest, legendRowWidth(e));
    // With a widest row of 270 the column is 286; with 200 it stays at the minimum of 250, since
    // 216 is less.
    return std::max(kLegendColumn, std::ceil(widest + kLegendColumnGap));
}

LegendBlock legendBlock(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links, double available,
                        bool withEvents) {
    return legendBlock(legendEntries(nodes, links, withEvents), available);
}

LegendBlock legendBlock(const std::vector<std::string>& entries, double available) {
    LegendBlock b;
    // Without entries there is not even a title, and the height stays at its initial value, which
    // exportDrawing tests before it places the block.
    if (entries.empty()) return b;
    const double column = legendColumnWidth(entries);
    // At least one column, even when the room is narrower than a column; this also keeps the
    // divisions below from dividing by zero. With 600 available and columns of 250 there are 2
    // columns, so 7 entries take (7 + 2 − 1) / 2 = 4 rows and the height is 26 + 4 × 30 = 146.
    const int columns = std::max(1, static_cast<int>(std::floor(available / column)));
    const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    Style title = textStyle(11, 700, kLegendTitle);
    title.letterSpacing = 1.2;
    b.group.children.push_back(text(0, 10, i18n::translate("notation.legende.titre"), title));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        double w = 30;
        // The icon is drawn first because it sets w, which the label's position needs.
        Primitive entry = group(legendIcon(entries[i], w));
        // Entries fill row by row: with 2 columns of 250, entry 3 goes to column 1 of row 1, at x
        // = 250 and y = 26 + 30 = 56.
        const double x = static_cast<double>(i % columns) * column;
        entry.translate = Point{x, 26 + static_cast<double>(i / columns) * 30};
        const std::string label = legendLabel(entries[i]);
        entry.children.push_back(text(w + 8, 17, label, textStyle(12, 400, kLegendText)));
        b.group.children.push_back(std::move(entry));
        // Measures where the labels really end, not the full width of the columns; exportDrawing
        // widens the drawing from this value.
        b.largeur = std::max(b.largeur, x + w + 8 + estimatedTextWidth(label) * 12 / 11);
    }
    b.hauteur = 26 + rows * 30;
    return b;
}

namespace {

// Works in the person's own coordinates, with the symbol 60 wide and centred on x = 30, then moves
// the whole group to the person's position. The symbol comes first so that labels and marks are
// painted over it.
Primitive personGroup(const PersonNode& p, bool events, const std::optional<CalendarDay>& agesAt, bool undated) {
    Primitive g = group(personSymbol(p));
    g.translate = Point{p.position.x, p.position.y};
    for (auto& t : yearLabels(p.metadata.identity, kGrey)) g.children.push_back(std::move(t));
    if (undated) g.children.push_back(undatedMark(kGrey));
    for (auto& t : ageMark(p.metadata.identity, agesAt)) g.children.push_back(std::move(t));
    const DisplayName name = displayName(p.metadata.identity);
    if (!name.texte.empty()) {
        // The text that stands in for an absent name is grey, italic and of normal weight, to set
        // it apart from a real name.
        Style s = name.absent ? textStyle(11, 400, kGrey) : textStyle(11, 600, kInk);
        s.italic = name.absent;
        s.anchor = Style::Anchor::middle;
        // Only a longer name is squeezed, and 108 is the limit that the view box can hold: centred
        // on 30 it spans −24 to 84, exactly the 60 of the symbol plus the margin of 24 that
        // exportDrawing leaves on each side.
        if (estimatedTextWidth(name.texte) > 108) s.textLength = 108;
        g.children.push_back(text(30, 74, name.texte, s));
    }
    if (events) {
        const auto groups = groupTimelineEvents(p.metadata);
        // Centres the row under the symbol. The step of 16 is a badge of 13 and a gap of 3, and
        // badgeRowWidth has to count the same way for the row to stay centred.
        const double start = 30 - badgeRowWidth(static_cast<int>(groups.size())) / 2;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const double x = start + static_cast<double>(i) * 16;
            Style fill;
            fill.fill = groups[i].couleur;
            g.children.push_back(rect(x, 81, 13, 13, 3.5, fill));
            Style letter = textStyle(9, 700, kWhite);
            letter.anchor = Style::Anchor::middle;
            g.children.push_back(text(x + 6.5, 90.5, eventLetter(groups[i].cle), letter));
        }
    }
    return g;
}

// The highest point a primitive reaches (texts by their size over the baseline).
double highestPoint(const Primitive& p) {
    // Infinity stands for "nothing measured": it leaves the caller's minimum unchanged. Points,
    // paths, texts and children are taken into account; rectangles and circles do not contribute.
    double top = std::numeric_limits<double>::infinity();
    for (const Point& q : p.points) top = std::min(top, q.y - p.style.strokeWidth / 2);
    for (const PathStep& step : p.path) {
        // A quadratic piece between two points at one height peaks halfway to its control point.
        top = std::min({top, step.to.y, step.op == PathStep::Op::quad ? (step.to.y + step.control.y) / 2 : step.to.y});
    }
    if (p.kind == Primitive::Kind::text) top = std::min(top, p.y - p.style.fontSize - p.style.haloWidth);
    // Children are measured in the group's own coordinates, so the group's shift is added only
    // after them.
    for (const auto& c : p.children) top = std::min(top, highestPoint(c));
    if (p.translate && std::isfinite(top)) top += p.translate->y;
    return top;
}

// Wraps the mention at spaces, putting as many words on a line as fit. Words are never cut: one
// wider than the room gets a line to itself. An empty mention gives no lines.
std::vector<std::string> mentionLines(const std::string& mention, double room) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos <= mention.size()) {
        const auto space = mention.find(' ', pos);
        const std::string word = mention.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The estimate is raised by a quarter as a margin, so with a room of 500 a line breaks
        // once its estimate passes 400. A line that is still empty takes its word whatever the
        // width, which keeps empty lines out.
        if (!line.empty() && estimatedTextWidth(candidate) * 1.25 > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        if (space == std::string::npos) break;
        pos = space + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Rewrites the link ids of `data-edge` attributes and the persons' clip ids
// as neutral ones numbered in drawing order.
void neutraliseIds(std::vector<Primitive>& content, std::unordered_map<std::string, std::string>& links,
                   std::unordered_map<std::string, std::string>& clips) {
    // The two maps are shared by the whole recursion, so an id met again gets the same
    // replacement. The first link seen becomes "lien-1", and its decoration and text groups, which
    // carry the same id, become "lien-1" too.
    for (auto& p : content) {
        for (auto& [name, value] : p.attributes) {
            if (name != "data-edge" && name != "data-edge-decor") continue;
            auto [it, added] = links.emplace(value, std::string());
            if (added) it->second = "lien-" + std::to_string(links.size());
            value = it->second;
        }
        if (p.clipId) {
            // Clip ids have their own map and numbering, starting at "clin-1", independent of the
            // links.
            auto [it, added] = clips.emplace(*p.clipId, std::string());
            if (added) it->second = "clin-" + std::to_string(clips.size());
            p.clipId = it->second;
        }
        neutraliseIds(p.children, links, clips);
    }
}

}  // namespace

std::optional<ExportResult> exportDrawing(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& rawLinks,
                                          const ExportOptions& options) {
    // The undated couples are marked on the raw links, then the union fields are applied, then the
    // kinship marks. Everything below, legend included, must use this list and not rawLinks, or
    // the drawing and its legend would disagree.
    const std::vector<LinkPtr> links = document::withKinshipMarks(
        nodes, document::applyUnionFields(withUndatedCouplesMarked(rawLinks, options.couplesSansDate)));
    std::vector<const PersonNode*> persons;
    for (const auto& n : nodes) {
        if (const auto* p = n->person()) persons.push_back(p);
    }
    // With no person there is nothing to frame. Past this point at least one person exists, so the
    // bounds computed below are finite in both directions.
    if (persons.empty()) return std::nullopt;
    const Geometry index(nodes);
    const auto frames = householdFrames(nodes);
    const Decorations decorations = computeDecorations(index, links);
    const PartnerLinks partnerLinks(links);
    LinkDrawAids aids;
    aids.partners = &partnerLinks;

    // Links by kind, each in its own group; their texts are kept for later.
    std::vector<Primitive> linkGroups;
    // Held back so that they can be painted after the persons, whose symbols would otherwise cover
    // them.
    std::vector<Primitive> linkTexts;
    // The outer loop fixes the painting order, "direct" at the bottom and "twins" on top. Each
    // link is drawn in every pass and kept only in the pass of its own kind, so a kind missing
    // from this list would not appear at all.
    for (const char* kind : {"direct", "couple", "child", "sibling", "twins"}) {
        for (const auto& l : links) {
            const auto it = decorations.find(l->id);
            auto drawn = drawLink(*l, it == decorations.end() ? LinkDecoration{} : it->second, index, links,
                                  DrawTarget::exportDrawing, aids);
            if (!drawn || drawn->kind != kind) continue;
            Primitive g = group(std::move(drawn->body));
            g.attributes.emplace_back("data-edge", l->id);
            linkGroups.push_back(std::move(g));
            if (!drawn->decor.empty()) {
                Primitive d = group(std::move(drawn->decor));
                // The decoration of twins is tagged like a link body, that of the other kinds with
                // its own attribute. neutraliseIds handles both names; a new one would have to be
                // added there.
                d.attributes.emplace_back(std::string(kind) == "twins" ? "data-edge" : "data-edge-decor", l->id);
                linkGroups.push_back(std::move(d));
            }
            if (!drawn->texts.empty()) {
                Primitive t = group(std::move(drawn->texts));
                t.attributes.emplace_back("data-edge-decor", l->id);
                linkTexts.push_back(std::move(t));
            }
        }
    }

    ExportResult result;
    // Returns the link bodies and decorations alone, without texts, persons, frames or legend. No
    // bounds are computed, so the drawing's box stays at zero.
    if (options.squeletteSeul) {
        result.drawing.content = std::move(linkGroups);
        if (options.idsNeutres) {
            std::unordered_map<std::string, std::string> ids, clips;
            neutraliseIds(result.drawing.content, ids, clips);
        }
        result.markup = toSvg(result.drawing);
        return result;
    }

    // Starting from opposite infinities lets the first person set all four bounds without a
    // special case.
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (const auto* p : persons) {
        left = std::min(left, p->position.x);
        top = std::min(top, p->position.y - 16);
        right = std::max(right, p->position.x + 60);
        // The year labels reach out from the middle of the symbol: a long
        // one past the box is not cut by the view box (their bold glyphs run
        // about a tenth wider than the estimate).
        for (const auto& t : yearLabels(p->metadata.identity, kGrey)) {
            const double w = estimatedTextWidth(t.text) * t.style.fontSize / 11 * 1.1;
            // A label anchored at its end runs to the left of its x, one anchored at its start to
            // the right. Other anchors do not move the bounds.
            if (t.style.anchor == Style::Anchor::end) left = std::min(left, p->position.x + t.x - w);
            if (t.style.anchor == Style::Anchor::start) right = std::max(right, p->position.x + t.x + w);
        }
        // The badges end at 81 + 13 = 94, so 98 takes them in; without them the lowest text is the
        // name, with its baseline at 74.
        bottom = std::max(bottom, p->position.y + (options.evenements ? 98 : 80));
    }
    // Links reach over the persons' row (the bars of a sibship or a relation
    // and their texts): the drawing takes them in.
    for (const auto* list : {&linkGroups, &linkTexts}) {
        // A group with nothing to measure returns infinity and leaves the top where it was.
        for (const auto& g : *list) top = std::min(top, highestPoint(g) - 4);
    }
    for (const auto& f : frames) {
        left = std::min(left, f.x);
        top = std::min(top, f.y);
        right = std::max(right, f.x + f.width);
        bottom = std::max(bottom, f.y + f.height);
    }
    // The margin of 24 is relied on further down: the legend and the mention start at left + 24
    // and count on a width of W − 48.
    left -= 24;
    top -= 24;
    right += 24;
    bottom += 24;
    // W can still grow with the legend. H stays fixed as the height of the genogram itself, and
    // the legend is placed from it.
    double W = support::jsRound(right - left);
    const double H = support::jsRound(bottom - top);

    Drawing& d = result.drawing;
    d.withArrowDefinition = true;
    for (const auto& f : frames) {
        Style border = strokeStyle(kTeal, 2);
        border.dash = {6, 5};
        d.content.push_back(rect(f.x, f.y, f.width, f.height, 18, border));
        Style white;
        white.fill = kWhite;
        const double labelWidth = estimatedTextWidth(f.label) * 12 / 11;
        // A white patch interrupts the dashed border behind the label, with 4 of padding on either
        // side. For an estimate of 55 the label width is 60, and the patch 60 × 1.15 + 8 = 77.
        d.content.push_back(rect(f.x + 10, f.y - 8, support::roundTo2(labelWidth * 1.15 + 8), 17, 0, white));
        d.content.push_back(text(f.x + 14, f.y + 4, f.label, textStyle(12, 700, kTeal)));
    }
    // Links go in before the persons, so the symbols cover the line ends that reach under them.
    for (auto& g : linkGroups) d.content.push_back(std::move(g));
    // The set holds views into the strings of options.sansDate, which must stay unchanged while it
    // is in use.
    const std::unordered_set<std::string_view> undated(options.sansDate.begin(), options.sansDate.end());
    for (const auto* p : persons)
        d.content.push_back(personGroup(*p, options.evenements, options.agesAt, undated.count(p->id) != 0));
    for (auto& t : linkTexts) d.content.push_back(std::move(t));

    double total = H;
    if (options.legende) {
        // Passes the resolved links, so that the legend describes what was drawn. W may grow just
        // after, but the columns were counted for the width before that.
        LegendBlock legend = legendBlock(nodes, links, W - 48, options.evenements);
        // The legend is never cut by the view box: the drawing widens to its widest row.
        W = std::max(W, support::jsRound(legend.largeur + 48));
        if (legend.hauteur > 0) {
            legend.group.translate = Point{left + 24, top + H + 8};
            d.content.push_back(std::move(legend.group));
            // The legend starts 8 below the genogram, so adding 20 to its height leaves 12 free
            // underneath.
            total += legend.hauteur + 20;
        }
    }
    if (!options.mention.empty()) {
        // Wrapping has to wait until the legend has set the final width, or the lines would break
        // too early.
        const auto lines = mentionLines(options.mention, W - 48);
        const double height = static_cast<double>(lines.size()) * 14 + 4;
        total += height;
        Style s = textStyle(11, 400, kGrey);
        s.italic = true;
        // Lines are placed upwards from the last baseline, 6 above the bottom edge. Three lines
        // add 3 × 14 + 4 = 46; the first baseline is then 46 − 6 − 28 = 12 below what comes
        // before, and this 12 is the same for any number of lines.
        const double lastBaseline = top + total - 6;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            d.content.push_back(text(left + 24, lastBaseline - 14.0 * static_cast<double>(lines.size() - 1 - i),
                                     lines[i], s));
        }
    }
    d.left = left;
    d.top = top;
    d.width = W;
    d.height = total;
    result.width = static_cast<int>(W);
    result.height = static_cast<int>(std::lround(total));
    // Runs once the content is complete, since clip ids may come with the persons and link ids
    // with their groups, and before toSvg, which would otherwise write the original ids.
    if (options.idsNeutres) {
        std::unordered_map<std::string, std::string> ids, clips;
        neutraliseIds(d.content, ids, clips);
    }
    d.title = options.titre;
    d.description = options.description;
    result.markup = toSvg(d);
    return result;
}

}  // namespace genogram::notation
