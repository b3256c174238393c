#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "../document/family_fixture.h"
#include "notation/layout.h"

using namespace genogram;
using namespace genogram::notation;
using document::testing::Family;

namespace {

// The coordinate arrays in `at` are indexed like `c.ids`, so x() and y() first translate an id
// through c.indexOf. The ids must therefore belong to the document this context was built from.
struct Placed {
    LayoutContext c;
    InitialOrder base;
    Placement at;
    double x(const std::string& id) const { return at.x[static_cast<std::size_t>(c.indexOf(id))]; }
    double y(const std::string& id) const { return at.y[static_cast<std::size_t>(c.indexOf(id))]; }
    std::vector<std::string> row(int gen) const {
        std::vector<std::string> out;
        for (int i : base.order.at(gen)) out.push_back(c.ids[static_cast<std::size_t>(i)]);
        return out;
    }
};

// The stages depend on each other: the context indexes the nodes, the initial order arranges those
// indices by generation, and the placement reads both. The initial order is passed again as the
// order to place, so these tests see it without any reordering in between.
Placed place(const document::GenogramDocument& doc) {
    Placed p{makeLayoutContext(doc.nodes, doc.edges), {}, {}};
    p.base = initialOrder(p.c);
    p.at = placeFromOrder(p.c, p.base, p.base.order);
    return p;
}

// Nodes are replaced and not edited in place: the person is copied, changed and wrapped in a new
// node. The id must name a person, because the result of person() is dereferenced unchecked; an
// unknown id changes nothing.
void setPinned(Family& f, const std::string& id, double x, double y) {
    for (auto& n : f.doc.nodes) {
        if (n->id() == id) {
            document::PersonNode p = *n->person();
            p.metadata.pinned = true;
            p.position = {x, y};
            n = document::makeNode(std::move(p));
        }
    }
}

// Puts the same label on every partner link that ends at the union, so the result does not depend
// on which half of the couple is read.
void setCoupleLabel(Family& f, const std::string& unionId, const std::string& label) {
    for (auto& l : f.doc.edges) {
        if (l->target == unionId && document::isPartnerLink(*l)) {
            document::Link copy = *l;
            copy.data.eventLabel = label;
            l = std::make_shared<const document::Link>(std::move(copy));
        }
    }
}

}  // namespace

TEST(Layout, PatientAlone) {
    Family f;
    const auto p = place(f.doc);
    EXPECT_EQ(p.x("patient"), 0);
    EXPECT_EQ(p.y("patient"), 0);
}

// The union point stands 18 right of the middle between the parents: (0 + 138) / 2 + 18 = 87. The
// patient stays at 0 and is not pulled under that point.
TEST(Layout, FatherThenMother) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const std::string u = f.unionOf(father);
    const auto p = place(f.doc);
    EXPECT_EQ(p.x(father), 0);
    EXPECT_EQ(p.y(father), -230);
    EXPECT_EQ(p.x(u), 87);
    EXPECT_EQ(p.y(u), -196);
    EXPECT_EQ(p.x(mother), 138);
    EXPECT_EQ(p.y(mother), -230);
    EXPECT_EQ(p.x("patient"), 0);
    EXPECT_EQ(p.y("patient"), 0);
}

TEST(Layout, ChildrenOldestFirstOnBothSides) {
    Family f;
    const std::string partner = f.add("conjoint", "patient");
    // The later child is added first, so an order that merely followed insertion would fail the
    // check.
    const std::string late = f.add("enfant", "patient", {.birthDate = "1980"});
    const std::string early = f.add("enfant", "patient", {.birthDate = "1975"});
    auto p = place(f.doc);
    EXPECT_LT(p.x(early), p.x(late));

    // The partner's own parents sit on the mirrored side; their children are
    // ordered youngest first in the row so that the negated row reads oldest first.
    const std::string pf = f.add("pere", partner);
    const std::string sibLate = f.add("frere", partner, {.birthDate = "1990"});
    const std::string sibEarly = f.add("soeur", partner, {.birthDate = "1960"});
    p = place(f.doc);
    const auto& c = p.c;
    // Mirroring starts at the partner and spreads to the partner's father, while the patient's own
    // side stays unmirrored.
    EXPECT_TRUE(c.mirror[static_cast<std::size_t>(c.indexOf(partner))]);
    EXPECT_TRUE(c.mirror[static_cast<std::size_t>(c.indexOf(pf))]);
    EXPECT_FALSE(c.mirror[static_cast<std::size_t>(c.indexOf("patient"))]);
    EXPECT_LT(p.x(sibEarly), p.x(sibLate));
    (void)pf;
}

