/*
 * Folds UTF-8 text for searching: it is converted to UTF-16, decomposed, stripped of combining
 * marks, lowered and converted back.
 */
#include "i18n/folding.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace genogram::i18n {

std::string foldText(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    // A failed decomposition falls back to the source, so precomposed accents remain but case is
    // still lowered.
    if (U_FAILURE(status))
        decomposed = source;
    icu::UnicodeString kept;
    kept.getBuffer(decomposed.length());
    kept.releaseBuffer(0);
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t c = decomposed.charAt(i);
        // "é" arrives as "e" plus U+0301, and only the second unit is dropped.
        if (c >= 0x0300 && c <= 0x036F)
            continue;
        kept.append(c);
    }
    kept.toLower(icu::Locale::getRoot());
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace genogram::i18n
