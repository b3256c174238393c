/*
 * Compares two states of one record and checks the list of changes a reader would be shown. Both
 * states start from base(), the later one is edited by a row of the table, and changesBetween must
 * return exactly the expected entries in the expected order. The two tests at the end carry such a
 * list further: highlightedIds turns it into the ids to light up, and describeChange turns it into
 * lines of text that depend on the current language.
 */
#include <gtest/gtest.h>

#include <functional>

#include "document/record_changes.h"
#include "i18n/language.h"

using namespace genogram::document;
using Kind = RecordChange::Kind;

namespace {

// Mother and father, a couple u with partner links lu (left) and ru (right),
// their daughter Léa, and a close relation r between the mother and Léa.
GenogramDocument base() {
    // Returns a fresh document on each call, so a test can edit one copy and keep another as the
    // earlier state.
    GenogramDocument d;
    PersonNode mere = newPersonNode("mere", "Anne", "Roy", "femme", "1950");
    mere.metadata.timeline = {{"1970", "Départ du village", "migration"}, {"1990", "Hospitalisation", "sante"}};
    d.nodes = {makeNode(mere), makeNode(newPersonNode("pere", "Paul", "Roy", "homme", "1948")),
               makeNode(newUnionNode("u")), makeNode(newPersonNode("lea", "Léa", "Roy", "femme", "1980"))};
    Link lu = newCoupleLink("lu", "pere", "right", "u", "union-left");
    Link ru = newCoupleLink("ru", "mere", "left", "u", "union-right");
    // The couple is stored as two links that meet in u, and the date is written on both, so the
    // starting state has no difference between its halves.
    lu.data.dateUnion = ru.data.dateUnion = "1975";
    Link r;
    r.id = "r";
    r.source = "mere";
    r.target = "lea";
    r.sourceHandle = "bottom";
    r.targetHandle = "top";
    r.data = linkDataFor("normal");
    r.data.emotionalType = "proche";
    d.edges = {makeLink(lu), makeLink(ru), makeLink(newFiliationLink("f", "u", "union-children", "lea")),
               makeLink(r)};
    // Lies above the ids in use, which are plain words here; the rows that add something use
    // numbers from 10 on.
    d.nextId = 10;
    return d;
}

// Edits a copy of the person and swaps a new node into the list. The id must belong to a person,
// since the pointer from person() is dereferenced unchecked: "u" would not do. An unknown id
// changes nothing, and the row would then fail on its expected list.
void editPerson(GenogramDocument& d, const std::string& id, const std::function<void(PersonNode&)>& edit) {
    for (auto& n : d.nodes) {
        if (n->id() == id) {
            PersonNode p = *n->person();
            edit(p);
            n = makeNode(std::move(p));
        }
    }
}

// Works on links as editPerson does on nodes: copy, edit, replace the pointer.
void editLink(GenogramDocument& d, const std::string& id, const std::function<void(Link&)>& edit) {
    for (auto& l : d.edges) {
        if (l->id == id) {
            Link m = *l;
            edit(m);
            l = makeLink(std::move(m));
        }
    }
}

struct Row {
    const char* label;
    std::function<void(GenogramDocument&)> edit;
    std::vector<RecordChange> expected;
};

// Builds an expected entry for a person or a link. The event stays empty and the index 0, because
// the comparison covers the whole RecordChange.
RecordChange change(Kind kind, std::string id, std::vector<std::string> fields = {}, bool onLink = false) {
    return RecordChange{kind, std::move(id), std::move(fields), onLink, std::nullopt, 0};
}

// Builds an expected entry for a timeline event. The owner is the person's id; the index is the
// place in the later timeline for an added or changed event, and in the earlier one for a removed
// event.
RecordChange eventChange(Kind kind, std::string owner, TimelineEvent e, std::size_t index,
                         std::vector<std::string> fields = {}) {
    return RecordChange{kind, std::move(owner), std::move(fields), false, std::move(e), index};
}

class RecordChangesTable : public ::testing::TestWithParam<Row> {};

TEST_P(RecordChangesTable, ListsWhatAClinicianReads) {
    const GenogramDocument before = base();
    // A second call of base() rather than a copy of before, which gives equal content in separate
    // nodes and links; sameness must therefore be judged by value.
    GenogramDocument after = base();
    GetParam().edit(after);
    EXPECT_EQ(changesBetween(before, after), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RecordChangesTable,
    ::testing::Values(
        Row{"nothing", [](GenogramDocument&) {}, {}},
        Row{"moved, pinned, laid out again, measured: nothing a clinician reads",
            [](GenogramDocument& d) {
                // Position, pin, width, row order and the id counter all differ from the base
                // here, and the expected list is still empty.
                editPerson(d, "lea", [](PersonNode& p) {
                    p.position = {300, 460};
                    p.metadata.pinned = true;
                    p.width = 80;
                });
                d.ordreDisposition = std::vector<RowOrder>{{"0", {"pere", "u", "mere"}}};
                d.nextId = 12;
            },
            {}},
        Row{"a death and a household, in the order of the fields",
            [](GenogramDocument& d) {
                // The edits are made in another order than the one expected, so the list of fields
                // must follow a fixed order and not the order of editing.
                editPerson(d, "pere", [](PersonNode& p) {
                    p.metadata.household = "Maison";
                    p.metadata.identity.isDeceased = true;
                    p.metadata.identity.deathDate = "2020";
                });
            },
            {change(Kind::PersonChanged, "pere", {"deathDate", "isDeceased", "household"})}},
        Row{"a household relabelled only by blanks is the same household",
            [](GenogramDocument& d) {
                editPerson(d, "lea", [](PersonNode& p) { p.metadata.household = " "; });
            },
            {}},
        Row{"a person added with her link; a person removed with hers",
            [](GenogramDocument& d) {
                d.nodes.push_back(makeNode(newPersonNode("node-10", "Tom", "Roy", "homme", "1983")));
                d.edges.push_back(makeLink(newFiliationLink("edge-11", "u", "union-children", "node-10")));
                // Her links f and r are taken out along with her. The expected list groups persons
                // before links, and what was added before what was removed.
                std::erase_if(d.nodes, [](const NodePtr& n) { return n->id() == "lea"; });
                std::erase_if(d.edges, [](const LinkPtr& l) { return l->id == "f" || l->id == "r"; });
            },
            {change(Kind::PersonAdded, "node-10"), change(Kind::PersonRemoved, "lea"),
             change(Kind::LinkAdded, "edge-11", {}, true), change(Kind::LinkRemoved, "f", {}, true),
             change(Kind::LinkRemoved, "r", {}, true)}},
        Row{"a divorce written on both partner links is one change of the couple",
            [](GenogramDocument& d) {
                // Both halves of the couple get the same edit; the single entry expected goes by
                // the id of the left link, lu.
                for (const char* id : {"lu", "ru"}) {
                    editLink(d, id, [](Link& l) {
                        l.data.structuralType = "divorce";
                        l.data.dateDivorce = "1995";
                    });
                }
            },
            {change(Kind::LinkChanged, "lu", {"structuralType", "dateDivorce"}, true)}},
        Row{"an older file's right link alone carrying the divorce: the couple changed once",
            [](GenogramDocument& d) { editLink(d, "ru", [](Link& l) { l.data.dateDivorce = "1995"; }); },
            {change(Kind::LinkChanged, "lu", {"dateDivorce"}, true)}},
        Row{"a relation's quality",
            [](GenogramDocument& d) { editLink(d, "r", [](Link& l) { l.data.emotionalType = "conflictuelle"; }); },
            {change(Kind::LinkChanged, "r", {"emotionalType"}, true)}},
        Row{"an absent quality reads as neutral: no change",
            [](GenogramDocument& d) {
                // The base link f carries the quality that newFiliationLink gave it; clearing it
                // must count as the same thing.
                editLink(d, "f", [](Link& l) { l.data.emotionalType.reset(); });
            },
            {}},
        Row{"events: one added, one re-dated, one reworded, one removed; the rest reordered only",
            [](GenogramDocument& d) {
                // The hospital stay moves from 1990 to 1991 and from place 1 to place 0. With its
                // text and category unchanged it is matched as one event whose date changed, not
                // as one removed and one added. The move to the village only changes place and is
                // not reported.
                editPerson(d, "mere", [](PersonNode& p) {
                    p.metadata.timeline = {{"1991", "Hospitalisation", "sante"},
                                           {"1970", "Départ du village", "migration"},
                                           {"2024", "Début du suivi", "psy"}};
                });
                editPerson(d, "lea", [](PersonNode& p) {
                    p.metadata.timeline = {{"2000", "Bac", "scolarite"}};
                });
            },
            {eventChange(Kind::EventChanged, "mere", {"1991", "Hospitalisation", "sante"}, 0, {"date"}),
             eventChange(Kind::EventAdded, "mere", {"2024", "Début du suivi", "psy"}, 2),
             eventChange(Kind::EventAdded, "lea", {"2000", "Bac", "scolarite"}, 0)}},
        Row{"an event's text changed keeps its date and category; a removed one is listed",
            [](GenogramDocument& d) {
                // One event is left. It shares date and category with the first of the base, so it
                // counts as reworded; the stay of 1990 finds no partner and is listed with its old
                // index 1.
                editPerson(d, "mere", [](PersonNode& p) {
                    p.metadata.timeline = {{"1970", "Départ pour Lyon", "migration"}};
                });
            },
            {eventChange(Kind::EventChanged, "mere", {"1970", "Départ pour Lyon", "migration"}, 0, {"description"}),
             eventChange(Kind::EventRemoved, "mere", {"1990", "Hospitalisation", "sante"}, 1)}}),
    [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

TEST(RecordChanges, ACoupleAddedIsOneLinkAndLightsItsUnion) {
    const GenogramDocument before = base();
    GenogramDocument after = base();
    after.nodes.push_back(makeNode(newPersonNode("node-10", "Marc", "Blanc", "homme")));
    after.nodes.push_back(makeNode(newUnionNode("union-11")));
    after.edges.push_back(makeLink(newCoupleLink("edge-12", "lea", "right", "union-11", "union-left")));
    after.edges.push_back(makeLink(newCoupleLink("edge-13", "node-10", "left", "union-11", "union-right")));
    const auto changes = changesBetween(before, after);
    // Two links and a union node were added, yet the list holds one person and one link. It must
    // be exact before the next check, which builds on it.
    ASSERT_EQ(changes, (std::vector<RecordChange>{change(Kind::PersonAdded, "node-10"),
                                                  change(Kind::LinkAdded, "edge-12", {}, true)}));
    // From the one couple entry, the union and the second partner link are found again in the
    // later document, so the whole line lights up.
    EXPECT_EQ(highlightedIds(changes, after),
              (std::vector<std::string>{"node-10", "union-11", "edge-12", "edge-13"}));
}

TEST(RecordChanges, LinesOfTheListInBothLanguages) {
    const GenogramDocument before = base();
    GenogramDocument after = base();
    editPerson(after, "pere", [](PersonNode& p) {
        p.metadata.identity.isDeceased = true;
        p.metadata.identity.deathDate = "2020";
    });
    editLink(after, "lu", [](Link& l) { l.data.dateDivorce = "1995"; });
    editLink(after, "ru", [](Link& l) { l.data.dateDivorce = "1995"; });
    std::erase_if(after.nodes, [](const NodePtr& n) { return n->id() == "lea"; });
    std::erase_if(after.edges, [](const LinkPtr& l) { return l->id == "f" || l->id == "r"; });
    // An event without date and text makes describeChange fall back to a wording for the missing
    // parts.
    editPerson(after, "mere", [](PersonNode& p) { p.metadata.timeline.push_back({"", "", "autre"}); });
    const auto changes = changesBetween(before, after);
    std::vector<std::string> fr, en;
    // The language is a global setting read when a line is written, so the same changes are
    // described twice, once after each switch.
    genogram::i18n::setLanguage("fr");
    for (const auto& c : changes)
        fr.push_back(describeChange(c, before, after));
    genogram::i18n::setLanguage("en");
    for (const auto& c : changes)
        en.push_back(describeChange(c, before, after));
    // French is put back because the setting would otherwise last into the tests that run next.
    genogram::i18n::setLanguage("fr");
    // The removed person and her links are named although the later document no longer has them,
    // which is why describeChange is given both states.
    EXPECT_EQ(fr, (std::vector<std::string>{
                      "Événement ajouté (Anne Roy) : sans date ni description",
                      "Fiche modifiée : Paul Roy — date de décès, décès",
                      "Personne retirée : Léa Roy",
                      "Lien modifié : union de Paul Roy et Anne Roy — date de divorce",
                      "Lien retiré : Léa Roy, enfant de Paul Roy et Anne Roy",
                      "Lien retiré : relation entre Anne Roy et Léa Roy",
                  }));
    EXPECT_EQ(en, (std::vector<std::string>{
                      "Event added (Anne Roy): no date or description",
                      "Details changed: Paul Roy — date of death, death",
                      "Person removed: Léa Roy",
                      "Link changed: union of Paul Roy and Anne Roy — divorce date",
                      "Link removed: Léa Roy, child of Paul Roy and Anne Roy",
                      "Link removed: relation between Anne Roy and Léa Roy",
                  }));
}

}  // namespace
