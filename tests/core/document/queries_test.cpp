/*
 * Checks the lookups that read families out of nodes and links: partners, unions, descent, the
 * people a link stands for, and the fields a link holds that must be reported. The small Family
 * here is built by hand, with a partner link from a missing person and a repeated one, because the
 * queries must cope with both. A NodeIndex built from the nodes tells known ids from unknown ones.
 */
#include <gtest/gtest.h>

#include "document/queries.h"
#include "i18n/language.h"
#include "i18n/translate.h"

using namespace genogram::document;

namespace {

// Father (a) and mother (b) with union u and child c; d is a lone parent of e.
struct Family {
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> links;
    Family() {
        // Set here because describeLink falls back to the French text "Sans nom" for a person
        // without a name.
        genogram::i18n::setLanguage("fr");
        nodes = {makeNode(newPersonNode("a", "Jean", "Martin", "homme")),
                 makeNode(newPersonNode("b", "", "", "femme")),
                 makeNode(newUnionNode("u")),
                 makeNode(newPersonNode("c", " Léa ", "")),
                 makeNode(newPersonNode("d", "Paul", "Roy")),
                 makeNode(newPersonNode("e", "Zoé", "Roy"))};
        links = {makeLink(newCoupleLink("l1", "a", "right", "u", "union-left")),
                 makeLink(newCoupleLink("l2", "b", "left", "u", "union-right")),
                 makeLink(newFiliationLink("l3", "u", "union-children", "c")),
                 makeLink(newFiliationLink("l4", "d", "bottom", "e")),
                 // a ghost partner and a repeated partner link
                 makeLink(newCoupleLink("l5", "ghost", "left", "u", "union-right")),
                 makeLink(newCoupleLink("l6", "a", "right", "u", "union-left"))};
    }
};

}  // namespace

TEST(Queries, PartnersAndUnionsIgnoreGhostsAndRepeats) {
    Family f;
    NodeIndex idx(f.nodes);
    // The ghost is left out because the index does not know it, but the repeated link l6 still
    // lists "a" a second time.
    EXPECT_EQ(unionPartners("u", idx, f.links), (std::vector<std::string>{"a", "b", "a"}));
    // Here the repeat is removed: "a" has two links to the union, yet "u" is listed once.
    EXPECT_EQ(unionsOf("a", idx, f.links), std::vector<std::string>{"u"});
    EXPECT_TRUE(unionsOf("c", idx, f.links).empty());
}

TEST(Queries, DescentLinkIsTheFirstFiliationToThePerson) {
    Family f;
    // A second filiation to the same child, placed after l3. The first in link order wins, so the
    // order of the links matters.
    Link second = newFiliationLink("l7", "d", "bottom", "c");
    f.links.push_back(makeLink(second));
    ASSERT_NE(descentLink("c", f.links), nullptr);
    EXPECT_EQ(descentLink("c", f.links)->id, "l3");
    EXPECT_EQ(descentLink("a", f.links), nullptr);
    // A partner link is never a descent link, whatever its structural type.
    Link odd = newCoupleLink("l8", "e", "right", "u", "union-left");
    // The structural type now claims descent while the link still runs from a person to a union,
    // so the type alone must not decide.
    odd.data.structuralType = "filiation";
    EXPECT_FALSE(isDescentLink(odd));
    EXPECT_TRUE(isPartnerLink(odd));
}

TEST(Queries, DescribeLinkNamesThePeople) {
    Family f;
    // Drops l5 and l6, leaving the sound family of the first four links.
    f.links.resize(4);
    NodeIndex idx(f.nodes);
    const auto couple = describeLink(*f.links[0], idx, f.links);
    EXPECT_EQ(couple.kind, LinkDescription::Kind::couple);
    // The link l1 joins just "a" to the union; the second partner is found through the other
    // links.
    EXPECT_EQ(couple.people, (std::vector<std::string>{"Jean Martin", "Sans nom"}));
    const auto child = describeLink(*f.links[2], idx, f.links);
    EXPECT_EQ(child.kind, LinkDescription::Kind::filiation);
    // The stored name has spaces around it, which are trimmed for display.
    EXPECT_EQ(child.child, "Léa");
    const auto lone = describeLink(*f.links[3], idx, f.links);
    EXPECT_EQ(lone.people, std::vector<std::string>{"Paul Roy"});
    Link direct;
    direct.source = "a";
    direct.target = "nobody";
    direct.data = linkDataFor("normal");
    const auto d = describeLink(direct, idx, f.links);
    EXPECT_EQ(d.kind, LinkDescription::Kind::direct);
    // The target does not exist, so it is left out rather than shown as a person without a name.
    EXPECT_EQ(d.people, std::vector<std::string>{"Jean Martin"});
}

TEST(Queries, LinkEndpoints) {
    Family f;
    f.links.resize(4);
    NodeIndex idx(f.nodes);
    const auto couple = linkEndpoints(*f.links[0], idx, f.links);
    ASSERT_TRUE(couple);
    // A couple link runs from a person to a union, yet its endpoints are the two partners, not the
    // union.
    EXPECT_EQ(couple->aId, "a");
    EXPECT_EQ(couple->bId, "b");
    EXPECT_FALSE(linkEndpoints(*f.links[2], idx, f.links));  // two parents
    const auto lone = linkEndpoints(*f.links[3], idx, f.links);
    ASSERT_TRUE(lone);
    // With a lone parent the two ends are clear: the parent first, then the child.
    EXPECT_EQ(lone->aId, "d");
    EXPECT_EQ(lone->bId, "e");
}

TEST(Queries, UnrepresentableFieldsTable) {
    struct Case {
        const char* name;
        std::function<void(LinkData&)> edit;
        std::optional<std::string> expected;
    };
    // Values equal to the default, such as consanguinity "auto", are not reported. Several fields
    // are joined in a fixed order: the label comes before the notes although the notes are set
    // first. An unknown member counts by being present, even when its value is false.
    const Case cases[] = {
        {"fresh germain link", [](LinkData&) {}, std::nullopt},
        {"quality", [](LinkData& d) { d.emotionalType = "proche"; }, "emotionalType"},
        {"notes and label",
         [](LinkData& d) {
             d.clinicalNotes = "n";
             d.eventLabel = "l";
         },
         "eventLabel, clinicalNotes"},
        {"events",
         [](LinkData& d) {
             // The timeline is optional; linkDataFor supplies one, which is why it can be used
             // here without a check.
             d.timeline->push_back({"1990", "x", std::nullopt});
         },
         "timeline"},
        {"consanguinity off", [](LinkData& d) { d.consanguinity = "off"; }, "consanguinity"},
        {"consanguinity auto", [](LinkData& d) { d.consanguinity = "auto"; }, std::nullopt},
        {"known but foreign to the connector", [](LinkData& d) { d.siblingClass = "a"; },
         "siblingClass (champ inconnu)"},
        {"unknown member", [](LinkData& d) { d.members.extras["analyseX"] = false; },
         "analyseX (champ inconnu)"},
    };
    for (const auto& c : cases) {
        Link l;
        // Fresh data for each case, so an edit cannot leak into the next row.
        l.data = linkDataFor("germain");
        c.edit(l.data);
        EXPECT_EQ(unrepresentableFields(l), c.expected) << c.name;
    }
}
