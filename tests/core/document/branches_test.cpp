/*
 * Cuts small families into branches and compares the result with a short text. A case fills a
 * document through the Family fixture, along with a map from node id to label; computeBranches
 * then reads the nodes and links, and render writes out the forest it returns, so that one string
 * comparison covers nesting, order and member counts. The tests after the table look inside the
 * branches instead: who is a member, what hiddenNodes folds away, and what comes back when there
 * is no index person.
 */
#include "document/branches.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "family_fixture.h"

namespace genogram::document {
namespace {

using testing::Family;

// Each case builds a family and names the persons it will talk about; the
// forest is written "label(persons)[children]" with the labels.
struct Case {
    const char* name;
    // Fills the family and records labels as it goes, because the fixture hands out the ids and
    // they are not known before the build runs.
    std::function<void(Family&, std::map<std::string, std::string>&)> build;
    const char* forest;
};

// Writes one level of the forest with a blank between neighbours, and calls itself for the
// children in brackets. An id without a label is printed as it stands, so an unexpected branch
// shows up by its id in the failure text.
std::string render(const std::vector<Branch>& level,
                   const std::map<std::string, std::string>& labels) {
    std::string out;
    for (const auto& b : level) {
        if (!out.empty())
            out += " ";
        const auto it = labels.find(b.attacheId);
        out += (it == labels.end() ? b.attacheId : it->second) + "(" +
               std::to_string(b.nbPersonnes) + ")";
        if (!b.enfants.empty())
            out += "[" + render(b.enfants, labels) + "]";
    }
    return out;
}

// Links two persons who are both in the document already. The counter starts at the document's
// nextId and is handed to f.apply together with the change that drew ids from it.
void bond(Family& f, const std::string& a, const std::string& b, std::string_view type = "normal") {
    IdCounter ids(f.doc.nextId);
    f.apply(
        addTransversalRelation(a, b, std::string("proche"), f.doc.nodes, f.doc.edges, ids, type),
        ids);
}

// A partner of the index person who brings both parents.
std::string partnerWithParents(Family& f, std::map<std::string, std::string>& l,
                               const std::string& label) {
    const auto p = f.add("conjoint", "patient");
    f.add("pere", p);
    f.add("mere", p);
    l[p] = label;
    return p;
}

const Case kCases[] = {
    {"index person alone", [](Family&, auto&) {}, ""},
    {"a partner with both parents", [](Family& f, auto& l) { partnerWithParents(f, l, "P"); },
     "P(2)"},
    {"a partner with one parent makes no branch",
     [](Family& f, auto& l) {
         const auto p = f.add("conjoint", "patient");
         f.add("pere", p);
         l[p] = "P";
     },
     ""},
    {"the index person's own parents hang on nobody",
     [](Family& f, auto&) {
         f.add("pere", "patient");
         f.add("mere", "patient");
     },
     ""},
    {"a partner's sibling with a family of their own nests inside",
     [](Family& f, auto& l) {
         const auto p = partnerWithParents(f, l, "P");
         // P has its two parents, S, S2 and S2's two parents behind it, which makes 6; S has S2
         // and those two parents, 3; S2 has just the parents, 2.
         const auto s = f.add("frere", p);
         l[s] = "S";
         const auto s2 = f.add("conjoint", s);
         l[s2] = "S2";
         f.add("pere", s2);
         f.add("mere", s2);
     },
     "P(6)[S(3)[S2(2)]]"},
    {"a plain bond or a twin link adds nobody",
     [](Family& f, auto& l) {
         const auto p = partnerWithParents(f, l, "P");
         // These two are pushed straight into the document because f.add would tie them to a
         // relative at once, and here the bond is to be their sole link.
         f.doc.nodes.push_back(makeNode(newPersonNode("node-90", "Ami", "")));
         f.doc.nodes.push_back(makeNode(newPersonNode("node-91", "Jumelle", "")));
         bond(f, p, "node-90");
         bond(f, p, "node-91", "jumeaux");
     },
     "P(2)"},
    {"larger branches first, then by attach id",
     [](Family& f, auto& l) {
         const auto a = partnerWithParents(f, l, "A");
         const auto b = partnerWithParents(f, l, "B");
         const auto c = f.add("conjoint", "patient");
         l[c] = "C";
         f.add("pere", c);
         f.add("mere", c);
         // The sibling gives C a third member, so it comes first although it was built last.
         f.add("frere", c);
         // Ties go by id as text: B's two-digit id comes before A's one-digit id.
         EXPECT_LT(a.size(), b.size());
         EXPECT_GT(a, b);
     },
     "C(3) B(2) A(2)"},
};

class BranchTable : public ::testing::TestWithParam<Case> {};

TEST_P(BranchTable, Forest) {
    Family f;
    std::map<std::string, std::string> labels;
    // The build has to run before the comparison: it fills both the family and the labels that
    // render looks up.
    GetParam().build(f, labels);
    EXPECT_EQ(render(computeBranches(f.doc.nodes, f.doc.edges), labels), GetParam().forest);
}

INSTANTIATE_TEST_SUITE_P(Families, BranchTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.name;
                             for (auto& c : n) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, so two case names must still differ once the rest
                                 // is replaced. The cast is needed because isalnum is undefined
                                 // for a negative char.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return n;
                         });

TEST(Branches, MembersAreTheNodesBehindTheAttachPersonAndANestedPersonIsInEveryEnclosingBranch) {
    Family f;
    std::map<std::string, std::string> l;
    const auto p = partnerWithParents(f, l, "P");
    const auto s = f.add("frere", p);
    const auto s2 = f.add("conjoint", s);
    // He stands behind p, s and s2 at once, which makes him the probe for membership in the three
    // nested branches.
    const auto s2father = f.add("pere", s2);
    f.add("mere", s2);
    const auto branches = computeBranches(f.doc.nodes, f.doc.edges);
    for (const auto& id : {p, s, s2}) {
        const auto* b = findBranch(branches, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(std::count(b->membres.begin(), b->membres.end(), s2father), 1) << id;
        EXPECT_EQ(std::count(b->membres.begin(), b->membres.end(), id), 0)
            << "the attach person stays";
        EXPECT_EQ(std::count(b->membres.begin(), b->membres.end(), "patient"), 0);
    }
    EXPECT_EQ(findBranch(branches, p)->nom, "Sans nom");
    // Folding the outer branch hides the inner ones with it; folding only
    // the inner one leaves the partner's parents.
    const auto all = hiddenNodes(branches, {p});
    EXPECT_EQ(all.size(), findBranch(branches, p)->membres.size());
    const auto inner = hiddenNodes(branches, {s2});
    EXPECT_TRUE(inner.count(s2father));
    EXPECT_FALSE(inner.count(s));
    // An id that heads no branch hides nothing.
    EXPECT_TRUE(hiddenNodes(branches, {"patient", "node-999"}).empty());
}

TEST(Branches, NoneWithoutAnIndexPerson) {
    Family f;
    std::map<std::string, std::string> l;
    partnerWithParents(f, l, "P");
    std::vector<NodePtr> nodes;
    // The links still name the dropped patient, so computeBranches is also given ends that are not
    // among the nodes.
    for (const auto& n : f.doc.nodes) {
        if (n->id() == "patient")
            continue;
        nodes.push_back(n);
    }
    EXPECT_TRUE(computeBranches(nodes, f.doc.edges).empty());
    // The index flag gone, the same.
    for (auto& n : f.doc.nodes) {
        if (const auto* person = n->person(); person && person->metadata.isPatient) {
            // A node is changed by editing a copy and putting a new pointer in its place in the
            // list.
            PersonNode copy = *person;
            copy.metadata.isPatient = false;
            n = makeNode(std::move(copy));
        }
    }
    EXPECT_TRUE(computeBranches(f.doc.nodes, f.doc.edges).empty());
}

}  // namespace
}  // namespace genogram::document
