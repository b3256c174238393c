/*
 * Checks how a GenogramDocument is written to JSON and read back. Written documents are compared
 * as exact text, so the order of members counts as much as their values. Reading is checked for
 * foreign members that must survive, for a nextId that cannot collide with ids in use, and for
 * damaged input that must still give a usable document. The last test covers copies, which share
 * their elements through pointers until one is replaced.
 */
#include <gtest/gtest.h>

#include "../test_json.h"

#include "document/document_json.h"
#include "support/json_parse.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::document;
using genogram::testing::parse;

namespace {
}  // namespace

// The patient has the fixed id "patient" instead of a numbered one, and the counter still starts
// at 2. The third argument ends up in birthDate, and fields without a value are written out as
// empty texts rather than left out.
TEST(DocumentJson, NewRecordDocument) {
    const auto doc = newRecordDocument("Camille", "Martin", "1990");
    EXPECT_EQ(
        support::toJsonText(writeDocument(doc)),
        R"({"nodes":[{"id":"patient","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"identity":{"firstName":"Camille","lastName":"Martin","birthDate":"1990","deathDate":"","manualAge":"","gender":"","genderHistory":"","isDeceased":false,"lifeSymbol":"","clinical":[]},"isPatient":true,"pinned":false,"household":"","clinicalNotes":"","timeline":[]}}}],"edges":[],"nextId":2})");
}

// The helpers fill in what the caller does not pass: "mariage" for the couple link, "filiation"
// and the target handle "top" for the child link, and draggable for the union. The ids use up 3, 4
// and 5, so the counter is set to 6.
TEST(DocumentJson, CreatedElementsHaveTheirStoredForm) {
    GenogramDocument doc;
    doc.nodes.push_back(makeNode(newUnionNode("union-3")));
    doc.edges.push_back(
        makeLink(newCoupleLink("edge-4", "node-2", "right", "union-3", "union-left")));
    doc.edges.push_back(
        makeLink(newFiliationLink("edge-5", "union-3", "union-children", "patient")));
    doc.nextId = 6;
    EXPECT_EQ(
        support::toJsonText(writeDocument(doc)),
        R"({"nodes":[{"id":"union-3","type":"union","position":{"x":0,"y":0},"data":{},"draggable":true}],"edges":[{"id":"edge-4","source":"node-2","target":"union-3","sourceHandle":"right","targetHandle":"union-left","type":"relation","data":{"structuralType":"mariage","emotionalType":"normale","direction":"","eventLabel":"","clinicalNotes":"","timeline":[]}},{"id":"edge-5","source":"union-3","target":"patient","sourceHandle":"union-children","targetHandle":"top","type":"relation","data":{"structuralType":"filiation","emotionalType":"normale","direction":"","eventLabel":"","clinicalNotes":"","timeline":[]}}],"nextId":6})");
}

TEST(DocumentJson, UnknownMembersSurviveAReadWriteCycleInOrder) {
    // Foreign members stand at several levels here: on nodes, in a link, in link data, in an event
    // and in the type of node "w". Some come before the known members, so a writer that put known
    // members first would fail.
    const std::string text =
        R"({"nodes":[{"selected":false,"id":"a","type":"genogram","position":{"x":1.5,"y":-230},"width":80,"height":95,"data":{"label":"A","metadata":{"identity":{"firstName":"A","lastName":"","birthDate":"","deathDate":"","manualAge":"","gender":"femme","genderHistory":"","isDeceased":false,"lifeSymbol":"","clinical":[]},"isPatient":false,"pinned":true,"household":"","clinicalNotes":"","timeline":[]}},"dragging":false},{"id":"u","type":"union","position":{"x":87,"y":-196},"data":{},"draggable":true,"zIndex":3},{"id":"w","type":"wall","foo":[1]}],"edges":[{"id":"e","type":"relation","source":"a","target":"u","sourceHandle":"right","targetHandle":"union-left","animated":false,"data":{"structuralType":"mariage","custom":{"k":1},"emotionalType":"normale","dateUnion":"1987","timeline":[{"date":"1990","description":"x","note":1}]}}],"nextId":7,"ordreDisposition":{"-1":["a","u"],"0":["patient"]}})";
    const Json in = parse(text);
    const GenogramDocument doc = readDocument(in);
    // The node of the unknown type "wall" is counted too; it is carried along instead of being
    // dropped.
    ASSERT_EQ(doc.nodes.size(), 3u);
    ASSERT_NE(doc.nodes[0]->person(), nullptr);
    EXPECT_TRUE(doc.nodes[0]->person()->metadata.pinned);
    EXPECT_EQ(doc.nodes[1]->unionPoint()->position, (Position{87, -196}));
    EXPECT_EQ(doc.edges[0]->data.dateUnion, "1987");
    EXPECT_FALSE(doc.edges[0]->data.timeline);  // an event with foreign members stays as stored
    // Written back the same, except array-index row names first.
    Json expected = in;
    EXPECT_EQ(support::toJsonText(writeDocument(doc)), support::toJsonText(expected));
    // The input lists row "-1" before "0". As "0" is an array index it moves to the front, while
    // "-1" is not one and follows.
    EXPECT_NE(support::toJsonText(writeDocument(doc))
                  .find(R"("ordreDisposition":{"0":["patient"],"-1":["a","u"]})"),
              std::string::npos);
}

