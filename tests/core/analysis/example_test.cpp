// The example record: its structure, how it lays out, and what its analysis
// was built to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "analysis/analysis.h"
#include "document/example_record.h"
#include "document/kinship.h"
#include "document/queries.h"
#include "i18n/language.h"
#include "notation/layout_search.h"

namespace genogram::document {
namespace {

// Builds the example record afresh in French for each test, so a test can read doc without
// depending on another one. The two helpers find people by first name and the union that two of
// them share, which keeps generated ids out of the tests.
class ExampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language must be set before the build, because the record's notes are written in the
        // language in use at that moment.
        i18n::setLanguage("fr");
        auto built = buildExample();
        // A fatal failure here leaves SetUp before value() is reached, and GoogleTest then skips
        // the test body.
        ASSERT_TRUE(built.ok()) << built.failure().key;
        doc = std::move(built).value();
    }
    // Returns the first match in node order. The pointer leads into doc, so it holds only while
    // the nodes are left alone. An unknown name gives nullptr, and the callers dereference the
    // result directly: use it with names the record contains.
    const PersonNode* named(std::string_view first) const {
        for (const auto& n : doc.nodes) {
            if (const auto* p = n->person(); p != nullptr && p->metadata.identity.firstName == first) return p;
        }
        return nullptr;
    }
    // Goes through the unions of a and returns the first that also has b as a partner. An empty
    // string means they share none, so callers check for it before using the id.
    std::string sharedUnion(std::string_view a, std::string_view b) const {
        const NodeIndex index(doc.nodes);
        for (const auto& u : unionsOf(named(a)->id, index, doc.edges)) {
            const auto partners = unionPartners(u, index, doc.edges);
            if (std::find(partners.begin(), partners.end(), named(b)->id) != partners.end()) return u;
        }
        return {};
    }
    GenogramDocument doc;
};

TEST_F(ExampleTest, Structure) {
    int persons = 0, withName = 0, unions = 0;
    for (const auto& n : doc.nodes) {
        if (const auto* p = n->person()) {
            ++persons;
            if (!p->metadata.identity.firstName.empty()) {
                ++withName;
                EXPECT_EQ(p->metadata.identity.lastName, "Exemple") << p->metadata.identity.firstName;
            } else {
                // A person without a first name must be one drawn with a life symbol, and has no
                // last name either. There are four: 32 persons less 28 named.
                EXPECT_FALSE(p->metadata.identity.lifeSymbol.empty());
                EXPECT_TRUE(p->metadata.identity.lastName.empty());
            }
        }
        if (n->unionPoint() != nullptr) ++unions;
    }
    EXPECT_EQ(persons, 32);
    EXPECT_EQ(withName, 28);
    EXPECT_EQ(unions, 10);

    std::map<std::string, int> byKind;
    for (const auto& l : doc.edges) {
        // The order of the branches sets the kind: partner and descent links are taken out first,
        // and only the rest are counted by their structural type. A descent link with no filiation
        // kind counts as "biologique".
        if (isPartnerLink(*l)) ++byKind["partner"];
        else if (isDescentLink(*l)) ++byKind["descent:" + l->data.filiationKind.value_or("biologique")];
        else ++byKind[std::string(l->data.structural())];
    }
    // The whole map is compared, so an unexpected kind fails as surely as a wrong count. The 20
    // partner links are two for each of the 10 unions.
    EXPECT_EQ(byKind, (std::map<std::string, int>{{"partner", 20},
                                                  {"descent:biologique", 20},
                                                  {"descent:adoption", 1},
                                                  {"descent:placement", 1},
                                                  {"normal", 15},
                                                  {"jumeaux", 1},
                                                  {"jumeaux-mono", 1},
                                                  {"germain", 1}}));
    // The stored counter must equal the one worked out from the ids present in the record.
    EXPECT_EQ(doc.nextId, counterAboveIds(doc));

    std::map<std::string, std::set<std::string>> households;
    for (const auto& n : doc.nodes) {
        // Groups first names by household. A person without a first name would add an empty string
        // to the set, so the comparison below also shows that no unnamed person belongs to a
        // household.
        if (const auto* p = n->person(); p != nullptr && !p->metadata.household.empty())
            households[p->metadata.household].insert(p->metadata.identity.firstName);
    }
    EXPECT_EQ(households, (std::map<std::string, std::set<std::string>>{
                              {"Foyer parental", {"Jean", "Marie"}},
                              {"Foyer de Camille", {"Camille", "Alex", "Noa", "Iris"}}}));
    EXPECT_TRUE(named("Camille")->metadata.isPatient);
    EXPECT_EQ(named("Camille")->id, "patient");
    EXPECT_EQ(named("Sasha")->metadata.identity.genderHistory, "assignee-femme");
}

