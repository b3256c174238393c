/*
 * Checks what makes an imported genogram acceptable and which message a refusal gives.
 * validateGenogram takes parsed JSON and returns the first problem as translated text, or nothing.
 * It scans the whole tree for depth, sizes and key names before it looks at single members and
 * relations. parseAndValidateGenogram starts from raw text and applies limits while reading, so
 * oversized input is stopped early.
 */
#include <gtest/gtest.h>

#include "../test_json.h"

#include "document/validation.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "support/json_parse.h"

using namespace genogram;
using namespace genogram::document;
using genogram::testing::parse;

namespace {


// The smallest member that passes; tests then break one part of it at a time, so the message can
// only come from that part.
Json person(const std::string& id) {
    return Json{{"id", id},
                {"type", "genogram"},
                {"position", {{"x", 0}, {"y", 0}}},
                {"data", {{"metadata", Json::object()}}}};
}

Json genogramOf(Json nodes, Json edges = Json::array()) {
    return Json{{"nodes", std::move(nodes)}, {"edges", std::move(edges)}, {"nextId", 2}};
}

std::string t(const char* key) {
    return i18n::translate(key);
}

// Builds the expected text in two steps: the place is translated with its own parameters, then set
// into the sentence that joins it to the reason.
std::string at(const char* where,
               std::initializer_list<std::pair<std::string, i18n::ParamValue>> params,
               const std::string& motif) {
    return i18n::translate(
        "imports.avecEndroit",
        {{"ou", i18n::translate(where, i18n::Params(params))}, {"motif", motif}});
}

}  // namespace

class Validation : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(Validation, ShapeAndOrderOfMessages) {
    EXPECT_EQ(validateGenogram(parse("[]")), t("imports.invalide"));
    EXPECT_EQ(validateGenogram(parse("null")), t("imports.invalide"));
    EXPECT_EQ(validateGenogram(parse(R"({"edges":[]})")), t("imports.membresAbsents"));
    EXPECT_EQ(validateGenogram(parse(R"({"nodes":[]})")), t("imports.relationsAbsentes"));
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({person("patient")}))), std::nullopt);
}

TEST_F(Validation, DeepScanRunsBeforeMemberChecks) {
    Json p = person("patient");
    // The long text sits in the third entry, so the scan has to go through the whole list to find
    // it.
    p["data"]["metadata"]["timeline"] =
        Json::array({Json{{"description", "a"}}, Json{{"description", "b"}},
                     Json{{"description", std::string(20'001, 'x')}}});
    p["type"] = "personne";  // malformed too, but the scan comes first
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({p}))), t("imports.texteTropLong"));

    Json reserved = person("patient");
    reserved["data"]["metadata"]["timeline"] = Json::array({Json{{"__proto__", 1}}});
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({reserved}))), t("imports.cleReservee"));

    Json deep = Json::array();
    for (int i = 0; i < 12; ++i)
        deep = Json::array({deep});
    Json tooDeep = genogramOf(Json::array());
    tooDeep["extra"] = deep;  // the innermost list sits at depth 13
    EXPECT_EQ(validateGenogram(tooDeep), t("imports.tropProfond"));
    Json justDeep = genogramOf(Json::array());
    // deep is 13 lists, one inside the other, and deep[0] is the 12 inside the outermost. Below
    // the root object at depth 0 the innermost list then sits at depth 12, the deepest level that
    // still passes.
    justDeep["extra"] = deep[0];
    EXPECT_EQ(validateGenogram(justDeep), std::nullopt);

    Json wide = genogramOf(Json::array());
    // With nodes, edges and nextId the object holds 104 keys.
    for (int i = 0; i < 101; ++i)
        wide["k" + std::to_string(i)] = i;
    EXPECT_EQ(validateGenogram(wide), t("imports.tropDeProprietes"));
    Json longKey = genogramOf(Json::array());
    longKey[std::string(65, 'k')] = 1;
    EXPECT_EQ(validateGenogram(longKey), t("imports.cleTropLongue"));
}

TEST_F(Validation, CountsOfMembersAndRelations) {
    Json nodes = Json::array();
    for (int i = 0; i < 2001; ++i)
        nodes.push_back(person("node-" + std::to_string(i)));
    EXPECT_EQ(validateGenogram(genogramOf(nodes)), t("imports.tropDeMembres"));
    // Removing one leaves exactly 2000 members, which is still allowed.
    nodes.erase(nodes.size() - 1);
    EXPECT_EQ(validateGenogram(genogramOf(nodes)), std::nullopt);
}

