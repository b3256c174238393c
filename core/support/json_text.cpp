/*
 * Serialises a Json tree by walking it recursively and appending to one string. toJsonText and
 * toIndentedJsonText both call write and differ only in the indent they pass, 0 or 2. Names and
 * text values go through appendJsonString, numbers through appendNumber. Members are visited in
 * stored order unless one of an object's names is an array index; then memberOrder works out the
 * sequence.
 */
#include "support/json_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/js_number.h"
#include "support/utf16.h"

namespace genogram::support {

// The largest index has ten digits, and with that length limit the sum cannot overflow 64 bits.
// "0" passes, "01" does not, and 4294967295 is refused because it is the largest array length, not
// an index.
bool isArrayIndexName(std::string_view name) {
    if (name.empty() || name.size() > 10) {
        return false;
    }
    if (name.size() > 1 && name[0] == '0') {
        return false;
    }
    std::uint64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v <= 4294967294ULL;
}

// Bytes that need no change are only passed over, and flush appends them in one piece when an
// escape or a replacement interrupts. `run` must be moved past whatever was written separately, or
// the next flush would write it a second time.
void appendJsonString(std::string& out, std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the bytes that are copied as they are
    std::size_t pos = 0;
    auto flush = [&](std::size_t end) { out.append(s.data() + run, end - run); };
    auto escapeUnit = [&](char32_t cp) {
        out += "\\u";
        out += kHex[(cp >> 12) & 0xF];
        out += kHex[(cp >> 8) & 0xF];
        out += kHex[(cp >> 4) & 0xF];
        out += kHex[cp & 0xF];
    };
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++pos;
            continue;
        }
        if (c < 0x80) {
            flush(pos);
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    escapeUnit(c);
                    break;
            }
            run = ++pos;
            continue;
        }
        // Well-formed characters beyond ASCII match neither branch below and stay in the run.
        // Decoding gives U+FFFD both for a genuine one and for bad bytes, so the source bytes are
        // compared to replace only the latter.
        const std::size_t start = pos;
        const char32_t cp = decodeCodePoint(s, pos);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            flush(start);
            escapeUnit(cp);  // a lone surrogate kept from a file
            run = pos;
        } else if (cp == 0xFFFD && s.substr(start, 3) != "\xEF\xBF\xBD") {
            flush(start);
            appendCodePoint(out, cp);  // an ill-formed byte sequence
            run = pos;
        }
    }
    flush(pos);
    out += '"';
}

namespace {

void appendNumber(std::string& out, const Json& v) {
    // is_number_integer is true for unsigned values as well, so the two are told apart inside.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Above 2^53 the integer goes through double, as a reader that has only doubles would
            // see it: 9007199254740993 is written 9007199254740992.
            out += u <= (1ULL << 53) ? std::to_string(u) : jsNumberToString(static_cast<double>(u));
        } else {
            const auto i = v.get<std::int64_t>();
            out += (i <= (1LL << 53) && i >= -(1LL << 53))
                       ? std::to_string(i)
                       : jsNumberToString(static_cast<double>(i));
        }
        return;
    }
    const double d = v.get<double>();
    out += std::isfinite(d) ? jsNumberToString(d) : "null";
}

// Spares objects without such names the building and sorting of an index list.
bool hasArrayIndexName(const Json& object) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isArrayIndexName(it.key()))
            return true;
    }
    return false;
}

// Member indices in the order JSON.stringify visits them.
std::vector<std::size_t> memberOrder(const Json& object) {
    // For the names b, 10, 2, a this collects (10, 1) and (2, 2), sorts them to (2, 2), (10, 1),
    // and the function returns 2, 1, 0, 3.
    std::vector<std::pair<std::uint64_t, std::size_t>> indexNames;
    std::vector<std::size_t> others;
    std::size_t i = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++i) {
        if (isArrayIndexName(it.key())) {
            // The name has passed isArrayIndexName, so it is at most ten digits and stoull cannot
            // throw.
            indexNames.emplace_back(std::stoull(it.key()), i);
        } else {
            others.push_back(i);
        }
    }
    std::sort(indexNames.begin(), indexNames.end());
    std::vector<std::size_t> order;
    order.reserve(object.size());
    for (const auto& p : indexNames)
        order.push_back(p.second);
    order.insert(order.end(), others.begin(), others.end());
    return order;
}

// `depth` is the level of the value itself: entries go one level deeper and the closing bracket
// returns to `depth`. With indent 2, the 1 in {"a":[1]} gets four spaces and the bracket that
// closes its array gets two.
void write(std::string& out, const Json& v, int indent, int depth) {
    auto newline = [&](int d) {
        if (indent > 0) {
            out += '\n';
            out.append(static_cast<std::size_t>(indent * d), ' ');
        }
    };
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            return;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            appendNumber(out, v);
            return;
        case Json::value_t::string:
            appendJsonString(out, v.get_ref<const std::string&>());
            return;
        case Json::value_t::binary:
            out += "null";
            return;
        case Json::value_t::array: {
            // An empty container closes at once, with no line break inside even when indenting.
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first)
                    out += ',';
                first = false;
                newline(depth + 1);
                write(out, item, indent, depth + 1);
            }
            newline(depth);
            out += ']';
            return;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            const auto& members = v.get_ref<const Json::object_t&>();
            out += '{';
            bool first = true;
            auto member = [&](const std::string& key, const Json& value) {
                if (!first)
                    out += ',';
                first = false;
                newline(depth + 1);
                appendJsonString(out, key);
                out += indent > 0 ? ": " : ":";
                write(out, value, indent, depth + 1);
            };
            if (!hasArrayIndexName(v)) {
                for (const auto& [key, value] : members)
                    member(key, value);
            } else {
                for (std::size_t idx : memberOrder(v)) {
                    // memberOrder counts members in iteration order, which is their order in this
                    // vector, so its indices apply directly.
                    const auto& [key, value] =
                        *(members.begin() + static_cast<std::ptrdiff_t>(idx));
                    member(key, value);
                }
            }
            newline(depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string toJsonText(const Json& value) {
    std::string out;
    write(out, value, 0, 0);
    return out;
}

std::string toIndentedJsonText(const Json& value) {
    std::string out;
    write(out, value, 2, 0);
    return out;
}

}  // namespace genogram::support
