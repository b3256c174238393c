/*
 * Checks what a screen reader is told and how the keyboard moves through the diagram. The first
 * tests turn persons and link descriptions into sentences, with French agreement and fallbacks for
 * missing names or dates. The others place a few nodes by hand to see which person an arrow key
 * reaches, and which half of a couple is left out of the keyboard order.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "notation/spoken.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::notation;

class Spoken : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(Spoken, PersonsTable) {
    struct Case {
        const char* first;
        const char* last;
        const char* gender;
        const char* birth;
        const char* death;
        bool deceased;
        const char* lifeSymbol;
        const char* expected;
    };
    // The gender picks the ending: "née" for a woman, "né·e" for a non-binary person, and plain
    // "né" when it is empty. An exact day is reduced to its year. An unreadable death date removes
    // the whole death part, and so does a life symbol. Without any name, gender and birth are left
    // out too, but a last name alone is enough.
    const Case cases[] = {
        {"Jeanne", "Martin", "femme", "1950", "vers 2010", true, "", "Jeanne Martin, femme, née en 1950, décédée vers 2010"},
        {"Jean", "", "", "vers 1920", "", false, "", "Jean, né vers 1920"},
        {"Alex", "", "non-binaire", "1990-05-12", "", false, "", "Alex, non-binaire, né·e en 1990"},
        {"Paul", "", "homme", "", "xyz", true, "", "Paul, homme"},
        {"Zoé", "", "femme", "avant 1900", "1950", true, "mort-ne", "Zoé, femme, née avant 1900"},
        {"", "", "femme", "1950", "", false, "", "Personne sans nom"},
        {"", "Roy", "homme", "après 1930", "", false, "", "Roy, homme, né après 1930"},
    };
    for (const auto& c : cases) {
        PersonNode p = newPersonNode("p", c.first, c.last, c.gender, c.birth, c.lifeSymbol);
        // The death fields are set on the finished node, as they are not among the values given to
        // newPersonNode.
        p.metadata.identity.deathDate = c.death;
        p.metadata.identity.isDeceased = c.deceased;
        EXPECT_EQ(personSpokenName(p), c.expected);
    }
    i18n::setLanguage("en");
    PersonNode p = newPersonNode("p", "Jeanne", "", "femme", "vers 1950");
    p.metadata.identity.isDeceased = true;
    p.metadata.identity.deathDate = "2010";
    EXPECT_EQ(personSpokenName(p), "Jeanne, woman, born circa 1950, died in 2010");
}

TEST_F(Spoken, Links) {
    using K = LinkDescription::Kind;
    EXPECT_EQ(linkSpokenName({K::couple, {"Paul", "Sans nom"}, {}}, ""), "Lien de couple entre Paul et Sans nom");
    EXPECT_EQ(linkSpokenName({K::couple, {"Paul", "Sans nom"}, {}}, "m 1975"),
              "Lien de couple entre Paul et Sans nom, m 1975");
    // With one known partner the wording changes from "entre" to "de", and with none a fixed
    // phrase fills the gap.
    EXPECT_EQ(linkSpokenName({K::couple, {"Paul"}, {}}, ""), "Lien de couple de Paul");
    EXPECT_EQ(linkSpokenName({K::couple, {}, {}}, ""), "Lien de couple de personne inconnue");
    EXPECT_EQ(linkSpokenName({K::filiation, {"Paul"}, std::string("Léa")}, ""), "Filiation : Léa, enfant de Paul");
    // The list holds the parents and the separate optional holds the child. Three parents are
    // joined with a comma and a final "et", and a missing child gets its own phrase.
    EXPECT_EQ(linkSpokenName({K::filiation, {"A", "B", "C"}, std::nullopt}, ""),
              "Filiation : une personne sans nom, enfant de A, B et C");
    EXPECT_EQ(linkSpokenName({K::filiation, {}, std::string("Léa")}, ""), "Filiation vers Léa");
    EXPECT_EQ(linkSpokenName({K::direct, {"A", "B"}, {}}, ""), "Lien entre A et B");
    EXPECT_EQ(unionPointSpokenName(), "Point d’union du couple");
}

TEST_F(Spoken, ArrowKeys) {
    auto at = [](const char* id, double x, double y) {
        PersonNode p = newPersonNode(id, id, "");
        p.position = {x, y};
        return makeNode(std::move(p));
    };
    // Rows are 230 apart. Node b is half a unit off its row to show that small differences in
    // height still count as the same row.
    const std::vector<NodePtr> nodes = {at("a", 0, 0),        at("b", 100, 0.5),  at("c", 300, 0),
                                        at("d", 90, 230),     at("e", 110, 230),  at("f", -50, -230),
                                        makeNode(newUnionNode("u")), at("g", 500, 460)};
    EXPECT_EQ(neighbourPerson(nodes, "a", ArrowKey::right), "b");
    // From b the next person to the right is c in the same row; g lies further right but two rows
    // down, so it is not a candidate.
    EXPECT_EQ(neighbourPerson(nodes, "b", ArrowKey::right), "c");
    EXPECT_FALSE(neighbourPerson(nodes, "c", ArrowKey::right));
    EXPECT_EQ(neighbourPerson(nodes, "c", ArrowKey::left), "b");
    EXPECT_EQ(neighbourPerson(nodes, "b", ArrowKey::down), "d");  // equal distance: node order
    // Moving between rows picks the closest x: from 300, e is 190 away and d 210.
    EXPECT_EQ(neighbourPerson(nodes, "c", ArrowKey::down), "e");
    EXPECT_EQ(neighbourPerson(nodes, "a", ArrowKey::up), "f");
    EXPECT_EQ(neighbourPerson(nodes, "d", ArrowKey::down), "g");
    EXPECT_FALSE(neighbourPerson(nodes, "g", ArrowKey::down));
    EXPECT_FALSE(neighbourPerson(nodes, "a", ArrowKey::other));
    // A union point is not a person, so no arrow key leads away from it.
    EXPECT_FALSE(neighbourPerson(nodes, "u", ArrowKey::right));
}

TEST_F(Spoken, EachCoupleIsAnnouncedOnce) {
    // The first two links are the halves of one couple, both ending at u. The third is a left half
    // alone at v.
    const std::vector<LinkPtr> links = {makeLink(newCoupleLink("l", "a", "right", "u", "union-left")),
                                        makeLink(newCoupleLink("r", "b", "left", "u", "union-right")),
                                        makeLink(newCoupleLink("s", "c", "right", "v", "union-left"))};
    // The left half is skipped because the right half speaks for the couple. Without a right half
    // at the same union it has to stay reachable, or that couple would not be announced at all.
    EXPECT_TRUE(skippedInKeyboardOrder(*links[0], links));
    EXPECT_FALSE(skippedInKeyboardOrder(*links[1], links));
    EXPECT_FALSE(skippedInKeyboardOrder(*links[2], links));
}
