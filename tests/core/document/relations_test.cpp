/*
 * Checks how relatives and bonds are added to a genogram document, and which additions are
 * refused. A couple is stored as partner lines into a union node and its children as lines out of
 * that node, though a descent line straight from a parent is understood too. The functions under
 * test read the nodes and edges, draw ids from an IdCounter and return a change, which a test
 * either inspects or applies to the Family. Guards report beforehand that a link is blocked or
 * needs a choice, while the add functions make their own checks. A counter has to start at the
 * document's nextId, or above each id in use, so that new ids do not collide.
 */
#include <gtest/gtest.h>

#include "document/relations.h"
#include "family_fixture.h"
#include "i18n/language.h"

using namespace genogram;
using namespace genogram::document;
using genogram::document::testing::Family;

namespace {
// Compares both ends, both handles and the structural type in one go. A null link ends only this
// helper, before any field is read through it; the calling test carries on with its next line.
void expectLink(const Link* l, const char* source, const char* sourceHandle, const char* target,
                const char* targetHandle, const char* structural) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->source, source);
    EXPECT_EQ(l->sourceHandle, sourceHandle);
    EXPECT_EQ(l->target, target);
    EXPECT_EQ(l->targetHandle, targetHandle);
    EXPECT_EQ(l->data.structural(), structural);
}
}  // namespace

class Relations : public ::testing::Test {
protected:
    // Option labels such as "Avec Alex" are compared as French text, so the language is fixed
    // before each test. The guard and error keys are compared untranslated.
    void SetUp() override { i18n::setLanguage("fr"); }
};

// One counter numbers nodes and edges alike. From 10, the father takes node-10, the union union-11
// and the two lines edge-12 and edge-13, which leaves nextId at 14.
TEST_F(Relations, FatherThenMotherThenNoThirdParent) {
    Family f;
    f.doc.nextId = 10;
    const std::string father = f.add("pere", "patient");
    EXPECT_EQ(father, "node-10");
    EXPECT_EQ(f.doc.nextId, 14);
    expectLink(f.link("edge-12"), "node-10", "right", "union-11", "union-left", "mariage");
    expectLink(f.link("edge-13"), "union-11", "union-children", "patient", "top", "filiation");

    // The mother joins the union the father already has, on its free right side. She needs only
    // node-14 and edge-15: the child's descent line leaves the union, so it now counts for both
    // parents.
    const std::string mother = f.add("mere", "patient");
    EXPECT_EQ(mother, "node-14");
    expectLink(f.link("edge-15"), "node-14", "left", "union-11", "union-right", "mariage");
    EXPECT_EQ(f.doc.nextId, 16);

    const auto guard = relationGuard("pere", "patient", f.doc.nodes, f.doc.edges);
    ASSERT_TRUE(guard.blocked);
    EXPECT_EQ(guard.blocked->key, "lien.garde.deuxParents");
    IdCounter ids(f.doc.nextId);
    // Calling addRelation without heeding the guard still fails, and with a key of its own, so a
    // caller that skips the guard cannot give a person a third parent.
    const auto forced = addRelation("pere", "patient", {}, f.doc.nodes, f.doc.edges, ids);
    ASSERT_FALSE(forced.ok());
    EXPECT_EQ(forced.failure().key, "relation.err.dejaDeuxParents");
}

TEST_F(Relations, MotherOfAPersonWithALoneFatherReplacesHisLine) {
    Family f;
    const std::string father = f.add("pere", "patient");
    // Make the descent come from the father alone, as older records have it.
    GenogramDocument& d = f.doc;
    // The union's id is read while its node and lines are still in the document, because both
    // erasures below select by it.
    const std::string oldUnion = f.unionOf(father);
    std::erase_if(d.edges,
                  [&](const LinkPtr& l) { return l->source == oldUnion || l->target == oldUnion; });
    std::erase_if(d.nodes, [&](const NodePtr& n) { return n->id() == oldUnion; });
    d.edges.push_back(makeLink(newFiliationLink("edge-90", father, "bottom", "patient")));
    // Starting at 100 keeps new ids clear of edge-90 and fixes the expected ones: node-100 for the
    // mother, union-101, then edge-102 to edge-104.
    d.nextId = 100;

    IdCounter ids(d.nextId);
    auto change = addRelation("mere", "patient", {}, d.nodes, d.edges, ids);
    ASSERT_TRUE(change.ok());
    // The direct line has to go because the new union brings its own descent line. Keeping both
    // would leave the patient with two lines of descent.
    EXPECT_EQ(change.value().removedEdgeIds, std::vector<std::string>{"edge-90"});
    f.apply(std::move(change), ids);
    expectLink(f.link("edge-102"), father.c_str(), "right", "union-101", "union-left", "mariage");
    expectLink(f.link("edge-103"), "node-100", "left", "union-101", "union-right", "mariage");
    expectLink(f.link("edge-104"), "union-101", "union-children", "patient", "top", "filiation");
    EXPECT_EQ(f.link("edge-90"), nullptr);
}