// A stored nextId counts if it is a whole number from the accepted range; otherwise the default is
// taken. The result is then raised above the highest number found in the ids. With "2" stored and
// union-5 present it becomes 6; with nothing stored, default 1 and node-1 and node-3 present, it
// becomes 4, not the free 2.
TEST(DocumentJson, NextIdTable) {
    struct Case {
        const char* name;
        const char* nextId;  // JSON text, or nullptr for absent
        const char* ids;     // ids of the nodes
        std::int64_t defaultId;
        std::int64_t expected;
    };
    // In the last row "node-x" and "nodes-9" do not count as numbered ids, but "node-07" counts as
    // 7, which gives 8.
    const Case cases[] = {
        {"kept", "9", R"(["patient","node-2"])", 2, 9},
        {"missing: default", nullptr, R"(["patient"])", 2, 2},
        {"missing on import: default 1", nullptr, R"(["patient"])", 1, 1},
        {"too small: raised above taken numbers", "2", R"(["patient","node-2","union-5"])", 2, 6},
        {"missing: skips taken numbers", nullptr, R"(["node-1","node-3"])", 1, 4},
        {"a fraction is refused", "3.5", R"([])", 2, 2},
        {"3.0 is the integer 3", "3.0", R"([])", 2, 3},
        {"negative refused", "-4", R"([])", 2, 2},
        {"above 2^53-1 refused", "9007199254740993", R"([])", 2, 2},
        {"2^53-1 kept", "9007199254740991", R"([])", 2, 9007199254740991},
        {"infinity refused", "1e400", R"([])", 2, 2},
        {"text refused", "\"12\"", R"([])", 2, 2},
        {"foreign id forms ignored", "1", R"(["node-x","nodes-9","node-07"])", 2, 8},
    };
    for (const auto& c : cases) {
        std::string text = R"({"nodes":[)";
        const Json ids = parse(c.ids);
        bool first = true;
        for (const auto& id : ids) {
            if (!first)
                text += ",";
            first = false;
            text += R"({"id":")" + id.get<std::string>() + R"(","type":"genogram"})";
        }
        text += R"(],"edges":[])";
        // The number is pasted in as raw text so that forms such as 3.0 and 1e400 reach the parser
        // exactly as written. A null pointer leaves the member out altogether.
        if (c.nextId)
            text += std::string(R"(,"nextId":)") + c.nextId;
        text += "}";
        EXPECT_EQ(readDocument(parse(text), {c.defaultId}).nextId, c.expected) << c.name;
    }
}

TEST(DocumentJson, EdgeIdsRaiseTheCounterToo) {
    // The stored counter 3 lies below edge-41, so it must come out as 42 although there are no
    // nodes.
    const auto doc = readDocument(parse(
        R"({"nodes":[],"edges":[{"id":"edge-41","source":"a","target":"b","data":{"structuralType":"normal"}}],"nextId":3})"));
    EXPECT_EQ(doc.nextId, 42);
}

TEST(DocumentJson, DamagedDocumentsReadSoundly) {
    const auto doc = readDocument(parse(
        R"({"nodes":[17,{"type":"genogram","position":{"x":"a","y":null}},{"id":5,"type":"union"}],"edges":["x",{"data":7}],"ordreDisposition":{"0":"abc","1":["a",3]}})"));
    // Damaged nodes and links are treated differently: the bare number 17 still counts as a node,
    // whereas the text "x" among the edges is dropped below.
    ASSERT_EQ(doc.nodes.size(), 3u);
    EXPECT_NE(doc.nodes[1]->person(), nullptr);
    EXPECT_EQ(doc.nodes[1]->person()->position, (Position{0, 0}));
    // A numeric id is read as its text, so 5 becomes "5".
    EXPECT_EQ(doc.nodes[2]->id(), "5");
    ASSERT_EQ(doc.edges.size(), 1u);
    // Data that is not an object falls back to the structural type "normal", and the link itself
    // is kept.
    EXPECT_EQ(doc.edges[0]->data.structural(), "normal");
    ASSERT_TRUE(doc.ordreDisposition);
    ASSERT_EQ(doc.ordreDisposition->size(), 1u);  // a row that is not a list is no preference
    // Within the row that remains, the entry 3 is not a text and is left out.
    EXPECT_EQ(doc.ordreDisposition->at(0).second, std::vector<std::string>{"a"});
    // Not an object at all.
    EXPECT_TRUE(readDocument(parse("[1,2]")).nodes.empty());
}

TEST(DocumentJson, CopiesShareUnchangedElements) {
    GenogramDocument doc = newRecordDocument("A", "B", "");
    // The patient sits at index 0, so index 5 is the person "node-6", whose first name is "x".
    for (int i = 0; i < 100; ++i) {
        doc.nodes.push_back(makeNode(newPersonNode(makeId("node", i + 2), "x", "y")));
    }
    GenogramDocument copy = doc;
    // The person is copied by value first. Changing it through the shared pointer would alter both
    // documents.
    PersonNode changed = *copy.nodes[5]->person();
    changed.metadata.identity.firstName = "z";
    // Only the pointer in copy is replaced, so doc keeps the old element and the neighbours stay
    // shared.
    copy.nodes[5] = makeNode(std::move(changed));
    EXPECT_EQ(copy.nodes[4].get(), doc.nodes[4].get());
    EXPECT_NE(copy.nodes[5].get(), doc.nodes[5].get());
    EXPECT_EQ(doc.nodes[5]->person()->metadata.identity.firstName, "x");
}
