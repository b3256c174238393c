/*
 * Turns a date typed as free text into a checked partial date, then derives labels, sort keys and
 * ages from it. Text goes through parsePartialDate, which strips a leading qualifier word found in
 * the translations, hands the rest to readForms and then checks the ranges. The label, sort key
 * and age functions start from that result, so a text it rejects gives them no value. The
 * qualifier words are shared state, loaded on first use and constant afterwards.
 */
#include "notation/dates.h"

#include <charconv>
#include <cmath>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "i18n/translate.h"
#include "support/js_number.h"
#include "support/text.h"
#include "support/utf16.h"

namespace genogram::notation {

namespace {

// The qualifier words of every language, longest first, read once.
struct QualifierWords {
    Qualifier qualifier;
    std::vector<std::string> words;  // lower case
};

// Each translated text may hold several words separated by '|'. Empty pieces are dropped, and a
// word shared by several languages is kept once per qualifier.
std::vector<QualifierWords> loadQualifierWords() {
    std::vector<QualifierWords> out;
    for (auto [q, key] : {std::pair{Qualifier::vers, "dates.saisie.vers"},
                          std::pair{Qualifier::avant, "dates.saisie.avant"},
                          std::pair{Qualifier::apres, "dates.saisie.apres"}}) {
        QualifierWords w{q, {}};
        for (const auto& text : i18n::allLanguageTexts(key)) {
            std::size_t start = 0;
            // The bound includes text.size() so that a trailing '|' gives one last empty piece,
            // which is skipped, and the loop ends on the npos break.
            while (start <= text.size()) {
                const auto bar = text.find('|', start);
                std::string word = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                word = support::jsToLowerCase(word);
                if (!word.empty() && std::find(w.words.begin(), w.words.end(), word) == w.words.end()) {
                    w.words.push_back(std::move(word));
                }
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        // The parser takes the first word that matches, so a short word listed before a longer one
        // that begins with it would leave the tail of the longer word in front of the date. This
        // order holds within one qualifier, not across the three.
        std::stable_sort(w.words.begin(), w.words.end(), [](const std::string& a, const std::string& b) {
            return support::utf16Length(a) > support::utf16Length(b);
        });
        out.push_back(std::move(w));
    }
    return out;
}

// The local static is initialised once, on the first call, and the returned reference stays valid
// for the rest of the program.
const std::vector<QualifierWords>& qualifierWords() {
    static const std::vector<QualifierWords> words = loadQualifierWords();
    return words;
}

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) support::decodeCodePoint(s, pos);
    return n;
}

// Byte length of the first `count` code points of s (or npos when shorter).
std::size_t prefixBytes(std::string_view s, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= s.size()) return std::string_view::npos;
        support::decodeCodePoint(s, pos);
    }
    return pos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether some qualifier word starts with an ASCII digit. When none does, a
// text starting with a digit cannot start with a qualifier: lower-casing
// leaves a digit as it is.
bool someWordStartsWithDigit() {
    // Computed once because the word list does not change after loading.
    static const bool found = [] {
        for (const auto& q : qualifierWords()) {
            for (const auto& w : q.words) {
                if (!w.empty() && isDigit(w[0])) return true;
            }
        }
        return false;
    }();
    return found;
}

// Reads 1 or 2 (or exactly 4) ASCII digits at pos.
std::optional<int> readNumber(std::string_view s, std::size_t& pos, std::size_t minDigits,
                              std::size_t maxDigits) {
    std::size_t n = 0;
    int v = 0;
    // The limit on digits also bounds the value: with at most four digits it cannot exceed 9999,
    // so the int cannot overflow.
    while (pos < s.size() && isDigit(s[pos]) && n < maxDigits) {
        v = v * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    // pos has already moved past the digits read, even on failure. A caller that wants to try
    // another form must restore it, as readForms does with mark.
    if (n < minDigits) return std::nullopt;
    if (pos < s.size() && isDigit(s[pos])) return std::nullopt;  // too many digits
    return v;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table. parsePartialDate checks the month before
// it calls this. February has 29 days in 2000 but 28 in 1900.
int daysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

struct Numbers {
    int year = 0;
    std::optional<int> month;
    std::optional<int> day;
};

// Accepts yyyy, yyyy-m, yyyy-m-d, m/yyyy and d/m/yyyy, with one or two digits for month and day,
// and nothing left over. Only the shape is checked here, so 1980-13 passes and is refused by the
// caller. A day is never returned without a month.
std::optional<Numbers> readForms(std::string_view s) {
    std::size_t pos = 0;
    if (s.size() >= 4 && isDigit(s[0]) && isDigit(s[1]) && isDigit(s[2]) && isDigit(s[3]) &&
        (s.size() == 4 || s[4] == '-')) {
        Numbers n;
        // Dereferencing is sound because the test above saw four digits followed by the end or a
        // hyphen.
        n.year = *readNumber(s, pos, 4, 4);
        if (pos == s.size()) return n;
        ++pos;  // hyphen
        n.month = readNumber(s, pos, 1, 2);
        if (!n.month) return std::nullopt;
        if (pos == s.size()) return n;
        if (s[pos] != '-') return std::nullopt;
        ++pos;
        n.day = readNumber(s, pos, 1, 2);
        if (!n.day || pos != s.size()) return std::nullopt;
        return n;
    }
    // Slashes always mean day first: d/m/yyyy or m/yyyy.
    auto first = readNumber(s, pos, 1, 2);
    if (!first || pos >= s.size() || s[pos] != '/') return std::nullopt;
    ++pos;
    const std::size_t mark = pos;
    // For 05/1980 this reads the year and ends the text, so the first number is the month. For
    // 12/05/1980 it finds only two digits, fails, and the position goes back to just after the
    // first slash.
    if (auto year = readNumber(s, pos, 4, 4); year && pos == s.size()) {
        return Numbers{*year, *first, std::nullopt};
    }
    pos = mark;
    auto second = readNumber(s, pos, 1, 2);
    if (!second || pos >= s.size() || s[pos] != '/') return std::nullopt;
    ++pos;
    auto year = readNumber(s, pos, 4, 4);
    if (!year || pos != s.size()) return std::nullopt;
    return Numbers{*year, *second, *first};
}

}  // namespace

CalendarDay todayLocal() {
    const std::time_t t = std::time(nullptr);
    // The tm fields count years from 1900 and months from 0, hence the two offsets below.
    std::tm local{};
    localtime_r(&t, &local);
    return CalendarDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Trims the text, removes at most one qualifier, then requires the remainder to be a complete
// date. With the qualifier word "vers", «vers 1980» gives year 1980, qualifier vers and year
// precision.
std::optional<PartialDate> parsePartialDate(std::string_view text) {
    std::string s = support::jsTrim(text);
    if (s.empty()) return std::nullopt;
    PartialDate d;
    const bool mayHaveQualifier = !isDigit(s[0]) || someWordStartsWithDigit();
    for (const auto& q : qualifierWords()) {
        if (!mayHaveQualifier) break;
        bool matched = false;
        for (const auto& word : q.words) {
            // The text is cut to as many code points as the word has, not bytes, because changing
            // case can change the byte length of an accented letter. A text shorter than the word
            // cannot match.
            const std::size_t bytes = prefixBytes(s, codePoints(word));
            if (bytes == std::string_view::npos) continue;
            if (support::jsToLowerCase(std::string_view(s).substr(0, bytes)) != word) continue;
            std::size_t rest = bytes;
            // White space after the word is optional, so «vers1980» is read like «vers 1980».
            while (rest < s.size()) {
                std::size_t next = rest;
                if (!support::isJsWhiteSpace(support::decodeCodePoint(s, next))) break;
                rest = next;
            }
            d.qualificatif = q.qualifier;
            s = s.substr(rest);
            matched = true;
            break;
        }
        if (matched) break;
    }
    const auto n = readForms(s);
    if (!n || n->year < 1000 || n->year > 2999) return std::nullopt;
    if (n->month && (*n->month < 1 || *n->month > 12)) return std::nullopt;
    // The month is present whenever the day is, and was range-checked on the line above, so daysIn
    // gets a valid index. 29/02/1981 is refused here.
    if (n->day && (*n->day < 1 || *n->day > daysIn(n->year, *n->month))) return std::nullopt;
    d.annee = n->year;
    d.mois = n->month;
    d.jour = n->day;
    d.precision = d.jour ? Precision::jour : d.mois ? Precision::mois : Precision::annee;
    return d;
}

bool isQualifiedDate(std::string_view text) {
    const auto d = parsePartialDate(text);
    return d && d->qualificatif != Qualifier::exact;
}

std::optional<std::string> shortDateLabel(std::string_view text) {
    const auto d = parsePartialDate(text);
    if (!d) return std::nullopt;
    // Month and day are left out of the label even when known: 12/05/1980 gives 1980.
    const std::string year = std::to_string(d->annee);
    switch (d->qualificatif) {
        case Qualifier::vers: return i18n::translate("notation.date.vers", {{"annee", year}});
        case Qualifier::avant: return i18n::translate("notation.date.avant", {{"annee", year}});
        case Qualifier::apres: return i18n::translate("notation.date.apres", {{"annee", year}});
        case Qualifier::exact: return year;
    }
    return year;
}

std::optional<std::int64_t> dateSortKey(std::string_view text) {
    const auto d = parsePartialDate(text);
    if (!d) return std::nullopt;
    std::int64_t year = d->annee;
    if (d->qualificatif == Qualifier::avant) --year;
    if (d->qualificatif == Qualifier::apres) ++year;
    // The 99 fillers put a less precise date after the precise ones of its year: 12/05/1980 gives
    // 19800512 and 1980 gives 19809999. «avant 1920» gives 19199999, the last place of 1919.
    return year * 10000 + d->mois.value_or(99) * 100 + d->jour.value_or(99);
}

std::string isoDay(const PartialDate& date) {
    char buf[16];
    // A missing month or day is written as 01.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.annee, date.mois.value_or(1), date.jour.value_or(1));
    return buf;
}

std::optional<int> completedYears(const CalendarDay& birth, const std::optional<CalendarDay>& end,
                                  const CalendarDay& today) {
    const CalendarDay e = end.value_or(today);
    int years = e.year - birth.year;
    // One year is taken off while the birthday has not come round: from 12/05/2000 to 11/05/2020
    // gives 19. Someone born on 29 February completes the year on 1 March in a common year.
    if (e.month < birth.month || (e.month == birth.month && e.day < birth.day)) --years;
    if (years < 0) return std::nullopt;
    return years;
}

namespace {

// parseInt in base 10: blanks skipped, an optional sign, then digits.
std::optional<std::string> leadingInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!support::isJsWhiteSpace(support::decodeCodePoint(text, next))) break;
        pos = next;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == start) return std::nullopt;
    // The digits read as one decimal number, correctly rounded (adding them
    // one by one drifts past 2^53: 10^23 would print 1.0000000000000003e+23).
    double value = 0;
    const auto res = std::from_chars(text.data() + start, text.data() + pos, value);
    // from_chars leaves the value untouched when it is out of range, so without this line a huge
    // number would be reported as 0.
    if (res.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return support::jsNumberToString(negative ? -value : value);
}

// Needs a month and a day. ageLabel calls it only after isExactDay has held.
CalendarDay dayOf(const PartialDate& d) { return CalendarDay{d.annee, *d.mois, *d.jour}; }

bool isExactDay(const PartialDate& d) {
    return d.qualificatif == Qualifier::exact && d.precision == Precision::jour;
}

}  // namespace

std::optional<std::string> ageLabel(std::string_view birth, std::optional<std::string_view> death,
                                    std::string_view manualAge, const CalendarDay& today) {
    // A manual age replaces the calculation altogether: «42 ans» gives 42, and a text without a
    // leading number gives no age instead of falling back on the dates.
    if (!manualAge.empty()) return leadingInteger(manualAge);
    const auto b = parsePartialDate(birth);
    if (!b) return std::nullopt;
    std::optional<PartialDate> d;
    // A blank death text counts as no death, so the age runs to today. A text that is filled in
    // but unreadable gives no age at all.
    const bool deathCounts = death && !support::jsTrim(*death).empty();
    if (deathCounts) {
        d = parsePartialDate(*death);
        if (!d) return std::nullopt;
    }
    if (isExactDay(*b) && (!d || isExactDay(*d))) {
        const auto years = completedYears(dayOf(*b), d ? std::optional(dayOf(*d)) : std::nullopt, today);
        if (!years) return std::nullopt;
        return std::to_string(*years);
    }
    // A birth known only as before or after a year gives no usable difference, while vers is
    // accepted as an approximate year.
    if (b->qualificatif == Qualifier::avant || b->qualificatif == Qualifier::apres) return std::nullopt;
    int endYear = today.year;
    if (d) {
        if (d->qualificatif == Qualifier::avant || d->qualificatif == Qualifier::apres) return std::nullopt;
        endYear = d->annee;
    }
    // Only years are subtracted here, so a birth on 12/05/1950 and a death in 2010 give an
    // approximate 60, whether or not the birthday was reached.
    const int diff = endYear - b->annee;
    if (diff < 0) return std::nullopt;
    return i18n::translate("notation.age.environ", {{"age", std::to_string(diff)}});
}

}  // namespace genogram::notation
