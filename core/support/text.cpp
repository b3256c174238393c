/*
 * Applies ECMAScript's trimming and case rules to UTF-8 strings. jsTrim decodes code points and
 * tests them with isJsWhiteSpace, while both case functions share mapCase, which goes through an
 * ICU string and back.
 */
#include "support/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "support/utf16.h"

namespace genogram::support {

bool isJsWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            // U+200B, just past this range, does not count as white space.
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string jsTrim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!isJsWhiteSpace(decodeCodePoint(s, next)))
            break;
        begin = next;
    }
    // `end` follows the last character that is not white space, so one forward pass is enough: for
    // " a b " it moves to 2, stays there over the inner space and stops at 4.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < s.size();) {
        const char32_t cp = decodeCodePoint(s, pos);
        if (!isJsWhiteSpace(cp))
            end = pos;
    }
    return std::string(s.substr(begin, end - begin));
}

namespace {
// The result can be longer than the input, so the mapping cannot be done in place.
std::string mapCase(std::string_view text, bool upper) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale gives the language-independent mapping.
    if (upper) {
        s.toUpper(icu::Locale::getRoot());
    } else {
        s.toLower(icu::Locale::getRoot());
    }
    std::string out;
    s.toUTF8String(out);
    return out;
}
}  // namespace

std::string jsToUpperCase(std::string_view text) {
    return mapCase(text, true);
}
std::string jsToLowerCase(std::string_view text) {
    return mapCase(text, false);
}

std::string firstCodePoint(std::string_view text) {
    if (text.empty())
        return {};
    std::size_t pos = 0;
    std::string out;
    appendCodePoint(out, decodeCodePoint(text, pos));
    return out;
}

}  // namespace genogram::support
