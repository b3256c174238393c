/*
 * Checks how the two partner lines of a union are brought to agree on the fields they both hold,
 * such as type and date. reconcileUnionFields works out the value to retain for each union and
 * lists real conflicts; applyUnionFields returns links that carry those values and leaves the
 * input links unchanged. The union handle tells which line is left and which is right.
 */
#include <gtest/gtest.h>

#include "document/union_fields.h"

using namespace genogram::document;

namespace {

LinkPtr partner(const std::string& id, const std::string& person, const std::string& handle,
                std::optional<std::string> structural, const std::string& unionId = "u") {
    // The person's handle faces the union: a line into "union-left" leaves the person's right
    // side. The type is then overwritten, so std::nullopt gives a link with no recorded type.
    Link l = newCoupleLink(id, person, handle == "union-left" ? "right" : "left", unionId, handle);
    l.data.structuralType = std::move(structural);
    return makeLink(std::move(l));
}

}  // namespace

// A missing type counts as "mariage", and that default gives way to any other value on either
// side. When both sides hold different non-default values the right one wins, and only this case
// is a disagreement: "fiancailles" against "union-libre" retains "union-libre".
TEST(UnionFields, ReconciliationTable) {
    struct Case {
        const char* name;
        std::optional<std::string> left, right;
        const char* retained;  // empty: nothing recorded
        bool disagreement;
    };
    const Case cases[] = {
        {"right divorce, left absent", std::nullopt, "divorce", "divorce", false},
        {"left default, right separation", "mariage", "separation", "separation", false},
        {"both set and different", "fiancailles", "union-libre", "union-libre", true},
        {"right default, left set", "divorce", "mariage", "divorce", false},
        {"equal after defaults", std::nullopt, "mariage", "", false},
    };
    for (const auto& c : cases) {
        const std::vector<LinkPtr> links = {partner("e1", "a", "union-left", c.left),
                                            partner("e2", "b", "union-right", c.right)};
        const auto r = reconcileUnionFields(links);
        if (std::string(c.retained).empty()) {
            EXPECT_TRUE(r.valeurs.empty()) << c.name;
        } else {
            ASSERT_EQ(r.valeurs.size(), 1u) << c.name;
            EXPECT_EQ(r.valeurs[0].first, "u");
            ASSERT_EQ(r.valeurs[0].second.size(), 1u) << c.name;
            EXPECT_EQ(r.valeurs[0].second[0].first, "structuralType");
            EXPECT_EQ(r.valeurs[0].second[0].second, c.retained) << c.name;
        }
        EXPECT_EQ(r.desaccords.size(), c.disagreement ? 1u : 0u) << c.name;
    }
}

TEST(UnionFields, DisagreementNamesTheNodes) {
    // The right link is found by its handle even when it comes first.
    const std::vector<LinkPtr> links = {partner("e2", "b", "union-right", "union-libre"),
                                        partner("e1", "a", "union-left", "fiancailles")};
    const auto r = reconcileUnionFields(links);
    ASSERT_EQ(r.desaccords.size(), 1u);
    // The nodes are listed as union, left partner, right partner, although the right link comes
    // first in the input.
    const UnionDisagreement expected{"u",           "structuralType", "fiancailles",
                                     "union-libre", "union-libre",    {"u", "a", "b"}};
    EXPECT_EQ(r.desaccords[0], expected);
}

TEST(UnionFields, SingleLinkUnionsAndBothRightTakeTheSecond) {
    EXPECT_TRUE(
        reconcileUnionFields({partner("e1", "a", "union-left", "divorce")}).valeurs.empty());
    // With no left handle to go by, position in the list decides: the second link, "separation",
    // is taken as the right one.
    const auto r = reconcileUnionFields({partner("e1", "a", "union-right", "divorce"),
                                         partner("e2", "b", "union-right", "separation")});
    ASSERT_EQ(r.desaccords.size(), 1u);
    EXPECT_EQ(r.desaccords[0].droite, "separation");
}

TEST(UnionFields, ApplyWritesRetainedValuesOnBothLinks) {
    Link dated = newCoupleLink("e1", "a", "right", "u", "union-left");
    dated.data.dateUnion = "1987";
    const std::vector<LinkPtr> links = {makeLink(dated),
                                        partner("e2", "b", "union-right", "divorce"),
                                        partner("e3", "c", "union-left", "mariage", "v")};
    const auto out = applyUnionFields(links);
    ASSERT_EQ(out.size(), 3u);
    // Each field is settled by itself: the type comes from the right link and the date from the
    // left, and both links end up with both values.
    for (int i : {0, 1}) {
        EXPECT_EQ(out[i]->data.structural(), "divorce");
        EXPECT_EQ(out[i]->data.dateUnion.value_or(""), "1987");
    }
    EXPECT_EQ(out[2], links[2]);                        // untouched links are shared, not copied
    EXPECT_EQ(links[1]->data.dateUnion, std::nullopt);  // stored links keep their own values

    const std::vector<LinkPtr> agreeing = {partner("e1", "a", "union-left", "mariage")};
    // The vectors compare pointers, so equality means the very same link came back and not an
    // equal copy.
    EXPECT_EQ(applyUnionFields(agreeing), agreeing);
}
