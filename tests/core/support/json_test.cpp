/*
 * Pins down the text formats the core reads and writes: numbers, JSON, base64 and ISO times. The
 * number and writer tests hold the output to what JavaScript gives, and the parser tests cover
 * rounding, malformed text, bad UTF-8 and limits. Many go full circle, parsing a text and writing
 * the value back, so reader and writer are checked against each other.
 */
#include <gtest/gtest.h>

#include "support/base64.h"
#include "support/iso_time.h"
#include "support/js_number.h"
#include "support/json_parse.h"
#include "support/json_text.h"
#include "support/utf16.h"

using namespace genogram;
using namespace genogram::support;

TEST(JsNumber, WritesNumbersAsEcmaScriptDoes) {
    struct Case {
        double value;
        const char* text;
    };
    // The notation turns on the magnitude: plain digits from 1e-6 up to below 1e21, an exponent
    // outside that. The digits are the fewest that read back as the same double, hence the long
    // form of 0.1 + 0.2. Minus zero loses its sign.
    const Case cases[] = {
        {230, "230"},
        {-230, "-230"},
        {0.5, "0.5"},
        {-0.0, "0"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "1e-7"},
        {1e-6, "0.000001"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5e-10, "1.5e-10"},
        {2.5e25, "2.5e+25"},
        {87, "87"},
        {-196.5, "-196.5"},
        {9007199254740992.0, "9007199254740992"},
        {148.79, "148.79"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsNumberToString(c.value), c.text) << c.text;
    }
}

TEST(JsNumber, RoundsHalfUpLikeMathRound) {
    // Halves go up, not away from zero: -2.5 + 0.5 = -2 floors to -2, while -2.6 + 0.5 = -2.1
    // floors to -3.
    EXPECT_EQ(jsRound(-2.5), -2);
    EXPECT_EQ(jsRound(2.5), 3);
    EXPECT_EQ(jsRound(-2.6), -3);
    // Scaled by 100 this is 14878.51, which rounds to 14879 and gives 148.79.
    EXPECT_DOUBLE_EQ(roundTo2(148.7851), 148.79);
    EXPECT_DOUBLE_EQ(roundTo2(-1.005 * 1), -1);  // -100.49999… + 0.5 floors to -100
}

TEST(JsonParse, NumbersReadAsDoubles) {
    // 9007199254740993 is 2^53 + 1, which no double holds; it reads as the even neighbour, ...992.
    // The two with exponent 400 overflow and 1e-400 underflows to 0.
    auto r = parseJson(R"([3.0, 9007199254740993, 1e400, -1e400, 1e-400, 0.5, -0])");
    ASSERT_TRUE(r.value) << r.error;
    const Json& v = *r.value;
    // A whole number is held as an integer even when written 3.0, and so comes back as 3.
    EXPECT_TRUE(v[0].is_number_integer());
    EXPECT_EQ(toJsonText(v), "[3,9007199254740992,null,null,0,0.5,0]");
    // The value itself stays infinite; null appears when it is written, as JSON has no infinity.
    EXPECT_TRUE(std::isinf(v[2].get<double>()));
}

TEST(JsonParse, NumbersBeyondADoubleReadByTheirMagnitude) {
    // Four hundred digits are enough to leave the range of a double, which ends near 1e308.
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double expected;
    };
    // What counts is the whole magnitude, not the digits or the exponent alone: 1e-401 times 1e500
    // is 1e99, and 123 followed by 400 zeros is 1.23e402, which e-300 brings to 1.23e102.
    const Case cases[] = {
        {"0." + zeros + "1", 0.0},                   // underflow without an exponent
        {"-0." + zeros + "1", 0.0},                  // written back as 0, as -0 is
        {"0." + zeros + "1e500", 1e99},              // brought back into range by its exponent
        {"1" + zeros, HUGE_VAL},                     // overflow without an exponent
        {"0.1e-400", 0.0},
        {"123" + zeros + "e-300", 1.23e102},
        {"1e999999999999999999999", HUGE_VAL},       // an exponent too long for any integer
        {"1e-999999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        auto r = parseJson(c.text);
        ASSERT_TRUE(r.value) << c.text.substr(0, 40);
        const double v = r.value->get<double>();
        // Overflow is checked by kind and sign. The other branch compares values, and there minus
        // zero equals zero.
        if (std::isinf(c.expected)) {
            EXPECT_TRUE(std::isinf(v) && v > 0) << c.text.substr(0, 40);
        } else {
            EXPECT_DOUBLE_EQ(v, c.expected) << c.text.substr(0, 40);
        }
    }
}

