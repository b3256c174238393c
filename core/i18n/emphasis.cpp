/*
 * Splits a text into plain, strong and italic segments in one left-to-right pass, with matchAt
 * testing the asterisks it meets. Asterisks that open no complete mark stay in the plain text,
 * marks do not nest, and an empty text gives no segments.
 */
#include "i18n/emphasis.h"

namespace genogram::i18n {

namespace {

// Length of a match of **x** (double) or *x* (single) starting at pos, x being
// one or more characters other than an asterisk; 0 when none.
std::size_t matchAt(std::string_view s, std::size_t pos, bool twoStars) {
    const std::size_t marks = twoStars ? 2 : 1;
    if (s.substr(pos, marks) != std::string_view("**", marks))
        return 0;
    std::size_t end = pos + marks;
    while (end < s.size() && s[end] != '*')
        ++end;
    // Refuses empty content, so "****" stays plain.
    if (end == pos + marks)
        return 0;
    if (s.substr(end, marks) != std::string_view("**", marks))
        return 0;
    return end + marks - pos;
}

}  // namespace

std::vector<EmphasisSegment> renderEmphasis(std::string_view s) {
    std::vector<EmphasisSegment> out;
    std::size_t plainStart = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] != '*') {
            ++pos;
            continue;
        }
        bool strong = true;
        // On "***a***" neither form matches at 0, then "**a**" matches at 1, which gives plain
        // "*", strong "a" and plain "*".
        std::size_t len = matchAt(s, pos, true);
        if (len == 0) {
            strong = false;
            len = matchAt(s, pos, false);
        }
        if (len == 0) {
            ++pos;
            continue;
        }
        if (pos > plainStart) {
            out.push_back({EmphasisSegment::Kind::plain,
                           std::string(s.substr(plainStart, pos - plainStart))});
        }
        const std::size_t marks = strong ? 2 : 1;
        out.push_back({strong ? EmphasisSegment::Kind::strong : EmphasisSegment::Kind::italic,
                       std::string(s.substr(pos + marks, len - 2 * marks))});
        // In "a **b** c" len is 5, so pos goes from 2 to 7 and " c" is left for the final plain
        // segment.
        pos += len;
        plainStart = pos;
    }
    if (plainStart < s.size()) {
        out.push_back({EmphasisSegment::Kind::plain, std::string(s.substr(plainStart))});
    }
    return out;
}

}  // namespace genogram::i18n
