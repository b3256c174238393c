/*
 * Checks how stored nodes and links are brought into the current form. normalisePerson rebuilds a
 * person's metadata from the known fields and leaves the rest of the node in place, while
 * normaliseLink repairs link data and converts the oldest format. Most results are compared as
 * compact text, so a member in the wrong place fails as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include "../test_json.h"

#include "document/normalise.h"
#include "support/json_parse.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::document;
using genogram::testing::parse;

namespace {
// Text keeps the order of members visible, which these tests hold fixed along with the values.
std::string compact(const Json& j) {
    return support::toJsonText(j);
}
}  // namespace

// Only firstName is given; the other fields are filled in, in a fixed order, so the result does
// not depend on what the input left out.
TEST(NormalisePerson, MissingFieldsReadAsDefaults) {
    const Json out = normalisePerson(parse(
        R"({"id":"p","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"identity":{"firstName":"Ana"}}}})"));
    EXPECT_EQ(
        compact(out["data"]["metadata"]),
        R"({"identity":{"firstName":"Ana","lastName":"","birthDate":"","deathDate":"","manualAge":"","gender":"","genderHistory":"","isDeceased":false,"lifeSymbol":"","clinical":[]},"isPatient":false,"pinned":false,"household":"","clinicalNotes":"","timeline":[]})");
}

// "cancer" is not a known key and goes, the repeated "addiction" is kept once, and the result
// follows the fixed order of the keys rather than the input, which had "recovery" first.
TEST(NormalisePerson, ClinicalKeysFilteredOrderedAndUnique) {
    const Json out = normalisePerson(parse(
        R"({"type":"genogram","data":{"metadata":{"identity":{"clinical":["recovery","addiction","addiction","cancer"]}}}})"));
    EXPECT_EQ(compact(out["data"]["metadata"]["identity"]["clinical"]),
              R"(["addiction","recovery"])");
}

TEST(NormalisePerson, ValuesOfTheWrongTypeBecomeDefaults) {
    // Only true is true: the text "false" or 1 does not make a patient.
    const Json out = normalisePerson(parse(
        R"({"type":"genogram","data":{"metadata":{"isPatient":"false","pinned":1,"household":5,"identity":{"firstName":["x"],"isDeceased":"yes","clinical":"addiction"},"timeline":{"date":"2001"}}}})"));
    const Json& m = out["data"]["metadata"];
    EXPECT_EQ(m["isPatient"], false);
    EXPECT_EQ(m["pinned"], false);
    // A number is not turned into text: 5 becomes empty, not "5".
    EXPECT_EQ(m["household"], "");
    EXPECT_EQ(m["identity"]["firstName"], "");
    EXPECT_EQ(m["identity"]["isDeceased"], false);
    EXPECT_EQ(compact(m["identity"]["clinical"]), "[]");
    // A single event standing where a list belongs is not wrapped into one; the timeline comes out
    // empty.
    EXPECT_EQ(compact(m["timeline"]), "[]");
}

// Three entries go in and three come out. An unknown type such as "vacances" becomes "autre" and
// its extra member is lost, while "junk", which is no object, turns into an empty event instead of
// being removed.
TEST(NormalisePerson, EventsGetAKnownTypeAndTexts) {
    const Json out = normalisePerson(parse(
        R"({"type":"genogram","data":{"metadata":{"timeline":[{"date":"1980","description":"x","type":"sante"},{"type":"vacances","extra":1},"junk"]}}})"));
    EXPECT_EQ(
        compact(out["data"]["metadata"]["timeline"]),
        R"([{"date":"1980","description":"x","type":"sante"},{"date":"","description":"","type":"autre"},{"date":"","description":"","type":"autre"}])");
}

TEST(NormalisePerson, UnknownMetadataDroppedOtherFieldsKept) {
    const Json in = parse(
        R"({"id":"p","type":"genogram","width":80,"selected":true,"data":{"label":"x","editing":true,"metadata":{"notes":"old","identity":{"nickname":"y"}}}})");
    const Json out = normalisePerson(in);
    // Metadata and identity are rebuilt from known fields, so foreign members inside them are
    // lost. Those on the node or directly in its data are kept, as the checks below show.
    EXPECT_FALSE(out["data"]["metadata"].contains("notes"));
    EXPECT_FALSE(out["data"]["metadata"]["identity"].contains("nickname"));
    EXPECT_EQ(out["width"], 80);
    EXPECT_EQ(out["selected"], true);
    EXPECT_EQ(out["data"]["label"], "x");
    EXPECT_FALSE(out["data"].contains("editing"));  // display state is never read back
}

TEST(NormalisePerson, MembersKeepTheirPlaces) {
    // The metadata is rebuilt where it stood; data or metadata missing (or
    // not an object) are added, the data last among the node's members.
    const std::string meta =
        R"({"identity":{"firstName":"","lastName":"","birthDate":"","deathDate":"","manualAge":"","gender":"","genderHistory":"","isDeceased":false,"lifeSymbol":"","clinical":[]},"isPatient":false,"pinned":false,"household":"","clinicalNotes":"","timeline":[]})";
    struct Case {
        const char* in;
        std::string expected;
    };
    // In the first row metadata stays between "a" and "b" while "analyse" is dropped. In the
    // third, data is the number 5 and is replaced by an object in the same first place. In the
    // last, "evenements" goes, the null "x" stays, and metadata is added after it.
    const Case cases[] = {
        {R"({"id":"p","data":{"a":1,"metadata":{},"analyse":2,"b":[3]},"type":"genogram","w":4})",
         R"({"id":"p","data":{"a":1,"metadata":)" + meta + R"(,"b":[3]},"type":"genogram","w":4})"},
        {R"({"type":"genogram","id":"p"})", R"({"type":"genogram","id":"p","data":{"metadata":)" + meta + "}}"},
        {R"({"data":5,"type":"genogram"})", R"({"data":{"metadata":)" + meta + R"(},"type":"genogram"})"},
        {R"({"type":"genogram","data":{"evenements":[],"x":null}})",
         R"({"type":"genogram","data":{"x":null,"metadata":)" + meta + "}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(compact(normalisePerson(parse(c.in))), c.expected) << c.in;
}

// Nodes of another type pass through whole, even with foreign data such as "odd".
TEST(NormalisePerson, OtherNodesUnchanged) {
    const Json u = parse(R"({"id":"u","type":"union","data":{"odd":1},"draggable":true})");
    EXPECT_EQ(normalisePerson(u), u);
}

// Data with a structuralType is left alone while its direction and consanguinity are valid or
// absent, apart from computed fields. If one of the two is invalid, it is reset where it stands
// and the other, if missing, is added at the end. Data without a structuralType counts as the
// oldest format and is rebuilt completely.
TEST(NormaliseLink, Table) {
    struct Case {
        const char* name;
        const char* data;
        const char* expected;  // the data after reading
    };
    // In the oldest format, relationType "proche" becomes the emotionalType, while the unknown
    // "jumeaux" gives "normale"; the structural type is "normal" in both. The foreign member
    // "other" is lost, but an existing timeline is carried over as it was.
    const Case cases[] = {
        {"valid link without direction or consanguinity is unchanged",
         R"({"structuralType":"normal","emotionalType":"proche","x":1})",
         R"({"structuralType":"normal","emotionalType":"proche","x":1})"},
        {"bad direction rebuilt, consanguinity added",
         R"({"structuralType":"normal","direction":"nord"})",
         R"({"structuralType":"normal","direction":"","consanguinity":"auto"})"},
        {"bad consanguinity rebuilt, direction added",
         R"({"structuralType":"mariage","consanguinity":"oui"})",
         R"({"structuralType":"mariage","consanguinity":"auto","direction":""})"},
        {"null direction counts as present and invalid",
         R"({"structuralType":"normal","direction":null})",
         R"({"structuralType":"normal","direction":"","consanguinity":"auto"})"},
        {"computed fields dropped, valid values kept",
         R"({"structuralType":"mariage","incest":true,"direction":"aToB","consanguinity":"force","analyseEstompe":true,"marqueCouple":{}})",
         R"({"structuralType":"mariage","direction":"aToB","consanguinity":"force"})"},
        {"oldest format with a quality",
         R"({"relationType":"proche","eventLabel":"m 87","other":1})",
         R"({"structuralType":"normal","emotionalType":"proche","direction":"","consanguinity":"auto","eventLabel":"m 87","clinicalNotes":"","timeline":[]})"},
        {"oldest format with an unknown type",
         R"({"relationType":"jumeaux","timeline":[{"date":"1990","description":"x"}]})",
         R"({"structuralType":"normal","emotionalType":"normale","direction":"","consanguinity":"auto","eventLabel":"","clinicalNotes":"","timeline":[{"date":"1990","description":"x"}]})"},
        {"oldest format without anything", R"({})",
         R"({"structuralType":"normal","emotionalType":"normale","direction":"","consanguinity":"auto","eventLabel":"","clinicalNotes":"","timeline":[]})"},
    };
    for (const auto& c : cases) {
        // The surrounding link is the same for each case, so only the data differs and only the
        // data is compared.
        const Json link =
            parse(std::string(R"({"id":"e","source":"a","target":"b","data":)") + c.data + "}");
        EXPECT_EQ(compact(normaliseLink(link)["data"]), c.expected) << c.name;
    }
}