// Siblings are siblings by sharing a union, so a patient without parents first needs one. From 2,
// the sister is node-2, the placeholder parent node-3 and the union union-4; three lines use up 5
// to 7, and the next free number is 8.
TEST_F(Relations, SisterWithoutParentsCreatesAPlaceholder) {
    Family f;
    IdCounter ids(2);
    RelationRequest r;
    r.firstName = "Sophie";
    r.lastName = "Martin";
    auto change = addRelation("soeur", "patient", r, f.doc.nodes, f.doc.edges, ids);
    ASSERT_TRUE(change.ok());
    const Change& c = change.value();
    ASSERT_EQ(c.newNodes.size(), 3u);
    // The new nodes are listed in the reverse of their numbering: union, placeholder, then sister.
    // The checks below index into that order.
    EXPECT_EQ(c.newNodes[0]->id(), "union-4");
    EXPECT_EQ(c.newNodes[1]->id(), "node-3");
    EXPECT_EQ(c.newNodes[2]->id(), "node-2");
    const PersonNode* placeholder = c.newNodes[1]->person();
    EXPECT_EQ(placeholder->metadata.identity.firstName, "");
    EXPECT_EQ(placeholder->metadata.identity.lastName, "Martin");
    // The placeholder's gender stays empty because nothing tells which parent it stands for,
    // whereas the sister's "femme" follows from the relation "soeur"; the request sets no gender.
    EXPECT_EQ(placeholder->metadata.identity.gender, "");
    EXPECT_EQ(c.newNodes[2]->person()->metadata.identity.gender, "femme");
    ASSERT_EQ(c.newEdges.size(), 3u);
    // With no gender to go by, the placeholder still takes the left side of the union, which
    // leaves the right side free. Two descent lines then leave the same union, one for the patient
    // and one for the sister.
    expectLink(c.newEdges[0].get(), "node-3", "right", "union-4", "union-left", "mariage");
    expectLink(c.newEdges[1].get(), "union-4", "union-children", "patient", "top", "filiation");
    expectLink(c.newEdges[2].get(), "union-4", "union-children", "node-2", "top", "filiation");
    EXPECT_EQ(ids.next(), 8);
}

// A half-brother shares one parent only, so with two known parents the guard returns choices
// instead of a block. The key of the choices, sharedParentId, is the request field that the answer
// goes into.
TEST_F(Relations, HalfBrotherAsksWhoseSide) {
    Family f;
    const std::string a = f.add("pere", "patient", {.firstName = "Jean"});
    const std::string b = f.add("mere", "patient", {.firstName = "Marie"});
    const auto guard = relationGuard("demi-frere", "patient", f.doc.nodes, f.doc.edges);
    ASSERT_TRUE(guard.choices);
    EXPECT_EQ(guard.choices->key, "sharedParentId");
    EXPECT_EQ(guard.choices->prompt, "lien.choix.duCote");
    ASSERT_EQ(guard.choices->options.size(), 2u);
    EXPECT_EQ(guard.choices->options[0].id, a);
    EXPECT_EQ(guard.choices->options[0].label, "Jean");
    EXPECT_EQ(guard.choices->options[1].id, b);

    const std::string half = f.add("demi-frere", "patient", {.sharedParentId = b});
    const Link* descent = descentLink(half, f.doc.edges);
    ASSERT_NE(descent, nullptr);
    // The half-brother must not hang from the parents' common union, which would make him a full
    // brother. He gets a further union whose only partner is the chosen parent.
    EXPECT_NE(descent->source, f.unionOf(a));
    const auto partners = unionPartners(descent->source, NodeIndex(f.doc.nodes), f.doc.edges);
    EXPECT_EQ(partners, std::vector<std::string>{b});

    IdCounter ids(f.doc.nextId);
    // The shared parent has to be a parent of the patient. The half-brother is a real person in
    // the document but not a parent, so naming him is refused.
    const auto wrong = addRelation("demi-soeur", "patient", {.sharedParentId = half}, f.doc.nodes,
                                   f.doc.edges, ids);
    EXPECT_EQ(wrong.failure().key, "relation.err.parentPartage");
    // The mother has no parents herself, so there is nobody through whom a half-brother could be
    // related to her, and the guard blocks instead of offering choices.
    EXPECT_EQ(relationGuard("demi-frere", b, f.doc.nodes, f.doc.edges).blocked->key,
              "lien.garde.parentDabord");
}

