/*
 * Checks the path from a record to its list of dated facts, and from that list to a JSON export.
 * Events are collected from nodes and links in date order, then filtered or sorted again, and
 * their keys decide which ones are exported. Most tests compare only the keys, which cover both
 * the choice of events and their order. The last test runs the whole chain on an anonymised copy,
 * together with the drawing, and looks for leaked names.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "notation/summary.h"
#include "storage/anonymize.h"
#include "support/json_parse.h"

using namespace genogram;
using namespace genogram::document;
using namespace genogram::notation;

namespace {

class SummaryTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

NodePtr person(const std::string& id, const std::string& first, const std::string& birth = {},
               const std::string& death = {}) {
    // A non-empty death date also marks the person as deceased. A case that needs a leftover death
    // date on a living person has to build its node by hand.
    PersonNode p = newPersonNode(id, first, "", "homme", birth);
    p.metadata.identity.deathDate = death;
    p.metadata.identity.isDeceased = !death.empty();
    return makeNode(p);
}

LinkPtr partner(const std::string& id, const std::string& who, const std::string& unionId, const char* side,
                LinkData data = linkDataFor("mariage")) {
    Link l = newCoupleLink(id, who, "right", unionId, side);
    // The given data replaces what newCoupleLink set, on this link only, so a test can make the
    // two partners disagree.
    l.data = std::move(data);
    return makeLink(l);
}

// Reduces events to their keys in the order received, so one comparison catches a missing, extra
// or misplaced event.
std::vector<std::string> keys(const std::vector<SummaryEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.cle);
    return out;
}

}  // namespace

TEST_F(SummaryTest, SortTextOfTypedDates) {
    // Only the hyphenated full day keeps its day; every other readable date
    // sorts as its year, qualifiers included; unreadable ones have none.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"1980-05-12", "1980-05-12"}, {"1980", "1980"},   {"12/05/1980", "1980"},
        {"vers 1980", "1980"},        {"avant 1920", "1920"}, {"", std::nullopt},
        {"un jour", std::nullopt},    {"1980-5-12", "1980"}};
    // The day is kept only when month and day have two digits: "1980-5-12" is readable but sorts
    // as 1980.
    for (const auto& [date, tri] : cases) EXPECT_EQ(summarySortText(date), tri) << date;
}

TEST_F(SummaryTest, CollectingGivesEachFactOnceWithItsKey) {
    struct Case {
        const char* fault;
        std::vector<NodePtr> nodes;
        std::vector<LinkPtr> links;
        std::vector<std::string> keys;
    };
    // The loss has a death date and the deceased flag but no birth date. Its life symbol cancels
    // the death, so it must give no event at all.
    PersonNode loss = newPersonNode("l", "", "", "", "", "fausse-couche");
    loss.metadata.identity.deathDate = "2001";
    loss.metadata.identity.isDeceased = true;
    PersonNode withTimeline = newPersonNode("t", "Tom", "");
    // The key ends with the entry's place in the timeline, so the undated second entry is "tl:1"
    // and is still listed.
    withTimeline.metadata.timeline = {{"2003", "Déménagement", std::string("migration")}, {"", "Sans date", {}}};
    LinkData married = linkDataFor("mariage");
    // With e1 read first, the couple gets 1975 and 1990, and the 1985 separation on e2 is ignored.
    // "Crise" in 1980 is on both links and is kept under e1; the one of 1982 has another date and
    // keeps its own place, giving "tl:e2:1". By year this makes 1975, 1980, 1982, 1990.
    married.dateUnion = "1975";
    married.dateDivorce = "1990";
    married.timeline = std::vector<TimelineEvent>{{"1980", "Crise", {}}};
    LinkData otherSide = linkDataFor("mariage");
    otherSide.dateSeparation = "1985";  // the first dated link gives the couple's dates
    otherSide.timeline = std::vector<TimelineEvent>{{"1980", "Crise", {}}, {"1982", "Crise", {}}};
    const Case cases[] = {
        {"a death date counts only for a person shown as deceased",
         {person("a", "Ana", "1950", ""), makeNode([] {
              PersonNode p = newPersonNode("b", "Bob", "", "homme", "1952");
              p.metadata.identity.deathDate = "2010";
              return p;
          }())},
         {},
         {"p:a:naissance", "p:b:naissance"}},
        {"a loss with a life symbol has no death event", {makeNode(loss)}, {}, {}},
        {"every timeline entry is an event, undated ones last",
         {makeNode(withTimeline)},
         {},
         {"p:t:tl:0", "p:t:tl:1"}},
        {"one union's dates come from its first dated link; a shared entry counts once",
         {person("a", "Ana"), person("b", "Bob"), makeNode(newUnionNode("u"))},
         {partner("e1", "a", "u", "union-left", married), partner("e2", "b", "u", "union-right", otherSide)},
         {"u:u:union", "u:u:tl:e1:0", "u:u:tl:e2:1", "u:u:divorce"}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys(collectEvents(c.nodes, c.links)), c.keys) << c.fault;
}

TEST_F(SummaryTest, CoupleEventsNameThePartnersAndTheTimelineType) {
    LinkData married = linkDataFor("mariage");
    married.dateUnion = "1975";
    married.timeline = std::vector<TimelineEvent>{{"1980", "Crise", {}}};
    PersonNode p = newPersonNode("a", "Ana", "");
    p.metadata.timeline = {{"2001", "x", std::string("inconnu")}};
    const auto events = collectEvents({makeNode(p), person("b", ""), makeNode(newUnionNode("u"))},
                                      {partner("e1", "a", "u", "union-left", married),
                                       partner("e2", "b", "u", "union-right")});
    // The union of 1975, the crisis of 1980 and Ana's entry of 2001. The link e2 has default data
    // without dates and adds no event, but its partner is still named.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].personnes, (std::vector<SummaryPerson>{{"a", "Ana"}, {"b", "Sans nom"}}));
    // Only timeline entries have a type; a union is told apart by its category.
    EXPECT_EQ(events[0].type, "");
    EXPECT_EQ(events[1].type, "autre");  // a couple's entry
    EXPECT_EQ(events[1].libelle, "Crise");
    EXPECT_EQ(events[2].type, "autre");  // an unknown category
    EXPECT_EQ(events[2].annee, 2001);
}

TEST_F(SummaryTest, YearsSortBeforeTheirDaysAndByKeyBetweenThemselves) {
    // «1980» and «12/05/1980» both sort as 1980, before «1980-05-12».
    const auto events = collectEvents({person("c", "C", "1980-05-12"), person("b", "B", "12/05/1980"),
                                       person("a", "A", "1980"), person("d", "D", "?")},
                                      {});
    // The first two share the sort text "1980", so their keys decide: a before b. The unreadable
    // "?" goes last.
    EXPECT_EQ(keys(events), (std::vector<std::string>{"p:a:naissance", "p:b:naissance", "p:c:naissance",
                                                      "p:d:naissance"}));
}

TEST_F(SummaryTest, Filters) {
    const auto events = collectEvents(
        {person("a", "Ana", "1985", "1995"), person("b", "Bob", "1990"), person("c", "Cy", "")}, {});
    auto withDate = events;
    // Adds a copy of Ana's birth without sort text or year, under its own key, to show what the
    // bounds do with an undated event. Cy has no birth date and so gives no event.
    withDate.push_back(events[0]);
    withDate.back().cle = "undated";
    withDate.back().tri.reset();
    withDate.back().annee.reset();
    struct Case {
        const char* fault;
        EventFilter filter;
        std::vector<std::string> keys;
    };
    // The filter's fields are, in order, categories, person, first year and last year; an empty
    // one does not restrict. Ana's birth is in 1985, Bob's in 1990 and Ana's death in 1995, so the
    // bounds 1990 to 1990 leave Bob's birth alone.
    const Case cases[] = {
        {"no filter keeps all", {}, {"p:a:naissance", "p:b:naissance", "p:a:deces", "undated"}},
        {"a category filter keeps only it", {{"deces"}, {}, {}, {}}, {"p:a:deces"}},
        {"a person filter keeps the person's events", {{}, "b", {}, {}}, {"p:b:naissance"}},
        {"a lower bound hides earlier and undated events", {{}, {}, 1990, {}}, {"p:b:naissance", "p:a:deces"}},
        {"an upper bound hides later and undated events", {{}, {}, {}, 1990}, {"p:a:naissance", "p:b:naissance"}},
        {"bounds are inclusive", {{}, {}, 1990, 1990}, {"p:b:naissance"}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys(filterEvents(withDate, c.filter)), c.keys) << c.fault;
    EXPECT_FALSE(EventFilter{}.active());
    // One bound is enough to make a filter active.
    EXPECT_TRUE((EventFilter{{}, {}, 1990, {}}).active());
}

TEST_F(SummaryTest, SortsAreStable) {
    // The persons are given out of date order. Collecting puts them at 1960, 1970, 1975, 1980 and
    // 1999, and this is the order that the stable sorts keep between equals.
    const auto events = collectEvents({person("z", "Zoé", "1970"), person("e1", "Émile", "1980"),
                                       person("m", "Emma", "1975", "1999"), person("e2", "Émile", "1960")},
                                      {});
    // By date: the collecting order.
    EXPECT_EQ(keys(sortEvents(events, SortMode::date)), keys(events));
    // By person: «Émile» next to «Emma» (French collation, not byte order);
    // the two Émile keep their dated order.
    EXPECT_EQ(keys(sortEvents(events, SortMode::personne)),
              (std::vector<std::string>{"p:e2:naissance", "p:e1:naissance", "p:m:naissance", "p:m:deces",
                                        "p:z:naissance"}));
    // By nature: births first, in date order, then the death.
    EXPECT_EQ(keys(sortEvents(events, SortMode::categorie)),
              (std::vector<std::string>{"p:e2:naissance", "p:z:naissance", "p:m:naissance", "p:e1:naissance",
                                        "p:m:deces"}));
    const auto persons = summaryPersons(events);
    // Four persons for five events: Emma's two events count once, but the two Émile stay apart
    // because their ids differ.
    ASSERT_EQ(persons.size(), 4u);
    EXPECT_EQ(persons[0].nom, "Émile");
    EXPECT_EQ(persons[2].nom, "Emma");
}

TEST_F(SummaryTest, ExportStoredForm) {
    PersonNode p = newPersonNode("dupont-jean", "Jean", "Dupont", "homme", "1980");
    p.metadata.timeline = {{"2001", "Hospitalisation", std::string("sante")}};
    const auto events = collectEvents({makeNode(p)}, {});
    const std::set<std::string> ticked{"p:dupont-jean:tl:0", "p:dupont-jean:naissance"};
    // The whole text is compared, so the order of the keys and the indentation belong to the
    // stored form. The birth has no "type", "typeLibelle" or "libelle": these are left out, not
    // written empty.
    EXPECT_EQ(eventsExportText(events, ticked, "2027-01-02", "Jean Dupont", false),
              R"({
  "format": "vuvezoduzo-evenements",
  "version": 2,
  "langue": "fr",
  "exporteLe": "2027-01-02",
  "dossier": {
    "titre": "Jean Dupont",
    "anonymise": false
  },
  "evenements": [
    {
      "date": "1980",
      "annee": 1980,
      "categorie": "naissance",
      "personnes": [
        {
          "id": "dupont-jean",
          "nom": "Jean Dupont"
        }
      ]
    },
    {
      "date": "2001",
      "annee": 2001,
      "categorie": "chronologie",
      "type": "sante",
      "typeLibelle": "Santé, hospitalisation",
      "libelle": "Hospitalisation",
      "personnes": [
        {
          "id": "dupont-jean",
          "nom": "Jean Dupont"
        }
      ]
    }
  ]
})");
    // Only ticked events leave, in the order shown; an undated one has a null year.
    auto undated = events;
    undated[0].date = "";
    // The year is cleared along with the date because the export writes it as a field of its own.
    // It must come out as null, not as a missing key or zero.
    undated[0].annee.reset();
    const auto one = eventsExport(undated, {"p:dupont-jean:naissance"}, "2027-01-02", "", false);
    ASSERT_EQ(one["evenements"].size(), 1u);
    EXPECT_TRUE(one["evenements"][0]["annee"].is_null());
    EXPECT_EQ(eventsFileName("2027-01-02"), "evenements-2027-01-02.json");
}

TEST_F(SummaryTest, AnonymisedOutputsHoldNoNameOrId) {
    // Ids from another program may spell a name; an anonymised file or
    // drawing must carry neither the names nor those ids.
    PersonNode a = newPersonNode("dupont-jean", "Jean", "Dupont", "homme", "1980");
    a.metadata.isPatient = true;
    // A clinical condition makes the drawing define a fill and refer to it by id, one more place
    // where a person's id could end up.
    a.metadata.identity.clinical = {"addiction"};
    PersonNode b = newPersonNode("martin-lea", "Léa", "Martin", "femme", "1982");
    b.position = {200, 0};
    // The union and both links also have names in their ids, so neutral ids are needed for more
    // than persons.
    UnionNode u = newUnionNode("union-dupont-martin");
    u.position = {118, 18};
    LinkData d = linkDataFor("mariage");
    d.dateUnion = "2005";
    const std::vector<NodePtr> nodes{makeNode(a), makeNode(b), makeNode(u)};
    const std::vector<LinkPtr> links{partner("lien-dupont", "dupont-jean", "union-dupont-martin", "union-left", d),
                                     partner("lien-martin", "martin-lea", "union-dupont-martin", "union-right", d)};
    for (const auto mode : {storage::AnonymizeMode::initiales, storage::AnonymizeMode::codes}) {
        const auto copy = storage::anonymize(nodes, links, mode);
        const auto events = collectEvents(copy.nodes, copy.edges);
        std::set<std::string> all;
        // Ticks every collected event, so that nothing escapes the search by being left out of the
        // file.
        for (const auto& e : events) all.insert(e.cle);
        const auto text = eventsExportText(events, all, "2027-01-02", "J. D.", true);
        ExportOptions options;
        options.legende = true;
        options.idsNeutres = true;
        const auto svg = exportDrawing(copy.nodes, copy.edges, options)->markup;
        // The search respects case, hence both "Dupont" as in the name and "dupont" as in the ids.
        for (const char* secret : {"Jean", "Dupont", "dupont", "Martin", "martin", "Léa"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
            EXPECT_EQ(svg.find(secret), std::string::npos) << secret;
        }
        // The same person keeps one neutral id through the file.
        EXPECT_NE(text.find("\"personne-1\""), std::string::npos);
        // These positive checks matter as much as the searches above: an empty or broken output
        // would hold no name either. The reference to "clin-1" also shows that the fill is still
        // linked under its neutral id.
        EXPECT_NE(svg.find("data-edge=\"lien-1\""), std::string::npos);
        EXPECT_NE(svg.find("url(#clin-1)"), std::string::npos);
    }
}
