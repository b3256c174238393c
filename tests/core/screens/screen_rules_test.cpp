// The rules behind the start screens and the home list: password advice,
// terms acceptance, the error journal, record names and the recovery check.
#include <gtest/gtest.h>

#include <map>

#include "i18n/language.h"
#include "screens/error_journal.h"
#include "screens/home_list.h"
#include "screens/password_strength.h"
#include "screens/terms.h"
#include "support/iso_time.h"
#include "support/utf16.h"

using namespace genogram;
using namespace genogram::storage;
using namespace genogram::screens;

namespace {

// An in-memory store whose `failing` flag imitates storage that cannot be read or written. The
// flag leaves the stored values in place, so they can be read again once it is cleared.
class MemoryStore final : public support::KeyValueStore {
public:
    std::optional<std::string> get(std::string_view key) override {
        // A failed read looks exactly like an absent key, so callers cannot tell the two apart.
        if (failing) return std::nullopt;
        const auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool set(std::string_view key, std::string_view value) override {
        if (failing) return false;
        values[std::string(key)] = std::string(value);
        return true;
    }
    // Removal ignores the flag and reports whether the key existed.
    bool remove(std::string_view key) override { return values.erase(std::string(key)) > 0; }
    std::map<std::string, std::string> values;
    bool failing = false;
};

// The language store is detached before French is chosen, so that a store set up by another test
// plays no part in the choice.
struct FrenchCatalogue : ::testing::Test {
    void SetUp() override { i18n::setLanguageStore(nullptr);
        i18n::setLanguage("fr");
    }
};

}  // namespace

// The labels are catalogue keys and not translated text, so this test does not need a language to
// be set.
TEST(PasswordStrength, Table) {
    struct Case {
        const char* name;
        std::string password;
        int score;
        const char* label;
        int percent;
    };
    // Length and variety raise the score: twelve lower-case letters give 2, twelve mixed
    // characters 3 and sixteen mixed ones 4. A run of four, such as 3456, cdef, zert or wert,
    // pulls even a sixteen-character password down to 1. The empty and the too short password both
    // score 0 and differ only in label and percentage.
    const Case cases[] = {
        {"empty", "", 0, "", 0},
        {"seven characters", "Ab3$xyz", 0, "mdp.tropCourt", 12},
        {"eight lower case", "pzmrkwtx", 1, "mdp.faible", 25},
        {"sixteen identical letters", std::string(16, 'q'), 1, "mdp.faible", 25},
        {"twelve lower case without a run", "pzmrkwtxvbqj", 2, "mdp.moyen", 50},
        {"twelve with a digit and a capital", "pzmrkwtxvB7j", 3, "mdp.bon", 75},
        {"sixteen mixed", "pzmRkwtxvB7jqLs9", 4, "mdp.excellent", 100},
        {"sixteen mixed with 4 digits in a row", "pzmRkw3456vB7jqL", 1, "mdp.faible", 25},
        {"sixteen mixed with alphabet run", "pzmRkwtxvB7jcdef", 1, "mdp.faible", 25},
        {"sixteen mixed with azerty row", "pzmRkwtxB7jzertL", 1, "mdp.faible", 25},
        {"sixteen mixed with qwerty row", "pzmRkwtxB7jwertL", 1, "mdp.faible", 25},
        {"descending run does not count", "pzmRkwtxvB7jfedc", 4, "mdp.excellent", 100},
        {"common password in capitals", "MotDePasse", 1, "mdp.faible", 25},
        {"common english word", "iloveyou", 1, "mdp.faible", 25},
        {"eight zeros", "00000000", 1, "mdp.faible", 25},
        // Six letters and one sign outside the BMP are 8 UTF-16 units: long enough.
        {"counted in UTF-16 units", "pzmrkw\xF0\x9F\x94\x91", 1, "mdp.faible", 25},
        {"other characters are a class", "pzmr kwt!V9xx", 3, "mdp.bon", 75},
    };
    for (const Case& c : cases) {
        const PasswordStrength s = passwordStrength(c.password);
        EXPECT_EQ(s.score, c.score) << c.name;
        EXPECT_EQ(s.label, c.label) << c.name;
        EXPECT_EQ(s.percent, c.percent) << c.name;
    }
    // Eight is the first accepted length.
    EXPECT_FALSE(passwordLongEnough("1234567"));
    EXPECT_TRUE(passwordLongEnough("12345678"));
}

TEST(Terms, AcceptanceTable) {
    struct Case {
        std::optional<std::string> stored;
        bool needed;
    };
    // Only a whole number of at least 2 counts as acceptance. A missing value, text that is not
    // JSON, a fraction or a number written as a string asks again. The date plays no part: version
    // 3 is accepted although its "le" is a number.
    const Case cases[] = {
        {std::nullopt, true},
        {"", true},
        {"yes", true},
        {"{}", true},
        {"[]", true},
        {"{\"version\":0}", true},
        {"{\"version\":1.5}", true},
        {"{\"version\":\"2\"}", true},
        {"{\"version\":1,\"le\":\"2026-01-01T00:00:00.000Z\"}", true},
        {"{\"version\":2}", false},
        {"{\"version\":3,\"le\":5}", false},
    };
    for (const Case& c : cases) {
        std::optional<std::string_view> view;
        if (c.stored) view = *c.stored;
        EXPECT_EQ(termsNeeded(view), c.needed) << (c.stored ? *c.stored : "(absent)");
    }
    // A date of the wrong type is read as an empty string and does not discard the acceptance.
    EXPECT_EQ(readTermsAcceptance(std::string_view("{\"version\":3,\"le\":5}"))->le, "");
}

TEST(Terms, AcceptingStoresVersionTwoAndUnreadableStorageAsksAgain) {
    MemoryStore store;
    EXPECT_TRUE(termsNeeded(store));
    acceptTerms(store, 1'786'000'000'000);
    // The time is passed in as milliseconds, so the stored text can be compared exactly.
    EXPECT_EQ(store.values[std::string(kTermsKey)],
              "{\"version\":2,\"le\":\"2026-08-06T07:06:40.000Z\"}");
    EXPECT_FALSE(termsNeeded(store));
    // The acceptance is still stored, but as it cannot be read the terms are shown again.
    store.failing = true;
    EXPECT_TRUE(termsNeeded(store));
}

TEST_F(FrenchCatalogue, JournalMergesRepeatsKeepsFiftyAndCutsOnCodePoints) {
    MemoryStore store;
    for (int i = 0; i < 3; ++i) {
        // The three entries differ only in time, so they merge into one that counts 3 and carries
        // the last time, 3000.
        addJournalEntry(store, {"erreur", "même panne", "", std::nullopt}, 1000 * (i + 1));
    }
    auto list = readJournal(store);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fois, 3);
    EXPECT_EQ(list[0].quand, support::formatIsoTime(3000));

