// The laid-out drawing as a reader sees it: children's buses of different
// families never on top of each other, couple lines clear of other persons'
// symbols, children near their parents' union point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../../../bench/generated_family.h"
#include "../document/family_fixture.h"
#include "document/union_fields.h"
#include "notation/geometry.h"
#include "notation/layout_compaction.h"
#include "notation/layout.h"
#include "notation/layout_search.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"

using namespace genogram;
using namespace genogram::notation;
using document::testing::Family;

namespace {

// One union point's children's bus as drawn: its height and its stretch.
struct DrawnBus {
    std::string unionId;
    double y = 0, lo = 0, hi = 0;
};

// The drawn lines of a placed record: the buses by union point, and every
// couple line's points.
struct DrawnLines {
    std::map<std::string, DrawnBus> buses;
    std::vector<std::pair<const document::Link*, std::vector<Point>>> coupleLines;
    std::vector<std::pair<const document::Link*, std::vector<Point>>> childLines;  // from a union point
};

DrawnLines draw(const std::vector<document::NodePtr>& nodes, const std::vector<document::LinkPtr>& rawLinks) {
    const auto links = document::applyUnionFields(rawLinks);
    const Geometry geometry(nodes);
    const Decorations deco = computeDecorations(geometry, links);
    DrawnLines out;
    for (const auto& l : links) {
        const auto it = deco.find(l->id);
        const auto drawn = drawLink(*l, it == deco.end() ? LinkDecoration{} : it->second, geometry, links,
                                    DrawTarget::exportDrawing);
        if (!drawn || drawn->body.empty()) continue;
        const auto& pts = drawn->body.front().points;
        if (drawn->kind == "couple") out.coupleLines.emplace_back(l.get(), pts);
        if (drawn->kind != "child" || geometry.unionPoint(l->source) == nullptr) continue;
        out.childLines.emplace_back(l.get(), pts);
        if (pts.size() != 4 || pts[1].y != pts[2].y) continue;
        auto [bus, fresh] = out.buses.try_emplace(l->source, DrawnBus{l->source, pts[1].y, pts[1].x, pts[1].x});
        bus->second.lo = std::min({bus->second.lo, pts[1].x, pts[2].x});
        bus->second.hi = std::max({bus->second.hi, pts[1].x, pts[2].x});
        (void)fresh;
    }
    return out;
}

// Pairs of buses of different union points whose stretches overlap and whose
// heights are less than `apart` from each other.
std::vector<std::string> busesTooClose(const DrawnLines& d, double apart) {
    std::vector<std::string> out;
    for (auto a = d.buses.begin(); a != d.buses.end(); ++a) {
        for (auto b = std::next(a); b != d.buses.end(); ++b) {
            const DrawnBus &p = a->second, &q = b->second;
            const bool overlap = std::min(p.hi, q.hi) - std::max(p.lo, q.lo) > 1e-6;
            if (overlap && std::fabs(p.y - q.y) < apart) {
                out.push_back(p.unionId + " at " + std::to_string(p.y) + " and " + q.unionId + " at " +
                              std::to_string(q.y));
            }
        }
    }
    return out;
}

// The couple lines that pass through the symbol of a person other than their
// own (the symbol's box, 5 in from the 60-unit square).
std::vector<std::string> coupleLinesThroughOthers(const std::vector<document::NodePtr>& nodes, const DrawnLines& d) {
    std::vector<std::string> out;
    for (const auto& [link, pts] : d.coupleLines) {
        for (const auto& n : nodes) {
            const auto* p = n->person();
            if (p == nullptr || p->id == link->source) continue;
            const double x = p->position.x, y = p->position.y;
            for (std::size_t i = 1; i < pts.size(); ++i) {
                if (segmentCrossesBox(pts[i - 1], pts[i], x + 5, y + 5, x + 55, y + 55)) {
                    out.push_back(link->id + " through " + p->id);
                    break;
                }
            }
        }
    }
    return out;
}

// The children's lines from a union point whose trunk or bus passes through
// the symbol of a person (the last leg, down into the child, aside).
std::vector<std::string> childLinesThroughOthers(const std::vector<document::NodePtr>& nodes, const DrawnLines& d) {
    std::vector<std::string> out;
    for (const auto& [link, pts] : d.childLines) {
        for (const auto& n : nodes) {
            const auto* p = n->person();
            if (p == nullptr) continue;
            const double x = p->position.x, y = p->position.y;
            for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
                if (segmentCrossesBox(pts[i - 1], pts[i], x + 5, y + 5, x + 55, y + 55)) {
                    out.push_back(link->id + " through " + p->id);
                    break;
                }
            }
        }
    }
    return out;
}

