// Each case is a small family that shows one rule of the analysis, and the
// fault the rule guards against.
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <functional>

#include "../document/family_fixture.h"
#include "i18n/language.h"

namespace genogram::analysis {
namespace {

using document::GenogramDocument;
using document::Link;
using document::LinkData;
using document::PersonMetadata;
using document::PersonNode;
using document::testing::Family;

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

void editPerson(GenogramDocument& doc, const std::string& id, const std::function<void(PersonMetadata&)>& edit) {
    for (auto& n : doc.nodes) {
        if (const auto* p = n->person(); p != nullptr && p->id == id) {
            PersonNode copy = *p;
            edit(copy.metadata);
            n = document::makeNode(std::move(copy));
        }
    }
}

// Edits the partner links of a union, the left one (union-left) first.
void editPartnerLinks(GenogramDocument& doc, const std::string& unionId,
                      const std::function<void(LinkData&, bool right)>& edit) {
    for (auto& l : doc.edges) {
        if (!document::isPartnerLink(*l) || l->target != unionId) continue;
        Link copy = *l;
        edit(copy.data, copy.targetHandle == "union-right");
        l = document::makeLink(std::move(copy));
    }
}

void dateEverything(GenogramDocument& doc) {
    for (const auto& n : doc.nodes) {
        if (const auto* p = n->person()) {
            editPerson(doc, p->id, [](PersonMetadata& m) {
                if (m.identity.birthDate.empty()) m.identity.birthDate = "1950";
            });
        }
    }
}

const Counter* counter(const Analysis& a, std::string_view cle) {
    for (const auto& c : a.compteurs) {
        if (c.cle == cle) return &c;
    }
    return nullptr;
}

const Finding* finding(const std::vector<Finding>& list, std::string_view cle) {
    for (const auto& f : list) {
        if (f.cle == cle) return &f;
    }
    return nullptr;
}

Analysis analyse(const GenogramDocument& doc) { return analyseDocument(doc.nodes, doc.edges); }

TEST_F(AnalysisTest, EmptyRecordCountsNothing) {
    Family f;
    const auto a = analyse(f.doc);
    EXPECT_TRUE(a.compteurs.empty());
    EXPECT_TRUE(a.schemas.empty());
    EXPECT_TRUE(a.chronologie.empty());
    EXPECT_TRUE(a.manques.empty());  // the index person's "1985" is readable
}

// Counters keep the category order whatever order persons come in, and only
// categories above zero appear.
TEST_F(AnalysisTest, CountersFollowCategoryOrderAndSkipZeros) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    editPerson(f.doc, "patient", [](PersonMetadata& m) { m.identity.clinical = {"recovery", "addiction", "inconnu"}; });
    editPerson(f.doc, father, [](PersonMetadata& m) {
        m.identity.isDeceased = true;
        m.identity.clinical = {"addiction"};
    });
    const auto a = analyse(f.doc);
    std::vector<std::string> keys;
    for (const auto& c : a.compteurs) keys.push_back(c.cle);
    EXPECT_EQ(keys, (std::vector<std::string>{"addiction", "recovery", "deces"}));
    EXPECT_EQ(counter(a, "addiction")->n, 2);
    EXPECT_EQ(counter(a, "addiction")->noeuds, (std::vector<std::string>{"patient", father}));
    EXPECT_EQ(counter(a, "addiction")->couleur, "#b45309");
    EXPECT_EQ(counter(a, "addiction")->libelle, "Abus de substances");
}

// Pregnancies and perinatal losses are symbols, not persons: no counter, no
// missing birth, no timeline entry, even when deceased or dated.
TEST_F(AnalysisTest, LifeSymbolsAreNotCountedPersons) {
    Family f;
    const auto baby = f.add("enfant", "patient", {.lifeSymbol = "grossesse"});
    editPerson(f.doc, baby, [](PersonMetadata& m) {
        m.identity.isDeceased = true;
        m.identity.clinical = {"addiction"};
        m.timeline = {{"2020", "Échographie", "sante"}};
    });
    const auto a = analyse(f.doc);
    EXPECT_EQ(counter(a, "addiction"), nullptr);
    EXPECT_EQ(counter(a, "deces"), nullptr);
    EXPECT_EQ(counter(a, "evenements"), nullptr);
    EXPECT_EQ(finding(a.manques, "manque-naissance"), nullptr);
    EXPECT_TRUE(a.chronologie.empty());
}

// A couple's event written on both partner links is one event, and one entry.
TEST_F(AnalysisTest, CoupleEventOnBothLinksCountsOnce) {
    Family f;
    f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme", .birthDate = "1984"});
    const auto u = f.unionOf("patient");
    editPartnerLinks(f.doc, u, [](LinkData& d, bool right) {
        d.timeline = std::vector<document::TimelineEvent>{{"2010", "Emménagement", std::nullopt}};
        if (right) d.timeline->push_back({"2012", "Naissance du projet", std::nullopt});
    });
    const auto a = analyse(f.doc);
    ASSERT_NE(counter(a, "evenements"), nullptr);
    EXPECT_EQ(counter(a, "evenements")->n, 2);
    ASSERT_EQ(a.chronologie.size(), 2u);
    EXPECT_EQ(a.chronologie[0].texte, "Camille et Alex — Emménagement");
}

struct BondCase {
    const char* name;
    std::string structural;
    std::optional<std::string> quality;
    std::optional<std::string> direction;
    std::string category;
    std::string texte;
};

class DirectBondTest : public AnalysisTest, public ::testing::WithParamInterface<BondCase> {};

// Plain bonds name their two ends with an arrow that follows the direction;
// the source stays first whatever the direction says.
TEST_P(DirectBondTest, NotableBondText) {
    const auto& c = GetParam();
    Family f;
    const auto sister = f.add("soeur", "patient", {.firstName = "Sophie"});
    document::IdCounter ids(f.doc.nextId);
    f.apply(document::addTransversalRelation("patient", sister, c.quality, f.doc.nodes, f.doc.edges, ids,
                                             c.structural),
            ids);
    if (c.direction) {
        Link copy = *f.doc.edges.back();
        copy.data.direction = c.direction;
        f.doc.edges.back() = document::makeLink(std::move(copy));
    }
    const auto& link = *f.doc.edges.back();
    const auto* a = f.doc.nodes.front()->person();
    const bool patientFirst = link.source == a->id;
    const auto result = analyse(f.doc);
    ASSERT_EQ(result.liensMarquants.size(), 1u);
    EXPECT_EQ(result.liensMarquants[0].cle, c.category);
    std::string expected = c.texte;
    if (!patientFirst) {
        // The operation may orient the link; the text follows its source.
        const auto pos = expected.find("Camille");
        const auto pos2 = expected.find("Sophie");
        expected.replace(pos2, 6, "Camille");
        expected.replace(pos, 7, "Sophie");
    }
    EXPECT_EQ(result.liensMarquants[0].texte, expected);
    EXPECT_EQ(counter(result, c.category)->n, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bonds, DirectBondTest,
    ::testing::Values(BondCase{"rompue", "normal", "rompue", {}, "rompu", "Lien rompu : Camille ⇸ Sophie"},
                      BondCase{"abuse_towards_b", "normal", "violence-physique", "aToB", "violence",
                               "Violence physique : Camille → Sophie"},
                      BondCase{"abuse_towards_a", "normal", "negligence", "bToA", "violence",
                               "Négligence : Camille ← Sophie"},
                      BondCase{"abuse_mutual", "normal", "violence-psychologique", "mutuelle", "violence",
                               "Violence psychologique : Camille ↔ Sophie"},
                      BondCase{"abuse_no_direction", "normal", "violence-sexuelle", {}, "violence",
                               "Violence sexuelle : Camille → Sophie"}),
    [](const auto& info) { return std::string(info.param.name); });

// A close or conflictual bond is recorded but is not "notable".
TEST_F(AnalysisTest, OtherQualitiesAreNotNotable) {
    Family f;
    const auto sister = f.add("soeur", "patient", {.firstName = "Sophie"});
    document::IdCounter ids(f.doc.nextId);
    f.apply(document::addTransversalRelation("patient", sister, std::string("conflictuelle"), f.doc.nodes,
                                             f.doc.edges, ids),
            ids);
    EXPECT_TRUE(analyse(f.doc).liensMarquants.empty());
}

// A divorce counts once per couple even though both partner links say so, and
// the first partner link with a quality decides it.
TEST_F(AnalysisTest, CoupleBreakupAndQualityCountOncePerCouple) {
    Family f;
    const auto alex = f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    const auto u = f.unionOf("patient");
    editPartnerLinks(f.doc, u, [](LinkData& d, bool) {
        d.structuralType = "divorce";
        d.emotionalType = "violence-psychologique";
    });
    const auto a = analyse(f.doc);
    EXPECT_EQ(counter(a, "separation")->n, 1);
    EXPECT_EQ(counter(a, "separation")->noeuds, (std::vector<std::string>{u, "patient", alex}));
    EXPECT_EQ(counter(a, "violence")->n, 1);
    ASSERT_EQ(a.liensMarquants.size(), 2u);
    EXPECT_EQ(a.liensMarquants[0].texte, "Divorce : Camille et Alex");
    EXPECT_EQ(a.liensMarquants[1].texte, "Violence psychologique : Camille et Alex");
}

// A grandparent and the index person with the same condition make a pattern
// over two generations, oldest first; two siblings with it make none.
TEST_F(AnalysisTest, PatternsSpanGenerations) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    const auto grandfather = f.add("pere", father, {.firstName = "Henri"});
    const auto sister = f.add("soeur", "patient", {.firstName = "Sophie"});
    for (const auto& id : {std::string("patient"), grandfather}) {
        editPerson(f.doc, id, [](PersonMetadata& m) { m.identity.clinical = {"addiction"}; });
    }
    for (const auto& id : {std::string("patient"), sister}) {
        editPerson(f.doc, id, [](PersonMetadata& m) { m.identity.clinical.push_back("illnessMental"); });
    }
    const auto a = analyse(f.doc);
    ASSERT_EQ(a.schemas.size(), 1u);
    EXPECT_EQ(a.schemas[0].cle, "addiction");
    EXPECT_EQ(a.schemas[0].texte, "Abus de substances sur 2 générations");
    EXPECT_EQ(a.schemas[0].detail, "Henri (G-2) → Camille (G0)");
    EXPECT_EQ(a.schemas[0].noeuds, (std::vector<std::string>{grandfather, "patient"}));
}

// Without an index person generation numbers mean nothing; a person outside
// the index person's family has no generation either.
TEST_F(AnalysisTest, PatternsNeedTheIndexPersonsFamily) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    // A stranger drawn beside the family, tied only by an emotional link.
    PersonNode stranger = document::newPersonNode("node-90", "Inconnu", "", "homme", "1990");
    stranger.metadata.identity.clinical = {"addiction"};
    f.doc.nodes.push_back(document::makeNode(std::move(stranger)));
    editPerson(f.doc, father, [](PersonMetadata& m) { m.identity.clinical = {"addiction"}; });
    EXPECT_TRUE(analyse(f.doc).schemas.empty());

