/*
 * Checks how a family document is cut back to what was true at a chosen date, and how that result
 * is drawn. A small builder writes families by hand, and familyAt turns one of them, with a date
 * and a constant today, into a derived document plus counts, lists of undated items and the day
 * ages are reckoned at. A table of cases compares that result row by row, and the tests after it
 * cover events, households, typed ages, undated couples and period ends. The last ones pass the
 * result through applyFamilyAtDate into exportDrawing, or set the display fields directly, and
 * search the drawn texts. The drawing tests expect French wording, so they set the language
 * themselves first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "document/queries.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "notation/family_at_date.h"
#include "notation/life_notation.h"
#include "notation/person_symbol.h"
#include "side_link.h"

using namespace genogram::document;
using namespace genogram::notation;

namespace {

// Passed in place of the clock so that expected ages never drift: someone born 12/05/1980 is 46 on
// this day, whenever the tests run.
const CalendarDay kToday{2026, 6, 15};

// Only annee is set, and the defaults left in the other fields read as a whole year:
// periodEnd(year(1992)) is expected to be 31 December 1992.
PartialDate year(int y) {
    PartialDate d;
    d.annee = y;
    return d;
}

// Small families written out by hand, so each row shows the data it tests.
struct Builder {
    GenogramDocument doc;
    int links = 0;

    // The id doubles as the given name. Any non-empty death text marks the person deceased, even
    // one that is no date such as "inconnue". The edit callback runs after that, so a row can set
    // what the arguments cannot express, for instance deceased with no death date at all.
    void person(const std::string& id, const std::string& birth, const std::string& death = {},
                const std::function<void(PersonMetadata&)>& edit = {}) {
        PersonNode p = newPersonNode(id, id, "Martin", "femme", birth);
        // Spacing by the number of nodes already added gives each node its own x, so the table
        // test's check that nobody moves can tell one place from another.
        p.position = {static_cast<double>(doc.nodes.size()) * 100, 0};
        if (!death.empty()) {
            p.metadata.identity.deathDate = death;
            p.metadata.identity.isDeceased = true;
        }
        if (edit)
            edit(p.metadata);
        doc.nodes.push_back(makeNode(std::move(p)));
    }
    // A couple of a and b with union point u; fields written on both links.
    void couple(const std::string& u, const std::string& a, const std::string& b, const std::string& type,
                const std::string& dateUnion, const std::string& dateSeparation = {},
                const std::string& dateDivorce = {}) {
        UnionNode n = newUnionNode(u);
        n.position = {static_cast<double>(doc.nodes.size()) * 100, 20};
        doc.nodes.push_back(makeNode(std::move(n)));
        // One couple becomes two links, a on the union's left handle and b on its right. The link
        // id is the union id plus the handle, so partner a of u2 is reached as "u2-union-left";
        // the expectations below rely on this pattern.
        for (const auto& [who, side, handle] :
             {std::tuple{a, "right", "union-left"}, std::tuple{b, "left", "union-right"}}) {
            Link l = newCoupleLink(u + "-" + handle, who, side, u, handle);
            l.data.structuralType = type;
            // An empty argument leaves the optional date unset instead of storing an empty string,
            // which is how the rows write a couple without a date.
            if (!dateUnion.empty())
                l.data.dateUnion = dateUnion;
            if (!dateSeparation.empty())
                l.data.dateSeparation = dateSeparation;
            if (!dateDivorce.empty())
                l.data.dateDivorce = dateDivorce;
            doc.edges.push_back(makeLink(std::move(l)));
        }
    }
    // Only ids are passed on, so nothing here checks that the union and the child exist; a
    // mistyped id gives a link to a missing node.
    void child(const std::string& u, const std::string& c) {
        doc.edges.push_back(makeLink(newFiliationLink("f-" + c, u, "union-children", c)));
    }
    // A direct link between two persons without a union point. An empty end leaves dateFin unset,
    // meaning a relation still going on.
    void relation(const std::string& id, const std::string& a, const std::string& b, const std::string& start,
                  const std::string& end = {}) {
        Link l = genogram::document::testing::sideLink(id, a, b, "normal");
        l.data.emotionalType = "conflictuelle";
        l.data.dateDebut = start;
        if (!end.empty())
            l.data.dateFin = end;
        doc.edges.push_back(makeLink(std::move(l)));
    }
};

// Grandparents married in 1945 (he died in 2005), their daughter born 1950
// and a son of unknown birth; the daughter married in 1975, divorced in 1995
// (separated 1993), with a child born 12/05/1980.
GenogramDocument threeGenerations() {
    Builder b;
    b.person("gp", "1920", "2005");
    // An approximate birth still counts as dated: gm is expected at ~101 in 2026 and is not in the
    // undated list.
    b.person("gm", "vers 1925");
    b.couple("u1", "gp", "gm", "mariage", "1945");
    b.person("mere", "1950");
    // The empty birth makes oncle the undated person in the rows built on this family. He is kept
    // at each of their dates, and through him the couple u1 is kept too.
    b.person("oncle", "");
    b.child("u1", "mere");
    b.child("u1", "oncle");
    b.person("pere", "1948");
    // The stored type is the final state, and earlier states are derived from the three dates:
    // mariage in 1990, separation in 1994 because 1993 has passed and 1995 has not, divorce in
    // 2026. In 1960 the couple has not formed, so u2 goes.
    b.couple("u2", "pere", "mere", "divorce", "1975", "1993", "1995");
    b.person("patient", "12/05/1980");
    b.child("u2", "patient");
    return b.doc;
}

// The index is a temporary that is gone on return, so the pointer has to refer to the document's
// own node. Keep the document alive while using it.
const PersonNode* personIn(const GenogramDocument& doc, std::string_view id) {
    return NodeIndex(doc.nodes).person(id);
}

// Returns nullptr for an unknown id, which the tests also use to assert that a link was removed.
// The pointer is borrowed from the document.
const Link* linkIn(const GenogramDocument& doc, std::string_view id) {
    for (const auto& l : doc.edges) {
        if (l->id == id)
            return l.get();
    }
    return nullptr;
}

// A set, so the rows compare which nodes remain and not their order.
std::set<std::string> idsOf(const GenogramDocument& doc) {
    std::set<std::string> out;
    for (const auto& n : doc.nodes)
        out.insert(n->id());
    return out;
}

struct Case {
    const char* label;
    std::function<GenogramDocument()> family;
    PartialDate when;
    std::set<std::string> nodes;             // every node id left
    // Counts persons only. The 1949 row loses mere, patient and the union point u2, yet expects 2.
    int hidden;
    // Compared as a vector, so both content and order have to match.
    std::vector<std::string> undatedPersons;
    // The complete set: a person shown as deceased but not listed here fails the row.
    std::set<std::string> deceased;          // shown as deceased
    // Only the ids listed are checked, so an empty map asserts nothing about ages. A person
    // without a label would read "none".
    std::map<std::string, std::string> ages; // age labels at the date
    std::map<std::string, std::string> coupleTypes;  // partner link id → structural type
};

class FamilyAtDateTable : public ::testing::TestWithParam<Case> {
protected:
    // The language is set through a free function and outlives a single test, so it is set before
    // each row instead of depending on which test ran earlier.
    void SetUp() override { genogram::i18n::setLanguage("fr"); }
};

TEST_P(FamilyAtDateTable, StandsAsItsDatesSay) {
    const Case& c = GetParam();
    const GenogramDocument doc = c.family();
    const FamilyAtDate at = familyAt(doc, c.when, kToday);
    EXPECT_EQ(idsOf(at.document), c.nodes);
    EXPECT_EQ(at.hiddenPersons, c.hidden);
    EXPECT_EQ(at.undatedPersons, c.undatedPersons);
    std::set<std::string> deceased;
    for (const auto& n : at.document.nodes) {
        // Nodes are persons or union points; person() gives null for the latter, which are
        // skipped.
        if (const auto* p = n->person(); p != nullptr && shownAsDeceased(p->metadata.identity))
            deceased.insert(p->id);
    }
    EXPECT_EQ(deceased, c.deceased);
    for (const auto& [id, age] : c.ages) {
        const auto* p = personIn(at.document, id);
        // Stops the row here, since the next line dereferences the pointer. The streamed id tells
        // which entry failed.
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(personAgeLabel(p->metadata.identity, at.ageDay).value_or("none"), age) << id;
    }
    for (const auto& [id, type] : c.coupleTypes) {
        const auto* l = linkIn(at.document, id);
        ASSERT_NE(l, nullptr) << id;
        EXPECT_EQ(std::string(l->data.structural()), type) << id;
    }
    // Nobody moves: every node left stands where the full drawing has it.
    const NodeIndex before(doc.nodes);
    for (const auto& n : at.document.nodes)
        EXPECT_EQ(nodePosition(*n), nodePosition(*before.find(n->id()))) << n->id();
    // Every link left joins nodes that are still there.
    const NodeIndex after(at.document.nodes);
    for (const auto& l : at.document.edges) {
        EXPECT_NE(after.find(l->source), nullptr) << l->id;
        EXPECT_NE(after.find(l->target), nullptr) << l->id;
    }
}

// Each row names a family, a date and what should remain. In the 1994 row the period ends on 31
// December 1994, so patient is 1994 - 1980 = 14 with a plain number, while gp, known by year only,
// is ~74 and not yet deceased. In the 1930 row the marriage of 1945 lies ahead, but u1 stays
// because its undated child oncle stays.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilyAtDateTable,
    ::testing::Values(
        Case{"today: everyone, the divorce, the grandfather's death",
             threeGenerations, year(2026),
             {"gp", "gm", "u1", "mere", "oncle", "pere", "u2", "patient"}, 0, {"oncle"}, {"gp"},
             {{"patient", "46"}, {"gp", "~85"}, {"gm", "~101"}},
             {{"u2-union-right", "divorce"}}},
        Case{"1994: separated, not yet divorced; grandfather alive at his age then",
             threeGenerations, year(1994),
             {"gp", "gm", "u1", "mere", "oncle", "pere", "u2", "patient"}, 0, {"oncle"}, {},
             {{"patient", "14"}, {"gp", "~74"}, {"mere", "~44"}},
             {{"u2-union-left", "separation"}, {"u2-union-right", "separation"}}},
        Case{"1990: still married", threeGenerations, year(1990),
             {"gp", "gm", "u1", "mere", "oncle", "pere", "u2", "patient"}, 0, {"oncle"}, {},
             {{"patient", "10"}}, {{"u2-union-right", "mariage"}}},
        Case{"1980: the year of the birth counts (age reached that year)", threeGenerations, year(1980),
             {"gp", "gm", "u1", "mere", "oncle", "pere", "u2", "patient"}, 0, {"oncle"}, {},
             {{"patient", "0"}}, {}},
        Case{"1979: the child is not born, the couple married four years ago", threeGenerations, year(1979),
             {"gp", "gm", "u1", "mere", "oncle", "pere", "u2"}, 1, {"oncle"}, {}, {},
             {{"u2-union-right", "mariage"}}},
        Case{"1960: the father is 12; the mother's couple had not formed: its union point goes",
             threeGenerations, year(1960),
             {"gp", "gm", "u1", "mere", "oncle", "pere"}, 1, {"oncle"}, {}, {{"pere", "~12"}}, {}},
        Case{"1949: before the mother's birth; the undated son stays", threeGenerations, year(1949),
             {"gp", "gm", "u1", "oncle", "pere"}, 2, {"oncle"}, {}, {}, {}},
        Case{"1930: the grandparents before their marriage; their undated son keeps the couple",
             threeGenerations, year(1930), {"gp", "gm", "u1", "oncle"}, 3, {"oncle"}, {}, {{"gp", "~10"}},
             {{"u1-union-right", "mariage"}}},
        Case{"a month: born 12/05/1980 is there in May 1980, not in April",
             [] {
                 // The period ends on 30 April 1980, twelve days before b is born, so b is the one
                 // hidden. Comparing years alone would keep b.
                 Builder b;
                 b.person("a", "1950");
                 b.person("b", "12/05/1980");
                 return b.doc;
             },
             PartialDate{1980, 4, std::nullopt, Qualifier::exact, Precision::mois}, {"a"}, 1, {}, {}, {}, {}},
        Case{"avant 1950 counts as 1949, après 1950 as 1951",
             [] {
                 // The qualifiers shift the year by one: "avant 1950" becomes 1949 and is present
                 // in 1950, "après 1950" becomes 1951 and is hidden. A text that cannot be read as
                 // a date is treated like a missing one: the person stays and is listed as
                 // undated.
                 Builder b;
                 b.person("before", "avant 1950");
                 b.person("after", "après 1950");
                 b.person("unreadable", "l'hiver 1950");
                 return b.doc;
             },
             year(1950), {"before", "unreadable"}, 1, {"unreadable"}, {}, {}, {}},
        Case{"a union dated after its child: the couple stands, without its date",
             [] {
                 // In 1985 the recorded marriage of 1990 is still ahead, but c, born in 1980,
                 // proves the couple existed, so the union point and its type are kept.
                 Builder b;
                 b.person("a", "1950");
                 b.person("b", "1952");
                 b.couple("u", "a", "b", "mariage", "1990");
                 b.person("c", "1980");
                 b.child("u", "c");
                 return b.doc;
             },
             year(1985), {"a", "b", "u", "c"}, 0, {}, {}, {}, {{"u-union-right", "mariage"}}},
        Case{"a death without a readable date stays as recorded; a dated one after the year is undone",
             [] {
                 // x has the deceased flag without a date, y has a date that cannot be read, and z
                 // died in 1990. Only z's death can be placed after 1960, so z alone is shown
                 // alive, at 1960 - 1900 = ~60.
                 Builder b;
                 b.person("x", "1900", {}, [](PersonMetadata& m) { m.identity.isDeceased = true; });
                 b.person("y", "1900", "inconnue");
                 b.person("z", "1900", "1990");
                 return b.doc;
             },
             year(1960), {"x", "y", "z"}, 0, {}, {"x", "y"}, {{"z", "~60"}}, {}},
        Case{"a partner born after the date: the union point stays for the child",
             [] {
                 // b is born after 1985 and goes together with the right-hand link. The union
                 // point and a's link remain, because c still needs them as parentage.
                 Builder b;
                 b.person("a", "1950");
                 b.person("b", "1990");
                 b.couple("u", "a", "b", "mariage", "");
                 b.person("c", "1980");
                 b.child("u", "c");
                 return b.doc;
             },
             year(1985), {"a", "u", "c"}, 1, {}, {}, {}, {{"u-union-left", "mariage"}}},
        Case{"an undated child of a mother born after the date goes with her; her undated partner stays",
             [] {
                 // Being undated does not keep a person whose parent is not born yet. In 1970 m
                 // (1980) is hidden, then her undated child g, then g's child gg, which makes 3
                 // hidden and removes u2 and u3. The rule runs down through children only: n,
                 // partner in both couples, stays and is listed as undated.
                 Builder b;
                 b.person("a", "1950");
                 b.person("b", "1952");
                 b.couple("u1", "a", "b", "mariage", "1968");
                 b.person("m", "1980");
                 b.child("u1", "m");
                 b.person("n", "");
                 b.couple("u2", "m", "n", "mariage", "");
                 b.person("g", "", {}, [](PersonMetadata& m) { m.identity.lifeSymbol = "grossesse"; });
                 b.child("u2", "g");
                 b.person("gg", "");
                 b.couple("u3", "g", "n", "mariage", "");
                 b.child("u3", "gg");
                 return b.doc;
             },
             year(1970), {"a", "b", "u1", "n"}, 3, {"n"}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(FamilyAtDate, EventsAfterTheDateGoAndUndatedOnesStay) {
    Builder b;
    b.person("a", "1950", {}, [](PersonMetadata& m) {
        m.timeline = {{"1970", "Départ", "migration"}, {"2001", "Hospitalisation", "sante"}, {"", "Sans date", "autre"}};
    });
    b.person("b", "1952");
    b.relation("r1", "a", "b", "1980", "2010");
    b.relation("r2", "a", "b", "2005");
    const auto at = familyAt(b.doc, year(2000), kToday);
    const auto* a = personIn(at.document, "a");
    ASSERT_NE(a, nullptr);
    // The event of 2001 is dropped, while the one with an empty date is kept, as nothing places it
    // after 2000. The fatal assert guards the two indexed reads that follow.
    ASSERT_EQ(a->metadata.timeline.size(), 2u);
    EXPECT_EQ(a->metadata.timeline[0].description, "Départ");
    EXPECT_EQ(a->metadata.timeline[1].description, "Sans date");
    // The relation begun in 1980 was still going on; the one of 2005 did not exist.
    const auto* r1 = linkIn(at.document, "r1");
    ASSERT_NE(r1, nullptr);
    EXPECT_FALSE(r1->data.dateFin.has_value());
    EXPECT_EQ(r1->data.dateDebut.value_or(""), "1980");
    EXPECT_EQ(linkIn(at.document, "r2"), nullptr);
}

TEST(FamilyAtDate, HouseholdsStayAndTheStoredDocumentIsUntouched) {
    Builder b;
    b.person("a", "1950", {}, [](PersonMetadata& m) { m.household = "Maison"; });
    b.person("b", "1960", "2020", [](PersonMetadata& m) { m.household = "Maison"; });
    // Taken before the call, so the last check can compare the node that went in with the one that
    // came out.
    const GenogramDocument copy = b.doc;
    const auto at = familyAt(b.doc, year(2000), kToday);
    ASSERT_EQ(at.document.nodes.size(), 2u);
    for (const auto& n : at.document.nodes)
        EXPECT_EQ(n->person()->metadata.household, "Maison");
    // In 2000 the death of 2020 has to be undone in the derived document only. These two checks
    // would fail if familyAt edited the shared node instead of replacing it.
    EXPECT_TRUE(shownAsDeceased(b.doc.nodes[1]->person()->metadata.identity));
    EXPECT_EQ(b.doc.nodes[1]->person()->metadata.identity.deathDate, "2020");
    // The unchanged person is the very same element.
    EXPECT_EQ(at.document.nodes[0], copy.nodes[0]);
}

TEST(FamilyAtDate, ManualAgesWereTypedForToday) {
    Builder b;
    b.person("a", "", {}, [](PersonMetadata& m) { m.identity.manualAge = "42"; });
    const auto past = familyAt(b.doc, year(2000), kToday);
    // A typed age has no birth date behind it, so it cannot be carried back to 2000, and no label
    // is expected instead of 42.
    EXPECT_FALSE(personAgeLabel(personIn(past.document, "a")->metadata.identity, past.ageDay).has_value());
    const auto now = familyAt(b.doc, year(2026), kToday);
    // The year 2026 would end on 31 December, after kToday, so the day for ages stops at today and
    // the typed 42 is valid again.
    EXPECT_EQ(now.ageDay, kToday);
    EXPECT_EQ(personAgeLabel(personIn(now.document, "a")->metadata.identity, now.ageDay).value_or(""), "42");
}

TEST(FamilyAtDate, UndatedCouplesAreListedAndReadQuestionMarksOnTheirLines) {
    genogram::i18n::setLanguage("fr");
    Builder b;
    for (const char* id : {"a", "b", "c", "d", "g", "h"})
        b.person(id, "1950");
    b.couple("u1", "a", "b", "mariage", "");      // no union date, no child
    b.couple("u2", "c", "d", "divorce", "1970");  // a divorce without its date
    b.person("e", "1972");
    b.child("u2", "e");
    b.couple("u3", "g", "h", "mariage", "");  // no union date, but a child by then: the couple stood
    b.person("f", "1975");
    b.child("u3", "f");
    const auto at = familyAt(b.doc, year(2000), kToday);
    // Both halves of a couple are listed, in the order the links were added. u3 is absent because
    // f, born in 1975, shows that the couple stood by 2000.
    EXPECT_EQ(at.undatedLinks, (std::vector<std::string>{"u1-union-left", "u1-union-right", "u2-union-left",
                                                         "u2-union-right"}));
    ExportOptions options;
    // The question marks travel in the export options and not in the links, which is what the loop
    // at the end of this test confirms.
    applyFamilyAtDate(options, at);
    const auto svg = exportDrawing(at.document.nodes, at.document.edges, options)->markup;
    EXPECT_NE(svg.find(">m ?</text>"), std::string::npos);
    EXPECT_NE(svg.find(">m 1970 — d ?</text>"), std::string::npos);
    // The derived document itself keeps the dates as recorded.
    for (const auto& l : at.document.edges)
        EXPECT_NE(l->data.dateUnion.value_or(""), "?");
}

TEST(FamilyAtDate, TheSliderStartsAtTheEarliestDatedBirth) {
    EXPECT_EQ(earliestBirthYear(threeGenerations()), 1920);
    Builder b;
    b.person("a", "");
    b.person("b", "inconnue");
    // With no readable birth at all there is no year to start from, so the result is empty and not
    // some default.
    EXPECT_FALSE(earliestBirthYear(b.doc).has_value());
    b.person("c", "avant 1931");
    b.person("d", "1950");
    // The same shift as in the table: "avant 1931" counts as 1930, which is earlier than 1950.
    EXPECT_EQ(earliestBirthYear(b.doc), 1930);
}

TEST(FamilyAtDate, PeriodEnds) {
    EXPECT_EQ(periodEnd(year(1992)), (CalendarDay{1992, 12, 31}));
    // February covers the leap year rule for centuries: 2000 divides by 400 and has 29 days, 1900
    // does not and has 28.
    EXPECT_EQ(periodEnd(PartialDate{2000, 2, std::nullopt, Qualifier::exact, Precision::mois}),
              (CalendarDay{2000, 2, 29}));
    EXPECT_EQ(periodEnd(PartialDate{1900, 2, std::nullopt, Qualifier::exact, Precision::mois}),
              (CalendarDay{1900, 2, 28}));
    // The last day of the period still counts as within it, and the day after does not. A text
    // that is no date gives nullopt, a third answer that callers must keep apart from false.
    EXPECT_EQ(happenedBy("31/12/1992", year(1992)), true);
    EXPECT_EQ(happenedBy("01/01/1993", year(1992)), false);
    EXPECT_EQ(happenedBy("inconnue", year(1992)), std::nullopt);
}

}  // namespace

namespace {

TEST(FamilyAtDateDrawing, AgesOfThenTheUndatedMarkedAndATitle) {
    genogram::i18n::setLanguage("fr");
    const auto doc = threeGenerations();
    const auto at = familyAt(doc, year(1994), kToday);
    ExportOptions options;
    applyFamilyAtDate(options, at);
    const auto drawn = exportDrawing(at.document.nodes, at.document.edges, options);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(drawn);
    const auto& svg = drawn->markup;
    EXPECT_NE(svg.find("<title>La famille en 1994</title>"), std::string::npos);
    EXPECT_NE(svg.find("<desc>1 personne sans date de naissance est gardée à sa place.</desc>"), std::string::npos);
    EXPECT_NE(svg.find(">14</text>"), std::string::npos);   // the child born 12/05/1980
    EXPECT_NE(svg.find(">~74</text>"), std::string::npos);  // the grandfather, alive then
    EXPECT_EQ(svg.find(">2005</text>"), std::string::npos); // his death is still to come
    EXPECT_NE(svg.find(">?</text>"), std::string::npos);    // the son without a birth date
    // The drawing of the whole record is untouched by the option's absence.
    const auto whole = exportDrawing(doc.nodes, doc.edges);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->markup.find("<title>"), std::string::npos);
    EXPECT_EQ(whole->markup.find(">?</text>"), std::string::npos);
    EXPECT_NE(whole->markup.find(">2005</text>"), std::string::npos);
}

}  // namespace

namespace {

// Walks the tree depth first, a primitive's own text before those of its children, so nested
// groups are searched as well.
std::vector<std::string> textsOf(const Primitive& p) {
    std::vector<std::string> out;
    if (p.kind == Primitive::Kind::text)
        out.push_back(p.text);
    for (const auto& c : p.children) {
        for (auto& t : textsOf(c))
            out.push_back(std::move(t));
    }
    return out;
}

TEST(FamilyAtDateDrawing, TheCanvasDrawsAgesOfThenAndTheUndatedMark) {
    genogram::i18n::setLanguage("fr");
    PersonNode p = newPersonNode("a", "Léa", "Roy", "femme", "12/05/1980");
    PersonDisplay today;
    PersonDisplay then;
    // The last day of 1994, the same day periodEnd gives for that year, so the age is 14. These
    // fields are set by hand here, without familyAt.
    then.agesAt = CalendarDay{1994, 12, 31};
    then.sansDate = true;
    const auto now = textsOf(personCanvasVisual(p, today));
    const auto past = textsOf(personCanvasVisual(p, then));
    EXPECT_NE(std::find(past.begin(), past.end(), "14"), past.end());
    EXPECT_NE(std::find(past.begin(), past.end(), "?"), past.end());
    // The default display sets neither field, so the past age and the mark must both be missing.
    // The current age is not asserted.
    EXPECT_EQ(std::find(now.begin(), now.end(), "14"), now.end());
    EXPECT_EQ(std::find(now.begin(), now.end(), "?"), now.end());
}

}  // namespace