    // Same message of another type is a new entry; unknown types are errors.
    addJournalEntry(store, {"rendu", "même panne", "", std::nullopt});
    // An entry that brings its own time keeps it. The empty message is replaced by a default text.
    addJournalEntry(store, {"bizarre", "", "", std::string("2026-01-01T00:00:00.000Z")});
    list = readJournal(store);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].type, "rendu");
    EXPECT_EQ(list[2].type, "erreur");
    EXPECT_EQ(list[2].message, "Erreur sans message");
    EXPECT_EQ(list[2].quand, "2026-01-01T00:00:00.000Z");

    // The three earlier entries and these sixty make 63. The oldest 13 are dropped: the three
    // earlier ones and n0 to n9. The messages differ, so none of them merge.
    for (int i = 0; i < 60; ++i) addJournalEntry(store, {"erreur", "n" + std::to_string(i), "", {}});
    list = readJournal(store);
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front().message, "n10");
    EXPECT_EQ(list.back().message, "n59");

    // 299 units then a surrogate pair: the pair would straddle the cut and is dropped whole.
    const std::string message = std::string(299, 'a') + "\xF0\x9F\x94\x91" + "tail";
    // The limits are 300 UTF-16 units for the message and 2000 for the stack. The pair would take
    // units 300 and 301, so the cut falls back to 299.
    const JournalEntry cut = normaliseJournalEntry({"erreur", message, std::string(3000, 'p'), {}}, 0);
    EXPECT_EQ(cut.message, std::string(299, 'a'));
    EXPECT_EQ(support::utf16Length(cut.pile), 2000u);

    store.failing = true;
    addJournalEntry(store, {"erreur", "lost", "", {}});  // never throws
    store.failing = false;
    // Clearing comes after the store works again, because reading a failing store would look empty
    // in any case.
    clearJournal(store);
    EXPECT_TRUE(readJournal(store).empty());
}