// Follows the patient from one union to three: the one with the partner, one asked for by
// "nouvelle-union", and one made because the choice was left open. The refusals at the end cover
// each kind of bad input.
TEST_F(Relations, ChildChoosesTheUnion) {
    Family f;
    const std::string partner =
        f.add("conjoint", "patient", {.firstName = "Alex", .gender = "homme"});
    const std::string u = f.unionOf("patient");
    auto guard = relationGuard("enfant", "patient", f.doc.nodes, f.doc.edges);
    ASSERT_TRUE(guard.choices);
    EXPECT_EQ(guard.choices->prompt, "lien.choix.avecQui");
    ASSERT_EQ(guard.choices->options.size(), 2u);
    EXPECT_EQ(guard.choices->options[0].id, u);
    EXPECT_EQ(guard.choices->options[0].label, "Avec Alex");
    EXPECT_EQ(guard.choices->options[1].id, "nouvelle-union");

    const std::string child = f.add("enfant", "patient");  // no choice: the single union
    EXPECT_EQ(descentLink(child, f.doc.edges)->source, u);
    const std::string other = f.add("enfant", "patient", {.unionId = "nouvelle-union"});
    const std::string newUnion = descentLink(other, f.doc.edges)->source;
    EXPECT_NE(newUnion, u);
    // The new union holds the patient alone; the partner from the first union is not carried over.
    EXPECT_EQ(unionPartners(newUnion, NodeIndex(f.doc.nodes), f.doc.edges),
              std::vector<std::string>{"patient"});
    // With two unions and no choice, a new union is made.
    const std::string third = f.add("enfant", "patient");
    EXPECT_NE(descentLink(third, f.doc.edges)->source, u);
    EXPECT_NE(descentLink(third, f.doc.edges)->source, newUnion);

    IdCounter ids(f.doc.nextId);
    EXPECT_EQ(addRelation("enfant", "patient", {.unionId = "nope"}, f.doc.nodes, f.doc.edges, ids)
                  .failure()
                  .key,
              "relation.err.unionIntrouvable");
    // The union exists, but the child given as parent is not a partner in it. That is told apart
    // from an unknown union id, which has its own key.
    EXPECT_EQ(
        addRelation("enfant", child, {.unionId = u}, f.doc.nodes, f.doc.edges, ids).failure().key,
        "relation.err.unionEtrangere");
    // The failure is compared whole here, since it also carries the rejected type as a parameter
    // for the message.
    EXPECT_EQ(addRelation("oncle", "patient", {}, f.doc.nodes, f.doc.edges, ids).failure(),
              (Failure{"relation.err.typeInconnu", {{"type", "oncle"}}}));
    EXPECT_EQ(addRelation("pere", "ghost", {}, f.doc.nodes, f.doc.edges, ids).failure().key,
              "relation.err.personneIntrouvableId");
    EXPECT_EQ(ids.next(), f.doc.nextId);  // refusals take no id
    (void)partner;
}