    editPerson(f.doc, "patient", [](PersonMetadata& m) { m.isPatient = false; });
    editPerson(f.doc, "patient", [](PersonMetadata& m) { m.identity.clinical = {"addiction"}; });
    EXPECT_TRUE(analyse(f.doc).schemas.empty());
}

struct DateCase {
    const char* name;
    std::string date;
    std::string tri;
    std::string affiche;
};

class TimelineDateTest : public AnalysisTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(TimelineDateTest, ShownAndSorted) {
    const auto& c = GetParam();
    Family f;
    editPerson(f.doc, "patient", [&](PersonMetadata& m) { m.timeline = {{c.date, "Fait", "autre"}}; });
    const auto a = analyse(f.doc);
    if (c.tri.empty()) {
        EXPECT_TRUE(a.chronologie.empty());
        return;
    }
    ASSERT_EQ(a.chronologie.size(), 1u);
    EXPECT_EQ(a.chronologie[0].tri, c.tri);
    EXPECT_EQ(a.chronologie[0].affiche, c.affiche);
    EXPECT_EQ(a.chronologie[0].texte, "Camille — Fait");
}

INSTANTIATE_TEST_SUITE_P(Dates, TimelineDateTest,
                         ::testing::Values(DateCase{"iso_day", "1980-05-12", "1980-05-12", "12/05/1980"},
                                           DateCase{"year", "1980", "1980", "1980"},
                                           DateCase{"about", "vers 1980", "1980", "~1980"},
                                           DateCase{"before", "avant 1980", "1980", "avant 1980"},
                                           DateCase{"after", "après 1980", "1980", "après 1980"},
                                           DateCase{"french_day", "12/05/1980", "1980", "1980"},
                                           DateCase{"unreadable", "un jour", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A day sorts after its bare year, entries of equal keys keep the order in
// which they were gathered (persons, deaths, couples), and an event without a
// description is left out.
TEST_F(AnalysisTest, TimelineMergesAndSorts) {
    Family f;
    const auto alex = f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    editPerson(f.doc, "patient", [](PersonMetadata& m) {
        m.timeline = {{"1980-05-12", "Jour", "autre"}, {"1980", "Année", "autre"}, {"1970", "", "autre"}};
    });
    editPerson(f.doc, alex, [](PersonMetadata& m) {
        m.identity.isDeceased = true;
        m.identity.deathDate = "1980";
    });
    editPartnerLinks(f.doc, f.unionOf("patient"), [](LinkData& d, bool) {
        d.timeline = std::vector<document::TimelineEvent>{{"vers 1980", "Rencontre", std::nullopt}};
    });
    const auto a = analyse(f.doc);
    std::vector<std::string> texts;
    for (const auto& e : a.chronologie) texts.push_back(e.texte);
    EXPECT_EQ(texts, (std::vector<std::string>{"Camille — Année", "Décès de Alex", "Camille et Alex — Rencontre",
                                               "Camille — Jour"}));
}

// Missing data, one rule at a time; each document is complete but for one gap.
TEST_F(AnalysisTest, MissingDeathDate) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean", .birthDate = "1950"});
    editPerson(f.doc, father, [](PersonMetadata& m) { m.identity.isDeceased = true; });
    const auto a = analyse(f.doc);
    const auto* m = finding(a.manques, "manque-deces");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->noeuds, (std::vector<std::string>{father}));
    EXPECT_EQ(m->libelle, "Décès sans année");
}

TEST_F(AnalysisTest, MissingBirthButManualAgeIsEnough) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    const auto mother = f.add("mere", "patient", {.firstName = "Marie"});
    editPerson(f.doc, mother, [](PersonMetadata& m) { m.identity.manualAge = "89"; });
    const auto a = analyse(f.doc);
    const auto* m = finding(a.manques, "manque-naissance");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->noeuds, (std::vector<std::string>{father}));
    EXPECT_EQ(m->n, 1);
}

