#pragma once
// Catalogue lookup with named placeholders ({nom}) and plural variants
// (key_one, key_other) chosen by the CLDR rules of the interface language.
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace genogram::i18n {

class ParamValue {
public:
    ParamValue(double v) : v_(v) {}                          // NOLINT(google-explicit-constructor)
    ParamValue(int v) : v_(static_cast<double>(v)) {}        // NOLINT(google-explicit-constructor)
    ParamValue(long v) : v_(static_cast<double>(v)) {}       // NOLINT(google-explicit-constructor)
    ParamValue(long long v) : v_(static_cast<double>(v)) {}  // NOLINT
    ParamValue(unsigned long v) : v_(static_cast<double>(v)) {}  // NOLINT
    ParamValue(std::string v) : v_(std::move(v)) {}         // NOLINT(google-explicit-constructor)
    ParamValue(const char* v) : v_(std::string(v)) {}       // NOLINT(google-explicit-constructor)
    ParamValue(std::string_view v) : v_(std::string(v)) {}  // NOLINT

    bool isNumber() const { return std::holds_alternative<double>(v_); }
    double number() const { return std::get<double>(v_); }
    // The value as text; numbers as ECMAScript's String(n) writes them.
    std::string text() const;

private:
    std::variant<double, std::string> v_;
};

using Params = std::vector<std::pair<std::string, ParamValue>>;

std::string translate(std::string_view key);
std::string translate(std::string_view key, const Params& params);

// Replaces, in one pass, every {name} whose name is a parameter; other
// placeholders stay. Inserted values are never expanded again.
std::string fillPlaceholders(std::string_view text, const Params& params);

// The CLDR plural category ("one", "other", "many" …) of n in a language.
std::string pluralCategory(std::string_view language, double n);

// The distinct non-empty texts of a key in French then English.
std::vector<std::string> allLanguageTexts(std::string_view key);

// The texts of prefix.1, prefix.2 … up to the first missing number.
std::vector<std::string> numberedTexts(std::string_view prefix);

}  // namespace genogram::i18n
