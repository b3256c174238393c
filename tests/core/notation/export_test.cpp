/*
 * Pins the geometry and the markup of the drawn family diagram. Tests place persons and unions by
 * hand, connect them with links, and then look either at the exported SVG text or at the
 * primitives that drawLink, personSymbol, legendBlock and their helpers return. Coordinates follow
 * from a few sizes: a symbol box of 60 by 60 with its centre at 30 and its outline 25 from there,
 * and a union point 12 right of and below its stored position. Where the exact route of a line is
 * not the point, the tests cut it into straight pieces and check that no piece enters a box it
 * must avoid.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <set>

#include "document/relations.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "notation/geometry.h"
#include "notation/life_notation.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"
#include "notation/person_symbol.h"
#include "notation/svg_writer.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::notation;

class ExportTest : public ::testing::Test {
protected:
    // Labels are drawn in the current language, which is global; setting it before each test keeps
    // one that ended in English from changing the next.
    void SetUp() override { i18n::setLanguage("fr"); }
};

namespace {
// A relation between persons a and b, from a's right side to b's left.
LinkPtr relation(const std::string& id, const std::string& quality = "normale") {
    Link l;
    l.id = id;
    l.source = "a";
    l.target = "b";
    l.sourceHandle = "right";
    l.targetHandle = "left";
    // The link type stays "normal" so that the look comes from the quality alone.
    l.data = linkDataFor("normal");
    l.data.emotionalType = quality;
    return makeLink(l);
}

// Moves on by one character after a hit, so overlapping matches would count separately.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}
}  // namespace

TEST_F(ExportTest, LoneUnnamedMalePatient) {
    PersonNode p = newPersonNode("patient", "", "", "homme");
    p.metadata.isPatient = true;
    const auto r = exportDrawing({makeNode(p)}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width, 108);
    EXPECT_EQ(r->height, 144);
    // The symbol and its name take y from -16 to 80 and the 60 wide box in x; a margin of 24 on
    // each side gives x from -24, width 60 + 48 = 108, and y from -40, height 96 + 48 = 144.
    EXPECT_NE(r->markup.find(R"(viewBox="-24 -40 108 144")"), std::string::npos);
    EXPECT_EQ(count(r->markup, "<rect"), 2u);  // the double square
    EXPECT_NE(r->markup.find(R"(font-style="italic")"), std::string::npos);
    EXPECT_NE(r->markup.find(">Sans nom</text>"), std::string::npos);
    // A union alone has no person to draw, so the result is empty and not a blank picture.
    EXPECT_FALSE(exportDrawing({makeNode(newUnionNode("u"))}, {}));
}

TEST_F(ExportTest, NamesAreSqueezedPast108) {
    auto nameText = [](const std::string& first) {
        PersonNode p = newPersonNode("a", first, "");
        return exportDrawing({makeNode(p)}, {})->markup;
    };
    // A character is estimated at 5.99 units: 19 of them come to 113.8 and are squeezed to 108,
    // while 18 come to 107.8 and keep their natural width.
    EXPECT_NE(nameText(std::string(19, 'x')).find(R"(textLength="108")"), std::string::npos);
    EXPECT_EQ(nameText(std::string(18, 'x')).find("textLength"), std::string::npos);
}

TEST_F(ExportTest, RecordTextsCannotInjectMarkup) {
    // Puts quotes, angle brackets and ampersands into an id, a name and a household, so that both
    // attribute values and text content are exercised.
    PersonNode p = newPersonNode("x\" onload=\"alert(1)", "<script>", "Tom & Léa");
    p.metadata.household = "Tom & Léa";
    p.metadata.identity.clinical = {"addiction"};
    // The mention ends in a control character that XML 1.0 does not allow even in escaped form, so
    // it has to be dropped.
    const auto r = exportDrawing({makeNode(p)}, {}, {.legende = false, .mention = "a < b & \"c\"\x01"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->markup.find("<script>"), std::string::npos);
    EXPECT_NE(r->markup.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(r->markup.find("Tom &amp; Léa"), std::string::npos);
    EXPECT_EQ(r->markup.find("onload=\""), std::string::npos);
    EXPECT_NE(r->markup.find("clip-path=\"url(#clin-x_x0022_"), std::string::npos);
    EXPECT_EQ(r->markup.find('\x01'), std::string::npos);
    // The underscore is encoded as well, because it opens and closes the escapes; otherwise an id
    // that already contained such a sequence could end up equal to an encoded one.
    EXPECT_EQ(encodeId("a b_c"), "a_x0020_b_x005F_c");
}

TEST_F(ExportTest, LegendLayoutAndEntries) {
    std::vector<NodePtr> nodes;
    for (const char* g : {"homme", "femme", "non-binaire", ""}) {
        PersonNode p = newPersonNode(std::string("p-") + g, "A", "", g);
        // The number of nodes so far gives the column, so the four persons stand at 0, 200, 400
        // and 600.
        p.position.x = static_cast<double>(nodes.size()) * 200;
        nodes.push_back(makeNode(p));
    }
    PersonNode patient = newPersonNode("patient", "B", "", "homme");
    patient.metadata.isPatient = true;
    patient.position.y = 300;
    nodes.push_back(makeNode(patient));
    const auto r = exportDrawing(nodes, {}, {.legende = true});
    ASSERT_TRUE(r);
    // The legend has its own order: the person without a gender was built last of the four but is
    // listed before "non-binaire".
    EXPECT_EQ(legendEntries(nodes, {}, false),
              (std::vector<std::string>{"homme", "femme", "indetermine", "non-binaire", "patient"}));
    // 5 entries in ⌊(W − 48) / 250⌋ columns.
    const int columns = std::max(1, (r->width - 48) / 250);
    // Division rounded up: 5 entries in 2 columns give (5 + 1) / 2 = 3 rows.
    const int rows = (5 + columns - 1) / columns;
    // The height without a legend: the patient at 300 reaches down to 380, the top row up to -16,
    // and two margins of 24 are added, 444 in all.
    const int h = 300 + 80 - (-16) + 48;
    EXPECT_EQ(r->height, h + 26 + rows * 30 + 20);
    const auto block = legendBlock(nodes, {}, 552, false);
    // A head of 26 and three rows of 30 make 116.
    EXPECT_EQ(block.hauteur, 116);  // 2 columns, 3 rows
}

TEST_F(ExportTest, QualityOnACoupleLineIsOneStrokeAndLeftOutOfTheLegend) {
    LinkData couple = linkDataFor("mariage");
    couple.emotionalType = "proche";
    // On a couple line the quality changes the colour but not the number of strokes; on the
    // sibling link below, the same quality is drawn with two.
    const LinkStyle s = resolveLinkStyle(couple);
    EXPECT_EQ(s.strokes, 1);
    EXPECT_EQ(s.colour, "#059669");
    EXPECT_TRUE(qualityLookDiffers(couple));
    LinkData siblings = linkDataFor("germain");
    siblings.emotionalType = "proche";
    EXPECT_EQ(resolveLinkStyle(siblings).strokes, 2);
    // Says whether the quality looks different on this type of link from its usual look, which
    // holds for the couple and not for the siblings.
    EXPECT_FALSE(qualityLookDiffers(siblings));

    IdCounter ids(2);
    GenogramDocument doc = newRecordDocument("A", "", "");
    auto change = addRelation("conjoint", "patient", {}, doc.nodes, doc.edges, ids);
    applyChange(doc, change.value(), ids);
    // The quality is set on one link of the record after the partner has been added, by replacing
    // the pointer with an edited copy.
    Link l = *doc.edges[1];
    l.data.emotionalType = "proche";
    doc.edges[1] = makeLink(l);
    const auto entries = legendEntries(doc.nodes, doc.edges, false);
    // The legend would show two strokes for "proche", which is not what the couple line shows, so
    // the entry must be absent.
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "proche"), entries.end());
}

TEST_F(ExportTest, StylesTable) {
    struct Case {
        const char* quality;
        const char* direction;
        double width;
        std::vector<double> dashes;
        ZigzagMode zigzag;
        Arrowheads arrows;
    };
    // Direction matters for the violence rows: a mutual one has two heads, one from b to a has its
    // head at the start of the line, and an empty direction has none. The last row shows that an
    // unknown quality is drawn as a plain line of width 2 and gets no head even with a direction.
    const Case cases[] = {
        {"distante-conflictuelle", "", 2, {3, 4}, ZigzagMode::over, Arrowheads::none},
        {"conflictuelle", "", 2, {}, ZigzagMode::alone, Arrowheads::none},
        {"violence-sexuelle", "mutuelle", 3, {10, 4, 2, 4}, ZigzagMode::none, Arrowheads::both},
        {"violence-sexuelle", "", 3, {10, 4, 2, 4}, ZigzagMode::none, Arrowheads::none},
        {"violence-physique", "bToA", 2.5, {}, ZigzagMode::alone, Arrowheads::start},
        {"inconnue", "aToB", 2, {}, ZigzagMode::none, Arrowheads::none},
    };
    for (const auto& c : cases) {
        LinkData d = linkDataFor("normal");
        d.emotionalType = c.quality;
        d.direction = c.direction;
        const LinkStyle s = resolveLinkStyle(d);
        EXPECT_EQ(s.width, c.width) << c.quality;
        EXPECT_EQ(s.dashes, c.dashes) << c.quality;
        EXPECT_EQ(s.zigzag, c.zigzag) << c.quality;
        EXPECT_EQ(s.arrows, c.arrows) << c.quality;
    }
    LinkData couple = linkDataFor("mariage");
    couple.emotionalType = "distante";
    // On a couple line "rompue" ends up looking like "distante". The quality asked about is left
    // out of its own list, and the other two look different.
    EXPECT_EQ(lookAlikeQualities(couple, {"distante", "rompue", "proche", "normale"}),
              (std::vector<std::string>{"rompue"}));
}

TEST_F(ExportTest, CutOffAndBridgeGeometry) {
    LinkData d = linkDataFor("normal");
    d.emotionalType = "rompue-reparee";
    // The line is 100 long, so the break is centred on 50: the gap runs from 45 to 55, the bars
    // reach 6 to either side, and the bridge spans 42 to 58. The parts come back in the order two
    // halves, two bars, bridge.
    const auto parts = styledSegment({0, 0}, {100, 0}, resolveLinkStyle(d), DrawTarget::exportDrawing);
    ASSERT_EQ(parts.size(), 5u);
    // Sized to stay visible at half size: a gap of 10, bars 12 long, a
    // bridge 16 wide rising 12.
    EXPECT_EQ(parts[0].points, (std::vector<Point>{{0, 0}, {45, 0}}));
    EXPECT_EQ(parts[1].points, (std::vector<Point>{{55, 0}, {100, 0}}));
    EXPECT_EQ(parts[2].points, (std::vector<Point>{{45, -6}, {45, 6}}));
    EXPECT_EQ(parts[3].points, (std::vector<Point>{{55, -6}, {55, 6}}));
    ASSERT_EQ(parts[4].path.size(), 2u);
    EXPECT_EQ(parts[4].path[0].to, (Point{42, 0}));
    EXPECT_EQ(parts[4].path[1].to, (Point{58, 0}));
    // The control point lies at twice the wanted rise, since a quadratic curve with level ends
    // gets halfway to it: -24 gives a top at -12.
    EXPECT_EQ(parts[4].path[1].control, (Point{50, -24}));
}

TEST_F(ExportTest, CoupleTextWraps) {
    // In one line the 15 characters need about 90 units and do not fit into 40; split at the dash,
    // each half needs about 36. The dash itself is dropped.
    EXPECT_EQ(wrapCoupleText("m 1975 — d 1990", 40), (std::vector<std::string>{"m 1975", "d 1990"}));
    EXPECT_EQ(wrapCoupleText("m 1975", 40), (std::vector<std::string>{"m 1975"}));
}

TEST_F(ExportTest, AttachmentGeometry) {
    EXPECT_EQ(outlineHalfWidth("homme", 16), 25);
    // At 16 below the centre a circle of radius 25 is √(625 − 256) ≈ 19.21 wide to each side. The
    // diamond narrows evenly, 25 − 16 = 9, and the square and the lower half of the half-round
    // shape keep their 25.
    EXPECT_EQ(outlineHalfWidth("femme", 16), 19.21);
    EXPECT_EQ(outlineHalfWidth("", 16), 9);
    EXPECT_EQ(outlineHalfWidth("non-binaire", 16), 25);
    // 30 below the centre is already past the circle, so there is no width to give; sideAttachX
    // then returns the x it was handed.
    EXPECT_FALSE(outlineHalfWidth("femme", 30));
    EXPECT_EQ(sideAttachX(100, "femme", "left", 30, ""), 100);
    EXPECT_EQ(coupleAttachY(0, 46), 46);
    EXPECT_EQ(coupleAttachY(0, 196), 46);   // 150 below: leaves at r
    EXPECT_EQ(coupleAttachY(0, -196), 46);  // far above
    EXPECT_EQ(coupleAttachY(0, 16), 16);    // 30 above r
    EXPECT_EQ(coupleAttachY(0, -40), 5);    // never above the outline
}

TEST_F(ExportTest, HouseholdFramesAndDecorations) {
    PersonNode a = newPersonNode("a", "A", "");
    PersonNode b = newPersonNode("b", "B", "");
    a.metadata.household = "Foyer";
    // Blanks around the name do not make a second household, so one frame is expected.
    b.metadata.household = " Foyer ";
    b.position.x = 200;
    const auto frames = householdFrames({makeNode(a), makeNode(b)});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].x, -30);
    EXPECT_EQ(frames[0].y, -30);
    // A member counts as 80 wide and 95 high with the name, and the frame leaves 30 around: 30 +
    // (200 + 80) + 30 = 340 and 30 + 95 + 30 = 155.
    EXPECT_EQ(frames[0].width, 340);
    EXPECT_EQ(frames[0].height, 155);

    // Three relations between the same two persons spread at -9, 0, +9
    // (across rows: in one row each takes its own bar over the row).
    std::vector<LinkPtr> links;
    for (const char* id : {"e1", "e2", "e3"}) links.push_back(relation(id));
    // Moves b to the next row before the relations are spread; the frames above were worked out
    // with both persons in one row.
    b.position.y = 230;
    const auto deco = computeDecorations({makeNode(a), makeNode(b)}, links);
    EXPECT_EQ(deco.at("e1").deportParallele, -9);
    // A link that needs no shift has no entry in the map, so a caller has to treat a missing id as
    // zero.
    EXPECT_EQ(deco.count("e2"), 0u);
    EXPECT_EQ(deco.at("e3").deportParallele, 9);
}

#include <fstream>
#include <sstream>

#include "../test_json.h"
#include "document/document_json.h"

TEST_F(ExportTest, SampleWithEverySignDrawsEveryLinkAndLegendEntry) {
    // The sample file carries the counts checked below, so persons, links or signs added to it
    // mean new numbers here.
    std::ifstream in(std::string(DURADOZEDI_TEST_DATA) + "/notation_sample.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const GenogramDocument doc = readDocument(genogram::testing::parse(ss.str()));
    for (const char* lang : {"fr", "en"}) {
        // The language is switched before drawing because the labels are fixed in the markup then,
        // and legendLabel further down must answer in the same one.
        i18n::setLanguage(lang);
        const auto r = exportDrawing(doc.nodes, doc.edges, {.legende = true, .evenements = true});
        ASSERT_TRUE(r);
        // Every link has its group, every person its translated group.
        for (const auto& l : doc.edges) {
            EXPECT_NE(r->markup.find("data-edge=\"" + l->id + "\""), std::string::npos) << l->id;
        }
        std::size_t persons = 0;
        for (const auto& n : doc.nodes) {
            if (const auto* p = n->person()) {
                ++persons;
                // Uses the writer's own number format, as a position printed in another way would
                // not be found in the text.
                const std::string at = "translate(" + svgNumber(p->position.x) + " " + svgNumber(p->position.y) + ")";
                EXPECT_NE(r->markup.find(at), std::string::npos) << p->id;
            }
        }
        EXPECT_EQ(persons, 33u);
        // Every sign of the notation is used (events: three categories), so
        // the legend lists all 42 signs and the three event entries.
        const auto entries = legendEntries(doc.nodes, doc.edges, true);
        EXPECT_EQ(entries.size(), 45u);
        for (const auto& e : entries) {
            // Labels are compared in escaped form, the way they stand in the markup.
            EXPECT_NE(r->markup.find(">" + escapeXml(legendLabel(e)) + "</text>"), std::string::npos) << e;
        }
        EXPECT_NE(r->markup.find("clip-path=\"url(#clin-patient)\""), std::string::npos);
        // Each arrowhead ends the line into the person it points at: the
        // sample's five directed relations (one of them mutual) show six.
        EXPECT_EQ(count(r->markup, "marker-end=\"url(#abuse-arrow)\""), 6u);
        EXPECT_NE(r->markup.find(">m 1975 — d 1990</text>"), std::string::npos);
        // The separation label differs between the languages. The comparison goes through
        // std::string because lang is a plain pointer, and == on two pointers would compare
        // addresses.
        EXPECT_NE(r->markup.find(std::string(">") + (lang == std::string("fr") ? "u.l." : "LT") + " 1990</text>"),
                  std::string::npos);
    }
    i18n::setLanguage("fr");
}

TEST_F(ExportTest, SiblingBarsAndChildrenBusesAreStaggered) {
    // Two overlapping sibling bars in one row: the shorter one rises by 20.
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 4; ++i) {
        PersonNode p = newPersonNode("s" + std::to_string(i), "S", "");
        p.position.x = i * 100.0;
        nodes.push_back(makeNode(p));
    }
    auto bond = [](const char* id, const char* a, const char* b) {
        Link l;
        l.id = id;
        l.source = a;
        l.target = b;
        l.sourceHandle = "right";
        l.targetHandle = "left";
        l.data = linkDataFor("germain");
        return makeLink(l);
    };
    // The wide bar spans the whole row from s0 to s3 and the short one lies under it between s1
    // and s2, so at one height they would be drawn over each other.
    const std::vector<LinkPtr> bars = {bond("wide", "s0", "s3"), bond("short", "s1", "s2")};
    const auto deco = computeDecorations(nodes, bars);
    EXPECT_EQ(deco.count("wide"), 0u);
    EXPECT_EQ(deco.at("short").siblingStagger, 20);

    // Five unions of one band whose buses all overlap: five lanes, spread
    // from 30 over the usual height to 48 under it.
    std::vector<NodePtr> family;
    std::vector<LinkPtr> links;
    for (int u = 0; u < 5; ++u) {
        UnionNode un = newUnionNode("u" + std::to_string(u));
        // The unions stand 10 apart on the left and their children 10 apart from 500 on, so the
        // five horizontal stretches share nearly their whole length.
        un.position = {u * 10.0, -196};
        family.push_back(makeNode(un));
        PersonNode child = newPersonNode("c" + std::to_string(u), "C", "");
        child.position = {500.0 + u * 10, 0};
        family.push_back(makeNode(child));
        links.push_back(makeLink(newFiliationLink("f" + std::to_string(u), un.id, "union-children", child.id)));
    }
    const auto buses = computeDecorations(family, links);
    std::vector<double> staggers;
    for (int u = 0; u < 5; ++u) {
        const auto it = buses.find("f" + std::to_string(u));
        // A child line without an entry has no stagger and counts as 0.
        staggers.push_back(it == buses.end() ? 0 : it->second.filiationStagger);
    }
    // Sorted because the test fixes the set of heights, not which union gets which lane.
    std::sort(staggers.begin(), staggers.end());
    // Five lanes over a range of 78 lie 78 / 4 = 19.5 apart: -30, -10.5, 9, 28.5, 48.
    EXPECT_EQ(staggers, (std::vector<double>{-30, -10.5, 9, 28.5, 48}));
}

TEST_F(ExportTest, CanvasPersonVisual) {
    PersonNode p = newPersonNode("a", "Jean-Christophe", "Martin", "homme", "vers 1920");
    p.metadata.pinned = true;
    p.metadata.isPatient = true;
    p.metadata.timeline.push_back({"2001", "x", std::string("sante")});
    // Looks at the direct children of the person's group and not deeper, so a text moved into a
    // nested group would no longer be found here.
    auto texts = [](const Primitive& g) {
        std::vector<std::string> out;
        for (const auto& c : g.children) {
            if (c.kind == Primitive::Kind::text) out.push_back(c.text);
        }
        return out;
    };
    // A full name is drawn as two texts, first name and last name. The other two options add the
    // event badge and fade the person to an opacity of 0.18.
    const Primitive twoLines = personCanvasVisual(p, {.evenements = true, .estompe = true});
    const auto t = texts(twoLines);
    EXPECT_NE(std::find(t.begin(), t.end(), "Jean-Christophe"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "Martin"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "S"), t.end());  // the health badge
    EXPECT_EQ(twoLines.style.opacity, 0.18);
    // Without a last name the first name stands alone, hyphen and all, and is not broken up.
    p.metadata.identity.lastName = "";
    const auto oneLine = texts(personCanvasVisual(p, {}));
    EXPECT_NE(std::find(oneLine.begin(), oneLine.end(), "Jean-Christophe"), oneLine.end());
    // The visual is wrapped in a small drawing so that the written SVG can be searched for the
    // attribute and the two colours.
    const std::string svg = toSvg(Drawing{0, 0, 100, 100, {personCanvasVisual(p, {.selected = true})}, false});
    EXPECT_NE(svg.find("data-visite=\"canevas-patient\""), std::string::npos);
    EXPECT_NE(svg.find("#446e96"), std::string::npos);  // padlock of a pinned person
    EXPECT_NE(svg.find("#5b8db8"), std::string::npos);  // selection glow
}

TEST_F(ExportTest, LegendListsOnlyDrawnSignsAndIsNeverCut) {
    PersonNode p = newPersonNode("patient", "", "", "homme");
    p.metadata.isPatient = true;
    const auto plain = exportDrawing({makeNode(p)}, {});
    const auto withLegend = exportDrawing({makeNode(p)}, {}, {.legende = true});
    EXPECT_EQ(plain->width, 108);  // the lone patient example still holds without a legend
    // "Patient (cas index)" in the first column: 38 + 19 × 5.99 × 12/11 ≈ 162 units, plus margins.
    EXPECT_GE(withLegend->width, 48 + 38 + 120);

    PersonNode loss = newPersonNode("patient", "", "", "femme", "", "fausse-couche");
    loss.metadata.isPatient = true;
    loss.metadata.identity.genderHistory = "autre";
    const auto entries = legendEntries({makeNode(loss)}, {}, false);
    // The symbol of the loss replaces the gender shape, the outline of the index person and the
    // sign for gender history. None of these is drawn, so none is listed.
    EXPECT_EQ(entries, std::vector<std::string>{"fausse-couche"});
}

namespace {

// The label of each legend row and the x where its column starts, read from
// the drawn legend block.
struct LegendRow {
    double column = 0, y = 0;
    // Where the label's estimated right edge lies, in the same coordinates as column.
    double labelEnd = 0;
    std::string label;
};

// Reads the rows back from the drawn block, so the test sees what is on the page and not what the
// layout meant to do.
std::vector<LegendRow> legendRows(const LegendBlock& block) {
    std::vector<LegendRow> rows;
    for (const auto& entry : block.group.children) {
        if (entry.kind != Primitive::Kind::group || !entry.translate) continue;
        for (const auto& c : entry.children) {
            // The label is told from the texts inside an icon by its colour. If that colour
            // changes, no rows are found and the size check in the test below fails.
            if (c.kind != Primitive::Kind::text || c.style.fill != "#182737") continue;
            // Label positions are relative to the entry's group, so its translation is added.
            // Widths are estimated for 11 px and scaled by 12/11 to the size of the label.
            rows.push_back({entry.translate->x, entry.translate->y,
                            entry.translate->x + c.x + estimatedTextWidth(c.text) * 12 / 11, c.text});
        }
    }
    return rows;
}

}  // namespace

TEST_F(ExportTest, EveryLegendLabelStaysInItsColumnInBothLanguages) {
    for (const char* lang : {"fr", "en"}) {
        i18n::setLanguage(lang);
        std::vector<std::string> all = legendOrder();
        // A narrow width for one column, and two wider ones where several columns stand side by
        // side.
        for (double available : {260.0, 700.0, 1400.0}) {
            const auto rows = legendRows(legendBlock(all, available));
            ASSERT_EQ(rows.size(), all.size()) << lang;
            for (const auto& row : rows) {
                // The next column of the same row starts where this one ends.
                for (const auto& other : rows) {
                    // Compares with every column further right in the same row, which includes the
                    // nearest one.
                    if (other.y == row.y && other.column > row.column) {
                        EXPECT_LT(row.labelEnd, other.column) << lang << ": " << row.label;
                    }
                }
                // A single column never leaves the room it was given.
                if (available < 500) {
                    // One column may be wider than the room given: the longest label alone needs
                    // more than the 260 tried here, and then the column width is the limit.
                    EXPECT_LE(row.labelEnd, std::max(available, legendColumnWidth(all))) << row.label;
                }
            }
        }
        // The longest labels the drawing knows are among them.
        const auto english = std::string(lang) == "en";
        // Lower bounds on the width, so the test would notice if the longest labels dropped out of
        // the list and the checks above became too easy.
        EXPECT_GT(legendColumnWidth(all), english ? 296 : 308);
    }
    i18n::setLanguage("fr");
}

TEST_F(ExportTest, LegendShowsWhatIsDrawnAndItsOwnArrowheads) {
    // An unknown life symbol draws the plain gender shape: the legend shows
    // that shape; a blank household draws no frame and is not listed.
    PersonNode odd = newPersonNode("a", "A", "", "femme", "", "Grossesse");
    odd.metadata.household = "   ";
    EXPECT_EQ(legendEntries({makeNode(odd)}, {}, false), std::vector<std::string>{"femme"});

    PersonNode a = newPersonNode("a", "A", "");
    PersonNode b = newPersonNode("b", "B", "");
    b.position.x = 300;
    const auto r = exportDrawing({makeNode(a), makeNode(b)}, {relation("v", "violence-psychologique")}, {.legende = true});
    ASSERT_TRUE(r);
    // The arrowheads in the drawing and in the legend have separate ids and sizes, 5 and 4.5, so
    // one definition cannot stand in for both.
    EXPECT_NE(r->markup.find(R"(<marker id="abuse-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="5")"),
              std::string::npos);
    EXPECT_NE(r->markup.find(R"(<marker id="lg-vps" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="4.5")"),
              std::string::npos);
    // The delimiter x is needed because the searched text itself contains a closing bracket
    // followed by a quote, which would end a plain raw string too early.
    EXPECT_NE(r->markup.find(R"x(marker-end="url(#lg-vps)")x"), std::string::npos);
}

namespace {

// The pointers lead into the vector that was passed in, so it has to outlive the result; a
// temporary must not be given here.
std::vector<const Primitive*> shapesOf(const std::vector<Primitive>& symbol, Primitive::Kind kind) {
    std::vector<const Primitive*> out;
    for (const auto& p : symbol) {
        if (p.kind == kind) out.push_back(&p);
    }
    return out;
}

// How far inside the gender outline at inset 5 a point lies (negative: outside),
// measured square to the outline.
double depthInside(const std::string& gender, Point p) {
    // Distances are taken from the centre 30, 30. The square takes the nearest side and the circle
    // 25 minus the radius; the half-round shape is a circle above the centre and a square below
    // it. For the diamond, 25 − |dx| − |dy| is divided by √2 to get the distance square to its
    // side: the point 30, 10 lies 5 / 1.41 ≈ 3.5 inside.
    const double dx = p.x - 30, dy = p.y - 30;
    if (gender == "homme") return std::min({p.x - 5, 55 - p.x, p.y - 5, 55 - p.y});
    if (gender == "femme" || (gender == "non-binaire" && dy < 0)) return 25 - std::hypot(dx, dy);
    if (gender == "non-binaire") return std::min({p.x - 5, 55 - p.x, 55 - p.y});
    return (25 - std::fabs(dx) - std::fabs(dy)) / std::sqrt(2.0);
}

}  // namespace

TEST_F(ExportTest, DeathCrossStaysInsideAndTheIndexOutlineStandsApart) {
    for (const char* gender : {"homme", "femme", "non-binaire", ""}) {
        PersonNode p = newPersonNode("a", "A", "", gender);
        p.metadata.identity.isDeceased = true;
        p.metadata.isPatient = true;
        const auto symbol = personSymbol(p);
        const auto lines = shapesOf(symbol, Primitive::Kind::line);
        // The cross is made of the only two lines in a symbol, so picking shapes by kind is enough
        // to find it.
        ASSERT_EQ(lines.size(), 2u) << gender;
        for (const auto* l : lines) {
            for (const Point end : l->points) {
                // Corner to corner in a square; elsewhere clear of the outline's
                // stroke (half of 2.5) with white to spare.
                EXPECT_GE(depthInside(gender, end), gender == std::string("homme") ? 0 : 2) << gender;
            }
        }
        // The white between the index outline and the symbol's, square to the sides.
        double gap = 0;
        // The index outline comes first in the list and the symbol's own outline second; the gap
        // below depends on that order.
        const double width = symbol[0].style.strokeWidth;
        const Primitive& outer = symbol[0];
        const Primitive& inner = symbol[1];
        // The distance between the two outlines is measured between the middles of their strokes,
        // so one stroke width is taken off for the two halves. For the diamond the distance
        // between the upper corners is divided by √2, because its sides run at 45 degrees and lie
        // closer together than the corners.
        if (outer.kind == Primitive::Kind::rect) gap = inner.x - outer.x - width;
        else if (outer.kind == Primitive::Kind::circle) gap = outer.radius - inner.radius - width;
        else if (outer.kind == Primitive::Kind::polygon) gap = (inner.points[0].y - outer.points[0].y) / std::sqrt(2.0) - width;
        else gap = inner.path[0].to.x - outer.path[0].to.x - width;  // the half-round shape
        EXPECT_GE(gap, 3) << gender;
    }
}

TEST_F(ExportTest, LinesMeetLifeSymbolsAndRelationsKeepApart) {
    // Children with and without a life symbol: one bus, and each line ends on its symbol.
    struct Case {
        const char* symbol;
        double top;
    };
    // The second value is the height at which the child's line must end: 5 for the plain outline,
    // and lower for the smaller life symbols, down to 23.
    const Case cases[] = {{"", 5}, {"grossesse", 12}, {"fausse-couche", 23}, {"ivg", 20}, {"mort-ne", 14.5}};
    UnionNode u = newUnionNode("u");
    u.position = {100, -184};
    std::vector<NodePtr> nodes{makeNode(u)};
    std::vector<LinkPtr> links;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        PersonNode c = newPersonNode("c" + std::to_string(i), "C", "", "femme", "", cases[i].symbol);
        // All children stand in one row, so a difference in the end of a line can come from the
        // symbol alone.
        c.position = {static_cast<double>(i) * 100, 0};
        nodes.push_back(makeNode(c));
        links.push_back(makeLink(newFiliationLink("f" + std::to_string(i), "u", "union-children", c.id)));
    }
    const Geometry index(nodes);
    std::set<double> buses;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto drawn = drawLink(*links[i], {}, index, links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        const auto& pts = drawn->body.front().points;
        EXPECT_EQ(pts.back().y, cases[i].top) << cases[i].symbol;
        // The second point of a child's line lies on the shared bar. Collecting the heights in a
        // set and finding one value shows that the symbol moved the end of the line but not the
        // bar.
        buses.insert(pts[1].y);
    }
    EXPECT_EQ(buses.size(), 1u);

    // A zigzag beside other relations of the same two persons: they stand
    // further apart than its swing and their strokes.
    PersonNode a = newPersonNode("a", "A", "");
    PersonNode b = newPersonNode("b", "B", "");
    b.position.x = 300;
    std::vector<LinkPtr> pair;
    // The quality doubles as the link id, so the decorations can be looked up by quality below.
    for (const char* quality : {"proche", "conflictuelle"}) pair.push_back(relation(quality, quality));
    const auto deco = computeDecorations({makeNode(a), makeNode(b)}, pair);
    // The two offsets must lie at least 7 + 2 + 2 + 2 = 13 apart, with the zigzag on the side of
    // the larger offset.
    EXPECT_GE(deco.at("conflictuelle").deportParallele - deco.at("proche").deportParallele, 7 + 2 + 2 + 2);

    // The repair bridge rises 12 over the line: the link's text stands clear of it.
    Link repaired = *pair[0];
    repaired.data.emotionalType = "rompue-reparee";
    // The start date gives the relation its text; without it there would be nothing to place.
    repaired.data.dateDebut = "1990";
    const std::vector<NodePtr> two{makeNode(a), makeNode(b)};
    const auto drawn = drawLink(repaired, {}, Geometry(two), {makeLink(repaired)}, DrawTarget::exportDrawing);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->texts.size(), 1u);
    // The height is read from the drawn line rather than written down, so the check holds wherever
    // the relation is routed.
    const double lineY = drawn->body.front().points.front().y;
    // Baseline plus the halo (3) stays above the top of the curve.
    EXPECT_LT(drawn->texts[0].y + 3, lineY - 12 - 1);
}

TEST_F(ExportTest, AUnionOfOnePartnerShowsItsText) {
    PersonNode father = newPersonNode("p", "P", "", "homme");
    UnionNode u = newUnionNode("u");
    u.position = {150, 34};
    Link only = newCoupleLink("c", "p", "right", "u", "union-left");
    // Replaces the whole link data, so the date has to be set after it.
    only.data = linkDataFor("divorce");
    only.data.dateUnion = "1985";
    const std::vector<NodePtr> nodes{makeNode(father), makeNode(u)};
    const std::vector<LinkPtr> links{makeLink(only)};
    const auto r = exportDrawing(nodes, links);
    ASSERT_TRUE(r);
    EXPECT_NE(r->markup.find(">m 1985</text>"), std::string::npos);
    // Over the union point, and never the slashes of a separation.
    const auto drawn = drawLink(*links[0], {}, Geometry(nodes), links, DrawTarget::exportDrawing);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->texts.size(), 1u);
    // The text is centred on the union point, 150 + 12 = 162.
    EXPECT_EQ(drawn->texts[0].x, 162);
    EXPECT_TRUE(drawn->decor.empty());
}

namespace {

// Every straight piece of a drawn primitive, in drawing coordinates.
void collectPieces(const Primitive& p, Point at, std::vector<std::pair<Point, Point>>& out) {
    // Translations of nested groups add up: each level moves its origin by its own shift and hands
    // the sum to its children.
    const Point here = p.translate ? Point{at.x + p.translate->x, at.y + p.translate->y} : at;
    auto moved = [&](Point q) { return Point{q.x + here.x, q.y + here.y}; };
    // Curves are kept as a path and not as points, so they yield no pieces. A line with fewer than
    // two points yields none either.
    if (p.kind == Primitive::Kind::line || p.kind == Primitive::Kind::polyline) {
        for (std::size_t i = 1; i < p.points.size(); ++i) out.emplace_back(moved(p.points[i - 1]), moved(p.points[i]));
    }
    for (const auto& c : p.children) collectPieces(c, here, out);
}

// Starts the walk at the origin for a list of primitives; their order is kept.
std::vector<std::pair<Point, Point>> pieces(const std::vector<Primitive>& prims) {
    std::vector<std::pair<Point, Point>> out;
    for (const auto& p : prims) collectPieces(p, {}, out);
    return out;
}

// A short name for the test over the drawing code's own segmentCrossesBox, so whether touching an
// edge counts as crossing is decided there.
bool crossesBox(Point a, Point b, double left, double top, double right, double bottom) {
    return segmentCrossesBox(a, b, left, top, right, bottom);
}

// Like relation, but with free choice of the two persons and the link type. The handles are stored
// as right and left; twins set theirs to the top afterwards.
LinkPtr bondBetween(const std::string& id, const std::string& a, const std::string& b, const std::string& type,
                    const std::string& quality = "normale") {
    Link l;
    l.id = id;
    l.source = a;
    l.target = b;
    l.sourceHandle = "right";
    l.targetHandle = "left";
    l.data = linkDataFor(type);
    l.data.emotionalType = quality;
    return makeLink(l);
}

}  // namespace

TEST_F(ExportTest, ARowsSiblingBondOrRelationIsNoCoupleLine) {
    // Four siblings in a row, bonded by the first to the last over the two
    // between, and a relation between the first two.
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 4; ++i) {
        PersonNode p = newPersonNode("s" + std::to_string(i), "S", "", i % 2 == 0 ? "homme" : "femme");
        // With a box of 60 and a step of 120, a gap of 60 is left between neighbours.
        p.position = {i * 120.0, 0};
        p.metadata.identity.birthDate = "vers 1957";
        p.metadata.identity.isDeceased = true;
        p.metadata.identity.deathDate = "avant 2001";
        nodes.push_back(makeNode(p));
    }
    const std::vector<LinkPtr> links = {bondBetween("bond", "s0", "s3", "germain"),
                                        bondBetween("rel", "s0", "s1", "normal", "violence-physique")};
    // The couple line of the same two persons, for comparison.
    UnionNode u = newUnionNode("u");
    u.position = {168, 34};
    std::vector<NodePtr> withUnion = nodes;
    withUnion.push_back(makeNode(u));
    const std::vector<LinkPtr> couple = {makeLink(newCoupleLink("c", "s0", "right", "u", "union-left"))};
    const auto coupleDrawn = drawLink(*couple[0], {}, Geometry(withUnion), couple, DrawTarget::exportDrawing);
    ASSERT_TRUE(coupleDrawn);
    // The height of the couple line is taken from a drawn one, so the comparison keeps its meaning
    // if that height is ever changed.
    const double coupleHeight = coupleDrawn->body.front().points.front().y;

    const auto deco = computeDecorations(nodes, links);
    const Geometry geometry(nodes);
    for (const auto& l : links) {
        const auto it = deco.find(l->id);
        // A link that needs no shift has no decoration stored and is drawn with a default one.
        const auto drawn = drawLink(*l, it == deco.end() ? LinkDecoration{} : it->second, geometry, links,
                                    DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        const auto segs = pieces(drawn->body);
        ASSERT_FALSE(segs.empty());
        bool overTheRow = false;
        for (const auto& [a, b] : segs) {
            // No piece lies on the couple line's height, none crosses a third
            // person's box, and none runs through the year labels (the band
            // 26 over the boxes, where even stacked labels stand).
            EXPECT_FALSE(a.y == coupleHeight && b.y == coupleHeight) << l->id;
            for (int i = 0; i < 4; ++i) {
                const std::string id = "s" + std::to_string(i);
                const double x = i * 120.0;
                // The two ends are left out, because the link has to enter their boxes to reach
                // the outlines.
                if (id != l->source && id != l->target) {
                    EXPECT_FALSE(crossesBox(a, b, x, 0, x + 60, 60)) << l->id << " through " << id;
                }
                // Birth label left of the drop, death label right of it.
                EXPECT_FALSE(crossesBox(a, b, x, -26, x + 27, -2)) << l->id << " over birth of " << id;
                // Between the two label boxes a strip from x + 27 to x + 33 stays free. The drop
                // into the top of a symbol comes down there, at x + 30.
                EXPECT_FALSE(crossesBox(a, b, x + 33, -14, x + 60, -2)) << l->id << " over death of " << id;
            }
            // One piece wholly above the labels is enough to show that the link runs over the row.
            if (a.y < -26 && b.y < -26) overTheRow = true;
        }
        EXPECT_TRUE(overTheRow) << l->id;
        // A directed relation's arrowhead ends a drop, short of the outline.
        for (const auto& p : drawn->body) {
            if (p.style.markerEnd) {
                // The outline's top lies at 5, so the tip has to stop above it.
                EXPECT_LT(p.points.back().y, 5) << l->id;
            }
        }
    }
    // The drawing takes in the bars over the row.
    const auto r = exportDrawing(nodes, links);
    ASSERT_TRUE(r);
    // The drawing must reach up to -58 at least, which takes in the second lane 20 above the first
    // and the stroke.
    EXPECT_LE(r->drawing.top, -36 - 20 - 2);
    // The two overlap: the narrower bar takes the next lane up.
    EXPECT_EQ(deco.at("rel").siblingStagger, 20);
    // Sibship and relation have their own legend signs, no union's.
    const auto entries = legendEntries(nodes, links, false);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "fratrie"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "relation"), entries.end());
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "union-filiation"), entries.end());
}

TEST_F(ExportTest, ALoneParentsChildrenLineStartsUnderTheSymbolAndName) {
    // A father with two unions of one partner each (a half-brother added on
    // his side): the layout puts the first union point inside his square.
    PersonNode father = newPersonNode("p", "Paul", "", "homme");
    father.position = {44, -230};
    UnionNode inside = newUnionNode("u1");
    // The centre of this point is 62 + 12 = 74 and -184, the middle of the father's box in x and
    // well inside it in y.
    inside.position = {62, -196};
    UnionNode beside = newUnionNode("u2");
    // This one has its centre at 116, 12 to the right of the box that ends at 104.
    beside.position = {104, -196};
    PersonNode first = newPersonNode("c1", "Camille", "", "homme");
    PersonNode second = newPersonNode("c2", "Hugo", "", "homme");
    second.position.x = 130;
    const std::vector<NodePtr> nodes{makeNode(father), makeNode(inside), makeNode(beside), makeNode(first),
                                     makeNode(second)};
    const std::vector<LinkPtr> links{makeLink(newCoupleLink("m1", "p", "right", "u1", "union-left")),
                                     makeLink(newCoupleLink("m2", "p", "right", "u2", "union-left")),
                                     makeLink(newFiliationLink("f1", "u1", "union-children", "c1")),
                                     makeLink(newFiliationLink("f2", "u2", "union-children", "c2"))};
    const Geometry geometry(nodes);
    for (const char* id : {"f1", "f2"}) {
        // The result of the search is used unchecked, so an id in the list above must be one of
        // the links.
        const auto& l = *std::find_if(links.begin(), links.end(), [&](const LinkPtr& x) { return x->id == id; });
        const auto drawn = drawLink(*l, {}, geometry, links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        for (const auto& [a, b] : pieces(drawn->body)) {
            EXPECT_FALSE(crossesBox(a, b, 44, -230, 104, -170)) << id << " through the symbol";
            // The name «Paul», 11 px, centred under the symbol.
            EXPECT_FALSE(crossesBox(a, b, 74 - 12, -230 + 64, 74 + 12, -230 + 78)) << id << " through the name";
        }
    }
    // The union point beside the symbol keeps its line from the union centre.
    const auto besideLine = drawLink(*links[3], {}, geometry, links, DrawTarget::exportDrawing);
    ASSERT_TRUE(besideLine);
    EXPECT_EQ(besideLine->body.front().points.front(), (Point{116, -184}));
}

namespace {

// Whether two axis-parallel or oblique segments lie on one line over a stretch.
bool overlapOnALine(Point a, Point b, Point c, Point d) {
    // Both cross products are zero when c and d lie on the line through a and b; the small
    // tolerance takes up rounding.
    const double cross1 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const double cross2 = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
    if (std::fabs(cross1) > 1e-6 || std::fabs(cross2) > 1e-6) return false;
    // The overlap is measured along the axis on which the segment is longer, so that an upright
    // piece is not projected to a single value.
    const bool alongX = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
    auto at = [&](Point p) { return alongX ? p.x : p.y; };
    const double lo = std::max(std::min(at(a), at(b)), std::min(at(c), at(d)));
    const double hi = std::min(std::max(at(a), at(b)), std::max(at(c), at(d)));
    // A shared end or a crossing does not count, since the overlap has to be longer than 1. From 0
    // to 10 and from 5 to 20 on one line share 5 and count; from 0 to 10 and from 10 to 20 share
    // nothing.
    return hi - lo > 1;
}

}  // namespace

TEST_F(ExportTest, RelationsAcrossRowsFaceEachOtherAndGoAroundThirdPersons) {
    // A mother over her daughter, and persons beside them in both rows.
    struct Case {
        const char* name;
        Point from, to;             // the two persons (from is the link's source)
        std::vector<Point> others;  // third persons
        const char* sourceHandle;
        const char* targetHandle;
    };
    // The cases vary where the second person stands and which sides are stored on the link.
    // Together they show that the stored sides do not force the line through a symbol or a name.
    const Case cases[] = {
        // Handles stored before a layout swapped the two sides.
        {"handles point away", {200, 0}, {0, 230}, {}, "right", "left"},
        {"bottom to top, straight below", {0, 0}, {0, 230}, {}, "bottom", "top"},
        {"a person between on the lower row", {0, 0}, {300, 230}, {{150, 230}, {120, 0}}, "bottom", "top"},
        {"a person right under the upper one", {0, 0}, {240, 230}, {{0, 230}, {120, 230}}, "bottom", "top"},
        {"lower one first", {300, 230}, {0, 0}, {{150, 230}}, "top", "bottom"},
    };
    for (const Case& c : cases) {
        std::vector<NodePtr> nodes;
        PersonNode a = newPersonNode("a", "Anne-Marie", "Dupont", "femme");
        a.position = {c.from.x, c.from.y};
        PersonNode b = newPersonNode("b", "Bérénice", "Dupont", "femme");
        b.position = {c.to.x, c.to.y};
        nodes.push_back(makeNode(a));
        nodes.push_back(makeNode(b));
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            // The third persons are named too, because the line has to keep off the name under a
            // symbol as well as the symbol.
            PersonNode o = newPersonNode("o" + std::to_string(i), "Other", "", "homme");
            o.position = {c.others[i].x, c.others[i].y};
            nodes.push_back(makeNode(o));
        }
        Link l;
        l.id = "rel";
        l.source = "a";
        l.target = "b";
        l.sourceHandle = c.sourceHandle;
        l.targetHandle = c.targetHandle;
        l.data = linkDataFor("normal");
        l.data.emotionalType = "proche";
        l.data.dateDebut = "1990";
        const std::vector<LinkPtr> links{makeLink(l)};
        const auto drawn = drawLink(*links[0], {}, Geometry(nodes), links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn) << c.name;
        EXPECT_EQ(drawn->texts.size(), 1u) << c.name;
        for (const auto& [p, q] : pieces(drawn->body)) {
            for (const Point o : c.others) {
                EXPECT_FALSE(crossesBox(p, q, o.x, o.y, o.x + 60, o.y + 60)) << c.name;
                // The name band lies from 64 to 78 under the top of the box and is taken 6 wider
                // than the symbol on both sides.
                EXPECT_FALSE(crossesBox(p, q, o.x - 6, o.y + 64, o.x + 66, o.y + 78)) << c.name << ": a name";
            }
            for (const Point e : {c.from, c.to}) {
                // Into an end's box only as far as its outline, never across
                // the symbol's middle or its name (two 8-character lines).
                EXPECT_FALSE(crossesBox(p, q, e.x + 14, e.y + 14, e.x + 46, e.y + 46)) << c.name << ": an end";
                EXPECT_FALSE(crossesBox(p, q, e.x + 6, e.y + 64, e.x + 54, e.y + 78)) << c.name << ": its name";
            }
        }
    }

    // Mother and daughter with the daughter's line of descent: the relation
    // never lies on it.
    PersonNode mother = newPersonNode("m", "M", "", "femme");
    UnionNode u = newUnionNode("u");
    // The union stands beside the mother with its centre at 90, 46, so the line of descent has to
    // come back to the daughter's centre at x 30. The relation ends at the same symbol, which is
    // where the two could fall together.
    u.position = {78, 34};
    PersonNode child = newPersonNode("c", "C", "", "femme");
    child.position = {0, 230};
    const std::vector<NodePtr> family{makeNode(mother), makeNode(u), makeNode(child)};
    Link close;
    close.id = "close";
    close.source = "m";
    close.target = "c";
    close.sourceHandle = "bottom";
    close.targetHandle = "top";
    close.data = linkDataFor("normal");
    close.data.emotionalType = "proche";
    const std::vector<LinkPtr> links{makeLink(newCoupleLink("cm", "m", "right", "u", "union-left")),
                                     makeLink(newFiliationLink("f", "u", "union-children", "c")), makeLink(close)};
    const Geometry geometry(family);
    const auto descent = drawLink(*links[1], {}, geometry, links, DrawTarget::exportDrawing);
    const auto relation = drawLink(*links[2], {}, geometry, links, DrawTarget::exportDrawing);
    ASSERT_TRUE(descent && relation);
    for (const auto& [p, q] : pieces(relation->body)) {
        // Each piece of one is compared with each piece of the other; crossings are allowed,
        // shared stretches are not.
        for (const auto& [r, s] : pieces(descent->body)) {
            EXPECT_FALSE(overlapOnALine(p, q, r, s)) << p.x << "," << p.y << " " << q.x << "," << q.y;
        }
    }
}

namespace {

struct Box {
    double left, top, right, bottom;
};

// The box of a text of the drawing, at the estimated width (5.99 units per
// character at 11 px, scaled to its size), from its baseline up one size.
Box textBox(const Primitive& t, Point at) {
    const double w = estimatedTextWidth(t.text) * t.style.fontSize / 11;
    const double x = at.x + t.x;
    // The anchor says which point of the text x stands for: its start, its end or its middle.
    const double left = t.style.anchor == Style::Anchor::start ? x
                        : t.style.anchor == Style::Anchor::end ? x - w
                                                               : x - w / 2;
    // The top is one font size above the baseline, and 2 are added below it for letters that reach
    // under the line.
    return {left, at.y + t.y - t.style.fontSize, left + w, at.y + t.y + 2};
}

}  // namespace

TEST_F(ExportTest, LinesIntoTheSymbolsTopPassBetweenTheYearLabels) {
    // Children with long year labels under one union, bonded as a sibship too.
    struct Dates {
        const char* birth;
        const char* death;
    };
    // Mixes years with a word in front, a full date and a person without a death, so the labels
    // differ in width and number.
    const Dates dates[] = {{"vers 1957", ""}, {"avant 1980", "après 2001"}, {"1957-03-02", "avant 2020"},
                           {"vers 1920", "vers 1990"}};
    UnionNode u = newUnionNode("u");
    u.position = {168, -184};
    std::vector<NodePtr> nodes{makeNode(u)};
    std::vector<LinkPtr> links;
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        PersonNode c = newPersonNode("c" + std::to_string(i), "C", "", i % 2 ? "femme" : "homme");
        c.position = {static_cast<double>(i) * 120, 0};
        c.metadata.identity.birthDate = dates[i].birth;
        c.metadata.identity.deathDate = dates[i].death;
        // Only a person with a death date is marked as dead, so the first child gets no cross and
        // no second label.
        c.metadata.identity.isDeceased = dates[i].death[0] != '\0';
        nodes.push_back(makeNode(c));
        links.push_back(makeLink(newFiliationLink("f" + std::to_string(i), "u", "union-children", c.id)));
    }
    links.push_back(bondBetween("bond", "c0", "c3", "germain"));
    // Relations over the row, the deepest zigzags among them.
    links.push_back(bondBetween("r1", "c0", "c2", "normal", "proche-conflictuelle"));
    links.push_back(bondBetween("r2", "c1", "c3", "normal", "fusionnelle-conflictuelle"));
    links.push_back(bondBetween("r3", "c2", "c3", "normal", "conflictuelle"));
    const auto r = exportDrawing(nodes, links);
    ASSERT_TRUE(r);
    std::vector<Box> labels;
    std::vector<std::pair<Point, Point>> lines;
    // The export puts persons in translated groups and marks links by their first attribute, which
    // is how labels and lines are told apart here.
    for (const auto& p : r->drawing.content) {
        if (p.translate) {
            for (const auto& c : p.children) {
                // Year labels are recognised by their size and by standing left or right of the
                // drop; a centred text of the same size is something else.
                if (c.kind == Primitive::Kind::text && c.style.fontSize == kYearLabelSize &&
                    c.style.anchor != Style::Anchor::middle) {
                    labels.push_back(textBox(c, *p.translate));
                }
            }
        } else if (!p.attributes.empty() && p.attributes[0].first == "data-edge") {
            for (const auto& piece : pieces({p})) lines.push_back(piece);
        }
    }
    // Four births and three deaths. The count also shows that the filter above found the labels,
    // since the loops below would pass on an empty list.
    EXPECT_EQ(labels.size(), 7u);
    // Every label stands inside the view box.
    for (const Box& b : labels) {
        EXPECT_GE(b.left, r->drawing.left);
        EXPECT_LE(b.right, r->drawing.left + r->drawing.width);
    }
    // Nor do the labels of neighbours run into each other.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const Box& p = labels[i];
            const Box& q = labels[j];
            // Two boxes overlap when they do so in both directions; boxes that merely touch are
            // allowed.
            EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) << i << " " << j;
        }
    }
    for (const auto& [a, b] : lines) {
        for (const Box& box : labels) {
            EXPECT_FALSE(crossesBox(a, b, box.left, box.top, box.right, box.bottom))
                << a.x << "," << a.y << " " << b.x << "," << b.y;
        }
    }
}

TEST_F(ExportTest, SeparationMarksStayOnTheCoupleLineClearOfTheTrunkAndText) {
    for (const char* type : {"separation", "divorce"}) {
        PersonNode man = newPersonNode("h", "H", "", "homme");
        PersonNode woman = newPersonNode("f", "F", "", "femme");
        woman.position.x = 120;
        UnionNode u = newUnionNode("u");
        // The point's centre is 90, 46. The child's centre is at 90 too, so the trunk drops
        // straight down from the middle of the couple line.
        u.position = {78, 34};
        PersonNode child = newPersonNode("c", "C", "");
        child.position = {60, 230};
        const std::vector<NodePtr> nodes{makeNode(man), makeNode(woman), makeNode(u), makeNode(child)};
        Link left = newCoupleLink("l", "h", "right", "u", "union-left");
        Link right = newCoupleLink("r", "f", "left", "u", "union-right");
        left.data = right.data = linkDataFor(type);
        // The dates are written on the right link alone, which is the one drawn and examined
        // below.
        right.data.dateUnion = "1975";
        right.data.dateSeparation = "1985";
        const std::vector<LinkPtr> links{makeLink(left), makeLink(right),
                                         makeLink(newFiliationLink("d", "u", "union-children", "c"))};
        const Geometry geometry(nodes);
        const auto drawn = drawLink(*links[1], {}, geometry, links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        ASSERT_FALSE(drawn->decor.empty()) << type;
        ASSERT_FALSE(drawn->texts.empty()) << type;
        // With several lines of text the last one is the lowest, so it is the one the marks could
        // run into.
        const Primitive& t = drawn->texts.back();
        const double textBottom = t.y + 3 + 3;  // descenders and halo
        for (const auto& [a, b] : pieces(drawn->decor)) {
            // Off the trunk at x 90, between the partners' outlines, under the text.
            EXPECT_GT(std::min(std::fabs(a.x - 90), std::fabs(b.x - 90)), 4) << type;
            EXPECT_GT(std::min(a.x, b.x), 60) << type;
            EXPECT_LT(std::max(a.x, b.x), 120) << type;
            EXPECT_GT(std::min(a.y, b.y), textBottom) << type;
            // With this and the next check one end lies above the couple line and the other below
            // it, so the mark really cuts the line.
            EXPECT_LT(std::min(a.y, b.y), 46) << type;
            EXPECT_GT(std::max(a.y, b.y), 46) << type;
        }
    }
}

TEST_F(ExportTest, AChildsQualityMarksItsOwnPipeAlone) {
    UnionNode u = newUnionNode("u");
    // The union's centre is at 90 and the two children's centres are at 30 and 150, so a piece at
    // x 30 belongs to the first child alone.
    u.position = {78, -184};
    PersonNode first = newPersonNode("a", "A", "");
    PersonNode second = newPersonNode("b", "B", "");
    second.position.x = 120;
    const std::vector<NodePtr> nodes{makeNode(u), makeNode(first), makeNode(second)};
    for (const char* quality : {"conflictuelle", "proche", "violence-physique", "distante"}) {
        Link own = newFiliationLink("fa", "u", "union-children", "a");
        own.data.emotionalType = quality;
        const std::vector<LinkPtr> links{makeLink(own), makeLink(newFiliationLink("fb", "u", "union-children", "b"))};
        const auto drawn = drawLink(*links[0], {}, Geometry(nodes), links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        bool coloured = false;
        for (const auto& p : drawn->body) {
            // Walks the points directly and not through pieces(), because the style of the
            // primitive they belong to is needed as well.
            for (std::size_t i = 1; i < p.points.size(); ++i) {
                const Point a = p.points[i - 1], b = p.points[i];
                // The trunk and the bar are shared with the second child, whose link has no such
                // quality; they must keep the plain ink and a width of 2.
                const bool ownPipe = a.x == 30 && b.x == 30;
                if (!ownPipe) {
                    EXPECT_EQ(p.style.stroke, std::optional<std::string>(kInk)) << quality;
                    EXPECT_EQ(p.style.strokeWidth, 2) << quality;
                } else {
                    coloured = coloured || p.style.stroke != std::optional<std::string>(kInk);
                }
            }
        }
        // Without this check a drawing that ignored the quality altogether would pass.
        EXPECT_TRUE(coloured) << quality;
    }
}

TEST_F(ExportTest, TwinsSignAndLegendIconsKeepTheirInk) {
    PersonNode a = newPersonNode("a", "A", "");
    PersonNode b = newPersonNode("b", "B", "");
    b.position.x = 120;
    const std::vector<NodePtr> nodes{makeNode(a), makeNode(b)};
    for (const char* type : {"jumeaux", "jumeaux-mono"}) {
        for (const char* quality : {"fusionnelle", "distante", "violence-physique"}) {
            Link l = *bondBetween("t", "a", "b", type, quality);
            l.sourceHandle = l.targetHandle = "top";
            // A direction is set so that the violence quality would ask for an arrowhead; the
            // twins' sign must still have none.
            l.data.direction = "aToB";
            const std::vector<LinkPtr> links{makeLink(l)};
            const auto drawn = drawLink(*links[0], {}, Geometry(nodes), links, DrawTarget::exportDrawing);
            ASSERT_TRUE(drawn);
            // The sign may be split between body and decor, so both lists are checked.
            for (const auto* part : {&drawn->body, &drawn->decor}) {
                for (const auto& p : *part) {
                    EXPECT_EQ(p.style.stroke, std::optional<std::string>(kInk)) << type << " " << quality;
                    EXPECT_EQ(p.style.strokeWidth, 2) << type << " " << quality;
                    EXPECT_FALSE(p.style.markerEnd || p.style.markerStart) << type << " " << quality;
                }
            }
        }
    }
    // legendIcon writes the icon's width here; this test has no use for the value.
    double w = 0;
    const auto death = legendIcon("deces", w);
    ASSERT_EQ(death.size(), 3u);
    // The two strokes are the diagonals of a square of 16, from 6 to 22 across and from 5 to 21
    // down.
    EXPECT_EQ(death[1].points, (std::vector<Point>{{6, 5}, {22, 21}}));
    EXPECT_EQ(death[2].points, (std::vector<Point>{{22, 5}, {6, 21}}));
    const auto event = legendIcon("evt:" + std::string(kEventCategories[0].cle), w);
    ASSERT_EQ(event.size(), 2u);
    EXPECT_EQ(event[1].x, 14);
    EXPECT_EQ(event[1].y, 18);
    EXPECT_EQ(event[1].style.fontSize, 13);
}

TEST_F(ExportTest, SmallerSignsStayInsideAndPointTrue) {
    // The assigned-gender square stays inside a diamond: every corner within
    // the diamond's inner edge (its outline half-width 1.25 inside).
    PersonNode unknown = newPersonNode("x", "X", "", "");
    unknown.metadata.identity.genderHistory = "assigne-homme";
    const auto symbol = personSymbol(unknown);
    ASSERT_EQ(symbol.size(), 2u);
    const Primitive& inner = symbol[1];
    ASSERT_EQ(inner.kind, Primitive::Kind::rect);
    // Tries the four corners. Half a stroke of 1.25, measured square to the side, adds 1.25 × √2 ≈
    // 1.77 to |dx| + |dy|, and it is counted once for each outline. The corner sum must therefore
    // stay under 25 − 3.54 = 21.46, a half side of less than about 10.7.
    for (const double x : {inner.x, inner.x + inner.width}) {
        for (const double y : {inner.y, inner.y + inner.height}) {
            // Corner plus half the inner stroke, against the diamond less half its stroke.
            EXPECT_LT(std::fabs(x - 30) + std::fabs(y - 30) + 1.25 * std::sqrt(2.0), 25 - 1.25 * std::sqrt(2.0));
        }
    }
    // A violence drawn as a zigzag ends straight along its line, short of the
    // outline, so its head points at the person.
    LinkData violence = linkDataFor("normal");
    violence.emotionalType = "violence-physique";
    for (const char* direction : {"aToB", "bToA", "mutuelle"}) {
        violence.direction = direction;
        const auto parts = styledSegment({0, 0}, {200, 0}, resolveLinkStyle(violence), DrawTarget::exportDrawing);
        ASSERT_EQ(parts.size(), 1u);
        const auto& pts = parts[0].points;
        // The last piece has to be level, because the head takes its direction from it, and it
        // must stop at least 3 before the end at 200.
        if (parts[0].style.markerEnd) {
            EXPECT_EQ(pts[pts.size() - 2].y, 0) << direction;
            EXPECT_LE(pts.back().x, 197) << direction;
        }
        // The same at the other end, where the head belongs to the first piece; a mutual violence
        // passes through both checks.
        if (parts[0].style.markerStart) {
            EXPECT_EQ(pts[1].y, 0) << direction;
            EXPECT_GE(pts.front().x, 3) << direction;
        }
    }
}

TEST_F(ExportTest, TwinsLeaveTheirSibshipsBarFromOnePoint) {
    UnionNode u = newUnionNode("u");
    // The centre is at 90, and so is the middle between the twins, whose centres are at 30 and
    // 150. The third child's centre is at 270.
    u.position = {78, -184};
    PersonNode first = newPersonNode("a", "A", "");
    PersonNode second = newPersonNode("b", "B", "");
    second.position.x = 120;
    PersonNode third = newPersonNode("c", "C", "");
    third.position.x = 240;
    const std::vector<NodePtr> nodes{makeNode(u), makeNode(first), makeNode(second), makeNode(third)};
    for (const char* type : {"jumeaux", "jumeaux-mono"}) {
        Link twins = *bondBetween("t", "a", "b", type);
        twins.sourceHandle = twins.targetHandle = "top";
        const std::vector<LinkPtr> links{makeLink(newFiliationLink("fa", "u", "union-children", "a")),
                                         makeLink(newFiliationLink("fb", "u", "union-children", "b")),
                                         makeLink(newFiliationLink("fc", "u", "union-children", "c")),
                                         makeLink(twins)};
        const Geometry geometry(nodes);
        // The aids hold a pointer to this index, so it must live as long as they are used.
        const PartnerLinks index(links);
        LinkDrawAids aids;
        aids.partners = &index;
        std::vector<std::vector<Point>> lines;
        for (const auto& l : links) {
            const auto drawn = drawLink(*l, {}, geometry, links, DrawTarget::exportDrawing, aids);
            ASSERT_TRUE(drawn);
            // The lines are stored in the order of the links: the first twin, the second, their
            // sibling, then the twins' sign.
            lines.push_back(drawn->body.front().points);
        }
        // Both twins' lines meet at one point of the bar, halfway between them.
        const Point meet{90, lines[0][1].y};
        // The second point of a child's line gives the height of the bar and the third is where
        // the line leaves it.
        EXPECT_EQ(lines[0][2], meet) << type;
        EXPECT_EQ(lines[1][2], meet) << type;
        // Their sibling keeps its own pipe straight down.
        EXPECT_EQ(lines[2][2].x, 270) << type;
        // The caret's apex is that point: it does not float over the twins.
        ASSERT_EQ(lines[3].size(), 3u);
        EXPECT_EQ(lines[3][1], meet) << type;
    }
}

TEST_F(ExportTest, ACoupleTextInANarrowGapKeepsOffBothOutlines) {
    // The gap is the distance between the two boxes. At 40 the text has 30 left after the clear
    // space of 2 and the halo of 3 on both sides, less than the 36 that six characters are
    // estimated to need.
    for (const double gap : {40.0, 60.0, 100.0}) {
        PersonNode man = newPersonNode("h", "H", "", "homme");
        PersonNode woman = newPersonNode("f", "F", "", "femme");
        woman.position.x = 60 + gap;
        UnionNode u = newUnionNode("u");
        // Takes off 12, half the size of a union point, so that its centre falls in the middle of
        // the gap.
        u.position = {60 + gap / 2 - 12, 34};
        const std::vector<NodePtr> nodes{makeNode(man), makeNode(woman), makeNode(u)};
        Link left = newCoupleLink("l", "h", "right", "u", "union-left");
        Link right = newCoupleLink("r", "f", "left", "u", "union-right");
        left.data = right.data = linkDataFor("divorce");
        right.data.dateUnion = "1975";
        right.data.dateDivorce = "1990";
        const std::vector<LinkPtr> links{makeLink(left), makeLink(right)};
        const auto drawn = drawLink(*links[1], {}, Geometry(nodes), links, DrawTarget::exportDrawing);
        ASSERT_TRUE(drawn);
        ASSERT_FALSE(drawn->texts.empty());
        for (const auto& t : drawn->texts) {
            // A squeezed text carries its own length; for the others the estimate is used.
            const double width = t.style.textLength.value_or(estimatedTextWidth(t.text));
            // Halo included, the text stays 2 clear of each outline.
            EXPECT_LE(t.x + width / 2 + 3, 60 + gap - 2) << gap << " " << t.text;
            EXPECT_GE(t.x - width / 2 - 3, 60 + 2) << gap << " " << t.text;
        }
    }
}

TEST_F(ExportTest, AHouseholdFrameKeepsOffAPersonWhoDoesNotLiveThere) {
    // Mother and son share a household; the father, 100 to the right of the
    // mother, does not. The example of two members alone keeps its 30.
    PersonNode mother = newPersonNode("m", "M", "", "femme");
    PersonNode son = newPersonNode("s", "S", "", "homme");
    son.position = {0, 230};
    PersonNode father = newPersonNode("f", "F", "", "homme");
    father.position = {100, 0};
    // Gives the father a year label, so that there is more than his symbol for the frame to keep
    // away from.
    father.metadata.identity.birthDate = "vers 1950";
    mother.metadata.household = son.metadata.household = "Foyer";
    const auto frames = householdFrames({makeNode(mother), makeNode(son), makeNode(father)});
    ASSERT_EQ(frames.size(), 1u);
    const auto& f = frames[0];
    // The father's symbol and labels (100 - 6 onwards) stay outside.
    EXPECT_LT(f.x + f.width, 94);
    // Members keep room around them.
    EXPECT_GE(f.x + f.width, 80 + 6);
    EXPECT_EQ(f.x, -30);
    EXPECT_EQ(f.y, -30);
    // The other three sides keep the usual 30; the son at 230 is 95 high with his name, so the
    // lower edge is at 355.
    EXPECT_EQ(f.y + f.height, 230 + 95 + 30);
}
