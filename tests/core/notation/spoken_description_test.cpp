/*
 * Checks the sentences a screen reader gets for persons, links and households. A Family builds a
 * small record in memory, and its describe method finds a node or link by id and asks the notation
 * code for its text. Links first go through the same union and kinship steps as the drawing, so
 * what is spoken and what is drawn come from the same data. The two large tests are tables: a case
 * builds its own family, names the id to describe and gives the expected French text. The language
 * is shared state, set to French before and after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "document/kinship.h"
#include "document/union_fields.h"
#include "i18n/language.h"
#include "notation/spoken_description.h"
#include "side_link.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::notation;

namespace {

// A small record written the way the program builds one: persons, couples
// joined at a union point, children under it, direct links between persons.
struct Family {
    // The order of insertion matters: last() reads the end of the nodes, and some cases reach a
    // couple's left link as edges[0].
    GenogramDocument doc;

    // The returned reference points into the node itself, not into the vector, so a case can fill
    // in the metadata after the node is stored. An empty gender means unknown.
    PersonNode& person(const char* id, const char* first, const char* gender = "") {
        doc.nodes.push_back(makeNode(newPersonNode(id, first, "", gender)));
        return last();
    }
    // Nodes are shared and read-only once made; the fixture is their only owner.
    PersonNode& last() { return const_cast<PersonNode&>(*doc.nodes.back()->person()); }
    // The couple's data is written on both partner links, as the editor does.
    void couple(const char* u, const char* left, const char* right, const std::function<void(LinkData&)>& set = {}) {
        // The union node stands between the partners, and both links end on it. For a union "u"
        // the ids are "l-u" for the left partner and "r-u" for the right one, which is how the
        // cases ask for them.
        doc.nodes.push_back(makeNode(newUnionNode(u)));
        Link l = newCoupleLink(std::string("l-") + u, left, "right", u, "union-left");
        Link r = newCoupleLink(std::string("r-") + u, right, "left", u, "union-right");
        // Without a function both links keep the data of newCoupleLink, which is read as a
        // marriage. An empty std::function would throw if called, hence the test.
        if (set) {
            set(l.data);
            set(r.data);
        }
        // The left link goes in first; the cases where the partner links disagree rely on it.
        doc.edges.push_back(makeLink(std::move(l)));
        doc.edges.push_back(makeLink(std::move(r)));
    }
    void child(const char* id, const char* from, const char* childId, const char* kind = nullptr) {
        // The first letter of the parent's id picks the handle: "u" means a union point, anything
        // else a person. A person whose id began with "u" would get the wrong handle.
        Link l = newFiliationLink(id, from, from[0] == 'u' ? "union-children" : "bottom", childId);
        // A null kind leaves the filiation as newFiliationLink made it, which the cases expect to
        // be a biological child.
        if (kind) l.data.filiationKind = kind;
        doc.edges.push_back(makeLink(std::move(l)));
    }
    void direct(const char* id, const char* a, const char* b, const char* structural, const char* quality,
                const char* direction = "") {
        // The direction is read from the link's ends: "aToB" runs from a to b, "bToA" the other
        // way, and an empty one means that it was not given.
        Link l = genogram::document::testing::sideLink(id, a, b, structural);
        l.data.emotionalType = quality;
        l.data.direction = direction;
        doc.edges.push_back(makeLink(std::move(l)));
    }

    // What a screen reader hears as the description of a node or a link, as
    // the canvas draws it (union fields applied, kinship marks set).
    std::string describe(std::string_view id) const {
        // Persons are looked up first, so a link must not share an id with a person. A union node
        // has no person and is skipped.
        for (const auto& n : doc.nodes) {
            if (n->id() == id && n->person()) return personSpokenDescription(*n->person());
        }
        // The text is read from the drawn copies and not from doc.edges, because one partner link
        // can take its value from the other. With "divorce" written on the left link only, "r-u"
        // must still say "Divorce". The whole drawn list is passed on as well as the link itself.
        const auto drawn = withKinshipMarks(doc.nodes, applyUnionFields(doc.edges));
        const NodeIndex index(doc.nodes);
        for (const auto& l : drawn) {
            if (l->id == id) return linkSpokenDescription(*l, index, drawn);
        }
        // Many cases expect an empty text, so a mistyped id must return something else or it would
        // pass unnoticed.
        return "<" + std::string(id) + " not found>";
    }
};

// One table row: build fills an empty family, id picks the person or link to describe, french is
// the full expected text, and what is printed when the row fails.
struct Case {
    const char* what;
    std::function<void(Family&)> build;
    const char* id;
    const char* french;
};

// Grand-parents, their two children, and those children's children who marry:
// first cousins.
void cousinsFamily(Family& f) {
    f.person("gp", "Henri", "homme");
    f.person("gm", "Renée", "femme");
    f.couple("u1", "gp", "gm");
    f.person("a", "Paul", "homme");
    f.person("b", "Anne", "femme");
    // Both children hang from the same union u1; this shared pair of grand-parents is what the
    // kinship search has to find.
    f.child("c1", "u1", "a");
    f.child("c2", "u1", "b");
    f.person("pa", "Lise", "femme");
    f.person("pb", "Marc", "homme");
    // The two blood relatives stand on opposite sides, a on the left of u2 and b on the right of
    // u3, so the search can't count on one side.
    f.couple("u2", "a", "pa");
    f.couple("u3", "pb", "b");
    f.person("x", "Jean", "homme");
    f.person("y", "Marie", "femme");
    f.child("c3", "u2", "x");
    f.child("c4", "u3", "y");
    // x and y each reach u1 in two steps, through a and through b. No mark is set by hand, so the
    // degree can come only from the tree.
    f.couple("u4", "x", "y");
}

class SpokenDescription : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
    // Restores French for tests outside this fixture too, since a test here may end in English.
    void TearDown() override { i18n::setLanguage("fr"); }
};

}  // namespace

TEST_F(SpokenDescription, PersonsSayWhatTheirSymbolShows) {
    const Case cases[] = {
        {"a plain person: nothing more than the name", [](Family& f) { f.person("p", "Jean", "homme"); }, "p", ""},
        {"the index person, with gender agreement",
         [](Family& f) { f.person("p", "Camille", "femme").metadata.isPatient = true; }, "p",
         "Patiente, personne index"},
        {"index person of unknown gender",
         [](Family& f) { f.person("p", "Camille").metadata.isPatient = true; }, "p", "Patient, personne index"},
        {"non-binary index person",
         [](Family& f) { f.person("p", "Alex", "non-binaire").metadata.isPatient = true; }, "p",
         "Patient·e, personne index"},
        {"a miscarriage is not a birth",
         [](Family& f) {
             // The birth date field holds the date of the loss here, so the text must not speak of
             // a birth.
             auto& id = f.person("p", "Martin").metadata.identity;
             id.birthDate = "2012";
             id.lifeSymbol = "fausse-couche";
         },
         "p", "Fausse couche en 2012"},
        {"an abortion with a qualified date",
         [](Family& f) {
             // The qualifier takes the place of "en": "vers 2001" is spoken as typed, not as "en
             // vers 2001".
             auto& id = f.person("p", "").metadata.identity;
             id.lifeSymbol = "ivg";
             id.birthDate = "vers 2001";
         },
         "p", "Interruption volontaire de grossesse vers 2001"},
        {"a stillborn girl: agreement, and the cross is part of the symbol, not a death",
         [](Family& f) {
             // The deceased flag is set on purpose and must add no "Décédée" after "Mort-née". The
             // full date is spoken as its year only.
             auto& id = f.person("p", "Zoé", "femme").metadata.identity;
             id.lifeSymbol = "mort-ne";
             id.isDeceased = true;
             id.birthDate = "1998-03-02";
         },
         "p", "Mort-née en 1998"},
        {"an ongoing pregnancy with its term, no date",
         [](Family& f) {
             // For a pregnancy the manual age is its term; it is trimmed and spoken in full, unit
             // included.
             auto& id = f.person("p", "").metadata.identity;
             id.lifeSymbol = "grossesse";
             id.manualAge = " 5 mois ";
         },
         "p", "Grossesse en cours, terme : 5 mois"},
        {"a life symbol hides the tint and the inner shape, as the drawing does",
         [](Family& f) {
             // Both fields would be spoken for a person without a life symbol, so an empty
             // addition here proves that the symbol hides them.
             auto& id = f.person("p", "", "homme").metadata.identity;
             id.lifeSymbol = "fausse-couche";
             id.clinical = {"addiction"};
             id.genderHistory = "assigne-homme";
         },
         "p", "Fausse couche"},
        {"deceased without a readable death date: the name is silent, the cross is not",
         [](Family& f) {
             // The date can't be read, so the name carries no year of death and the description
             // has to say it. The next case has a readable date and stays silent, to avoid saying
             // the death twice.
             auto& id = f.person("p", "Jeanne", "femme").metadata.identity;
             id.isDeceased = true;
             id.deathDate = "xyz";
         },
         "p", "Décédée"},
        {"deceased with a date: the name already says it",
         [](Family& f) {
             auto& id = f.person("p", "Jeanne", "femme").metadata.identity;
             id.isDeceased = true;
             id.deathDate = "2010";
         },
         "p", ""},
        {"conditions in the markers' order, spoken as a list",
         [](Family& f) { f.person("p", "Paul", "homme").metadata.identity.clinical = {"recovery", "addiction", "illnessMental"}; },
         "p", "Conditions cliniques : abus de substances, trouble psychique et en rétablissement"},
        {"gender assigned at birth",
         [](Family& f) { f.person("p", "Léa", "femme").metadata.identity.genderHistory = "assigne-homme"; }, "p",
         "Sexe assigné à la naissance : masculin"},
        {"household label trimmed, and the padlock",
         [](Family& f) {
             // The text has its own order, whatever order the fields are set in: the pinned
             // position comes before the household.
             auto& m = f.person("p", "Jean", "homme").metadata;
             m.household = "  Foyer parental ";
             m.pinned = true;
         },
         "p", "Position épinglée sur le schéma. Foyer : Foyer parental"},
        {"events by category with their letters, counts and years",
         [](Family& f) {
             // Entries are grouped by category and their years sorted: 1995 and 1990 under "deuil"
             // give "(2) — 1990, 1995". A lone entry has no count, and "2001-04" is reduced to
             // 2001.
             f.person("p", "Jean", "homme").metadata.timeline = {
                 {"1995", "Décès du père", "deuil"}, {"2001-04", "Opération", "sante"}, {"1990", "Décès de la mère", "deuil"}};
         },
         "p", "Événements : D : Deuil, perte d’un proche (2) — 1990, 1995 ; S : Santé, hospitalisation — 2001"},
        {"everything at once, in order",
         [](Family& f) {
             // Fixes the order of the parts: index person, death, conditions, household, events.
             // Inserting a new part elsewhere than at its intended place breaks this row.
             auto& m = f.person("p", "Camille", "femme").metadata;
             m.isPatient = true;
             m.identity.isDeceased = true;
             m.identity.clinical = {"illnessPhysical"};
             m.household = "Martin";
             m.timeline = {{"2020", "Licenciement", "travail"}};
         },
         "p",
         "Patiente, personne index. Décédée. Conditions cliniques : maladie physique. Foyer : Martin. "
         "Événements : T : Travail, ressources — 2020"},
    };
    for (const auto& c : cases) {
        // A new family for each row keeps ids such as "p" unique and stops one row's nodes from
        // reaching the next.
        Family f;
        c.build(f);
        EXPECT_EQ(f.describe(c.id), c.french) << c.what;
    }
}

TEST_F(SpokenDescription, LinksSayTheirKindQualityAndDirection) {
    // The comma in the rows below makes this run first, so both persons exist before a link names
    // them.
    auto two = [](Family& f) {
        f.person("j", "Jean", "homme");
        f.person("m", "Marie", "femme");
    };
    const Case cases[] = {
        {"a neutral direct link adds nothing",
         [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "normale"); }, "e", ""},
        {"fused", [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "fusionnelle"); }, "e",
         "Relation fusionnelle"},
        {"cut off", [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "rompue"); }, "e",
         "Relation rompue (coupure)"},
        {"an unknown quality is drawn neutral and said so",
         [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "bizarre"); }, "e", ""},
        {"abuse from the source", [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "violence-physique", "aToB"); },
         "e", "Violence physique de Jean envers Marie"},
        {"abuse towards the source",
         [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "violence-psychologique", "bToA"); }, "e",
         "Violence psychologique de Marie envers Jean"},
        {"mutual neglect", [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "negligence", "mutuelle"); }, "e",
         "Négligence réciproque entre Jean et Marie"},
        {"abuse without a direction", [&](Family& f) { two(f), f.direct("e", "j", "m", "normal", "violence-physique"); },
         "e", "Violence physique, sens non précisé"},
        {"sexual abuse of a daughter by her father: incest, with the degree",
         [](Family& f) {
             // The filiation link leaves the person directly, without a union. It alone turns the
             // abuse into incest: the same quality between unrelated persons is spoken without
             // that word.
             f.person("p", "Paul", "homme");
             f.person("l", "Léa", "femme");
             f.child("c", "p", "l");
             f.direct("e", "p", "l", "normal", "violence-sexuelle", "aToB");
         },
         "e", "Inceste : parent × enfant. Violence sexuelle de Paul envers Léa"},
        {"twin sisters", [](Family& f) {
             // The plural agrees with both ends: two women give "Jumelles", while the mixed pair
             // below falls back to the masculine form.
             f.person("a", "Léa", "femme");
             f.person("b", "Zoé", "femme");
             f.direct("e", "a", "b", "jumeaux-mono", "normale");
         }, "e", "Jumelles monozygotes"},
        {"twins of mixed genders", [&](Family& f) { two(f), f.direct("e", "j", "m", "jumeaux", "proche"); }, "e",
         "Jumeaux dizygotes. Relation proche"},
        {"brothers", [](Family& f) {
             f.person("a", "Paul", "homme");
             f.person("b", "Luc", "homme");
             f.direct("e", "a", "b", "germain", "normale");
         }, "e", "Frères"},
        {"siblings, one of unknown gender", [](Family& f) {
             // With one gender unknown neither "Frères" nor "Sœurs" would be right, so the neutral
             // "Fratrie" is used.
             f.person("a", "Paul", "homme");
             f.person("b", "Cam");
             f.direct("e", "a", "b", "germain", "conflictuelle");
         }, "e", "Fratrie. Relation conflictuelle"},
        {"an adopted daughter", [&](Family& f) {
             // The couple is needed before the child, whose link starts from the union u. The
             // agreement follows the child's gender, not the parents'.
             two(f);
             f.couple("u", "j", "m");
             f.person("c", "Léa", "femme");
             f.child("d", "u", "c", "adoption");
         }, "d", "Enfant adoptée"},
        {"a foster child of unknown gender", [&](Family& f) {
             two(f);
             f.couple("u", "j", "m");
             f.person("c", "Cam");
             f.child("d", "u", "c", "placement");
         }, "d", "Enfant placé en famille d'accueil"},
        {"a biological child adds nothing", [&](Family& f) {
             two(f);
             f.couple("u", "j", "m");
             f.person("c", "Léa", "femme");
             f.child("d", "u", "c");
         }, "d", ""},
        {"a marriage without a date", [&](Family& f) { two(f), f.couple("u", "j", "m"); }, "r-u", "Mariage"},
        {"cohabitation since a year", [&](Family& f) {
             two(f), f.couple("u", "j", "m", [](LinkData& d) {
                 d.structuralType = "union-libre";
                 d.dateUnion = "vers 1980";
             });
         }, "r-u", "Union libre vers 1980"},
        {"a divorce with all its dates", [&](Family& f) {
             // The structural type names the present state only, yet each dated step is spoken in
             // order, so the marriage comes back through its union date. "1988-02" is reduced to
             // its year.
             two(f), f.couple("u", "j", "m", [](LinkData& d) {
                 d.structuralType = "divorce";
                 d.dateUnion = "1975";
                 d.dateSeparation = "1988-02";
                 d.dateDivorce = "1990";
             });
         }, "r-u", "Mariage en 1975. Séparation en 1988. Divorce en 1990"},
        {"a separation without a date", [&](Family& f) {
             two(f), f.couple("u", "j", "m", [](LinkData& d) { d.structuralType = "separation"; });
         }, "r-u", "Séparation"},
        {"an unreadable divorce date is left out, not the divorce", [&](Family& f) {
             // No year can be read from "un jour", but the structural type still says that the
             // couple is divorced, so only the date is lost.
             two(f), f.couple("u", "j", "m", [](LinkData& d) {
                 d.structuralType = "divorce";
                 d.dateDivorce = "un jour";
             });
         }, "r-u", "Divorce"},
        {"partner links that disagree are read as the drawing reads them: the right one, unless it is the default",
         [&](Family& f) {
             // Links are shared and read-only, so the case copies the left one, edits the copy and
             // puts it back. The right link still has the default marriage, which gives way to the
             // divorce on the left.
             two(f), f.couple("u", "j", "m");
             auto left = *f.doc.edges[0];
             left.data.structuralType = "divorce";
             f.doc.edges[0] = makeLink(left);
         }, "r-u", "Divorce"},
        {"of two partner links that disagree, the right one's value wins", [&](Family& f) {
             // Both links start as "separation" and only the left is changed afterwards. The left
             // one is asked for, which shows that its own value loses to the right one's.
             two(f), f.couple("u", "j", "m", [](LinkData& d) { d.structuralType = "separation"; });
             auto left = *f.doc.edges[0];
             left.data.structuralType = "divorce";
             f.doc.edges[0] = makeLink(left);
         }, "l-u", "Séparation"},
        {"a conflictual marriage", [&](Family& f) {
             two(f), f.couple("u", "j", "m", [](LinkData& d) { d.emotionalType = "conflictuelle"; });
         }, "r-u", "Mariage. Relation conflictuelle"},
        {"a violent husband on the couple line", [&](Family& f) {
             // Only the left partner's link gets the quality, so the other partner's line stays
             // neutral. The link ends on the union point, but the sentence must name the partner
             // beyond it: "aToB" from Jean reads as towards Marie.
             two(f), f.couple("u", "j", "m");
             auto husband = *f.doc.edges[0];
             husband.data.emotionalType = "violence-physique";
             husband.data.direction = "aToB";
             f.doc.edges[0] = makeLink(husband);
         }, "l-u", "Mariage. Violence physique de Jean envers Marie"},
        {"a couple marked consanguineous by hand, no kinship known", [&](Family& f) {
             // "force" gives the mark without a degree, because the record holds no common
             // ancestor to work one out from.
             two(f), f.couple("u", "j", "m", [](LinkData& d) { d.consanguinity = "force"; });
         }, "r-u", "Mariage. Couple consanguin"},
        {"first cousins who marry", cousinsFamily, "r-u4", "Mariage. Couple consanguin : cousins germains"},
        {"cousins, marked off by hand", [](Family& f) {
             cousinsFamily(f);
             for (auto& l : f.doc.edges) {
                 // Both partner links of u4 end on it and both are changed; otherwise they would
                 // disagree. "off" silences a kinship that the tree still shows.
                 if (l->target != "u4") continue;
                 auto copy = *l;
                 copy.data.consanguinity = "off";
                 l = makeLink(copy);
             }
         }, "r-u4", "Mariage"},
    };
    for (const auto& c : cases) {
        Family f;
        c.build(f);
        EXPECT_EQ(f.describe(c.id), c.french) << c.what;
    }
}

TEST_F(SpokenDescription, HouseholdsNameTheirMembers) {
    Family f;
    f.person("a", "Jean", "homme").metadata.household = "Foyer parental";
    // The trailing space and the missing name are both on purpose: labels are compared trimmed,
    // and an unnamed member is counted and spoken as "Sans nom".
    f.person("b", "", "femme").metadata.household = "Foyer parental ";
    f.person("c", "Léa", "femme").metadata.household = "Autre";
    f.person("d", "Paul", "homme");
    EXPECT_EQ(householdSpokenName(" Foyer parental"), "Foyer : Foyer parental");
    EXPECT_EQ(householdSpokenDescription("Foyer parental", f.doc.nodes), "2 personnes : Jean et Sans nom");
    EXPECT_EQ(householdSpokenDescription("Autre", f.doc.nodes), "1 personne : Léa");
    // No member carries this label, so the text is empty rather than a count of zero. The blank
    // label after it must not match Paul, who has no household.
    EXPECT_EQ(householdSpokenDescription("Personne", f.doc.nodes), "");
    EXPECT_EQ(householdSpokenDescription("  ", f.doc.nodes), "");
    // Many frames at once read as each alone.
    EXPECT_EQ(householdSpokenDescriptions({"Autre", "Personne", " Foyer parental"}, f.doc.nodes),
              (std::vector<std::string>{"1 personne : Léa", "", "2 personnes : Jean et Sans nom"}));
    // The record is unchanged; only the language differs, which shows that the texts are made at
    // the time of the call.
    i18n::setLanguage("en");
    EXPECT_EQ(householdSpokenDescription("Foyer parental", f.doc.nodes), "2 people: Jean and Unnamed");
    EXPECT_EQ(householdSpokenDescription("Autre", f.doc.nodes), "1 person: Léa");
}

TEST_F(SpokenDescription, InEnglish) {
    i18n::setLanguage("en");
    Family f;
    auto& camille = f.person("p", "Camille", "femme").metadata;
    camille.isPatient = true;
    camille.identity.clinical = {"addiction", "recovery"};
    camille.household = "Martin";
    f.person("j", "Jean", "homme");
    f.person("m", "Marie", "femme");
    auto& stillborn = f.person("s", "").metadata.identity;
    // The date is typed with a French qualifier and must be spoken in English as "before".
    stillborn.birthDate = "avant 1990";
    stillborn.lifeSymbol = "mort-ne";
    // Only the divorce is dated, so no marriage is spoken before it.
    f.couple("u", "j", "m", [](LinkData& d) {
        d.structuralType = "divorce";
        d.dateDivorce = "1990";
    });
    // Jean is the source, so "bToA" makes Marie the author. The two are a couple without known
    // kinship, hence plain sexual violence and not incest.
    f.direct("e", "j", "m", "normal", "violence-sexuelle", "bToA");
    f.direct("k", "p", "m", "normal", "rompue-reparee");
    EXPECT_EQ(f.describe("p"), "Index person (the patient). Clinical conditions: substance abuse and in recovery. Household: Martin");
    EXPECT_EQ(f.describe("s"), "Stillborn before 1990");
    EXPECT_EQ(f.describe("r-u"), "Divorce in 1990");
    EXPECT_EQ(f.describe("e"), "Sexual violence by Marie towards Jean");
    EXPECT_EQ(f.describe("k"), "Relationship cut off, then repaired");
}

TEST_F(SpokenDescription, EventsFollowTheBadgesSwitch) {
    PersonNode p = newPersonNode("p", "Jean", "", "homme");
    // The second entry has neither a date nor a category: it still forms an "Autre" group, spoken
    // without years.
    p.metadata.timeline = {{"1995", "Décès", "deuil"}, {"", "Sans date", std::nullopt}};
    EXPECT_EQ(personSpokenDescription(p, true), "Événements : D : Deuil, perte d’un proche — 1995 ; A : Autre événement daté");
    // Jean has nothing else to tell, so turning the badges off leaves an empty text.
    EXPECT_EQ(personSpokenDescription(p, false), "");
}