TEST_F(FrenchCatalogue, JournalText) {
    // The first entry has no stack and happened once, so its block shows neither a stack nor a
    // count. The second shows both.
    std::vector<JournalEntry> list = {
        {"2026-12-15T08:00:00.000Z", "erreur", "Ouverture impossible", "", 1},
        {"2026-12-15T09:00:00.000Z", "rendu", "Dessin", "pile\nligne", 4},
    };
    const std::string text = journalText(list, "Duradozedi/0.14.1");
    // The title splits the program string at the slash into a name and a version, while the
    // browser line repeats it unchanged.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Journal d’erreurs — Duradozedi v0.14.1");
    EXPECT_NE(text.find("Navigateur : Duradozedi/0.14.1\n"), std::string::npos);
    // The literal is broken before the 4 because a hexadecimal escape takes in every hex digit
    // that follows, which would make the 4 part of the character.
    EXPECT_NE(text.find("\n\n[2026-12-15T08:00:00.000Z] erreur\nOuverture impossible\n---\n"
                        "[2026-12-15T09:00:00.000Z] rendu \xC3\x97" "4\nDessin\npile\nligne\n---"),
              std::string::npos)
        << text;
    EXPECT_NE(journalText({}, "x").find("(journal vide)"), std::string::npos);
    // One minute before midnight UTC still gives the same day in the file name.
    EXPECT_EQ(journalFileName(support::parseIsoTime("2026-12-15T23:59:00.000Z").value()),
              "vuvezoduzo-journal-erreurs-2026-12-15.txt");
}

TEST_F(FrenchCatalogue, RecordNamesAndAges) {
    RecordSummary camille;
    camille.firstName = "Camille";
    camille.lastName = "Exemple";
    EXPECT_EQ(recordDisplayName(camille, false), "Camille Exemple");
    // The second argument asks for initials instead of the full name. A record without a name
    // gives the same placeholder both ways.
    EXPECT_EQ(recordDisplayName(camille, true), "C. E.");
    EXPECT_EQ(recordBadgeLetter(camille), "C");
    RecordSummary nameless;
    EXPECT_EQ(recordDisplayName(nameless, false), "Sans nom");
    EXPECT_EQ(recordDisplayName(nameless, true), "Sans nom");
    EXPECT_EQ(recordBadgeLetter(nameless), "?");
    RecordSummary last;
    // Blanks are trimmed before the first letter is taken, and that letter is capitalised as a
    // whole character even though é takes two bytes in UTF-8.
    last.lastName = "  élise ";
    EXPECT_EQ(recordBadgeLetter(last), "É");
    EXPECT_EQ(recordDisplayName(last, true), "É.");

    const notation::CalendarDay today{2026, 12, 15};
    struct Case {
        const char* birth;
        const char* line;
    };
    // With today fixed at 15 December 2026, the birthday in May has passed: 2026 - 1980 = 46. A
    // bare year or "vers" gives the same number marked as approximate. "avant" and unreadable text
    // are shown as written, because no age follows from them.
    const Case cases[] = {
        {"12/05/1980", "46 ans"},
        {"1980", "~46 ans"},
        {"vers 1980", "~46 ans"},
        {"avant 1982", "avant 1982"},
        {"le printemps", "le printemps"},
        {"", "Date de naissance non renseignée"},
    };
    for (const Case& c : cases) {
        RecordSummary r;
        r.birthDate = c.birth;
        EXPECT_EQ(recordAgeLine(r, today), c.line) << c.birth;
    }
}

TEST(RecoveryCheck, Timing) {
    const support::Millis now = support::parseIsoTime("2026-12-15T12:00:00.000Z").value();
    const auto daysAgo = [&](long long days) {
        return support::formatIsoTime(now - days * 86400000LL);
    };
    // Without a previous check, or with a date that cannot be read, the check is due at once.
    EXPECT_TRUE(recoveryCheckTiming(std::nullopt, now).due);
    EXPECT_TRUE(recoveryCheckTiming(std::string_view("hier"), now).due);
    // The texts are kept in named strings because the views passed below do not own their
    // characters.
    const std::string d181 = daysAgo(181), d182 = daysAgo(182), d0 = daysAgo(0);
    EXPECT_FALSE(recoveryCheckTiming(std::string_view(d181), now).due);
    EXPECT_EQ(*recoveryCheckTiming(std::string_view(d181), now).days, 181);
    // The limit is 182 days: 181 is still in time, 182 is due.
    EXPECT_TRUE(recoveryCheckTiming(std::string_view(d182), now).due);
    EXPECT_EQ(*recoveryCheckTiming(std::string_view(d0), now).days, 0);
    // A date ahead of the clock is due at once, never postponed.
    const std::string future = support::formatIsoTime(now + 400LL * 86400000LL);
    EXPECT_TRUE(recoveryCheckTiming(std::string_view(future), now).due);
    // Plain subtraction would give -400 days; the reported number stops at 0.
    EXPECT_EQ(*recoveryCheckTiming(std::string_view(future), now).days, 0);
}