// The index person married a first cousin: the walk over the partner's side
// comes back through the grandparents to the father. Neither parent is
// mirrored, so the parents stand side by side and not a whole row apart.
TEST(Layout, CousinMarriageKeepsTheParentsTogether) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const std::string grandfather = f.add("pere", father);
    const std::string uncle = f.add("frere", father);
    const std::string cousin = f.add("enfant", uncle);
    f.add("soeur", cousin);
    f.add("frere", uncle);
    // The counter continues from the document's next id, so that the ids made for the new couple
    // do not collide with existing ones.
    document::IdCounter ids(f.doc.nextId);
    f.apply(document::linkAsCouple("patient", cousin, f.doc.nodes, f.doc.edges, ids), ids);
    const auto p = place(f.doc);
    const auto& c = p.c;
    auto mirrored = [&](const std::string& id) { return c.mirror[static_cast<std::size_t>(c.indexOf(id))] != 0; };
    // This has to hold before the rest means anything: without a mirrored cousin, the walk over
    // the partner's side would not have started there.
    ASSERT_TRUE(mirrored(cousin));
    EXPECT_TRUE(mirrored(grandfather)) << "the walk does reach the grandparents";
    EXPECT_FALSE(mirrored(father));
    EXPECT_FALSE(mirrored(mother));
    EXPECT_FALSE(mirrored(f.unionOf(father)));
    // Nobody stands between the two parents.
    const double left = std::min(p.x(father), p.x(mother)), right = std::max(p.x(father), p.x(mother));
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        // Only persons in the father's row count. Union points are skipped through isPerson, and
        // comparing y exactly is enough because the row is taken from the father's own coordinate.
        if (c.isPerson[i] && c.ids[i] != father && c.ids[i] != mother && p.at.y[i] == p.y(father)) {
            EXPECT_FALSE(p.at.x[i] > left && p.at.x[i] < right) << c.ids[i] << " stands between the parents";
        }
    }
}

// The father remarried: his two partners stand on the same side of him, the
// spans of the two couples overlap: the first union stays on the partners'
// line, the later one runs over the row, clear of the symbol of the partner
// standing between. The index person's two partners stand one on each side:
// the spans only touch and both unions stay on the first lane.
TEST(Layout, TwoPartnersOnOneSideUseTwoLanes) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const std::string second = f.add("conjoint", father);
    const std::string a = f.add("conjoint", "patient");
    const std::string b = f.add("conjoint", "patient");
    auto p = place(f.doc);
    const std::string um = f.unionOf(mother), us = f.unionOf(second);
    {
        // The father's row as [father, his first union, mother, second union, second partner].
        Placed q = place(f.doc);
        auto& row = q.base.order.at(q.c.generation[static_cast<std::size_t>(q.c.indexOf(father))]);
        row.clear();
        for (const auto& id : {father, um, mother, us, second}) row.push_back(q.c.indexOf(id));
        q.at = placeFromOrder(q.c, q.base, q.base.order);
        EXPECT_EQ(q.x(mother) < q.x(father), q.x(second) < q.x(father));
        EXPECT_EQ(q.y(um), q.y(father) + 34);
        EXPECT_EQ(q.y(us), q.y(father) - 44);
    }
    const std::string ua = f.unionOf(a), ub = f.unionOf(b);
    EXPECT_NE(p.x(a) < p.x("patient"), p.x(b) < p.x("patient"));
    EXPECT_EQ(p.y(ua), p.y(ub));
}

TEST(Layout, UnionDateReadsYears) {
    Family f;
    const std::string partner = f.add("conjoint", "patient");
    const std::string u = f.unionOf(partner);
    struct Case {
        const char* label;
        std::optional<int> year;
    };
    // Two-digit years are completed to a century: 05 becomes 2005 but 31 becomes 1931, so the
    // switch lies somewhere between them. In "19801" the first chunk is 1980 and the leftover 1
    // does not replace it.
    const Case cases[] = {
        {"m 12/05/1980", 1980},  // the four-digit year wins over 12 and 05
        {"m 87", 1987},
        {"m 05", 2005},
        {"m 31", 1931},
        {"sans date", std::nullopt},
        {"19801", 1980},  // chunks of at most four digits
    };
    for (const auto& cs : cases) {
        setCoupleLabel(f, u, cs.label);
        const auto c = makeLayoutContext(f.doc.nodes, f.doc.edges);
        EXPECT_EQ(unionDate(c, c.indexOf(u)), cs.year) << cs.label;
    }
    // A child's birth dates the union too.
    setCoupleLabel(f, u, "");
    // With the label emptied, the year can only come from the child, and it is read out of a full
    // date.
    f.add("enfant", "patient", {.birthDate = "12/05/2020"});
    const auto c = makeLayoutContext(f.doc.nodes, f.doc.edges);
    EXPECT_EQ(unionDate(c, c.indexOf(u)), 2020);
}