std::vector<document::NodePtr> laidOut(const document::GenogramDocument& doc) {
    return layoutDiagram(doc.nodes, doc.edges, std::nullopt).places;
}

}  // namespace

// A half-sister from the father: her bus and her half-siblings' never run at
// nearly one height over the same stretch, wherever her mother stands.
TEST(LayoutDrawing, AHalfSistersBusRunsOnALaneOfItsOwn) {
    struct Case {
        const char* label;
        void (*build)(Family&, const std::string& father);
    };
    const Case cases[] = {
        {"one half-sister", [](Family& f, const std::string& father) {
             f.add("demi-soeur", "patient", {.sharedParentId = father});
         }},
        {"a half-sister and a brother", [](Family& f, const std::string& father) {
             f.add("frere", "patient");
             f.add("demi-soeur", "patient", {.sharedParentId = father});
         }},
        {"two half-siblings and two full ones", [](Family& f, const std::string& father) {
             f.add("frere", "patient");
             f.add("soeur", "patient");
             const std::string half = f.add("demi-soeur", "patient", {.sharedParentId = father});
             f.add("frere", half);
         }},
    };
    for (const auto& cs : cases) {
        Family f;
        const std::string father = f.add("pere", "patient");
        f.add("mere", "patient");
        cs.build(f, father);
        const DrawnLines d = draw(laidOut(f.doc), f.doc.edges);
        EXPECT_EQ(d.buses.size(), 2u) << cs.label;
        EXPECT_EQ(busesTooClose(d, 16), std::vector<std::string>{}) << cs.label;
    }
}

// Drawn from given places: a union point raised one lane (its partner's
// second union on the same side) hangs its bus over the same stretch as the
// first union's. Without lanes of their own the two buses ran 8 apart.
TEST(LayoutDrawing, ARaisedUnionsBusTakesItsOwnLane) {
    using namespace document;
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> links;
    auto person = [&](const std::string& id, double x, double y) {
        PersonNode p = newPersonNode(id, id, "");
        p.position = {x, y};
        nodes.push_back(makeNode(p));
    };
    auto unionAt = [&](const std::string& id, double x, double y) {
        UnionNode u = newUnionNode(id);
        u.position = {x, y};
        nodes.push_back(makeNode(u));
    };
    person("father", 0, -230);
    person("mother", 130, -230);
    person("second", 260, -230);
    unionAt("u1", 83, -196);  // between father and mother, on their line
    unionAt("u2", 148, -212);  // father and the second partner, one lane up
    person("a", -65, 0);
    person("b", 65, 0);
    person("c", 195, 0);
    links.push_back(makeLink(newFiliationLink("fa", "u1", "union-children", "a")));
    links.push_back(makeLink(newFiliationLink("fb", "u1", "union-children", "b")));
    links.push_back(makeLink(newFiliationLink("fc", "u2", "union-children", "c")));
    const DrawnLines d = draw(nodes, links);
    ASSERT_EQ(d.buses.size(), 2u);
    EXPECT_EQ(busesTooClose(d, 16), std::vector<std::string>{});
    // Neither bus climbs into the parents' names nor reaches the children's symbols.
    for (const auto& [id, bus] : d.buses) {
        EXPECT_GT(bus.y, -230 + 110) << id;
        EXPECT_LT(bus.y, -20) << id;
    }
}