TEST(JsonParse, DuplicateMembersKeepFirstPlaceAndLastValue) {
    // The second "a" overwrites the value in place, so the member stays ahead of "b", as in a
    // JavaScript object.
    auto r = parseJson(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(r.value);
    EXPECT_EQ(toJsonText(*r.value), R"({"a":3,"b":2})");
}

TEST(JsonParse, RefusesMalformedText) {
    // Among these are trailing commas, a leading zero, a fraction without digits, a raw control
    // character, a bare member name, an unknown escape and text after a complete value. The empty
    // text is no value either.
    for (const char* text : {"", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "01", "1.", "-", "\"abc",
                             "tru", "[1] x", "\"a\u0001\"", "{1:2}", "\"\\x\""}) {
        EXPECT_FALSE(parseJson(text).value) << text;
    }
}

TEST(JsonParse, StringsKeepLoneSurrogatesAndReplaceBadBytes) {
    // The literal is split after \xff because the b that follows is a hex digit and would be read
    // as part of the escape.
    auto r = parseJson(
        "[\"\\ud83d\\ude00\", \"\\ud800x\", \"a\xff"
        "b\"]");
    ASSERT_TRUE(r.value) << r.error;
    EXPECT_EQ((*r.value)[0].get<std::string>(), "😀");
    EXPECT_EQ((*r.value)[2].get<std::string>(),
              "a\xEF\xBF\xBD"
              "b");
    // The lone surrogate is written back as an escape, as JSON.stringify does.
    EXPECT_EQ(toJsonText((*r.value)[1]), "\"\\ud800x\"");
}

// Bytes that are not well-formed UTF-8 read as U+FFFD, one for each maximal
// ill-formed part, surrogates written as bytes included: a pair encoded
// separately (CESU-8) is not one character, and a write then a read give the
// same text again.
TEST(JsonParse, IllFormedBytesReadAsReplacementsAndRoundTrip) {
    const std::string r1 = "\xEF\xBF\xBD";
    const auto times = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += r1;
        return out;
    };
    // The counts follow the ill-formed parts: a surrogate's three bytes give three replacements,
    // since ED cannot be followed by A0 or B0, while E2 82 is a valid beginning cut short and
    // gives one.
    for (const auto& [bytes, read] : std::vector<std::pair<std::string, std::string>>{
             {"\xED\xA0\xBD\xED\xB8\x80", times(6)},  // a separately encoded pair
             {"\xED\xB0\x80", times(3)},                // a lone low half
             {"a\xE2\x82", "a" + times(1)},                // cut short before the quote
             {"\xC0\xAF", times(2)},                     // overlong
             {"\xF4\x90\x80\x80", times(4)},             // past U+10FFFF
             {"\xF0\x9F\x98\x80", "😀"},
         }) {
        const auto first = parseJson("\"" + bytes + "\"");
        ASSERT_TRUE(first.value) << first.error;
        EXPECT_EQ(first.value->get<std::string>(), read);
        // Cleaning the bytes on their own must agree with what the parser makes of them.
        EXPECT_EQ(sanitizeUtf8(bytes), read);
        const std::string written = toJsonText(*first.value);
        const auto again = parseJson(written);
        ASSERT_TRUE(again.value);
        // After the first read the text is stable: writing, reading and writing again changes
        // nothing.
        EXPECT_EQ(toJsonText(*again.value), written);
    }
    // Escapes still carry a pair as one character and a lone half as it is.
    EXPECT_EQ(parseJson("\"\\ud83d\\ude00\"").value->get<std::string>(), "😀");
    EXPECT_EQ(toJsonText(*parseJson("\"\\udc00\"").value), "\"\\udc00\"");
}

