/*
 * Checks how a genogram is anonymised, first the helpers that shape one label or one name, then
 * whole copies made from nodes and edges. The copy tests build persons, a union and links in
 * memory, run anonymize, and read back the new nodes, the edges and the table pairing each new
 * household label with the real name. The input is compared afterwards too, since the copy must
 * leave it alone.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "storage/anonymize.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::storage;

TEST(Anonymize, HouseholdLetters) {
    // Letters count without a zero digit: 0 to 25 take one letter, the next 26 × 26 = 676 take
    // two, so 701 is "ZZ" and 702 starts three letters.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [k, letters] : cases) EXPECT_EQ(householdLetters(k), letters) << k;
}

TEST(Anonymize, NamesAndInitials) {
    EXPECT_EQ(initialOf("  jean"), "J.");
    EXPECT_EQ(initialOf(""), "");
    // The capital of ß is two letters, so an initial can be longer than one character.
    EXPECT_EQ(initialOf("ßarah"), "SS.");
    // The emoji is four bytes in UTF-8; taking only the first byte would leave broken text.
    EXPECT_EQ(initialOf("😀x"), "😀.");
    const auto j = anonymizeNames("Jean", "", AnonymizeMode::initiales, 3);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->firstName, "J.");
    EXPECT_EQ(j->lastName, "");
    EXPECT_EQ(anonymizeNames("Jean", "Exemple", AnonymizeMode::codes, 4)->firstName, "P4");
    // Blanks count as no name, so no code is given even though a number was passed.
    EXPECT_FALSE(anonymizeNames(" ", "", AnonymizeMode::codes, 4));
    EXPECT_FALSE(anonymizeNames("Jean", "", AnonymizeMode::aucun, 4));
}

TEST(Anonymize, CopyReplacesNamesNotesAndHouseholdsOnly) {
    i18n::setLanguage("fr");
    PersonNode patient = newPersonNode("zz-patient", "Camille", "Martin", "femme", "1985");
    patient.metadata.isPatient = true;
    // The outer spaces differ from the second person's household on purpose: both must end up
    // under one label.
    patient.metadata.household = " Foyer maternel ";
    patient.metadata.clinicalNotes = "notes";
    patient.metadata.timeline.push_back({"2001", "secret", std::string("sante")});
    // As plain text "node-10" sorts before "node-2", so these ids show that numbers inside ids are
    // compared as numbers.
    PersonNode second = newPersonNode("node-10", "Paul", "");
    second.metadata.household = "Foyer maternel";
    PersonNode third = newPersonNode("node-2", "", "");
    third.metadata.household = "Autre";
    const std::vector<NodePtr> nodes = {makeNode(patient), makeNode(second), makeNode(third),
                                        makeNode(newUnionNode("union-3"))};
    Link dated = newCoupleLink("edge-4", "zz-patient", "right", "union-3", "union-left");
    dated.data.dateUnion = "1987";
    Link labelled = dated;
    labelled.id = "edge-5";
    labelled.data.eventLabel = "m 87";
    labelled.data.clinicalNotes = "n";
    const std::vector<LinkPtr> edges = {makeLink(dated), makeLink(labelled)};

    const auto codes = anonymize(nodes, edges, AnonymizeMode::codes);
    EXPECT_EQ(codes.nodes[0]->person()->metadata.identity.firstName, "P1");  // index person first
    EXPECT_EQ(codes.nodes[2]->person()->metadata.identity.firstName, "");    // unnamed, but numbered 2
    EXPECT_EQ(codes.nodes[1]->person()->metadata.identity.firstName, "P3");  // node-10 after node-2
    EXPECT_EQ(codes.nodes[0]->person()->metadata.identity.birthDate, "1985");
    EXPECT_EQ(codes.nodes[0]->person()->metadata.clinicalNotes, "");
    EXPECT_EQ(codes.nodes[0]->person()->metadata.timeline[0].description, "");
    EXPECT_EQ(codes.nodes[0]->person()->metadata.timeline[0].date, "2001");
    // Letters follow the household names, not the persons: "Autre" sorts before "Foyer maternel"
    // and takes A, although P1 lives in the other one.
    EXPECT_EQ(codes.nodes[0]->person()->metadata.household, "Foyer B");
    EXPECT_EQ(codes.nodes[1]->person()->metadata.household, "Foyer B");
    EXPECT_EQ(codes.nodes[2]->person()->metadata.household, "Foyer A");
    EXPECT_EQ(codes.households,
              (std::vector<std::pair<std::string, std::string>>{{"Foyer A", "Autre"}, {"Foyer B", "Foyer maternel"}}));
    EXPECT_EQ(codes.nodes[3], nodes[3]);
    EXPECT_EQ(codes.edges[0], edges[0]);  // only a date: passed through
    EXPECT_EQ(codes.edges[1]->data.eventLabel, "");
    EXPECT_EQ(codes.edges[1]->data.dateUnion, "1987");
    // The input is untouched.
    EXPECT_EQ(nodes[0]->person()->metadata.identity.firstName, "Camille");

    const auto initials = anonymize(nodes, edges, AnonymizeMode::initiales);
    EXPECT_EQ(initials.nodes[0]->person()->metadata.identity.firstName, "C.");
    EXPECT_EQ(initials.nodes[0]->person()->metadata.identity.lastName, "M.");
    const auto none = anonymize(nodes, edges, AnonymizeMode::aucun);
    EXPECT_EQ(none.nodes, nodes);
}

TEST(Anonymize, TwentySevenHouseholds) {
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 27; ++i) {
        PersonNode p = newPersonNode("node-" + std::to_string(i), "X", "");
        // Values 0 to 25 give "foyer a0" to "foyer z0" and 26 gives "foyer a1", so all 27 names
        // differ.
        p.metadata.household = "foyer " + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i / 26);
        nodes.push_back(makeNode(p));
    }
    const auto copy = anonymize(nodes, {}, AnonymizeMode::initiales);
    EXPECT_EQ(copy.households.size(), 27u);
    // The 27th household has index 26, hence AA. It comes last, whereas sorting the labels as text
    // would put it before "Foyer B".
    EXPECT_EQ(copy.households.back().first, "Foyer AA");
}
