/*
 * Checks how a person's name becomes a safe part of a picture's file name, and how the whole name
 * is put together. The table and the two tests after it call pictureNamePart with raw names. The
 * last tests build nodes with newRecordDocument and pass them to pictureFileName with the
 * anonymous flag and a time, so they also cover the prefix, the day and the extension.
 */
#include <gtest/gtest.h>

#include "document/relations.h"
#include "notation/picture_name.h"
#include "support/iso_time.h"

using namespace genogram;

namespace {

struct NameCase {
    const char* what;
    const char* firstName;
    const char* lastName;
    const char* part;
};

// A run of refused characters becomes one dash and dashes at the ends are dropped; if nothing is
// left, the result is "sans-nom". Some literals are split after a hex escape because the escape
// would swallow a following hex digit: "\x7fb" would not be 0x7f and then b.
const NameCase kCases[] = {
    {"first and last name", "Jean", "Martin", "Jean-Martin"},
    {"first name alone", "Lou", "", "Lou"},
    {"last name alone", "", "Martin", "Martin"},
    {"no name", "", "", "sans-nom"},
    {"blank names", "  ", "\t", "sans-nom"},
    {"names trimmed", " Lou ", " Durand ", "Lou-Durand"},
    {"accented letters kept", "Hélène", "Lefèvre-Œuvray", "Hélène-Lefèvre-Œuvray"},
    {"other scripts kept", "Ζωή", "山田", "Ζωή-山田"},
    {"inner space kept", "Marie Anne", "de la Tour", "Marie Anne-de la Tour"},
    {"slash is no folder", "../../etc", "passwd", "..-..-etc-passwd"},
    {"backslash", "a\\b", "", "a-b"},
    {"reserved characters", "a:b*c?d\"e<f>g|h", "", "a-b-c-d-e-f-g-h"},
    {"repeated dashes fold", "Jean--Pierre", "-Martin-", "Jean-Pierre-Martin"},
    {"only reserved characters", "///", "::", "sans-nom"},
    {"line break", "Jean\nMartin", "", "Jean-Martin"},
    {"delete and C1 controls", "a\x7f" "b\xc2\x85" "c", "", "a-b-c"},
    {"right-to-left override", "abc\xe2\x80\xae" "gnp", "", "abc-gnp"},
    {"zero width space", "a\xe2\x80\x8b" "b", "", "a-b"},
    {"malformed UTF-8", "a\xff\xfe" "b", "", "a-b"},
    {"lone surrogate kept from a file", "a\xed\xa0\x80" "b", "", "a-b"},
};

}  // namespace

TEST(PictureName, NamePartTable) {
    for (const auto& c : kCases) {
        EXPECT_EQ(notation::pictureNamePart(c.firstName, c.lastName), c.part) << c.what;
    }
}

TEST(PictureName, NulInsideAName) {
    // The explicit length of 7 keeps the bytes after the NUL, which a plain C string would lose.
    // The NUL and the slash then fold into one dash.
    EXPECT_EQ(notation::pictureNamePart(std::string_view("Jean\0/x", 7), "Martin"), "Jean-x-Martin");
}

TEST(PictureName, LongNamesStayUnderTheFileNameLimit) {
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "é";  // 400 bytes
    const auto part = notation::pictureNamePart(longName, longName);
    EXPECT_LE(part.size(), 160u);
    // An é takes two bytes, so an odd size would mean that the cut left half a letter.
    EXPECT_EQ(part.size() % 2, 0u) << "cut inside a letter";
    const auto name = notation::pictureFileName(
        document::newRecordDocument(longName, longName, "1980").nodes, false, 0);
    EXPECT_LT(name.size(), 255u);
}

TEST(PictureName, WholeName) {
    // One second before midnight UTC, so a time rounded up to the next day would show in the name.
    const auto now = *support::parseIsoTime("2026-03-09T23:59:59.000Z");
    const auto doc = document::newRecordDocument("Lou", "", "1990");
    EXPECT_EQ(notation::pictureFileName(doc.nodes, false, now), "vuvezoduzo-Lou-2026-03-09.png");
    EXPECT_EQ(notation::pictureFileName(doc.nodes, true, now), "vuvezoduzo-anonyme-2026-03-09.png");
    const auto named = document::newRecordDocument("Jean", "Martin/Durand", "1990");
    EXPECT_EQ(notation::pictureFileName(named.nodes, false, now), "vuvezoduzo-Jean-Martin-Durand-2026-03-09.png");
    // A record without nodes must still give a usable name, the same as for a person without a
    // name.
    EXPECT_EQ(notation::pictureFileName({}, false, now), "vuvezoduzo-sans-nom-2026-03-09.png");
}
