/*
 * Compares UTF-8 strings through ICU collators that are created on first use and cached per thread
 * by language and numeric option. When ICU gives no collator or reports an error, the comparison
 * falls back to byte order, so callers still get an order.
 */
#include "i18n/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <map>
#include <memory>
#include <string>

#include "i18n/language.h"

namespace genogram::i18n {

namespace {

// Collators are not shared between threads; each thread keeps its own.
icu::Collator* collatorFor(std::string_view language, bool numeric) {
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> cache;
    std::string key = std::string(language) + (numeric ? "#n" : "");
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(
            icu::Collator::createInstance(icu::Locale(std::string(language).c_str()), status));
        if (U_FAILURE(status)) {
            // The null is cached too, so a failing language is tried once per thread and option.
            c.reset();
        } else {
            c->setStrength(icu::Collator::TERTIARY);
            // With normalization on, a precomposed é and an e followed by a combining accent
            // compare equal, so 0 does not mean the same bytes.
            c->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
            c->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
        }
        it = cache.emplace(std::move(key), std::move(c)).first;
    }
    return it->second.get();
}

}  // namespace

int compareTextIn(std::string_view language, std::string_view a, std::string_view b,
                  CompareOptions options) {
    icu::Collator* c = collatorFor(language, options.numeric);
    if (c == nullptr) {
        return a.compare(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return a.compare(b);
    }
    return static_cast<int>(r);
}

int compareText(std::string_view a, std::string_view b, CompareOptions options) {
    // The language is read anew on each call, so a change made during a sort would mix two orders;
    // compareTextIn keeps one.
    return compareTextIn(collationLanguage(), a, b, options);
}

}  // namespace genogram::i18n
