/*
 * Walks UTF-8 text by code point, and measures, cuts or converts it by UTF-16 code units.
 * decodeCodePoint lets surrogates in three-byte form through and serves the measuring, cutting and
 * conversion to UTF-16, while decodeWellFormed replaces them and serves sanitizeUtf8. Both need
 * `pos` to lie inside the text and move it on by at least one byte, which is what ends the loops
 * built on them.
 */
#include "support/utf16.h"

namespace genogram::support {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

char32_t decodeCodePoint(std::string_view s, std::size_t& pos) {
    const auto c0 = static_cast<unsigned char>(s[pos]);
    if (c0 < 0x80) {
        ++pos;
        return c0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. A smaller result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is replaced.
    char32_t min = 0;
    if ((c0 & 0xE0) == 0xC0) {
        len = 2, cp = c0 & 0x1F, min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        len = 3, cp = c0 & 0x0F, min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        len = 4, cp = c0 & 0x07, min = 0x10000;
    } else {
        // Stray continuation bytes and F8 to FF end here.
        ++pos;
        return kReplacement;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < len; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if (!isContinuation(c)) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

// Surrogates are not refused: 0xD800 is written as ED A0 80, the form decodeCodePoint reads back.
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {  // one unit, the common case
            ++n;
            ++pos;
            continue;
        }
        // An invalid byte counts as one unit, the width of its U+FFFD, so the total equals the
        // length of what toUtf16 gives.
        n += decodeCodePoint(s, pos) >= 0x10000 ? 2 : 1;
    }
    return n;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    // Enough for the whole result, since no sequence gives more units than it has bytes.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t cp = decodeCodePoint(s, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Only a high surrogate directly followed by a low one is joined; any other surrogate
        // passes through alone and takes three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendCodePoint(out, c);
    }
    return out;
}

char32_t decodeWellFormed(std::string_view s, std::size_t& pos) {
    const auto c0 = static_cast<unsigned char>(s[pos]);
    if (c0 < 0x80) {
        ++pos;
        return c0;
    }
    int need = 0;
    char32_t cp = 0;
    // The range allowed for the next byte. The lead byte may narrow it for the first continuation
    // byte, and the loop then widens it again.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        need = 1, cp = c0 & 0x1F;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        need = 2, cp = c0 & 0x0F;
        if (c0 == 0xE0) lower = 0xA0;  // overlong
        if (c0 == 0xED) upper = 0x9F;  // surrogates
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        need = 3, cp = c0 & 0x07;
        if (c0 == 0xF0) lower = 0x90;  // overlong
        if (c0 == 0xF4) upper = 0x8F;  // past U+10FFFF
    } else {
        ++pos;
        return kReplacement;
    }
    std::size_t i = pos + 1;
    for (int k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) {
            // The text ends inside a sequence: all that was read of it becomes a single U+FFFD.
            pos = i;
            return kReplacement;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < lower || c > upper) {
            // E2 82 41 gives one U+FFFD for the first two bytes and then reads `A`. ED A0 80 gives
            // three, because A0 is refused after ED and neither A0 nor 80 can start a sequence.
            pos = i;  // the byte that does not fit starts the next read
            return kReplacement;
        }
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
    }
    pos = i;
    return cp;
}

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        appendCodePoint(out, decodeWellFormed(s, pos));
    }
    return out;
}

std::string utf16Prefix(std::string_view s, std::size_t units) {
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        const std::size_t width = decodeCodePoint(s, next) >= 0x10000 ? 2 : 1;
        // For `a`, U+1F600, `b` and 2 units, the pair would make 3, so the result is `a` alone,
        // one unit short of the limit.
        if (n + width > units) {
            break;
        }
        n += width;
        pos = next;
    }
    // The bytes are cut from the source and not encoded again, so ill-formed ones within the
    // prefix stay as they were.
    return std::string(s.substr(0, pos));
}

}  // namespace genogram::support
