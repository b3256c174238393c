/*
 * Checks how blood kinship is derived from descent links and turned into marks. kinshipOf relates
 * two people and coupleKinship the partners of a union; consanguinityMark then weighs that result
 * against the link's setting, withKinshipMarks writes it into the links to be drawn, and
 * incestMark combines kinship with the quality of a link. Degrees are texts in the current
 * language, so the fixture sets French before each of its tests.
 */
#include <gtest/gtest.h>

#include "document/kinship.h"
#include "family_fixture.h"
#include "i18n/language.h"

using namespace genogram;
using namespace genogram::document;
using genogram::document::testing::Family;

namespace {

// Three generations: grandparents G1+G2, their children A (the patient's
// father) and B; the patient and a sister; B's child C and grandchild D.
struct Cousins {
    Family f;
    std::string father, mother, g1, g2, uncle, cousin, cousinChild, sister, halfSister;
    // The order matters, because a relative is added from a person who must already exist: the
    // cousin needs the uncle, and the cousin's child needs the cousin.
    Cousins() {
        father = f.add("pere", "patient");
        mother = f.add("mere", "patient");
        sister = f.add("soeur", "patient");
        g1 = f.add("pere", father);
        g2 = f.add("mere", father);
        uncle = f.add("frere", father);
        cousin = f.add("enfant", uncle);
        cousinChild = f.add("enfant", cousin);
        // Naming the mother as the shared parent leaves the father out, which sets this
        // half-sister apart from the full sister.
        halfSister = f.add("demi-soeur", "patient", {.sharedParentId = mother});
    }
};

}  // namespace