TEST_F(Relations, TransversalLinks) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string sister = f.add("soeur", "patient");
    const std::string partner = f.add("conjoint", "patient");
    // Positions decide the direction of links within a generation: they are stored from the person
    // on the left to the one on the right, whatever the order of the arguments. The sister goes to
    // the left and the partner to the right.
    f.moveTo(sister, -100);
    f.moveTo(partner, 200);
    IdCounter ids(f.doc.nextId);

    // Twins must belong to the same generation, so a parent and child are refused.
    auto twinsWithParent = addTransversalRelation("patient", father, std::nullopt, f.doc.nodes,
                                                  f.doc.edges, ids, "jumeaux");
    EXPECT_EQ(twinsWithParent.failure().key, "relation.err.jumeauxGeneration");
    EXPECT_EQ(transversalGuard("patient", partner, f.doc.edges, "jumeaux")->key,
              "lien.garde.dejaCouple");
    EXPECT_EQ(transversalGuard("patient", "patient", f.doc.edges)->key, "lien.garde.memePersonne");

    f.apply(addTransversalRelation("patient", sister, std::nullopt, f.doc.nodes, f.doc.edges, ids,
                                   "jumeaux-mono"),
            ids);
    const Link* twins = f.doc.edges.back().get();
    expectLink(twins, sister.c_str(), "top", "patient", "top", "jumeaux-mono");
    // A pair that already has a structural sibling link gets no second one, even of another type:
    // "jumeaux-mono" is stored and "germain" is asked for.
    EXPECT_EQ(transversalGuard(sister, "patient", f.doc.edges, "germain")->key,
              "lien.garde.dejaStructurel");

    // Between parent and child the generation sets the direction, not the argument order. The
    // patient is passed first, yet the line runs from the father's bottom to the patient's top.
    f.apply(addTransversalRelation("patient", father, std::string("proche"), f.doc.nodes,
                                   f.doc.edges, ids),
            ids);
    expectLink(f.doc.edges.back().get(), father.c_str(), "bottom", "patient", "top", "normal");
    EXPECT_EQ(f.doc.edges.back()->data.emotional(), "proche");
    EXPECT_EQ(
        transversalGuard(father, "patient", f.doc.edges, "normal", std::string("proche"))->key,
        "lien.garde.dejaQualite");
    // Emotional links are told apart by quality: a second "proche" is refused above, but
    // "conflictuelle" between the same two people is allowed.
    EXPECT_FALSE(
        transversalGuard(father, "patient", f.doc.edges, "normal", std::string("conflictuelle")));

    f.apply(addTransversalRelation(partner, "patient", std::string("conflictuelle"), f.doc.nodes,
                                   f.doc.edges, ids),
            ids);
    // A bond between partners joins their top handles, while the one between siblings below runs
    // from right to left.
    expectLink(f.doc.edges.back().get(), "patient", "top", partner.c_str(), "top", "normal");
    f.apply(addTransversalRelation("patient", sister, std::string("distante"), f.doc.nodes,
                                   f.doc.edges, ids),
            ids);
    expectLink(f.doc.edges.back().get(), sister.c_str(), "right", "patient", "left", "normal");
}

// In filiationGuard the first person is the would-be parent and the second the child. Swapping
// them changes the answer: the patient over the child is already so, while the grandchild over the
// patient closes a cycle.
TEST_F(Relations, CoupleAndFiliationGuards) {
    Family f;
    const std::string partner = f.add("conjoint", "patient");
    const std::string child = f.add("enfant", "patient");
    const std::string grandchild = f.add("enfant", child);
    const auto& n = f.doc.nodes;
    const auto& e = f.doc.edges;
    EXPECT_EQ(coupleGuard("patient", "patient", n, e)->key, "lien.garde.coupleAvecSoi");
    EXPECT_EQ(coupleGuard(partner, "patient", n, e)->key, "lien.garde.dejaEnCouple");
    // Descent is no bar for the couple guard: the child comes from the patient's single union, so
    // the partner is a parent, and the pair still passes.
    EXPECT_FALSE(coupleGuard(child, partner, n, e));

    EXPECT_EQ(filiationGuard("patient", "patient", n, e)->key, "lien.garde.sonPropreEnfant");
    EXPECT_EQ(filiationGuard("patient", child, n, e)->key, "lien.garde.dejaSonEnfant");
    EXPECT_EQ(filiationGuard(partner, "patient", n, e)->key, "lien.garde.coupleFiliation");
    EXPECT_EQ(filiationGuard(grandchild, "patient", n, e)->key, "lien.garde.cycle");
}

TEST_F(Relations, NoOneBecomesTheirOwnAncestorThroughTheOtherPartner) {
    // C has a child Q; Q marries P. Attaching C as the child of P's union with Q
    // would make C the child of their own child.
    Family f;
    const std::string q = f.add("enfant", "patient");
    const std::string p = f.add("conjoint", q);
    const std::string u = f.unionOf(p);
    IdCounter ids(f.doc.nextId);
    // P does not descend from the patient, so looking at the given parent alone would let this
    // through. The cycle appears only when the other partner of the chosen union, Q, is checked as
    // well.
    const auto r = addFiliation(p, "patient", u, f.doc.nodes, f.doc.edges, ids);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().key, "lien.garde.cycle");

    // A descent line leaving a person directly is followed too.
    Family g;
    const std::string a = g.add("frere", "patient");
    g.doc.edges.push_back(makeLink(newFiliationLink("edge-99", "patient", "bottom", a)));
    EXPECT_EQ(filiationGuard(a, "patient", g.doc.nodes, g.doc.edges)->key, "lien.garde.cycle");
}

