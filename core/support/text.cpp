#include "support/text.h"

#include "support/utf16.h"

namespace genogram::support {

bool isJsWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string jsTrim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!isJsWhiteSpace(decodeCodePoint(s, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < s.size();) {
        const char32_t cp = decodeCodePoint(s, pos);
        if (!isJsWhiteSpace(cp)) end = pos;
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace genogram::support