class KinshipTest : public ::testing::Test {
protected:
    // Set before each test, so one that stops while the language is English does not affect the
    // next.
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(KinshipTest, DegreesTable) {
    Cousins c;
    const auto& n = c.f.doc.nodes;
    const auto& e = c.f.doc.edges;
    struct Case {
        std::string a, b;
        const char* kind;
        const char* degree;
    };
    // Grandparent and grandchild appear in both orders and must give the same text. In the last
    // row the patient is two steps below the shared grandparents and the cousin's child three,
    // hence the gap of one generation.
    const Case cases[] = {
        {"patient", c.sister, "collaterale", "frère/sœur"},
        {"patient", c.halfSister, "collaterale", "demi-frère/sœur"},
        {"patient", c.father, "directe", "parent × enfant"},
        {c.g1, "patient", "directe", "grand-parent × petit-enfant"},
        {"patient", c.g2, "directe", "grand-parent × petit-enfant"},
        {"patient", c.uncle, "collaterale", "oncle/tante × neveu/nièce"},
        {"patient", c.cousin, "collaterale", "cousins germains"},
        {"patient", c.cousinChild, "collaterale", "cousins germains, une génération d'écart"},
    };
    for (const auto& k : cases) {
        const Kinship r = kinshipOf(k.a, k.b, n, e);
        EXPECT_TRUE(r.related) << k.degree;
        EXPECT_EQ(r.kind, k.kind) << k.degree;
        EXPECT_EQ(r.degree, k.degree);
    }
    // Being a couple does not make two people kin. Nor is a person their own relative, and an
    // unknown id gives no kinship rather than an error.
    EXPECT_FALSE(kinshipOf(c.father, c.mother, n, e).related);
    EXPECT_FALSE(kinshipOf("patient", "patient", n, e).related);
    EXPECT_FALSE(kinshipOf("patient", "ghost", n, e).related);

    i18n::setLanguage("en");
    // The degree is worded when kinshipOf is called, so it follows the language set at that
    // moment.
    EXPECT_EQ(kinshipOf("patient", c.cousin, n, e).degree, "first cousins");
    i18n::setLanguage("fr");
}

TEST_F(KinshipTest, SearchStopsAtTwelveGenerations) {
    // Two lines of descent from the patient, as deep as each other.
    Family f;
    std::string y = f.add("enfant", "patient", {.unionId = "nouvelle-union"});
    std::string z = f.add("enfant", "patient", {.unionId = "nouvelle-union"});
    // y and z start as children of the patient, one step down. Eleven more rounds put both twelve
    // steps below.
    for (int i = 0; i < 11; ++i) {
        y = f.add("enfant", y);
        z = f.add("enfant", z);
    }
    const Kinship twelve = kinshipOf(y, z, f.doc.nodes, f.doc.edges);
    EXPECT_TRUE(twelve.related);
    EXPECT_EQ(twelve.degree, "parenté éloignée");
    EXPECT_EQ(ancestorsOf(y, f.doc.nodes, f.doc.edges).back(),
              (std::pair<std::string, int>{"patient", 12}));
    // One more child in each line puts the patient thirteen steps up, beyond the search, and no
    // nearer common ancestor exists.
    y = f.add("enfant", y);
    z = f.add("enfant", z);
    EXPECT_FALSE(kinshipOf(y, z, f.doc.nodes, f.doc.edges).related);
}

TEST_F(KinshipTest, ConsanguinityMarks) {
    Cousins c;
    IdCounter ids(c.f.doc.nextId);
    c.f.apply(linkAsCouple("patient", c.cousin, c.f.doc.nodes, c.f.doc.edges, ids), ids);
    // Relies on the new union being the last node added to the document.
    const std::string u = c.f.doc.nodes.back()->id();
    const Kinship k = coupleKinship(u, c.f.doc.nodes, c.f.doc.edges);
    EXPECT_EQ(k.degree, "cousins germains");
    const auto marked = consanguinityMark("auto", k);
    EXPECT_TRUE(marked.marked);
    EXPECT_EQ(marked.source, "auto");
    // "off" hides the mark even though the partners are first cousins, and the source says so.
    EXPECT_FALSE(consanguinityMark("off", k).marked);
    EXPECT_EQ(consanguinityMark("off", k).source, "masquee");
    // "force" sets the mark without any kinship found, which is why there is no degree to show.
    const auto forced = consanguinityMark("force", Kinship{});
    EXPECT_TRUE(forced.marked);
    EXPECT_FALSE(forced.degree);
    EXPECT_EQ(forced.source, "manuelle");
    EXPECT_TRUE(consanguinityMark("bizarre", k).marked);  // unknown settings read as auto

    const auto drawn = withKinshipMarks(c.f.doc.nodes, c.f.doc.edges);
    int consanguineous = 0;
    for (const auto& l : drawn) {
        if (l->target == u) {
            EXPECT_EQ(l->data.members.extras.value("consanguineous", false), true);
            EXPECT_EQ(l->data.members.extras.value("consanguinityDegree", ""), "cousins germains");
            ++consanguineous;
        } else {
            EXPECT_FALSE(l->data.members.extras.contains("consanguineous"));
        }
    }
    // Both partner links of the new union must carry the mark; counting them catches a loop that
    // matched nothing.
    EXPECT_EQ(consanguineous, 2);
    // A single-partner union has no kinship and is marked only when forced.
    EXPECT_FALSE(coupleKinship(c.f.unionOf(c.uncle), c.f.doc.nodes, c.f.doc.edges).related);
}

TEST_F(KinshipTest, IncestMarkOnlyOnSexualViolenceBetweenBloodRelatives) {
    Cousins c;
    // Builds a loose link that is not added to the document; incestMark needs just its ends and
    // its quality, and finds the kinship in the nodes and links passed beside it.
    auto linkWith = [](std::string a, std::string b, const char* quality) {
        Link l;
        l.source = std::move(a);
        l.target = std::move(b);
        l.data = linkDataFor("normal");
        l.data.emotionalType = quality;
        return l;
    };
    const auto& n = c.f.doc.nodes;
    const auto& e = c.f.doc.edges;
    const IncestMark fatherDaughter =
        incestMark(linkWith(c.father, "patient", "violence-sexuelle"), n, e);
    EXPECT_TRUE(fatherDaughter.incest);
    EXPECT_EQ(fatherDaughter.degree, "parent × enfant");
    // Each of these two fails one condition: the parents are not blood relatives, and the second
    // link has another quality.
    EXPECT_FALSE(incestMark(linkWith(c.father, c.mother, "violence-sexuelle"), n, e).incest);
    EXPECT_FALSE(incestMark(linkWith(c.father, "patient", "violence-physique"), n, e).incest);
}