TEST_F(AnalysisTest, SiblingsWithoutOrder) {
    Family f;
    f.add("pere", "patient", {.firstName = "Jean", .birthDate = "1950"});
    f.add("mere", "patient", {.firstName = "Marie", .birthDate = "1950"});
    const auto sister = f.add("soeur", "patient", {.firstName = "Sophie"});
    editPerson(f.doc, sister, [](PersonMetadata& m) { m.identity.manualAge = "30"; });
    const auto a = analyse(f.doc);
    const auto* m = finding(a.manques, "manque-ordre-fratrie");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->noeuds, (std::vector<std::string>{"patient", sister}));
    EXPECT_EQ(m->n, 2);
    // Both dated: the order means something again.
    editPerson(f.doc, sister, [](PersonMetadata& m) { m.identity.birthDate = "1987"; });
    EXPECT_EQ(finding(analyse(f.doc).manques, "manque-ordre-fratrie"), nullptr);
}

TEST_F(AnalysisTest, UnionWithoutDateCountsCouples) {
    Family f;
    f.add("pere", "patient", {.firstName = "Jean"});
    f.add("mere", "patient", {.firstName = "Marie"});
    const auto alex = f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    dateEverything(f.doc);
    auto a = analyse(f.doc);
    const auto* m = finding(a.manques, "manque-date-union");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->n, 2);
    EXPECT_EQ(m->noeuds.size(), 6u);  // two union points and their partners, the index person once
    // A dated event on one half of the line is enough to date the union.
    editPartnerLinks(f.doc, f.unionOf(alex), [](LinkData& d, bool right) {
        if (right) d.timeline = std::vector<document::TimelineEvent>{{"2010", "Rencontre", std::nullopt}};
    });
    a = analyse(f.doc);
    ASSERT_NE(finding(a.manques, "manque-date-union"), nullptr);
    EXPECT_EQ(finding(a.manques, "manque-date-union")->n, 1);
    EXPECT_EQ(finding(a.manques, "manque-date-union")->libelle, "Union sans date");
}

