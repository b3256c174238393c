/*
 * Scores a password from its length and the kinds of characters in it, then sets the score back to
 * 1 when the text is easy to guess. Score 0 goes with exactly the passwords that
 * passwordLongEnough rejects, because both count UTF-16 units against the same minimum.
 */
#include "screens/password_strength.h"

#include <array>

#include "support/text.h"
#include "support/utf16.h"

namespace genogram::screens {

namespace {

// The passwords everybody tries first: the words for password, the top letter
// rows of both keyboards, digit runs, eight zeros, the start of the alphabet
// and a few common words.
constexpr std::array<std::string_view, 15> kCommonPasswords = {
    "motdepasse", "password", "azerty", "qwertyuiop", "123456", "12345678", "123456789",
    "00000000",   "abcdefgh", "iloveyou", "admin", "bonjour", "soleil", "qwerty", "azertyuiop"};

// The digit run ends with a second 0 so that "7890" is found as well as "0123".
constexpr std::array<std::string_view, 4> kRuns = {
    "abcdefghijklmnopqrstuvwxyz", "01234567890", "azertyuiop", "qwertyuiop"};

// Needs a non-empty text, because the first character is decoded before the loop tests the size.
bool oneRepeatedCharacter(std::string_view text) {
    std::size_t pos = 0;
    const char32_t first = support::decodeCodePoint(text, pos);
    while (pos < text.size()) {
        if (support::decodeCodePoint(text, pos) != first) return false;
    }
    return true;
}

// Slides a window of four characters along each run, so "xbcdex" is caught by "bcde". The argument
// must already be in lower case.
bool containsRun(std::string_view lower) {
    for (std::string_view run : kRuns) {
        for (std::size_t i = 0; i + 4 <= run.size(); ++i) {
            if (lower.find(run.substr(i, 4)) != std::string_view::npos) return true;
        }
    }
    return false;
}

}  // namespace

bool passwordLongEnough(std::string_view password) {
    return support::utf16Length(password) >= kMinPasswordLength;
}

PasswordStrength passwordStrength(std::string_view password) {
    if (password.empty()) return {};
    const std::size_t length = support::utf16Length(password);
    // A short password still fills 12 percent of the meter, while an empty one leaves it at 0.
    if (length < kMinPasswordLength) return {0, "mdp.tropCourt", 12};

    bool lower = false, upper = false, digit = false, other = false;
    std::size_t pos = 0;
    while (pos < password.size()) {
        const char32_t c = support::decodeCodePoint(password, pos);
        // Only unaccented Latin letters count as lower or upper case; an accented letter, a space
        // or a sign counts as other.
        if (c >= U'a' && c <= U'z') lower = true;
        else if (c >= U'A' && c <= U'Z') upper = true;
        else if (c >= U'0' && c <= U'9') digit = true;
        else other = true;
    }
    const int classes = int(lower) + int(upper) + int(digit) + int(other);

    // "Tulipe-Verte7" has 13 units and all four classes: 1, plus 1 for length, plus 1 for variety,
    // gives 3 and 75 percent.
    int s = 1;
    if (length >= 12) ++s;
    if (length >= 16) ++s;
    if (classes >= 3) ++s;

    const std::string folded = support::jsToLowerCase(password);
    bool common = false;
    for (std::string_view word : kCommonPasswords) common = common || folded == word;
    // This replaces the score instead of lowering it, so length cannot make up for a run such as
    // "azer".
    if (oneRepeatedCharacter(password) || common || containsRun(folded)) s = 1;

    if (s < 1) s = 1;
    if (s > 4) s = 4;
    static constexpr std::array<const char*, 5> kLabels = {"", "mdp.faible", "mdp.moyen", "mdp.bon",
                                                           "mdp.excellent"};
    return {s, kLabels[s], 25 * s};
}

}  // namespace genogram::screens