TEST_F(Validation, MalformedMembersArePlaced) {
    Json nodes = Json::array();
    for (int i = 0; i < 5; ++i)
        nodes.push_back(person("node-" + std::to_string(i)));
    // Places count from 1, so index 4 is reported as member 5. The id is added when there is one;
    // once it is erased, only the number is left.
    nodes[4]["type"] = "personne";
    EXPECT_EQ(
        validateGenogram(genogramOf(nodes)),
        at("imports.ou.membreNomme", {{"n", 5}, {"id", "node-4"}}, t("imports.membresMalFormes")));
    nodes[4].erase("id");
    EXPECT_EQ(validateGenogram(genogramOf(nodes)),
              at("imports.ou.membre", {{"n", 5}}, t("imports.membresMalFormes")));

    // Infinity and repeated ids are malformed too.
    Json infinite = Json::array({person("a"), person("b")});
    infinite[1]["position"]["x"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(validateGenogram(genogramOf(infinite)),
              at("imports.ou.membreNomme", {{"n", 2}, {"id", "b"}}, t("imports.membresMalFormes")));
    // Of two members with the same id the later one is reported: the third, not the first.
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({person("a"), person("b"), person("a")}))),
              at("imports.ou.membreNomme", {{"n", 3}, {"id", "a"}}, t("imports.membresMalFormes")));
    const Json link = Json{{"id", "e"}, {"source", "a"}, {"target", "b"}};
    EXPECT_EQ(
        validateGenogram(
            genogramOf(Json::array({person("a"), person("b")}), Json::array({link, link}))),
        at("imports.ou.relationNommee", {{"n", 2}, {"id", "e"}}, t("imports.relationsMalFormees")));
}

TEST_F(Validation, FieldLengths) {
    // The id is quoted in the message cut to 40 characters, so an overlong id cannot swell the
    // text that complains about it.
    const std::string longId(70, 'e');
    const Json link = Json{{"id", longId}, {"source", "a"}, {"target", "a"}};
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({person("a")}), Json::array({link}))),
              at("imports.ou.relationNommee", {{"n", 1}, {"id", std::string(40, 'e')}},
                 t("imports.idRelationTropLong")));

    Json p = person("a");
    p["data"]["metadata"]["identity"] =
        Json{{"firstName", "é"}, {"lastName", std::string(201, 'x')}};
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({p}))),
              at("imports.ou.membreNomme", {{"n", 1}, {"id", "a"}},
                 i18n::translate("imports.champMembreTropLong", {{"champ", "lastName"}})));
    // Lengths count UTF-16 units: 100 emoji are 200 units, 101 are too many.
    std::string emoji;
    for (int i = 0; i < 100; ++i)
        emoji += "😀";
    // Each of these emoji is one code point, two UTF-16 units and four UTF-8 bytes. Counting bytes
    // would refuse 100 of them at 400, and counting code points would accept 101, so this pair of
    // checks pins the unit down.
    p["data"]["metadata"]["identity"]["lastName"] = emoji;
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({p}))), std::nullopt);
    p["data"]["metadata"]["identity"]["lastName"] = emoji + "😀";
    EXPECT_NE(validateGenogram(genogramOf(Json::array({p}))), std::nullopt);
    // Dates have a shorter limit than names and a message of their own: 41 characters are refused
    // here, while a name of 200 units passes.
    p["data"]["metadata"]["identity"] = Json{{"deathDate", std::string(41, '1')}};
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({p}))),
              at("imports.ou.membreNomme", {{"n", 1}, {"id", "a"}},
                 i18n::translate("imports.dateMembreTropLongue", {{"champ", "deathDate"}})));
    p["data"]["metadata"]["identity"] = Json{{"firstName", 12}};  // not text: not measured
    EXPECT_EQ(validateGenogram(genogramOf(Json::array({p}))), std::nullopt);
}

// Only a number above 6 counts as newer. Text such as "7" is ignored, and 1e400, which does not
// fit in a double, gives no version either.
TEST_F(Validation, NewerVersion) {
    EXPECT_EQ(newerVersion(parse(R"({"version":7})")), 7);
    EXPECT_EQ(newerVersion(parse(R"({"version":6})")), std::nullopt);
    EXPECT_EQ(newerVersion(parse(R"({"version":"7"})")), std::nullopt);
    EXPECT_EQ(newerVersion(parse(R"({})")), std::nullopt);
    EXPECT_EQ(newerVersion(parse(R"({"version":1e400})")), std::nullopt);
}

TEST_F(Validation, HostileTextIsRefusedWhileRead) {
    // The brackets are never closed, so the text is also bad JSON. The depth message shows that
    // reading stopped at the limit and not at the end of the text.
    const std::string brackets(1'000'000, '[');
    EXPECT_EQ(parseAndValidateGenogram(brackets).message, t("imports.tropProfond"));
    std::string many = R"({"nodes":[],"edges":[],"x":[)";
    for (int i = 0; i < 300'000; ++i)
        many += "0,";
    many += "0]}";
    EXPECT_EQ(parseAndValidateGenogram(many).message, t("imports.tropDeValeurs"));
    // A single string of 30 million characters passes the depth and value counts, so it needs a
    // limit on text length.
    const std::string huge =
        R"({"nodes":[],"edges":[],"x":")" + std::string(30'000'000, 'a') + "\"}";
    EXPECT_EQ(parseAndValidateGenogram(huge).message, t("imports.texteTropLong"));
    EXPECT_EQ(parseAndValidateGenogram("{nope").message, t("imports.invalide"));
    const auto ok = parseAndValidateGenogram(R"({"nodes":[],"edges":[]})");
    // Success means content is set and message is empty; a refusal is read from message.
    EXPECT_TRUE(ok.content);
    EXPECT_FALSE(ok.message);
}
