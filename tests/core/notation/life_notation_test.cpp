/*
 * Checks the texts drawn beside a person's symbol and along a link: names, ages, date labels,
 * event badges and union labels. The tests fill an Identity, PersonMetadata or LinkData by hand,
 * change a field or two and call the notation function again, so later expectations depend on what
 * earlier lines left in the object. Ages are asked for at a passed date, 1 January 2024, which
 * keeps them independent of the clock. The language is shared state: the fixture sets French
 * before a test starts, and two tests switch to English near their end.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "notation/life_notation.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::notation;

class LifeNotation : public ::testing::Test {
protected:
    // Needed before each test because a test that ended in English would otherwise decide the
    // language of the next one.
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(LifeNotation, NamesAndAgesOfLossesAndPregnancies) {
    Identity loss;
    loss.lifeSymbol = "fausse-couche";
    loss.birthDate = "2010";
    // An unnamed loss gives an empty text that is not flagged absent, while the unnamed pregnancy
    // below gets both the placeholder and the flag.
    EXPECT_EQ(displayName(loss).texte, "");
    EXPECT_FALSE(displayName(loss).absent);
    EXPECT_FALSE(personAgeLabel(loss, {2024, 1, 1}));

    Identity pregnancy;
    pregnancy.lifeSymbol = "grossesse";
    pregnancy.birthDate = "2023";
    EXPECT_EQ(displayName(pregnancy).texte, "Sans nom");
    EXPECT_TRUE(displayName(pregnancy).absent);
    EXPECT_FALSE(personAgeLabel(pregnancy, {2024, 1, 1}));  // never an age from the conception date
    // The typed term is the only source of an age here, and the label keeps just its number.
    pregnancy.manualAge = "5 mois";
    EXPECT_EQ(personAgeLabel(pregnancy, {2024, 1, 1}), "5");

    Identity named;
    named.firstName = " Léa ";
    named.lastName = "";
    EXPECT_EQ(displayName(named).texte, "Léa");
    EXPECT_EQ(lifeSymbolLabel(""), "Personne née (par défaut)");
    EXPECT_EQ(lifeSymbolLabel("mort-ne"), "Mort-né");
}

TEST_F(LifeNotation, DeathCountsOnlyWhenShownAsDeceased) {
    Identity p;
    p.birthDate = "vers 1920";
    p.deathDate = "1990";
    EXPECT_EQ(personAgeLabel(p, {2024, 1, 1}), "~104");  // alive: the leftover death date is ignored
    EXPECT_EQ(lifeDateLabels(p).deces, "");
    p.isDeceased = true;
    // Once the flag is set, the age stops at the death year: 1990 - 1920 = 70. The tilde stays
    // because the birth year is still approximate.
    EXPECT_EQ(personAgeLabel(p, {2024, 1, 1}), "~70");
    const auto labels = lifeDateLabels(p);
    EXPECT_EQ(labels.naissance, "~1920");
    EXPECT_EQ(labels.deces, "1990");
    EXPECT_TRUE(labels.empile);
    // The death label always stands on the upper line, so plain years are
    // stacked too; a living person's birth label alone is not.
    p.birthDate = "1920";
    EXPECT_TRUE(lifeDateLabels(p).empile);
    p.isDeceased = false;
    EXPECT_FALSE(lifeDateLabels(p).empile);
    p.isDeceased = true;
    p.lifeSymbol = "mort-ne";  // a life symbol is never shown as deceased
    EXPECT_FALSE(shownAsDeceased(p));
}

TEST_F(LifeNotation, ADeathWithoutADateShowsNoAge) {
    struct Case {
        const char* death;
        const char* manual;
        std::optional<std::string> age;
    };
    // An empty or unreadable death date must not fall back to an age counted up to 2024. A typed
    // age still shows, since it needs no death date.
    const Case cases[] = {{"", "", std::nullopt}, {"inconnue", "", std::nullopt}, {"", "77", "77"},
                          {"1990", "", "~70"}};
    for (const auto& c : cases) {
        Identity p;
        p.birthDate = "vers 1920";
        p.isDeceased = true;
        p.deathDate = c.death;
        p.manualAge = c.manual;
        EXPECT_EQ(personAgeLabel(p, {2024, 1, 1}), c.age) << c.death << "/" << c.manual;
    }
}

TEST_F(LifeNotation, EventGroupsAndTooltips) {
    PersonMetadata m;
    // Three entries share "sante" and the unknown "xyz" falls into "autre". The count keeps
    // repeats, but the years are sorted and unique: 2003, 1990 and 1990 give 3 events and the list
    // 1990, 2003.
    m.timeline = {{"2003", "a", std::string("sante")},
                  {"12/05/1990", "b", std::string("sante")},
                  {"vers 1990", "c", std::string("sante")},
                  {"2001", "d", std::string("xyz")},
                  {"1990", "e", std::string("deuil")}};
    const auto groups = groupTimelineEvents(m);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].cle, "deuil");
    EXPECT_EQ(groups[1].cle, "sante");
    EXPECT_EQ(groups[1].nombre, 3);
    EXPECT_EQ(groups[1].annees, (std::vector<std::string>{"1990", "2003"}));
    EXPECT_EQ(groups[2].cle, "autre");
    EXPECT_EQ(eventTooltip(groups[1]), "Santé, hospitalisation (3) — 1990, 2003");
    EXPECT_EQ(eventTooltip(groups[0]), "Deuil, perte d’un proche — 1990");
    EXPECT_EQ(eventLetter("scolarite"), "E");
    i18n::setLanguage("en");
    EXPECT_EQ(eventLetter("travail"), "W");
    EXPECT_EQ(badgeRowWidth(0), 0);
    EXPECT_EQ(badgeRowWidth(3), 45);
    // The result follows the notation's own order, not the input's; the repeated key appears once
    // and the unknown "x" is dropped.
    EXPECT_EQ(orderedClinicalKeys({"recovery", "addiction", "addiction", "x"}),
              (std::vector<std::string>{"addiction", "recovery"}));
}

TEST_F(LifeNotation, CoupleAndPeriodTexts) {
    LinkData couple = linkDataFor("mariage");
    couple.dateUnion = "1975";
    couple.dateDivorce = "1990";
    EXPECT_EQ(unionLabelText(couple), "m 1975 — d 1990");
    couple.structuralType = "union-libre";
    // The dates are optional, and a reset one takes its whole part of the label with it. The
    // separation date is printed as typed, not cut to its year.
    couple.dateDivorce.reset();
    couple.dateSeparation = "12/05/1980";
    EXPECT_EQ(unionLabelText(couple), "u.l. 1975 — s 12/05/1980");
    LinkData sibling = linkDataFor("germain");
    // A period on a sibling link prints nothing; only a free event label does.
    sibling.dateDebut = "2001";
    EXPECT_EQ(unionLabelText(sibling), "");
    sibling.eventLabel = "libre";
    EXPECT_EQ(unionLabelText(sibling), "libre");
    LinkData bond = linkDataFor("normal");
    bond.dateDebut = "1990";
    bond.dateFin = "2001";
    EXPECT_EQ(unionLabelText(bond), "1990–2001");
    bond.dateDebut.reset();
    EXPECT_EQ(unionLabelText(bond), "jusqu’en 2001");
    i18n::setLanguage("en");
    bond.dateDebut = "1990";
    bond.dateFin.reset();
    EXPECT_EQ(unionLabelText(bond), "since 1990");
}
