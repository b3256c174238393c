/*
 * Checks the interface texts and the reader that loads them. The first tests walk the French and
 * English entries side by side and compare keys, placeholders and markup, then compare the pseudo
 * language with French. The later ones test readCatalogue itself: against a general JSON parser on
 * the compiled texts, then on small inputs it must decode or refuse.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "support/utf16.h"

using namespace genogram::i18n;

namespace {

// Collects the names between braces, without the braces. Being a set, it ignores order and
// repetition, so a translation may move a placeholder or use it twice.
std::set<std::string> placeholders(const std::string& text) {
    // Static, so the pattern is compiled once and not again for each text.
    static const std::regex re(R"(\{([A-Za-z0-9_]+)\})");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        out.insert((*it)[1]);
    }
    return out;
}

}  // namespace

TEST(Catalogue, BothLanguagesHoldTheSameKeysInOrder) {
    const auto& fr = catalogueFor("fr")->entries();
    const auto& en = catalogueFor("en")->entries();
    // Every text of the interface, in the same order in both languages.
    // Every text of the interface, in the same order in both languages.
    ASSERT_EQ(fr.size(), 1208u);
    // Has to stop the test on a mismatch, because the loop reads en at the positions of fr.
    ASSERT_EQ(en.size(), fr.size());
    std::set<std::string> seen;
    int plurals = 0;
    for (std::size_t i = 0; i < fr.size(); ++i) {
        const auto& [key, frText] = fr[i];
        const auto& [enKey, enText] = en[i];
        EXPECT_EQ(key, enKey) << "position " << i;
        EXPECT_TRUE(seen.insert(key).second) << "duplicate " << key;
        for (const auto* t : {&frText, &enText}) {
            EXPECT_FALSE(t->empty()) << key;
            // A text equal to its key would mean that the key itself is shown to the user.
            EXPECT_NE(*t, key) << key;
            EXPECT_EQ(t->find('\n'), std::string::npos) << key;
            EXPECT_EQ(t->find("TODO"), std::string::npos) << key;
        }
        EXPECT_EQ(placeholders(frText), placeholders(enText)) << key;
        // Counts entries and not pairs: a key with both the _one and the _other form adds 2.
        // Adding a plural text means raising the number checked below, and the total above as
        // well.
        if (key.ends_with("_one") || key.ends_with("_other"))
            ++plurals;
    }
    EXPECT_EQ(plurals, 34);
}

TEST(Catalogue, EmphasisMarkupIsBalancedInBothLanguages) {
    for (const char* lang : {"fr", "en"}) {
        for (const auto& [key, text] : catalogueFor(lang)->entries()) {
            // Checks parity alone: "*a* b*" has three stars and fails, while two stars in odd
            // places would pass.
            const auto stars = std::count(text.begin(), text.end(), '*');
            EXPECT_EQ(stars % 2, 0) << lang << " " << key;
        }
    }
}

TEST(Catalogue, PseudoIsMadeFromFrench) {
    const auto& fr = catalogueFor("fr")->entries();
    const auto& pseudo = catalogueFor("pseudo")->entries();
    ASSERT_EQ(pseudo.size(), fr.size());
    for (std::size_t i = 0; i < fr.size(); ++i) {
        EXPECT_EQ(pseudo[i].second, pseudoText(fr[i].second));
        EXPECT_EQ(placeholders(pseudo[i].second), placeholders(fr[i].second));
    }
}

// Whether a language has a catalogue is answered without reading one; the
// answer must match the catalogues there are.
TEST(Catalogue, KnownLanguagesAreThoseWithACatalogue) {
    // Mixes codes in use with an unknown one, an empty one and one in capitals; the two functions
    // must agree on each, whichever way the answer goes.
    for (const char* code : {"fr", "en", "pseudo", "de", "", "FR"}) {
        EXPECT_EQ(hasCatalogue(code), catalogueFor(code) != nullptr) << code;
    }
}

TEST(Catalogue, TheCompiledCataloguesReadAsAGeneralJsonReaderReadsThem) {
    for (const char* code : {"fr", "en"}) {
        const std::string_view text = compiledCatalogueText(code);
        ASSERT_FALSE(text.empty()) << code;
        // The ordered variant keeps the keys as they stand in the text; the plain json type would
        // sort them and the comparison by position would fail.
        const auto general = nlohmann::ordered_json::parse(text);
        const auto entries = readCatalogue(text);
        ASSERT_EQ(entries.size(), general.size());
        std::size_t i = 0;
        for (const auto& [key, value] : general.items()) {
            EXPECT_EQ(entries[i].first, key);
            EXPECT_EQ(entries[i].second, value.get<std::string>()) << key;
            ++i;
        }
    }
}

TEST(Catalogue, ReadingDecodesEveryEscapeAndKeepsTheOrder) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::string_view text;
        Entries entries;
    } cases[] = {
        {"{}", {}},
        {" \n\t{ }\r\n", {}},
        {R"({"b":"1","a":"2"})", {{"b", "1"}, {"a", "2"}}},
        {R"({ "k" : "a\"b\\c\/d\be\ff\ng\rh\ti" })", {{"k", "a\"b\\c/d\be\ff\ng\rh\ti"}}},
        {R"({"k":"\u00e9t\u00C9 \u2014 \ud83d\ude00"})", {{"k", "étÉ — 😀"}}},
        {"{\"clé\":\"déjà vu\"}", {{"clé", "déjà vu"}}},
        {R"({"k":"","k":"second"})", {{"k", ""}, {"k", "second"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readCatalogue(c.text), c.entries) << c.text;
}

TEST(Catalogue, ReadingRefusesAnythingButAnObjectOfTexts) {
    // Covers a wrong outer type, values that are not texts, a stray or missing comma or colon,
    // text after the end, an unclosed string or object, a bare line break, bad escapes and halves
    // of a surrogate pair standing alone.
    for (const std::string_view text : {
             "", "[]", "\"k\"", R"({"k":1})", R"({"k":null})", R"({"k":{"a":"b"}})", R"({"k":["a"]})",
             R"({"k":"v",})", R"({"k" "v"})", R"({"k":"v"} x)", R"({"k":"v"}{})", R"({"k":"v")", R"({"k":"v)",
             "{\"k\":\"a\nb\"}", R"({"k":"\x"})", R"({"k":"\u12"})", R"({"k":"\u12g4"})",
             R"({"k":"\ud83d"})", R"({"k":"\ud83d\u0041"})", R"({"k":"\ude00"})", R"({k:"v"})"}) {
        EXPECT_THROW(readCatalogue(text), std::logic_error) << text;
    }
}