TEST(JsonParse, LimitsStopHostileTextWhileReading) {
    // The brackets are never closed, so the text is malformed as well; the depth limit must be met
    // first and be the one reported.
    const std::string deep(1'000'000, '[');
    JsonLimits limits;
    limits.maxDepth = 64;
    auto r = parseJson(deep, limits);
    EXPECT_FALSE(r.value);
    EXPECT_EQ(r.limit, JsonLimit::depth);

    // Limits start afresh for each case, so a single one is in force and the result names it.
    limits = {};
    limits.maxStringUnits = 10;
    r = parseJson("\"" + std::string(100, 'x') + "\"", limits);
    EXPECT_EQ(r.limit, JsonLimit::stringLength);
    // Plain runs, escapes and other characters all count, one unit each
    // (two beyond the basic plane): ten fit, eleven do not.
    for (const auto& [text, fits] : std::vector<std::pair<std::string, bool>>{
             {"\"xxxxxxxxxx\"", true},
             {"\"xxxx\\nxxxxx\"", true},
             {"\"xxxx\xC3\xA9xxxxx\"", true},
             {"\"xxxx\xC3\xA9xxxxxx\"", false},
             {"\"xxx\xF0\x9F\x98\x80xxxxx\"", true},
             {"\"xxxx\xF0\x9F\x98\x80xxxxx\"", false},
             {"\"xxxxx\\u00e9\\txxxx\"", false},
         }) {
        // Units are those of UTF-16: three x, an emoji and five x make 3 + 2 + 5 = 10 and fit, and
        // a fourth x in front makes 11. An escape counts for what it stands for, not for the
        // letters that write it.
        r = parseJson(text, limits);
        EXPECT_EQ(r.value.has_value(), fits) << text;
        if (fits) {
            EXPECT_EQ(r.limit, JsonLimit::none) << text;
        }
    }

    limits = {};
    limits.maxValues = 5;
    // Six numbers are past a limit of five whether or not the array itself is counted.
    r = parseJson("[1,2,3,4,5,6]", limits);
    EXPECT_EQ(r.limit, JsonLimit::values);

    limits = {};
    limits.maxBytes = 4;
    // Seven bytes against a limit of four.
    r = parseJson("[1,2,3]", limits);
    EXPECT_EQ(r.limit, JsonLimit::bytes);

    // Without a depth limit the reader is iterative and does not overflow.
    r = parseJson(std::string(200'000, '[') + std::string(200'000, ']'));
    EXPECT_TRUE(r.value);
}

TEST(JsonText, MemberOrderPutsArrayIndexNamesFirst) {
    // Names that are array indexes come first, in numeric order; the others keep the order they
    // were added in. An index is plain decimal up to 4294967294, so "-1", "01" with its leading
    // zero and 4294967295, one too high, are ordinary names.
    Json o = Json::object();
    o["-1"] = 1;
    o["b"] = 2;
    o["2"] = 3;
    o["0"] = 4;
    o["01"] = 5;
    o["4294967295"] = 6;
    EXPECT_EQ(toJsonText(o), R"({"0":4,"2":3,"-1":1,"b":2,"01":5,"4294967295":6})");
}

TEST(JsonText, EscapesAsJsonStringify) {
    // Quotes, backslashes and control characters below U+0020 are escaped, by short form where one
    // exists. DEL, U+2028, the accented letter and the slash pass through unchanged.
    Json s = std::string("q\" b\\ \b\f\n\r\t \x01 \x7f \u2028 é /");
    EXPECT_EQ(toJsonText(s), "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001 \x7f \u2028 é /\"");
}

TEST(JsonText, IndentsWithTwoSpaces) {
    // Holds an empty array and an empty object on purpose: they stay on one line as [] and {}.
    auto r = parseJson(R"({"a":[1,{"b":[]},{}],"c":"x"})");
    ASSERT_TRUE(r.value);
    EXPECT_EQ(
        toIndentedJsonText(*r.value),
        "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    },\n    {}\n  ],\n  \"c\": \"x\"\n}");
}

TEST(Base64, RoundTripsAndRefusesForeignText) {
    EXPECT_EQ(base64Encode(std::string_view("")), "");
    EXPECT_EQ(base64Encode(std::string_view("f")), "Zg==");
    EXPECT_EQ(base64Encode(std::string_view("fo")), "Zm8=");
    EXPECT_EQ(base64Encode(std::string_view("foobar")), "Zm9vYmFy");
    // A line break inside the text is skipped, whereas the foreign "!" below is refused.
    auto d = base64Decode("Zm9v\nYmE=");
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string(d->begin(), d->end()), "fooba");
    EXPECT_FALSE(base64Decode("Zm9v!"));
    // One letter carries six bits, too few for a byte.
    EXPECT_FALSE(base64Decode("Z"));
    // With two letters the last four bits go unused and must be zero: g is 100000, so "Zg==" is
    // accepted, but h is 100001. This leaves one spelling for each content.
    EXPECT_FALSE(base64Decode("Zh=="));  // non-zero leftover bits
}

TEST(IsoTime, TwentyFourCharactersWithTruncatedMilliseconds) {
    EXPECT_EQ(formatIsoTime(0), "1970-01-01T00:00:00.000Z");
    // The 999 milliseconds are kept as they are and never round up to the next second.
    EXPECT_EQ(formatIsoTime(1781524381999), "2026-06-15T11:53:01.999Z");
    EXPECT_EQ(isoTimeNow().size(), 24u);
    EXPECT_EQ(parseIsoTime("2026-06-15T11:53:01.999Z"), 1781524381999);
    // Refused for, in turn, missing milliseconds, a day February does not have, a space in place
    // of the T, and hour 24.
    for (const char* bad : {"2026-06-15T11:53:01Z", "2026-02-30T00:00:00.000Z",
                            "2026-06-15 11:53:01.999Z", "2026-06-15T24:00:00.000Z"}) {
        EXPECT_FALSE(parseIsoTime(bad)) << bad;
    }
}