TEST_F(Relations, AttachingAChildValidatesTheUnionAndDetachesFromEveryFormerLine) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string other = f.add("conjoint", "patient");
    const std::string stranger = f.add("conjoint", father);
    const std::string sibling = f.add("frere", "patient");
    IdCounter ids(f.doc.nextId);
    // The union id is bad here too, but the couple check comes first and decides the answer. The
    // next call has no such conflict, so the unknown union is what it reports.
    EXPECT_EQ(addFiliation(other, "patient", std::string("nope"), f.doc.nodes, f.doc.edges, ids)
                  .failure()
                  .key,
              "lien.garde.coupleFiliation");
    EXPECT_EQ(addFiliation(other, sibling, std::string("nope"), f.doc.nodes, f.doc.edges, ids)
                  .failure()
                  .key,
              "relation.err.unionIntrouvable");
    EXPECT_EQ(addFiliation(other, sibling, f.unionOf(stranger), f.doc.nodes, f.doc.edges, ids)
                  .failure()
                  .key,
              "relation.err.unionEtrangere");

    // A second descent line made by hand: both go when the person is attached.
    f.doc.edges.push_back(makeLink(newFiliationLink("edge-500", father, "bottom", sibling)));
    IdCounter more(f.doc.nextId);
    auto change = addFiliation(other, sibling, std::nullopt, f.doc.nodes, f.doc.edges, more);
    ASSERT_TRUE(change.ok());
    // The two removed lines are the one from the shared parents' union, which came with "frere",
    // and the handmade edge-500. Without a union id, the child goes to the one union of the new
    // parent.
    EXPECT_EQ(change.value().removedEdgeIds.size(), 2u);
    EXPECT_EQ(change.value().newEdges.back()->source, f.unionOf(other));
    EXPECT_EQ(change.value().newEdges.back()->target, sibling);
}

TEST_F(Relations, PruningRemovesUselessUnionPointsOnce) {
    Family f;
    const std::string child = f.add("enfant", "patient");  // union with one partner
    // Delete the only child: the union keeps one partner line and no child line.
    std::erase_if(f.doc.nodes, [&](const NodePtr& n) { return n->id() == child; });
    std::erase_if(f.doc.edges, [&](const LinkPtr& l) { return l->target == child; });
    const auto pruned = pruneUnionPoints(f.doc.nodes, f.doc.edges);
    EXPECT_TRUE(pruned.changed);
    // Only the patient is left: a union with a single partner and no child joins nobody, so its
    // node goes together with the partner line.
    EXPECT_EQ(pruned.nodes.size(), 1u);
    EXPECT_TRUE(pruned.links.empty());

    Family g;
    g.add("conjoint", "patient");
    const auto same = pruneUnionPoints(g.doc.nodes, g.doc.edges);
    // Two existing partners are enough to keep a union that has no child.
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.links.size(), 2u);
    // A ghost partner does not count.
    g.doc.edges.push_back(
        makeLink(newCoupleLink("edge-77", "ghost", "left", "union-9", "union-right")));
    g.doc.nodes.push_back(makeNode(newUnionNode("union-9")));
    g.doc.edges.push_back(
        makeLink(newCoupleLink("edge-78", "patient", "right", "union-9", "union-left")));
    const auto ghost = pruneUnionPoints(g.doc.nodes, g.doc.edges);
    EXPECT_TRUE(ghost.changed);
    // Of four lines two remain. With "ghost" missing from the nodes, union-9 counts one partner,
    // so it goes with both its lines, the patient's included.
    EXPECT_EQ(ghost.links.size(), 2u);
}