// The two halves of a couple line disagree: one item per field where both
// halves say something, the right half retained.
TEST_F(AnalysisTest, UnionFieldDisagreement) {
    Family f;
    const auto alex = f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    const auto u = f.unionOf("patient");
    std::string leftId;
    std::string rightId;
    editPartnerLinks(f.doc, u, [](LinkData& d, bool right) {
        d.structuralType = right ? "separation" : "divorce";
        d.dateUnion = right ? "1990" : "";  // one side empty: no disagreement
    });
    for (const auto& l : f.doc.edges) {
        if (document::isPartnerLink(*l) && l->target == u) (l->targetHandle == "union-right" ? rightId : leftId) = l->source;
    }
    const auto a = analyse(f.doc);
    ASSERT_EQ(a.incoherences.size(), 1u);
    const auto& i = a.incoherences[0];
    EXPECT_EQ(i.cle, "desaccord-" + u + "-structuralType");
    EXPECT_EQ(i.n, 1);
    EXPECT_EQ(i.noeuds, (std::vector<std::string>{u, leftId, rightId}));
    EXPECT_NE(i.aide.find("« divorce » d'un côté, « separation » de l'autre"), std::string::npos) << i.aide;
    EXPECT_NE(i.aide.find("affiche « separation »"), std::string::npos) << i.aide;
    EXPECT_NE(i.libelle.find(" : "), std::string::npos);
    (void)alex;
}

