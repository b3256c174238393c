/*
 * Follows a text from the choice of language to what is displayed: the start language comes from a
 * stored value or the system's tag, translate looks the key up in the current catalogue, picks a
 * plural form and fills the placeholders. Emphasis splitting, numbered texts and text comparison
 * are tested beside it. The current language and its store are shared by the whole process, so the
 * fixture resets both around its tests, and a test that subscribes or installs a store must not
 * leave anything of its own behind.
 */
#include <gtest/gtest.h>

#include <map>

#include "i18n/catalogue.h"
#include "i18n/collation.h"
#include "i18n/emphasis.h"
#include "i18n/language.h"
#include "i18n/translate.h"

using namespace genogram::i18n;
using Kind = EmphasisSegment::Kind;

namespace {

// Keeps values in memory and can be told to fail. A failing read looks exactly like an absent key,
// and a failing write returns false and leaves the values as they were.
class MemoryStore : public genogram::support::KeyValueStore {
public:
    // The transparent comparison lets find take a string_view directly; writing and erasing still
    // build a std::string.
    std::map<std::string, std::string, std::less<>> values;
    bool failReads = false;
    bool failWrites = false;
    std::optional<std::string> get(std::string_view key) override {
        if (failReads)
            return std::nullopt;
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    bool set(std::string_view key, std::string_view value) override {
        if (failWrites)
            return false;
        values[std::string(key)] = value;
        return true;
    }
    // Removing an absent key counts as success, since the result of erase is not looked at.
    bool remove(std::string_view key) override {
        if (failWrites) return false;
        values.erase(std::string(key));
        return true;
    }
};

// Each test starts in French with no store.
class Language : public ::testing::Test {
protected:
    void SetUp() override {
        setLanguageStore(nullptr);
        setLanguage("fr");
    }
    void TearDown() override {
        // The store goes first: by now a test's local MemoryStore is destroyed, and a change back
        // to French would write through the pointer to it.
        setLanguageStore(nullptr);
        setLanguage("fr");
    }
    // The key must exist in that language, as both lookups are dereferenced at once.
    std::string text(const char* lang, const char* key) { return *catalogueFor(lang)->find(key); }
};

}  // namespace

TEST_F(Language, StartChoiceTable) {
    struct Case {
        std::optional<std::string> stored;
        const char* system;
        const char* expected;
    };
    // A stored code wins if it has a catalogue. Otherwise the system tag decides by its language
    // part, whatever its case, and French is the last resort: "es" with "en-US" gives "en", "es"
    // with an empty tag gives "fr".
    const Case cases[] = {
        {std::nullopt, "en-GB", "en"},
        {std::nullopt, "EN", "en"},
        {std::nullopt, "de-DE", "fr"},
        {std::nullopt, "", "fr"},
        {"pseudo", "en-US", "pseudo"},
        {"es", "en-US", "en"},
        {"es", "", "fr"},
        {"en", "fr-FR", "en"},
        {"fr", "en", "fr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseStartLanguage(c.stored, c.system), c.expected)
            << c.stored.value_or("-") << " / " << c.system;
    }
}

TEST_F(Language, StartReadsTheStoreSilently) {
    MemoryStore store;
    store.values["vuvezoduzo-langue"] = "pseudo";
    setLanguageStore(&store);
    startLanguage("en-US");
    EXPECT_EQ(currentLanguage(), "pseudo");
    // Pseudo texts are made from French, so sorting follows French rules.
    EXPECT_EQ(collationLanguage(), "fr");
    // The stored "pseudo" is still there but can't be read, so the system tag decides as if
    // nothing were stored.
    store.failReads = true;
    startLanguage("en-US");
    EXPECT_EQ(currentLanguage(), "en");
}

TEST_F(Language, SetLanguageStoresAndNotifiesOnlyOnRealChange) {
    MemoryStore store;
    setLanguageStore(&store);
    int calls = 0;
    // The callback holds calls by reference, so it has to be unsubscribed before the test ends:
    // TearDown changes the language once more, after the variable is gone.
    auto unsubscribe = subscribeLanguage([&] { ++calls; });
    setLanguage("fr");  // already current
    setLanguage("de");  // no catalogue
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(store.values.empty());
    setLanguage("en");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store.values["vuvezoduzo-langue"], "en");
    store.failWrites = true;
    setLanguage("fr");  // a failed write is silent
    // The language changes and the subscriber is told even though the store refused the value.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(currentLanguage(), "fr");
    unsubscribe();
    setLanguage("en");
    EXPECT_EQ(calls, 2);
}

TEST_F(Language, PluralFormsInBothLanguages) {
    const char* key = "canevas.supprimer.confirmeAvecLiens";
    // Expected texts are taken from the catalogue, so rewording an entry does not break these
    // checks.
    const std::string frOne = text("fr", "canevas.supprimer.confirmeAvecLiens_one");
    const std::string frOther = text("fr", "canevas.supprimer.confirmeAvecLiens_other");
    EXPECT_EQ(translate(key, {{"n", 1}}), fillPlaceholders(frOne, {{"n", 1}}));
    // French counts 0 as singular, while English, further down, puts 0 in "other".
    EXPECT_EQ(translate(key, {{"n", 0}}), fillPlaceholders(frOne, {{"n", 0}}));
    EXPECT_EQ(translate(key, {{"n", 2}}), fillPlaceholders(frOther, {{"n", 2}}));
    // ICU puts a million in French "many"; no such key exists, so "other" serves.
    EXPECT_EQ(pluralCategory("fr", 1000000), "many");
    EXPECT_EQ(translate(key, {{"n", 1000000}}), fillPlaceholders(frOther, {{"n", 1000000}}));
    setLanguage("en");
    const std::string enOne = text("en", "canevas.supprimer.confirmeAvecLiens_one");
    const std::string enOther = text("en", "canevas.supprimer.confirmeAvecLiens_other");
    EXPECT_EQ(translate(key, {{"n", 1}}), fillPlaceholders(enOne, {{"n", 1}}));
    EXPECT_EQ(translate(key, {{"n", 0}}), fillPlaceholders(enOther, {{"n", 0}}));
    // A non-numeric n selects no plural form: the base key, which does not exist.
    EXPECT_EQ(translate(key, {{"n", "1"}}), key);
}

TEST_F(Language, PluralTextGetsTheCount) {
    const std::string t = translate("imports.remplaceTout", {{"n", 3}});
    // The number 3 and the text "3" fill the placeholder alike, but only a number chooses a plural
    // form.
    EXPECT_EQ(t, fillPlaceholders(text("fr", "imports.remplaceTout_other"), {{"n", "3"}}));
    EXPECT_NE(t.find('3'), std::string::npos);
    EXPECT_EQ(t.find("{n}"), std::string::npos);
}

TEST_F(Language, PlaceholdersWithoutParametersStay) {
    const std::string raw = text("fr", "app.relier");
    // Without this placeholder in the raw text, the two comparisons below would hold trivially.
    ASSERT_NE(raw.find("{nom}"), std::string::npos);
    EXPECT_EQ(translate("app.relier"), raw);
    EXPECT_EQ(translate("app.relier", {{"autre", "x"}}), raw);
    EXPECT_EQ(translate("cle.inconnue"), "cle.inconnue");
    EXPECT_EQ(translate("cle.inconnue", {{"n", 2}}), "cle.inconnue");
}

TEST(Placeholders, OnePassNoReExpansionAndJsNumbers) {
    // The "{b}" put in for a is not filled again although b has a value, and "$&", which a
    // JavaScript replacement would expand, is inserted as it stands.
    EXPECT_EQ(fillPlaceholders("{a} et {b}", {{"a", "{b}"}, {"b", "$&"}}), "{b} et $&");
    EXPECT_EQ(fillPlaceholders("{n} ans", {{"n", 1000}}), "1000 ans");
    EXPECT_EQ(fillPlaceholders("{n}", {{"n", 2.5}}), "2.5");
    EXPECT_EQ(fillPlaceholders("{ x} {} {a", {{"a", 1}}), "{ x} {} {a");
}

TEST_F(Language, PseudoLanguage) {
    // The padding grows with the text: three dots here, six for the longer one below, whose
    // {detail} stays unaccented.
    EXPECT_EQ(pseudoText("Sans nom"), "⟦Šáñš ñøɱ···⟧");
    EXPECT_EQ(pseudoText("Version {detail} disponible."), "⟦Ṽéŕšíøñ {detail} đíšþøñíƀłé.······⟧");
    setLanguage("pseudo");
    EXPECT_EQ(translate("notation.sansNom"), pseudoText(text("fr", "notation.sansNom")));
    // Pseudo uses French plural rules: 0 takes the _one form.
    EXPECT_EQ(translate("canevas.supprimer.confirmeAvecLiens", {{"n", 0}}),
              fillPlaceholders(pseudoText(text("fr", "canevas.supprimer.confirmeAvecLiens_one")),
                               {{"n", 0}}));
}

TEST(Emphasis, SegmentsTable) {
    using S = std::vector<EmphasisSegment>;
    EXPECT_EQ(
        renderEmphasis("a **b** c *d*"),
        (S{{Kind::plain, "a "}, {Kind::strong, "b"}, {Kind::plain, " c "}, {Kind::italic, "d"}}));
    EXPECT_EQ(renderEmphasis("plain"), (S{{Kind::plain, "plain"}}));
    EXPECT_EQ(renderEmphasis(""), S{});
    EXPECT_EQ(renderEmphasis("**"), (S{{Kind::plain, "**"}}));
    EXPECT_EQ(renderEmphasis("a * b"), (S{{Kind::plain, "a * b"}}));
    // No second "**" closes the first, so one star stays as text and the other opens an italic
    // span.
    EXPECT_EQ(renderEmphasis("**b*"), (S{{Kind::plain, "*"}, {Kind::italic, "b"}}));
    // The strong marks are the ones next to the x; the outermost star on each side remains plain.
    EXPECT_EQ(renderEmphasis("***x***"),
              (S{{Kind::plain, "*"}, {Kind::strong, "x"}, {Kind::plain, "*"}}));
}

TEST_F(Language, AllLanguageTextsAndNumberedTexts) {
    const auto both = allLanguageTexts("dates.saisie.vers");
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(both.front(), text("fr", "dates.saisie.vers"));
    EXPECT_TRUE(allLanguageTexts("cle.inconnue").empty());
    // Same text in both languages appears once.
    EXPECT_EQ(allLanguageTexts("notation.union.mariage"), std::vector<std::string>{"m"});

    const auto items = numberedTexts("aide.prise");
    // The count is asserted before items[9] is read. Order follows the number, so key 10 comes
    // last and not just after key 1.
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], translate("aide.prise.1"));
    EXPECT_EQ(items[9], translate("aide.prise.10"));
    EXPECT_TRUE(numberedTexts("cle.inconnue").empty());
}

TEST_F(Language, CompareTextFollowsTheLanguage) {
    // Byte order would give the opposite in this check and the next: "é" starts with a byte above
    // "F", and "B" comes before "a".
    EXPECT_LT(compareText("élise", "Fabien"), 0);
    EXPECT_LT(compareText("a", "B"), 0);
    // Digit by digit, "1" comes before "2"; only the numeric option compares 10 with 2.
    EXPECT_LT(compareText("node-10", "node-2"), 0);
    EXPECT_LT(compareText("node-2", "node-10", {.numeric = true}), 0);
    EXPECT_EQ(compareText("e\u0301", "é"), 0);  // canonical equivalence
}
