/*
 * Checks the generation number assigned to each node, counted from the patient at 0, with
 * ancestors negative and descendants positive. It covers a regular family first, then people
 * without a link to the patient and a cycle.
 */
#include <gtest/gtest.h>

#include "document/generations.h"
#include "family_fixture.h"

using namespace genogram::document;
using genogram::document::testing::Family;

TEST(Generations, ThreeGenerationsAroundThePatient) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const std::string grandfather = f.add("pere", father);
    const std::string partner = f.add("conjoint", "patient");
    const std::string child = f.add("enfant", "patient");
    const auto g = assignGenerations(f.doc.nodes, f.doc.edges, patientId(f.doc.nodes));
    EXPECT_EQ(g.at("patient"), 0);
    EXPECT_EQ(g.at(father), -1);
    EXPECT_EQ(g.at(mother), -1);
    // A union takes the generation of its partners, here -1 like the father.
    EXPECT_EQ(g.at(f.unionOf(father)), -1);
    EXPECT_EQ(g.at(grandfather), -2);
    EXPECT_EQ(g.at(partner), 0);
    EXPECT_EQ(g.at(child), 1);
}

TEST(Generations, UnconnectedFamiliesStartAtZeroAndCyclesEnd) {
    Family f;
    // These elements go straight into the document, which lets the test build a cycle.
    f.doc.nodes.push_back(makeNode(newPersonNode("x", "X", "")));
    f.doc.nodes.push_back(makeNode(newPersonNode("y", "Y", "")));
    f.doc.nodes.push_back(makeNode(newUnionNode("u")));
    f.doc.edges.push_back(makeLink(newCoupleLink("e1", "x", "right", "u", "union-left")));
    f.doc.edges.push_back(makeLink(newFiliationLink("e2", "u", "union-children", "y")));
    // y is also x's parent: a cycle in a damaged file.
    f.doc.edges.push_back(makeLink(newFiliationLink("e3", "y", "bottom", "x")));
    const auto g = assignGenerations(f.doc.nodes, f.doc.edges, patientId(f.doc.nodes));
    EXPECT_EQ(g.at("patient"), 0);
    // The walk starts at x with 0 and reaches y through the union with 1. The link back from y
    // must not push x to 2.
    EXPECT_EQ(g.at("x"), 0);
    EXPECT_EQ(g.at("y"), 1);
    EXPECT_EQ(g.size(), f.doc.nodes.size());
    // An id that has no entry reads as 0 instead of failing.
    EXPECT_EQ(generationOf(g, "absent"), 0);
}