TEST_F(Relations, HalfSiblingConnectors) {
    Family f;
    const std::string father = f.add("pere", "patient");
    f.add("mere", "patient");
    f.add("conjoint", father);
    const auto unions = unionsOf(father, NodeIndex(f.doc.nodes), f.doc.edges);
    ASSERT_EQ(unions.size(), 2u);
    // The child is put in the father's second union. The patient comes from the one with the
    // mother, so the two share the father only.
    const std::string half = f.add("enfant", father, {.unionId = unions[1]});
    // Place the children: the patient left, the half-sibling right.
    f.moveTo("patient", 0);
    f.moveTo(half, 300);
    IdCounter ids(f.doc.nextId);
    const auto result = linkHalfSiblings(f.doc.nodes, f.doc.edges, ids);
    ASSERT_EQ(result.newEdges.size(), 1u);
    const Link& connector = *result.newEdges[0];
    EXPECT_EQ(connector.data.structural(), "germain");
    // The connector records the shared parent, which tells through whom the two are half-siblings.
    EXPECT_EQ(connector.data.siblingClass, father);
    EXPECT_EQ(connector.source, "patient");
    EXPECT_EQ(connector.target, half);
    EXPECT_EQ(connector.sourceHandle, "right");
    EXPECT_EQ(connector.targetHandle, "left");

    for (const auto& e : result.newEdges)
        f.doc.edges.push_back(e);
    // The counter's next number becomes the document's nextId. The second run then has to find the
    // connector in place, add nothing and take no number.
    f.doc.nextId = ids.next();
    IdCounter again(f.doc.nextId);
    const auto second_run = linkHalfSiblings(f.doc.nodes, f.doc.edges, again);
    EXPECT_TRUE(second_run.newEdges.empty());
    EXPECT_EQ(again.next(), f.doc.nextId);
}

// A "germain" link between half-siblings is normally swapped for a connector, but one that holds
// clinical notes stays, since replacing it would lose them. The result names the kept link and the
// field that saved it.
TEST_F(Relations, HalfSiblingBondWithNotesIsKept) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string half = f.add("enfant", father, {.unionId = "nouvelle-union"});
    Link bond = newCoupleLink("edge-300", "patient", "right", half, "left");
    bond.data = linkDataFor("germain");
    bond.data.clinicalNotes = "proches";
    f.doc.edges.push_back(makeLink(bond));
    Link plain = bond;
    plain.id = "edge-301";
    // Fresh data drops the notes copied from the first bond, so the two bonds differ only in id
    // and notes.
    plain.data = linkDataFor("germain");
    IdCounter ids(400);
    auto result = linkHalfSiblings(f.doc.nodes, f.doc.edges, ids);
    EXPECT_TRUE(result.newEdges.empty());
    EXPECT_EQ(result.conservees, (std::vector<KeptLink>{{"edge-300", "clinicalNotes"}}));

    // A plain bond alone is replaced by the connector.
    f.doc.edges.pop_back();
    f.doc.edges.push_back(makeLink(plain));
    result = linkHalfSiblings(f.doc.nodes, f.doc.edges, ids);
    EXPECT_EQ(result.retirees, std::vector<std::string>{"edge-301"});
    EXPECT_EQ(result.newEdges.size(), 1u);
}

TEST_F(Relations, DescendantsAndParentsOnDamagedDocuments) {
    Family f;
    const std::string child = f.add("enfant", "patient");
    // A descent cycle made by hand ends; a line from a missing node gives no parent.
    f.doc.edges.push_back(makeLink(newFiliationLink("edge-50", child, "bottom", "patient")));
    const auto d = descendantsOf("patient", f.doc.edges);
    EXPECT_TRUE(d.count(child));
    // The patient turns up among their own descendants because the handmade line leads from the
    // child back to them. The walk has to stop at people it has already met.
    EXPECT_TRUE(d.count("patient"));
    f.doc.edges.push_back(makeLink(newFiliationLink("edge-51", "ghost", "bottom", "nobody")));
    EXPECT_TRUE(parentsOf("nobody", f.doc.nodes, f.doc.edges).empty());
    EXPECT_EQ(parentsOf(child, f.doc.nodes, f.doc.edges), std::vector<std::string>{"patient"});
}

// Only a structural sibling bond stands in for the connector. The "proche" link is stored with the
// type "normal", so the connector is still added beside it.
TEST_F(Relations, AnEmotionalLinkBetweenHalfSiblingsDoesNotBlockTheConnector) {
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string half = f.add("enfant", father, {.unionId = "nouvelle-union"});
    IdCounter ids(f.doc.nextId);
    f.apply(addTransversalRelation("patient", half, std::string("proche"), f.doc.nodes, f.doc.edges, ids), ids);
    IdCounter more(f.doc.nextId);
    EXPECT_EQ(linkHalfSiblings(f.doc.nodes, f.doc.edges, more).newEdges.size(), 1u);
}