// Many families of one band whose buses all overlap: each takes a height of
// its own, the lanes closer together when there are more than four (at
// least 4 apart for a score), still clear of the parents' names and of the
// couple lines raised over the children's row.
TEST(LayoutDrawing, ManyOverlappingBusesEachTakeAHeight) {
    using namespace document;
    for (int count : {2, 4, 5, 9, 14, 20}) {
        std::vector<NodePtr> nodes;
        std::vector<LinkPtr> links;
        for (int u = 0; u < count; ++u) {
            UnionNode un = newUnionNode("u" + std::to_string(u));
            un.position = {u * 10.0, -196};
            nodes.push_back(makeNode(un));
            PersonNode child = newPersonNode("c" + std::to_string(u), "C", "");
            child.position = {500.0 + u * 130, 0};
            nodes.push_back(makeNode(child));
            links.push_back(makeLink(newFiliationLink("f" + std::to_string(u), un.id, "union-children", child.id)));
        }
        const DrawnLines d = draw(nodes, links);
        ASSERT_EQ(d.buses.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(busesTooClose(d, count <= 5 ? 16 : count <= 14 ? 6 : 4), std::vector<std::string>{}) << count;
        for (const auto& [id, bus] : d.buses) {
            EXPECT_GE(bus.y, -230 + 60 + 50) << count << " " << id;
            EXPECT_LE(bus.y, -40) << count << " " << id;
        }
    }
}

// Generated families of a clinical size, laid out whole: no two buses of
// different union points overlap within 16 of each other's height, no couple
// line crosses another person's symbol, union points stand between their
// partners, persons of a row keep their gaps, and the same record always
// gives the same drawing.
TEST(LayoutDrawing, GeneratedFamiliesReadAsSeparateSibships) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const auto doc = generated::family(12 + seed % 4 * 8, seed);
        const auto places = laidOut(doc);
        EXPECT_EQ(places.size(), doc.nodes.size());
        const auto again = laidOut(doc);
        for (std::size_t i = 0; i < places.size() && i < again.size(); ++i) {
            EXPECT_EQ(document::nodePosition(*places[i]).x, document::nodePosition(*again[i]).x) << "seed " << seed;
        }
        const DrawnLines d = draw(places, doc.edges);
        EXPECT_EQ(busesTooClose(d, 16), std::vector<std::string>{}) << "seed " << seed;
        EXPECT_EQ(coupleLinesThroughOthers(places, d), std::vector<std::string>{}) << "seed " << seed;
        EXPECT_EQ(childLinesThroughOthers(places, d), std::vector<std::string>{}) << "seed " << seed;
        // Persons of a row keep the smallest gap between persons, union
        // points stand between their partners (pinned persons excepted: they
        // stay where the user put them).
        std::map<std::string, document::NodePtr> byId;
        std::map<double, std::vector<double>> rows;
        for (const auto& n : places) {
            byId[n->id()] = n;
            if (const auto* p = n->person(); p != nullptr && !p->metadata.pinned) rows[p->position.y].push_back(p->position.x);
        }
        for (auto& [y, xs] : rows) {
            std::sort(xs.begin(), xs.end());
            // (Partners with their union point between them stand 120 apart.)
            for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k] - xs[k - 1], 120) << "seed " << seed << " row " << y;
        }
        std::map<std::string, std::vector<const document::PersonNode*>> partners;
        for (const auto& l : doc.edges) {
            if (!document::isPartnerLink(*l) || !byId.count(l->source)) continue;
            if (const auto* p = byId[l->source]->person()) partners[l->target].push_back(p);
        }
        for (const auto& [u, ps] : partners) {
            if (ps.size() != 2 || ps[0]->metadata.pinned || ps[1]->metadata.pinned || ps[0]->position.y != ps[1]->position.y) continue;
            const double ux = document::nodePosition(*byId[u]).x + 12;
            const double lo = std::min(ps[0]->position.x, ps[1]->position.x) + 30, hi = std::max(ps[0]->position.x, ps[1]->position.x) + 30;
            EXPECT_TRUE(ux > lo && ux < hi) << "seed " << seed << " union " << u;
        }
    }
}

// Camille married Marc (divorced), then Karim, with a child. When Karim must
// stand beyond Marc, the later couple line runs over the row, clear of
// Marc's symbol and of the divorce text over the first couple's line, and
// the child's line still leaves from its parents' union point.
TEST(LayoutDrawing, ASecondCoupleLineRunsClearOfTheFirstPartner) {
    Family f;
    const std::string marc = f.add("conjoint", "patient");
    const std::string karim = f.add("conjoint", "patient");
    const std::string u1 = f.unionOf(marc), u2 = f.unionOf(karim);
    for (auto& l : f.doc.edges) {
        if (l->target == u1 && document::isPartnerLink(*l)) {
            document::Link copy = *l;
            copy.data.structuralType = "divorce";
            copy.data.eventLabel = "m 2001 — d 2009";
            l = document::makeLink(std::move(copy));
        }
    }
    const std::string child = f.add("enfant", karim, {.unionId = u2});
    // Both partners on one side: Karim, beyond Marc, then Camille, read left
    // to right as given (nobody on a mirrored side, whichever side the
    // layout itself would give each partner).
    LayoutContext c = makeLayoutContext(f.doc.nodes, f.doc.edges);
    std::fill(c.mirror.begin(), c.mirror.end(), 0);
    const InitialOrder base = initialOrder(c);
    Order order = base.order;
    auto at = [&](const std::string& id) { return c.indexOf(id); };
    order[0] = {at(karim), at(u2), at(marc), at(u1), at("patient")};
    const Placement placed = placeFromOrder(c, base, order);
    std::vector<document::NodePtr> nodes;
    for (std::size_t i = 0; i < f.doc.nodes.size(); ++i) {
        nodes.push_back(document::withPosition(f.doc.nodes[i], {placed.x[i], placed.y[i]}));
    }
    const DrawnLines d = draw(nodes, f.doc.edges);
    EXPECT_EQ(coupleLinesThroughOthers(nodes, d), std::vector<std::string>{});
    // The child's line drops from the raised line beside Marc, not through him.
    EXPECT_EQ(childLinesThroughOthers(nodes, d), std::vector<std::string>{});
    // Over the row: above every symbol and above the divorce text's line.
    const double raised = placed.y[static_cast<std::size_t>(at(u2))] + 12;
    EXPECT_LT(raised, 0);
    EXPECT_EQ(placed.y[static_cast<std::size_t>(at(u1))] + 12, 46);
    // The child hangs from the raised union point.
    ASSERT_TRUE(d.buses.count(u2) || placed.x[static_cast<std::size_t>(at(child))] + 30 == placed.x[static_cast<std::size_t>(at(u2))] + 12);
}

