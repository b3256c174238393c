// Each case is a small family with one coincidence, and its near miss.
#include "analysis/coincidences.h"

#include <gtest/gtest.h>

#include <functional>

#include "../document/family_fixture.h"
#include "i18n/language.h"

namespace genogram::analysis {
namespace {

using document::GenogramDocument;
using document::PersonMetadata;
using document::PersonNode;
using document::testing::Family;

// A node is read through a const pointer, so the person is copied, changed in the copy, and a new
// node is put back in its slot. After that assignment p must not be used again. An id that matches
// no person changes nothing and raises no error.
void edit(GenogramDocument& doc, const std::string& id, const std::function<void(PersonMetadata&)>& change) {
    for (auto& n : doc.nodes) {
        if (const auto* p = n->person(); p != nullptr && p->id == id) {
            PersonNode copy = *p;
            change(copy.metadata);
            n = document::makeNode(std::move(copy));
        }
    }
}

// Sets the deceased flag together with both dates. A second call on the same person replaces the
// earlier dates, which lets a test turn a hit into a near miss.
void dies(GenogramDocument& doc, const std::string& id, std::string birth, std::string death) {
    edit(doc, id, [&](PersonMetadata& m) {
        m.identity.birthDate = birth;
        m.identity.isDeceased = true;
        m.identity.deathDate = death;
    });
}

// Reduces the findings to their keys, enough for checks on how many prompts there are.
std::vector<std::string> keys(const GenogramDocument& doc) {
    std::vector<std::string> out;
    for (const auto& c : findCoincidences(doc.nodes, doc.edges)) out.push_back(c.cle);
    return out;
}

class CoincidencesTest : public ::testing::Test {
protected:
    // The expected texts below are French, so the language is set before each test.
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(CoincidencesTest, BirthWithinAYearOfADeath) {
    // The inner call returns the father's id, and the outer one adds a father to him: the result
    // is the patient's grandfather. Jean gets no dates, so Émile's is the only death.
    Family f;
    // A name that begins with a vowel: the text never writes "de Émile".
    const auto grandfather = f.add("pere", f.add("pere", "patient", {.firstName = "Jean"}), {.firstName = "Émile"});
    // From 2 November 1984 to the birth on 15 June 1985 is a little over seven months, inside the
    // year.
    dies(f.doc, grandfather, "1920", "1984-11-02");
    edit(f.doc, "patient", [](PersonMetadata& m) { m.identity.birthDate = "1985-06-15"; });
    const auto found = findCoincidences(f.doc.nodes, f.doc.edges);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].texte, "Camille : naissance à moins d’un an d’un décès (Émile)");
    // The person born comes first, then the one who died.
    EXPECT_EQ(found[0].noeuds, (std::vector<std::string>{"patient", grandfather}));
    // Thirteen months apart is not within a year; a bare year counts only the same year.
    edit(f.doc, "patient", [](PersonMetadata& m) { m.identity.birthDate = "1985-12-15"; });
    EXPECT_TRUE(keys(f.doc).empty());
    // With only a year to go on, 1984 matches the year of the death on 1984-11-02.
    edit(f.doc, "patient", [](PersonMetadata& m) { m.identity.birthDate = "1984"; });
    EXPECT_EQ(keys(f.doc).size(), 1u);
}

TEST_F(CoincidencesTest, SameAgeAtDeathAcrossGenerations) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    const auto grandfather = f.add("pere", father, {.firstName = "Henri"});
    const auto uncle = f.add("frere", father, {.firstName = "Marc"});
    // The birthday in March had passed by May, so 1962 - 1900 gives 62 in full. Jean's dates work
    // the same way: June had passed by July 1992.
    dies(f.doc, grandfather, "1900-03-01", "1962-05-01");  // 62
    dies(f.doc, father, "1930-06-01", "1992-07-01");       // 62
    const auto found = findCoincidences(f.doc.nodes, f.doc.edges);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].texte, "Henri et Jean : décès au même âge (62 ans), sur 2 générations");
    // Brothers dying at the same age stand in one generation: no prompt.
    dies(f.doc, grandfather, "1900-03-01", "1970-05-01");
    // Henri now dies at 70, which leaves Jean and Marc as the two who died at 62. No birth here
    // falls near a death, so the birth rule stays silent too and the list can be empty.
    dies(f.doc, uncle, "1932-01-01", "1994-02-01");  // 62, same generation as Jean
    EXPECT_TRUE(keys(f.doc).empty());
}

TEST_F(CoincidencesTest, FirstNameGivenAgain) {
    Family f;
    f.add("pere", "patient", {.firstName = "Jean", .lastName = "Martin"});
    // The leading space and the small letter are deliberate: both names must still fall under the
    // one key "prenom-jean". In the text the space is gone, but this person's own small letter is
    // kept.
    f.add("enfant", "patient", {.firstName = " jean", .lastName = "Martin"});
    const auto found = findCoincidences(f.doc.nodes, f.doc.edges);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cle, "prenom-jean");
    EXPECT_EQ(found[0].texte, "Prénom redonné : Jean (Jean Martin et jean Martin)");
}

TEST_F(CoincidencesTest, BreakupsRepeatingAcrossGenerations) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    f.add("mere", "patient", {.firstName = "Marie"});
    f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    // A union's partners are each tied to it by their own link, whose target is the union. Every
    // partner link of the union is changed, and each is replaced by a new link built from an
    // altered copy.
    auto divorce = [&](const std::string& unionId) {
        for (auto& l : f.doc.edges) {
            if (!document::isPartnerLink(*l) || l->target != unionId) continue;
            document::Link copy = *l;
            copy.data.structuralType = "divorce";
            l = document::makeLink(std::move(copy));
        }
    };
    divorce(f.unionOf(father));
    EXPECT_TRUE(keys(f.doc).empty());  // one generation only
    // The patient is a partner in one union, the one with Alex. The parents' union, where the
    // patient is the child, must not be returned, hence the check on the size.
    const auto unions = document::unionsOf("patient", document::NodeIndex(f.doc.nodes), f.doc.edges);
    ASSERT_EQ(unions.size(), 1u);
    divorce(unions[0]);
    const auto found = findCoincidences(f.doc.nodes, f.doc.edges);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cle, "separations");
    EXPECT_EQ(found[0].texte, "Séparations sur 2 générations : Jean et Marie ; Camille et Alex");
}

TEST_F(CoincidencesTest, EventInTheMonthOfADeath) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    // The patient's birth in 1960 is far from this death in 2010, so only the timeline can give a
    // prompt.
    dies(f.doc, father, "1950", "2010-03-14");
    edit(f.doc, "patient", [](PersonMetadata& m) {
        m.identity.birthDate = "1960";
        m.timeline = {{"2015-03-02", "Hospitalisation", "sante"},  // a later March: prompt
                      {"2010-03-20", "Obsèques", "deuil"},         // the same year: the death itself
                      {"2016", "Déménagement", "migration"}};      // no month
    });
    const auto found = findCoincidences(f.doc.nodes, f.doc.edges);
    ASSERT_EQ(found.size(), 1u);
    // The event's date is written day first: 2015-03-02 becomes 02/03/2015.
    EXPECT_EQ(found[0].texte, "Camille — Hospitalisation (02/03/2015) : mois anniversaire d’un décès (Jean)");
}

}  // namespace
}  // namespace genogram::analysis