// A breakup on a union with one partner has no line to cut.
TEST_F(AnalysisTest, BreakupWithOnePartnerIsNotDrawn) {
    Family f;
    f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    const auto u = f.unionOf("patient");
    std::erase_if(f.doc.edges, [&](const auto& l) {
        return document::isPartnerLink(*l) && l->target == u && l->source != "patient";
    });
    editPartnerLinks(f.doc, u, [](LinkData& d, bool) { d.structuralType = "divorce"; });
    const auto a = analyse(f.doc);
    const auto* i = finding(a.incoherences, "rupture-invisible-" + u);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->libelle, "Camille : divorce non dessiné");
    EXPECT_EQ(i->noeuds, (std::vector<std::string>{"patient", u}));
    // Counted as a separation all the same: it is recorded.
    EXPECT_EQ(counter(a, "separation")->n, 1);
}

// A quality on a line whose shape already carries a mark is recorded but not
// drawn: reported once per couple, not once per half.
TEST_F(AnalysisTest, SilentQualityOncePerCouple) {
    Family f;
    f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    const auto u = f.unionOf("patient");
    editPartnerLinks(f.doc, u, [](LinkData& d, bool) {
        d.structuralType = "separation";
        d.emotionalType = "conflictuelle";
    });
    const auto a = analyse(f.doc);
    const auto* i = finding(a.incoherences, "qualite-muette-" + u + "-conflictuelle");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->libelle, "Camille Martin et Alex : « Conflictuelle » n’est pas dessinée");
    EXPECT_EQ(a.incoherences.size(), 1u);
}

