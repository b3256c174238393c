/*
 * Finds a key's text in the current language's catalogue, chooses a plural variant when a numeric
 * parameter named n is given, and fills in the parameters. Both translate overloads go through
 * lookup, which calls pluralCategory and then fillPlaceholders. An unknown key comes back as its
 * own text, and numberedTexts uses that to find the end of a series. allLanguageTexts bypasses the
 * current language and reads French and English directly.
 */
#include "i18n/translate.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "support/js_number.h"

namespace genogram::i18n {

std::string ParamValue::text() const {
    if (isNumber()) {
        return support::jsNumberToString(number());
    }
    return std::get<std::string>(v_);
}

// ICU rules are built once per language and kept; the mutex guards the map and stays held during
// select. A language whose rules fail to load is cached as null and gives "other" for each number.
std::string pluralCategory(std::string_view language, double n) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> rules;
    std::lock_guard lock(mutex);
    auto it = rules.find(language);
    if (it == rules.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> r(
            icu::PluralRules::forLocale(icu::Locale(std::string(language).c_str()), status));
        if (U_FAILURE(status)) {
            r.reset();
        }
        it = rules.emplace(std::string(language), std::move(r)).first;
    }
    if (!it->second) {
        return "other";
    }
    std::string out;
    it->second->select(n).toUTF8String(out);
    return out;
}

std::string fillPlaceholders(std::string_view text, const Params& params) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto open = text.find('{', pos);
        if (open == std::string_view::npos) {
            break;
        }
        std::size_t end = open + 1;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
            ++end;
        }
        // Not a placeholder: the text up to and including the brace is copied and the scan resumes
        // right after it, so with nom = Ana, "{{nom}}" becomes "{Ana}".
        if (end == open + 1 || end >= text.size() || text[end] != '}') {
            out.append(text.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        const std::string_view name = text.substr(open + 1, end - open - 1);
        out.append(text.substr(pos, open - pos));
        const ParamValue* value = nullptr;
        for (const auto& [n, v] : params) {
            if (n == name) {
                value = &v;  // the last one given wins, as in a map
            }
        }
        if (value != nullptr) {
            out += value->text();
        } else {
            out.append(text.substr(open, end + 1 - open));
        }
        pos = end + 1;
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

// Tries key_category, key_other, then the bare key. In French 0 and 1 are both "one", so n = 0
// looks for key_one first, where English looks for key_other. A text value such as "3" for n
// selects no variant. A key missing from the current catalogue is not sought in the French one.
std::string lookup(std::string_view key, const Params* params) {
    const Catalogue* catalogue = catalogueFor(currentLanguage());
    if (catalogue == nullptr) {
        catalogue = catalogueFor("fr");
    }
    const std::string* found = nullptr;
    if (params != nullptr) {
        const ParamValue* n = nullptr;
        for (const auto& [name, v] : *params) {
            if (name == "n")
                n = &v;
        }
        if (n != nullptr && n->isNumber()) {
            const std::string category = pluralCategory(collationLanguage(), n->number());
            found = catalogue->find(std::string(key) + "_" + category);
            // French counts such as 1,000,000 fall in "many", which no key has.
            if (found == nullptr && category != "other") {
                found = catalogue->find(std::string(key) + "_other");
            }
        }
    }
    if (found == nullptr) {
        found = catalogue->find(key);
    }
    if (found == nullptr) {
        return std::string(key);
    }
    // Without parameters the text is returned with its placeholders as written.
    return params != nullptr ? fillPlaceholders(*found, *params) : *found;
}

}  // namespace

std::string translate(std::string_view key) {
    return lookup(key, nullptr);
}

std::string translate(std::string_view key, const Params& params) {
    return lookup(key, &params);
}

std::vector<std::string> allLanguageTexts(std::string_view key) {
    std::vector<std::string> out;
    for (const char* code : {"fr", "en"}) {
        // catalogueFor knows both codes, so its result is not null here.
        const std::string* text = catalogueFor(code)->find(key);
        if (text != nullptr && !text->empty() &&
            std::find(out.begin(), out.end(), *text) == out.end()) {
            out.push_back(*text);
        }
    }
    return out;
}

std::vector<std::string> numberedTexts(std::string_view prefix) {
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
        const std::string key = std::string(prefix) + "." + std::to_string(i);
        std::string text = translate(key);
        // A gap ends the list: with .1, .2 and .4 present, only two texts are returned.
        if (text == key) {
            break;
        }
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace genogram::i18n
