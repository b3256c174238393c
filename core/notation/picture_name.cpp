#include "notation/picture_name.h"

#include <unicode/uchar.h>

#include "support/text.h"

namespace genogram::notation {

namespace {

// The longest name part, in bytes: with the 26 bytes around it the name stays
// well under the 255 bytes a file name may hold, whatever the script.
constexpr std::size_t kMaxNamePartBytes = 160;

// Characters that would make a path, that some system refuses in a name, or
// that a person cannot see (controls, format characters such as the
// right-to-left override that would show "gnp.exe" as "exe.png").
bool unsafeInName(char32_t cp) {
    switch (cp) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return true;
        default: break;
    }
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
            return true;
        default: return false;
    }
}

// Reads one UTF-8 sequence at `i`; a malformed one (or a lone surrogate kept
// from a file) reads as one unsafe unit of its length.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c >> 6) != 0x2) {
            ++i;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    i += static_cast<std::size_t>(length);
    if (cp < smallest[length] || cp > 0x10FFFF) return 0xFFFFFFFF;
    return cp;
}

}  // namespace

std::string pictureNamePart(std::string_view firstName, std::string_view lastName) {
    const std::string joined = support::jsTrim(firstName) + "-" + support::jsTrim(lastName);
    std::string out;
    out.reserve(joined.size());
    std::size_t i = 0;
    while (i < joined.size()) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(joined, i);
        const bool dash = cp == '-' || cp == 0xFFFFFFFF || unsafeInName(cp);
        if (dash) {
            if (out.empty() || out.back() != '-') out += '-';
            continue;
        }
        if (out.size() + (i - start) > kMaxNamePartBytes) break;
        out.append(joined, start, i - start);
    }
    const auto first = out.find_first_not_of('-');
    if (first == std::string::npos) return "sans-nom";
    const auto last = out.find_last_not_of('-');
    return out.substr(first, last - first + 1);
}

std::string pictureFileName(const std::vector<document::NodePtr>& nodes, bool anonymised, support::Millis now) {
    std::string part = "anonyme";
    if (!anonymised) {
        part = "sans-nom";
        for (const auto& n : nodes) {
            const auto* p = n->person();
            if (p == nullptr || !p->metadata.isPatient) continue;
            part = pictureNamePart(p->metadata.identity.firstName, p->metadata.identity.lastName);
            break;
        }
    }
    return "vuvezoduzo-" + part + "-" + support::formatIsoTime(now).substr(0, 10) + ".png";
}

}  // namespace genogram::notation
