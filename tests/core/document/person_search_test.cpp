/*
 * Looks persons up by typed text. The nodes are turned into candidates by searchCandidates,
 * matchCandidates compares a query with those, and the ids come back in node order. The last test
 * checks foldText by itself.
 */
#include "document/person_search.h"

#include <gtest/gtest.h>

#include "i18n/folding.h"

namespace genogram::document {
namespace {

std::vector<NodePtr> persons(const std::vector<std::pair<std::string, std::string>>& names) {
    std::vector<NodePtr> nodes;
    int k = 0;
    for (const auto& [first, last] : names) {
        nodes.push_back(makeNode(newPersonNode("node-" + std::to_string(++k), first, last)));
        // The union shows that nodes other than persons are passed over. It does not advance k, so
        // the person ids stay consecutive.
        if (k == 1)
            nodes.push_back(makeNode(UnionNode{"union-50", {}, {}}));
    }
    return nodes;
}

struct Match {
    const char* query;
    std::vector<std::string> found;
};

TEST(PersonSearch, IgnoresCaseAndAccentsAndSurroundingSpaces) {
    const auto nodes =
        persons({{"Hélène", "Dupré"}, {"Éric", "Núñez"}, {"", ""}, {"Zoë", "ÅBERG"}});
    const auto candidates = searchCandidates(nodes);
    // The unnamed third person answers to "sans". Blanks around a query are dropped, but the
    // doubled blank inside the last query counts and matches nothing.
    const Match cases[] = {
        {"helene", {"node-1"}},
        {"HELENE", {"node-1"}},
        {"Hélène", {"node-1"}},
        {"hÉlÈnE dupre", {"node-1"}},
        {"nunez", {"node-2"}},
        {"  eric ", {"node-2"}},
        {"e", {"node-1", "node-2", "node-4"}},
        {"sans", {"node-3"}},
        {"zoe", {"node-4"}},
        {"aberg", {"node-4"}},
        {"", {}},
        {"   ", {}},
        {"helene  dupre", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchCandidates(candidates, c.query), c.found) << c.query;
}

TEST(PersonSearch, AtMostEightInNodeOrder) {
    std::vector<std::pair<std::string, std::string>> names;
    // The number goes into the last name, so all twelve persons match and the cut falls after
    // node-8.
    for (int i = 0; i < 12; ++i)
        names.emplace_back("Léa", std::to_string(i));
    const auto found = matchCandidates(searchCandidates(persons(names)), "lea");
    ASSERT_EQ(found.size(), 8u);
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], "node-" + std::to_string(i + 1));
}

TEST(Folding, DecomposesDropsMarksAndLowers) {
    EXPECT_EQ(i18n::foldText("Ça Œuvre À Noël"), "ca œuvre a noel");
    EXPECT_EQ(i18n::foldText("ﬁ"), "ﬁ");  // a ligature is no accent
    EXPECT_EQ(i18n::foldText(""), "");
}

}  // namespace
}  // namespace genogram::document