// The half-sibling connector joins the father's two families, from Camille to Éric.
TEST_F(ExampleTest, HalfSiblingConnector) {
    // Counting the matches keeps the test from passing when the loop meets no such connector.
    int found = 0;
    for (const auto& l : doc.edges) {
        // The link has a direction: Camille is the source and Éric the target.
        if (l->data.structural() != "germain") continue;
        ++found;
        EXPECT_EQ(l->source, named("Camille")->id);
        EXPECT_EQ(l->target, named("Éric")->id);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(ExampleTest, CousinsMarriageAndIncestMark) {
    const auto u = sharedUnion("Théo", "Zoé");
    // Without a shared union the loop below would match no link and check nothing, so the test
    // stops here.
    ASSERT_FALSE(u.empty());
    for (const auto& l : doc.edges) {
        if (isPartnerLink(*l) && l->target == u) {
            // Both partners' links to the union must carry the mark, as each is checked on its
            // own.
            EXPECT_EQ(l->data.consanguinity, "force");
        }
    }
    const KinshipIndex kin(doc.nodes, doc.edges);
    // The kinship is worked out from the nodes and edges, apart from the mark stored on the links,
    // so the two are checked separately.
    const auto k = kin.coupleKinship(u);
    EXPECT_TRUE(k.related);
    EXPECT_EQ(k.degree, "cousins germains");
    for (const auto& l : doc.edges) {
        if (l->data.emotionalType == "violence-sexuelle") {
            EXPECT_TRUE(kin.incestMark(*l).incest);
        }
    }
}

TEST_F(ExampleTest, TextsInTheLanguageInUse) {
    i18n::setLanguage("en");
    auto built = buildExample();
    // French is restored before the first assertion, so an early exit from the test cannot leave
    // English set. The record already built keeps its English texts.
    i18n::setLanguage("fr");
    ASSERT_TRUE(built.ok());
    const auto& english = built.value();
    for (const auto& n : english.nodes) {
        const auto* p = n->person();
        if (p == nullptr || p->metadata.identity.firstName != "Henri") continue;
        EXPECT_EQ(p->metadata.clinicalNotes, "Paternal grandfather. Long-standing heart disease.");
    }
    for (const auto& l : english.edges) {
        if (isPartnerLink(*l) && !l->data.eventLabel.value_or("").empty()) {
            // The event label stays in French in the English record, unlike the clinical notes
            // checked above. Links with no label, or an empty one, are passed over.
            EXPECT_EQ(*l->data.eventLabel, "PACS puis mariage");
        }
    }
    // The language may change the texts but not the structure: both builds have as many nodes and
    // edges.
    EXPECT_EQ(english.nodes.size(), doc.nodes.size());
    EXPECT_EQ(english.edges.size(), doc.edges.size());
}

TEST_F(ExampleTest, LaysOutWithoutOverlaps) {
    const auto result = notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
    // The index is built on the placed nodes, so the positions read through it are those of the
    // layout. The links still come from doc and find their ends by id.
    const NodeIndex index(result.places);
    std::vector<const PersonNode*> persons;
    for (const auto& n : result.places) {
        if (const auto* p = n->person()) persons.push_back(p);
    }
    for (std::size_t i = 0; i < persons.size(); ++i) {
        // Starting at i + 1 takes each pair once and never compares a person with themselves.
        for (std::size_t j = i + 1; j < persons.size(); ++j) {
            const auto& a = persons[i]->position;
            const auto& b = persons[j]->position;
            // Two people overlap only when they are closer than 60 on both axes. Neighbours in a
            // row exactly 60 apart pass, and so do people in one column 60 apart in height.
            const bool overlap = std::abs(a.x - b.x) < 60 && std::abs(a.y - b.y) < 60;
            EXPECT_FALSE(overlap) << persons[i]->metadata.identity.firstName << " / "
                                  << persons[j]->metadata.identity.firstName;
        }
    }
    for (const auto& n : result.places) {
        const auto* u = n->unionPoint();
        if (u == nullptr) continue;
        const auto partners = unionPartners(u->id, index, doc.edges);
        // Both partners are read by position below, so a union with any other number of them ends
        // the test here.
        ASSERT_EQ(partners.size(), 2u) << u->id;
        // The union point (24 wide) stands between its partners' centres.
        const double ux = u->position.x + 12;
        // Positions are left edges: adding 30, half of a person's width of 60, gives the centre.
        // The partners may stand in either order, hence the min and max below.
        const double a = index.person(partners[0])->position.x + 30;
        const double b = index.person(partners[1])->position.x + 30;
        EXPECT_GT(ux, std::min(a, b)) << u->id;
        EXPECT_LT(ux, std::max(a, b)) << u->id;
        // Its children stand below it, and its line runs over the row of them.
        double left = 1e9, right = -1e9;
        for (const auto& l : doc.edges) {
            if (!isDescentLink(*l) || l->source != u->id) continue;
            const auto* child = index.person(l->target);
            ASSERT_NE(child, nullptr);
            // The vertical axis grows downwards, so a greater y means lower on the page.
            EXPECT_GT(child->position.y, u->position.y) << child->metadata.identity.firstName;
            left = std::min(left, child->position.x + 30);
            right = std::max(right, child->position.x + 30);
        }
        if (left <= right) {
            EXPECT_LE(std::min(left, ux), std::max(std::min(a, b), left)) << u->id;
            EXPECT_GE(std::max(right, ux), std::min(std::max(a, b), right)) << u->id;
        }
    }
}

TEST_F(ExampleTest, AnalysisShowsWhatTheFamilyWasBuiltFor) {
    const auto a = analysis::analyseDocument(doc.nodes, doc.edges);
    std::map<std::string, int> counts;
    for (const auto& c : a.compteurs) counts[c.cle] = c.n;
    // The comparison is exact, so a counter with another key, even at zero, would fail the test.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"addiction", 3},
                                                  {"illnessPhysical", 2},
                                                  {"illnessMental", 2},
                                                  {"recovery", 1},
                                                  {"deces", 5},
                                                  {"separation", 2},
                                                  {"rompu", 1},
                                                  {"violence", 5},
                                                  {"evenements", 22}}));
    std::vector<std::string> patterns;
    for (const auto& s : a.schemas) patterns.push_back(s.texte + " | " + s.detail);
    // The order of the patterns counts as well as their text. Each detail runs from the oldest
    // generation down, with the generation relative to the patient in brackets. Jean and Marc both
    // stand at G-1, so the first chain names three people but spans two generations.
    EXPECT_EQ(patterns, (std::vector<std::string>{
                            "Abus de substances sur 2 générations | Paul (G-2) → Jean (G-1) → Marc (G-1)",
                            "Maladie physique sur 2 générations | Henri (G-2) → Léa (G-1)",
                            "Trouble psychique sur 2 générations | Renée (G-2) → Éric (G0)"}));
    // The sum agrees with the counters above: separation 2, rompu 1 and violence 5.
    EXPECT_EQ(a.liensMarquants.size(), 8u);  // two breakups, one cutoff, five abuses
    // Every person is dated or aged, every union dated: nothing is missing.
    EXPECT_TRUE(a.manques.empty());
    // front() needs at least one entry, so an empty timeline stops the test here.
    ASSERT_FALSE(a.chronologie.empty());
    EXPECT_EQ(a.chronologie.front().texte, "Henri — Arrivée en France");
    // Entries may share the same sort key; only a key smaller than the one before it fails.
    EXPECT_TRUE(std::is_sorted(a.chronologie.begin(), a.chronologie.end(),
                               [](const auto& x, const auto& y) { return x.tri < y.tri; }));
}

}  // namespace
}  // namespace genogram::document