// How far children stand from under their parents, as the score reads it:
// nothing while each child is within its sibling row's reach (and 70 more)
// of the union point's centre; past that, in 110s, at most 65 a child.
TEST(LayoutDrawing, ChildrenFarFromTheirUnionPointCount) {
    struct Case {
        const char* label;
        double shift;     // the children's row moved sideways from under the union point
        int children;
        double expected;  // for all the children, in 110s
    };
    const Case cases[] = {
        {"an only child under its parents", 0, 1, 0},
        {"an only child beside its union point's line", 69, 1, 0},
        {"an only child 100 aside", 100, 1, 30.0 / 110},
        {"an only child far aside counts 65 at most", 2000, 1, 65.0 / 110},
        {"three children centred", 0, 3, 0},
        {"three children 100 aside: the farthest 30 past its reach", 100, 3, 30.0 / 110},
        {"three children 400 aside: 65 each", 400, 3, 3 * 65.0 / 110},
    };
    for (const auto& cs : cases) {
        Family f;
        const std::string partner = f.add("conjoint", "patient");
        const std::string u = f.unionOf(partner);
        std::vector<std::string> kids;
        for (int k = 0; k < cs.children; ++k) kids.push_back(f.add("enfant", "patient", {.unionId = u}));
        // The couple at 0 and 138, their union point's centre at 99; the
        // children 130 apart centred under it, then shifted.
        std::vector<document::NodePtr> nodes;
        for (const auto& n : f.doc.nodes) {
            const std::string& id = n->id();
            Point at{0, 0};
            if (id == partner) at = {138, 0};
            if (id == u) at = {87, 34};
            const auto k = std::find(kids.begin(), kids.end(), id);
            if (k != kids.end()) {
                const double i = static_cast<double>(k - kids.begin()) - (cs.children - 1) / 2.0;
                at = {99 - 30 + 130 * i + cs.shift, 230};
            }
            nodes.push_back(document::withPosition(n, {at.x, at.y}));
        }
        const LayoutMeasures m = layoutMeasures(nodes, f.doc.edges, {});
        EXPECT_NEAR(m.ecart, cs.expected, 1e-9) << cs.label;
    }
}

// The fit that slides a row's units toward their lines: as many lines
// straight as the gaps allow, the heavier wishes first.
TEST(LayoutCompaction, OrderedLeastDeviations) {
    using Wishes = std::vector<std::vector<std::pair<double, double>>>;
    struct Case {
        const char* label;
        Wishes wishes;
        std::vector<double> gap;
        std::optional<std::pair<double, double>> within;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"free: each at the median of its wishes", {{{0, 1}, {10, 1}, {400, 1}}, {{500, 1}}}, {130}, std::nullopt, {10, 500}},
        {"two wishing one place share the gap", {{{0, 1}}, {{0, 1}}}, {130}, std::nullopt, {-65, 65}},
        {"the heavier wish keeps its line straight", {{{0, 3}}, {{0, 1}}}, {130}, std::nullopt, {0, 130}},
        {"three children under one parent: the middle one under it", {{{0, 1}}, {{0, 1}}, {{0, 1}}}, {130, 130}, std::nullopt, {-130, 0, 130}},
        {"held within the row's extent", {{{0, 1}}, {{900, 1}}}, {130}, std::pair{10.0, 500.0}, {10, 500}},
    };
    for (const auto& cs : cases) {
        EXPECT_EQ(orderedLeastDeviations(cs.wishes, cs.gap, cs.within), cs.expected) << cs.label;
    }
    // An item without wishes between two: the gaps hold and the others' lines
    // are as straight as they can be (20 off in all, however shared).
    const auto x = orderedLeastDeviations({{{0, 1}}, {}, {{100, 1}}}, {60, 60});
    ASSERT_EQ(x.size(), 3u);
    EXPECT_GE(x[1] - x[0], 60);
    EXPECT_GE(x[2] - x[1], 60);
    EXPECT_DOUBLE_EQ(std::fabs(x[0]) + std::fabs(x[2] - 100), 20);
}
