/*
 * Runs tables of hand-typed dates through the parser and through the functions built on it: short
 * labels, sort keys and ages. A parsed date holds a year, perhaps a month and day, a qualifier and
 * a precision, and those decide whether a result is exact, approximate or absent. An absent result
 * is an expected outcome, not an error. Labels depend on the current language, while the
 * qualifying words are read in either one.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "notation/dates.h"

using namespace genogram;
using namespace genogram::notation;

// There is no TearDown: the reading test ends in English, and the next SetUp puts French back.
class Dates : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(Dates, ReadingTable) {
    struct Case {
        const char* text;
        std::optional<PartialDate> expected;
    };
    using Q = Qualifier;
    using P = Precision;
    // Slashes put the day or month first and hyphens the year, so 12/05/1980 is 12 May. The year
    // needs four digits from 1000 to 2999, which accepts 2999 and refuses 999, 0999 and 3000. Days
    // are checked against the calendar: 29 February exists in 2000 but not in 1900.
    const Case cases[] = {
        {"1980", PartialDate{1980, {}, {}, Q::exact, P::annee}},
        {"  vers 1980 ", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"VERS 1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"env.1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"env 1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"c. 1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"circa 1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"~1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"about 1980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"avant 1920", PartialDate{1920, {}, {}, Q::avant, P::annee}},
        {"av. 1920", PartialDate{1920, {}, {}, Q::avant, P::annee}},
        {"bef. 1920", PartialDate{1920, {}, {}, Q::avant, P::annee}},
        {"APRÈS 1980", PartialDate{1980, {}, {}, Q::apres, P::annee}},
        {"apres 1980", PartialDate{1980, {}, {}, Q::apres, P::annee}},
        {"aft. 1980", PartialDate{1980, {}, {}, Q::apres, P::annee}},
        {"vers\u00a01980", PartialDate{1980, {}, {}, Q::vers, P::annee}},
        {"12/05/1980", PartialDate{1980, 5, 12, Q::exact, P::jour}},
        {"1980-05-12", PartialDate{1980, 5, 12, Q::exact, P::jour}},
        {"1980-5", PartialDate{1980, 5, {}, Q::exact, P::mois}},
        {"05/1980", PartialDate{1980, 5, {}, Q::exact, P::mois}},
        {"29/02/2000", PartialDate{2000, 2, 29, Q::exact, P::jour}},
        {"2999", PartialDate{2999, {}, {}, Q::exact, P::annee}},
        {"1980-2-30", std::nullopt},
        {"29/02/1900", std::nullopt},
        {"999", std::nullopt},
        {"0999", std::nullopt},
        {"3000", std::nullopt},
        {"1980/05", std::nullopt},
        {"12.05.1980", std::nullopt},
        {"19801", std::nullopt},
        {"1980-13", std::nullopt},
        {"00/05/1980", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"vers", std::nullopt},
        {"inconnue", std::nullopt},
        {"1980 ", PartialDate{1980, {}, {}, Q::exact, P::annee}},
    };
    for (const auto& c : cases) {
        // The quotes make blank inputs visible in a failure message.
        EXPECT_EQ(parsePartialDate(c.text), c.expected) << "«" << c.text << "»";
    }
    // The English words are read in French mode and the French ones in English.
    i18n::setLanguage("en");
    EXPECT_TRUE(parsePartialDate("vers 1980"));
}

TEST_F(Dates, LabelsAndSortKeys) {
    EXPECT_EQ(shortDateLabel("12/05/1980"), "1980");
    EXPECT_EQ(shortDateLabel("vers 1980"), "~1980");
    EXPECT_EQ(shortDateLabel("avant 1980"), "av. 1980");
    EXPECT_EQ(shortDateLabel("après 1980"), "ap. 1980");
    EXPECT_FALSE(shortDateLabel("n/a"));
    i18n::setLanguage("en");
    EXPECT_EQ(shortDateLabel("avant 1980"), "bef. 1980");
    i18n::setLanguage("fr");

    // The key is year, month and day as one number, with 99 for a missing month or day, so 1980
    // becomes 19809999 and sorts after the dated days of that year. "avant" takes off a whole year
    // (10000) and "après" adds one: "avant 12/05/1980" is 19800512 − 10000 = 19790512.
    EXPECT_EQ(dateSortKey("1980"), 19809999);
    EXPECT_EQ(dateSortKey("12/05/1980"), 19800512);
    EXPECT_EQ(dateSortKey("avant 1980"), 19799999);
    EXPECT_EQ(dateSortKey("après 1980"), 19819999);
    EXPECT_EQ(dateSortKey("avant 12/05/1980"), 19790512);
    EXPECT_LT(*dateSortKey("31/12/1980"), *dateSortKey("1980"));
    EXPECT_FALSE(dateSortKey("x"));
    EXPECT_TRUE(isQualifiedDate("vers 1980"));
    EXPECT_FALSE(isQualifiedDate("1980"));
    EXPECT_EQ(isoDay(*parsePartialDate("5/3/1980")), "1980-03-05");
}

TEST_F(Dates, AgesTable) {
    struct Case {
        const char* birth;
        // No value means no recorded death. Blank text is treated the same way, but text that
        // can't be read as a date gives no age at all.
        std::optional<const char*> death;
        const char* manual;
        CalendarDay today;
        std::optional<std::string> expected;
    };
    // These two days lie on either side of the birthday, so the same birth gives 43 and then 44.
    const CalendarDay before{2024, 5, 11};
    const CalendarDay on{2024, 5, 12};
    // A year alone or "vers" gives an approximate age, 2024 − 1980 = ~44, and "avant" in either
    // date gives none. A manual text that isn't blank takes over from the dates: "42 ans" gives 42
    // although the birth date would give 44, and "abc" gives nothing rather than falling back to
    // it.
    const Case cases[] = {
        {"12/05/1980", std::nullopt, "", before, "43"},
        {"12/05/1980", std::nullopt, "", on, "44"},
        {"1980", std::nullopt, "", on, "~44"},
        {"vers 1980", std::nullopt, "", on, "~44"},
        {"avant 1980", std::nullopt, "", on, std::nullopt},
        {"12/05/1980", "2020", "", on, "~40"},
        {"12/05/1980", "11/05/2020", "", on, "39"},
        {"12/05/1980", "inconnue", "", on, std::nullopt},
        {"12/05/1980", "   ", "", on, "44"},
        {"1980", "avant 2020", "", on, std::nullopt},
        {"2030", std::nullopt, "", on, std::nullopt},
        {"12/05/1980", std::nullopt, "42 ans", on, "42"},
        {"12/05/1980", std::nullopt, "abc", on, std::nullopt},
        {"", std::nullopt, "  -7", on, "-7"},
        {"", std::nullopt, "100000000000000000000000 ans", on, "1e+23"},  // rounded once, as ECMAScript
        {"", std::nullopt, "9007199254740993", on, "9007199254740992"},
        {"", std::nullopt, "   ", on, std::nullopt},
        {"", std::nullopt, "", on, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto death = c.death ? std::optional<std::string_view>(*c.death) : std::nullopt;
        EXPECT_EQ(ageLabel(c.birth, death, c.manual, c.today), c.expected)
            << c.birth << " / " << c.death.value_or("-") << " / " << c.manual;
    }
    // Someone born on 29 February completes a year on 1 March when the year has no such day.
    EXPECT_EQ(completedYears({1980, 2, 29}, CalendarDay{1981, 2, 28}, on), 0);
    EXPECT_EQ(completedYears({1980, 2, 29}, CalendarDay{1981, 3, 1}, on), 1);
    // An end before the birth has no age, not a negative one.
    EXPECT_FALSE(completedYears({2000, 1, 1}, CalendarDay{1999, 1, 1}, on));
}