// While a counter is highlighted, the persons it concerns are found by key in
// the counters, the missing data, the inconsistencies and the coincidences.
TEST_F(AnalysisTest, HighlightLooksInEveryList) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    editPerson(f.doc, father, [](PersonMetadata& m) { m.identity.isDeceased = true; });
    const auto a = analyse(f.doc);
    ASSERT_NE(highlightedNodes(a, "deces"), nullptr);
    EXPECT_EQ(*highlightedNodes(a, "deces"), (std::vector<std::string>{father}));
    ASSERT_NE(highlightedNodes(a, "manque-deces"), nullptr);
    EXPECT_EQ(highlightedNodes(a, "absent"), nullptr);

    // The patient born within a year of the father's death: a coincidence,
    // which isolates the two of them.
    editPerson(f.doc, father, [](PersonMetadata& m) { m.identity.deathDate = "1985-01-10"; });
    editPerson(f.doc, "patient", [](PersonMetadata& m) { m.identity.birthDate = "1985-06-15"; });
    const auto b = analyse(f.doc);
    ASSERT_EQ(b.coincidences.size(), 1u);
    const auto* chosen = highlightedNodes(b, b.coincidences[0].cle);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, (std::vector<std::string>{"patient", father}));
    const auto marks = canvasMarks(b, f.doc.nodes, f.doc.edges, b.coincidences[0].cle);
    EXPECT_TRUE(marks.estompes.empty());  // the family is those two
    EXPECT_FALSE(marks.noeudsEstompes.empty());  // their union point is not in it
}

TEST_F(AnalysisTest, TextsFollowTheLanguage) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = ""});
    editPerson(f.doc, father, [](PersonMetadata& m) {
        m.identity.isDeceased = true;
        m.identity.deathDate = "2000";
    });
    i18n::setLanguage("en");
    const auto a = analyse(f.doc);
    i18n::setLanguage("fr");
    ASSERT_FALSE(a.chronologie.empty());
    EXPECT_EQ(a.chronologie[0].texte.find("Décès"), std::string::npos) << a.chronologie[0].texte;
    EXPECT_NE(a.chronologie[0].texte.find("Unnamed"), std::string::npos) << a.chronologie[0].texte;
}

}  // namespace
}  // namespace genogram::analysis

namespace genogram::analysis {
namespace {

// With "Décès" highlighted, the living are dimmed, union points fade, and
// only a link between two deceased persons stays as it is. The marks are
// kept apart from the document: nothing of them is written into it.
TEST_F(AnalysisTest, HighlightedDeathsDimTheRest) {
    Family f;
    const auto father = f.add("pere", "patient", {.firstName = "Jean"});
    const auto mother = f.add("mere", "patient", {.firstName = "Marie"});
    for (const auto& id : {father, mother}) {
        editPerson(f.doc, id, [](PersonMetadata& m) {
            m.identity.isDeceased = true;
            m.identity.deathDate = "2000";
        });
    }
    const auto u = f.unionOf(father);
    const auto a = analyse(f.doc);
    auto marks = canvasMarks(a, f.doc.nodes, f.doc.edges, "deces");
    EXPECT_EQ(marks.estompes, (std::unordered_set<std::string>{"patient"}));
    EXPECT_EQ(marks.noeudsEstompes, (std::unordered_set<std::string>{u}));
    // Partner links end on the union point, outside the set; the child line too.
    EXPECT_EQ(marks.liensEstompes.size(), f.doc.edges.size());
    ASSERT_EQ(marks.pastilles[father].size(), 1u);
    EXPECT_EQ(marks.pastilles[father][0].couleur, "#182737");
    EXPECT_FALSE(marks.pastilles.contains(u));

    document::IdCounter ids(f.doc.nextId);
    f.apply(document::addTransversalRelation(father, mother, std::string("proche"), f.doc.nodes, f.doc.edges, ids),
            ids);
    marks = canvasMarks(analyse(f.doc), f.doc.nodes, f.doc.edges, "deces");
    EXPECT_FALSE(marks.liensEstompes.contains(f.doc.edges.back()->id));

    // Nothing highlighted, or a key that no longer exists: nothing dimmed.
    for (const char* key : {"", "separation"}) {
        marks = canvasMarks(a, f.doc.nodes, f.doc.edges, key);
        EXPECT_TRUE(marks.estompes.empty() && marks.noeudsEstompes.empty() && marks.liensEstompes.empty()) << key;
    }
}

}  // namespace
}  // namespace genogram::analysis
