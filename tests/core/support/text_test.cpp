/*
 * Checks text helpers that take UTF-8 but count, cut, trim and change case as ECMAScript does on
 * its UTF-16 strings. Ill-formed bytes are replaced, not refused.
 */
#include <gtest/gtest.h>

#include "support/text.h"
#include "support/utf16.h"

using namespace genogram::support;

TEST(Utf16, CountsCodeUnits) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("é"), 1u);
    EXPECT_EQ(utf16Length("😀"), 2u);
    EXPECT_EQ(utf16Length("a\xff"), 2u);  // a bad byte counts as one replacement
    EXPECT_EQ(toUtf16("a😀"), u"a\xD83D\xDE00");
    EXPECT_EQ(fromUtf16(u"a\xD83D\xDE00"), "a😀");
}

TEST(Utf16, PrefixNeverSplitsAPair) {
    // The emoji takes units three and four, so a limit of 3 would cut it in half; it is left out
    // whole.
    EXPECT_EQ(utf16Prefix("ab😀c", 3), "ab");
    EXPECT_EQ(utf16Prefix("ab😀c", 4), "ab😀");
    EXPECT_EQ(utf16Prefix("abc", 10), "abc");
}

TEST(Utf16, SanitizeReplacesIllFormedBytes) {
    // Only the broken lead byte is replaced; the bracket after it is kept.
    EXPECT_EQ(sanitizeUtf8("a\xc3(b"), "a\xEF\xBF\xBD(b");
    EXPECT_EQ(sanitizeUtf8("\xe0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(sanitizeUtf8("é😀"), "é😀");
}

TEST(JsTrim, TrimsTheEcmaScriptWhiteSpaceSet) {
    EXPECT_EQ(jsTrim("  a b \t\n"), "a b");
    EXPECT_EQ(jsTrim("\u00a0\u202f\ufeffx\u2028"), "x");
    EXPECT_EQ(jsTrim(" \u00a0 "), "");
}

TEST(JsCase, FullMappingIndependentOfLocale) {
    // Case changes can lengthen a text: ß gives two letters, and İ gives i with a combining dot.
    EXPECT_EQ(jsToUpperCase("straße"), "STRASSE");
    EXPECT_EQ(jsToUpperCase("ıi"), "II");
    EXPECT_EQ(jsToUpperCase("élodie"), "ÉLODIE");
    EXPECT_EQ(jsToLowerCase("APRÈS 1980"), "après 1980");
    EXPECT_EQ(jsToLowerCase("İ"), "i\u0307");
}

TEST(FirstCodePoint, NeverHalfAPair) {
    EXPECT_EQ(firstCodePoint("😀x"), "😀");
    EXPECT_EQ(firstCodePoint("Éric"), "É");
    EXPECT_EQ(firstCodePoint(""), "");
}