TEST(Layout, PinnedParentMovesOnlyNewChildren) {
    Family f;
    const std::string partner = f.add("conjoint", "patient");
    const std::string older = f.add("enfant", "patient", {.birthDate = "2010"});
    // Lay out once and keep the positions, as the editor stores them.
    auto first = place(f.doc);
    for (auto& n : f.doc.nodes) {
        const auto i = static_cast<std::size_t>(first.c.indexOf(n->id()));
        // Union points are skipped, so only persons carry a stored position into the second
        // layout.
        if (n->person() != nullptr) n = document::withPosition(n, {first.at.x[i], first.at.y[i]});
    }
    const double partnerX = first.x(partner);
    setPinned(f, partner, partnerX + 300, 0);
    // Added after the loop above, so this child has no position from the first layout.
    const std::string fresh = f.add("enfant", "patient", {.birthDate = "2015"});
    const auto again = place(f.doc);
    const auto plain = [&] {
        // The reference is the same family, new child included, with the partner unpinned. It
        // shows where everyone would stand without the pin.
        Family g = f;
        for (auto& n : g.doc.nodes) {
            if (n->id() == partner) {
                document::PersonNode copy = *n->person();
                copy.metadata.pinned = false;
                n = document::makeNode(std::move(copy));
            }
        }
        return place(g.doc);
    }();
    EXPECT_EQ(again.x(partner), partnerX + 300);
    // The shift is measured against the reference layout and not taken as 300, because adding the
    // second child may itself move the partner.
    const double diff = partnerX + 300 - plain.x(partner);
    EXPECT_EQ(again.x(fresh), plain.x(fresh) + diff);
    // The older child had a position and is not dragged along.
    EXPECT_LT(again.x(older), again.x(fresh));
    EXPECT_NE(again.x(older), plain.x(older) + diff);
}

TEST(Layout, PinnedFatherDoesNotDragTheFamily) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const auto before = place(f.doc);
    // The father moves 100 to the left within the parents' row, from 0 to -100, while the mother
    // has to keep her 138.
    setPinned(f, father, before.x(father) - 100, -230);
    const auto p = place(f.doc);
    EXPECT_EQ(p.x(father), before.x(father) - 100);
    EXPECT_EQ(p.x(mother), before.x(mother));
    // The only child follows its union point's centre when it is that close:
    // (−100 + 138) / 2 + 18 − 18 = 19.
    EXPECT_EQ(p.x("patient"), 19);
}

// Generated families: no two nodes of a row closer than the smallest gap,
// and the same input always gives the same positions.
TEST(Layout, GeneratedFamiliesKeepTheirDistances) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 rng(seed);
        Family f;
        std::vector<std::string> people{"patient"};
        const char* kinds[] = {"pere", "mere", "frere", "soeur", "conjoint", "enfant", "demi-frere"};
        for (int step = 0; step < 30; ++step) {
            // Taking the raw generator output modulo a size gives the same families with every
            // standard library, which the standard distributions do not promise.
            const std::string from = people[rng() % people.size()];
            const std::string kind = kinds[rng() % std::size(kinds)];
            const auto guard = document::relationGuard(kind, from, f.doc.nodes, f.doc.edges);
            // Relations that are refused, or that would need a further choice, are skipped. A
            // family can thus end with fewer than the 31 people that 30 successful steps would
            // give.
            if (guard.blocked || guard.choices) continue;
            document::IdCounter ids(f.doc.nextId);
            document::RelationRequest req;
            req.birthDate = std::to_string(1900 + static_cast<int>(rng() % 120));
            auto change = document::addRelation(kind, from, req, f.doc.nodes, f.doc.edges, ids);
            if (!change.ok()) continue;
            document::applyChange(f.doc, change.value(), ids);
            people.push_back(*change.value().newPersonId);
        }
        const auto p = place(f.doc);
        const auto q = place(f.doc);
        EXPECT_EQ(p.at.x, q.at.x) << seed;
        std::map<double, std::vector<double>> persons;
        for (std::size_t i = 0; i < p.c.ids.size(); ++i) {
            // A NaN would break the ordering that the sort below relies on, so the test stops here
            // first.
            ASSERT_TRUE(std::isfinite(p.at.x[i])) << seed;
            if (p.c.isPerson[i]) persons[p.at.y[i]].push_back(p.at.x[i]);
        }
        // Rows are grouped by their exact y. After sorting, comparing neighbours is enough to
        // cover every pair, and a row with one person passes without a comparison.
        for (auto& [y, xs] : persons) {
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k] - xs[k - 1], 60) << "seed " << seed << " row " << y;
        }
    }
}
