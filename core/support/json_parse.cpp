/*
 * Builds a Json tree from text in one forward pass, with an explicit stack of open containers
 * instead of recursion. parseJson checks the byte limit, drops a byte order mark and hands the
 * rest to a Parser made for that one text. The loop in parseDocument closes the innermost
 * container or reads its next entry: scalars go straight into their slot, while a new object or
 * array is pushed and filled by later turns. Syntax faults and exceeded limits are thrown by the
 * helpers and turned by run into an error, a limit and an offset.
 */
#include "support/json_parse.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "support/utf16.h"

namespace genogram::support {

namespace {

// Gives 16, one past the largest digit, for a character that is not hexadecimal, so readHex4 can
// tell a fault from a digit by the value alone.
unsigned hexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 16;
}

// Four hexadecimal digits at `pos`, moved past them (past the first wrong one
// on a fault).
JsonEscape readHex4(std::string_view s, std::size_t& pos, unsigned& value) {
    // The length is tested once up front, so the loop can index without checks; with fewer than
    // four characters left, neither `pos` nor `value` changes.
    if (pos + 4 > s.size()) return JsonEscape::truncated;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned h = hexValue(s[pos++]);
        if (h == 16) return JsonEscape::invalid;
        value = value * 16 + h;
    }
    return JsonEscape::ok;
}

}  // namespace

// `out` and `read` belong together: every accepted escape ends in the single appendCodePoint call
// below, and a fault returns before it, leaving `out` untouched.
JsonEscape readJsonEscape(std::string_view s, std::size_t& pos, std::string& out, char32_t& read) {
    if (pos >= s.size()) return JsonEscape::truncated;
    const char e = s[pos++];
    switch (e) {
        case '"':
        case '\\':
        case '/':
            read = static_cast<char32_t>(e);
            break;
        case 'b':
            read = '\b';
            break;
        case 'f':
            read = '\f';
            break;
        case 'n':
            read = '\n';
            break;
        case 'r':
            read = '\r';
            break;
        case 't':
            read = '\t';
            break;
        case 'u': {
            unsigned cp = 0;
            if (const JsonEscape r = readHex4(s, pos, cp); r != JsonEscape::ok) return r;
            // A high surrogate looks ahead for a second escape, whose six characters must all be
            // there. Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, one character.
            if (cp >= 0xD800 && cp <= 0xDBFF && pos + 6 <= s.size() && s[pos] == '\\' && s[pos + 1] == 'u') {
                const std::size_t save = pos;
                pos += 2;
                unsigned low = 0;
                if (readHex4(s, pos, low) == JsonEscape::ok && low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    // No low surrogate followed: step back so that the next call reads the second
                    // escape by itself, or reports its fault, and keep the first as a lone
                    // surrogate.
                    pos = save;
                }
            }
            read = static_cast<char32_t>(cp);
            break;
        }
        default:
            return JsonEscape::invalid;
    }
    appendCodePoint(out, read);
    return JsonEscape::ok;
}

namespace {

// The power of ten of a number's first significant digit (1.5e3 → 3,
// 0.002 → −3), saturated far beyond what a double holds; zero reads as 0.
long long decimalMagnitude(std::string_view text) {
    // The text must already have passed the grammar checks in parseNumber: it is not empty and has
    // at least one digit.
    std::size_t i = text.front() == '-' ? 1 : 0;
    long long leading = 0;  // digits before the point after the first significant one
    long long zerosAfterPoint = 0;
    bool significant = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') significant = true;
        if (significant) ++leading;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (!significant && text[i] == '0') ++zerosAfterPoint;
            else significant = true;
        }
    }
    if (!significant) return 0;
    // 1200 has four leading digits and so magnitude 3; 0.05 has none and one zero after the point,
    // so -(1 + 1) = -2. The exponent is added afterwards.
    long long magnitude = leading > 0 ? leading - 1 : -(zerosAfterPoint + 1);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool minus = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        long long e = 0;
        // The cap is applied at each digit, so an exponent of any length cannot overflow `e`.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) e = std::min(e * 10 + (text[i] - '0'), 1'000'000'000LL);
        magnitude += minus ? -e : e;
    }
    return magnitude;
}

// 2^53 - 1. parseNumber adds one to it, so that 2^53 itself is still kept as an integer.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Thrown by Parser::fail and caught in Parser::run, so malformed text reaches the caller of
// parseJson as a result and not as an exception.
struct Failure {
    std::string message;
    JsonLimit limit = JsonLimit::none;
};

// Serves a single run: the position, the value count and the stack are never reset. The text is
// only viewed, so it must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, const JsonLimits& limits) : s_(text), limits_(limits) {}

    JsonParseResult run() {
        JsonParseResult result;
        try {
            // The tree grows in a local and is moved into the result once complete, so a failed
            // parse leaves `value` empty and not half filled.
            Json root = parseDocument();
            result.value = std::move(root);
        } catch (const Failure& f) {
            result.error = f.message;
            result.limit = f.limit;
            result.offset = pos_;
        }
        return result;
    }

private:
    // An array or object still being read. The pointer stays valid because a container gains
    // entries only while it is on top of the stack, when no other frame points into its children.
    struct Frame {
        Json* container;
    };

    [[noreturn]] void fail(const std::string& message, JsonLimit limit = JsonLimit::none) {
        throw Failure{message, limit};
    }

    void skipSpace() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // Gives the next character that is not white space without consuming it. The end of the text
    // fails here, so callers may index `s_[pos_]` afterwards.
    char peek() {
        skipSpace();
        if (pos_ >= s_.size()) {
            fail("unexpected end of text");
        }
        return s_[pos_];
    }

    void countValue() {
        // Containers count as well as what they hold: with maxValues 3, `[1,2,3]` is refused at
        // the 3, the fourth value.
        ++values_;
        if (limits_.maxValues != 0 && values_ > limits_.maxValues) {
            fail("too many values", JsonLimit::values);
        }
    }

    void expectLiteral(std::string_view word) {
        // Near the end of the text substr gives a shorter piece, which cannot equal the word, so a
        // cut literal such as `tru` fails without reading past the end.
        if (s_.substr(pos_, word.size()) != word) {
            fail("invalid literal");
        }
        pos_ += word.size();
    }

    std::string parseString() {
        ++pos_;  // opening quote
        std::string out;
        // Counted in UTF-16 units and not in bytes: U+00E9 takes two bytes but adds one unit,
        // U+1F600 takes four bytes and adds two.
        std::size_t units = 0;
        auto grow = [&](std::size_t n) {
            units += n;
            if (limits_.maxStringUnits != 0 && units > limits_.maxStringUnits) {
                fail("string too long", JsonLimit::stringLength);
            }
        };
        while (true) {
            if (pos_ >= s_.size()) {
                fail("unterminated string");
            }
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20) {
                fail("control character in string");
            }
            if (c == '\\') {
                ++pos_;
                char32_t read = 0;
                // fail never returns, so the two fault cases cannot run on into the next one.
                switch (readJsonEscape(s_, pos_, out, read)) {
                    case JsonEscape::truncated:
                        fail("truncated escape");
                    case JsonEscape::invalid:
                        fail("invalid escape");
                    case JsonEscape::ok:
                        break;
                }
                grow(read >= 0x10000 ? 2 : 1);
                continue;
            }
            if (c < 0x80) {
                // A run of plain characters, copied as it stands.
                std::size_t end = pos_ + 1;
                while (end < s_.size()) {
                    const auto d = static_cast<unsigned char>(s_[end]);
                    if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
                    ++end;
                }
                // Every byte of the run is ASCII and so one unit. Counting comes before the
                // append, so a run over the limit is refused without being copied.
                grow(end - pos_);
                out.append(s_.data() + pos_, end - pos_);
                pos_ = end;
                continue;
            }
            // The text's own bytes: only well-formed UTF-8 (a surrogate
            // written as bytes is not a character, and two of them must not
            // become one, or a write and a read would not give the text back).
            std::size_t next = pos_;
            const char32_t cp = decodeWellFormed(s_, next);
            grow(cp >= 0x10000 ? 2 : 1);
            appendCodePoint(out, cp);
            pos_ = next;
        }
    }

    Json parseNumber() {
        // The grammar is checked by hand before the conversion, because std::from_chars also takes
        // forms that JSON forbids, such as `01` or `1.`.
        const std::size_t start = pos_;
        auto digit = [&] { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
        if (s_[pos_] == '-') {
            ++pos_;
        }
        if (!digit()) {
            fail("invalid number");
        }
        // A leading zero ends the integer part. In `[01]` the number read is 0, and parseDocument
        // then refuses the 1 where it expects a comma.
        if (s_[pos_] == '0') {
            ++pos_;
        } else {
            while (digit())
                ++pos_;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digit())
                fail("invalid number");
            while (digit())
                ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            if (!digit())
                fail("invalid number");
            while (digit())
                ++pos_;
        }
        const std::string_view text = s_.substr(start, pos_ - start);
        double v = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars leaves `v` unchanged here. Numbers out of range lie so far from 1 that the
        // sign of the magnitude settles the side: 1e400 gives 400 and infinity, 1e-400 gives -400
        // and zero.
        if (res.ec == std::errc::result_out_of_range) {
            // Too small reads as zero, too large as infinity, as ECMAScript
            // reads them: the side is the decimal magnitude of the number.
            const bool negative = text.front() == '-';
            v = decimalMagnitude(text) < 0 ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        } else if (res.ec != std::errc()) {
            fail("invalid number");
        }
        // The bound also keeps the cast within the range of int64. `1.0` and `1e3` become the
        // integers 1 and 1000, `-0` loses its sign, 9007199254740993 has already been rounded to
        // 2^53 and passes, and 0.5 stays a double.
        if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) <= kMaxSafeInteger + 1) {
            return Json(static_cast<std::int64_t>(v));
        }
        return Json(v);
    }

    // Reads a scalar, or opens a container and returns a pointer to it.
    Json* parseValueInto(Json& slot) {
        countValue();
        const char c = peek();
        switch (c) {
            case '{':
                ++pos_;
                slot = Json::object();
                // Only the opening bracket has been read; the caller must push this pointer for
                // the entries to be read.
                return &slot;
            case '[':
                ++pos_;
                slot = Json::array();
                return &slot;
            case '"':
                slot = parseString();
                return nullptr;
            case 't':
                expectLiteral("true");
                slot = true;
                return nullptr;
            case 'f':
                expectLiteral("false");
                slot = false;
                return nullptr;
            case 'n':
                expectLiteral("null");
                slot = nullptr;
                return nullptr;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    slot = parseNumber();
                    return nullptr;
                }
                fail("unexpected character");
        }
    }

    void push(Json* container) {
        // With maxDepth 2, `[[1]]` passes and the third bracket of `[[[` fails. Scalars are never
        // pushed and add no depth.
        if (limits_.maxDepth != 0 && stack_.size() + 1 > limits_.maxDepth) {
            fail("nesting too deep", JsonLimit::depth);
        }
        stack_.push_back(Frame{container});
    }

    Json parseDocument() {
        if (limits_.maxBytes != 0 && s_.size() > limits_.maxBytes) {
            fail("text too large", JsonLimit::bytes);
        }
        Json root;
        // A scalar at the root leaves the stack empty, so the loop is skipped and only the check
        // for trailing text remains.
        if (Json* opened = parseValueInto(root)) {
            push(opened);
        }
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            const bool isObject = top.container->is_object();
            const bool empty = top.container->empty();
            char c = peek();
            // Close the container, or read the separator before the next entry.
            if (c == (isObject ? '}' : ']')) {
                ++pos_;
                stack_.pop_back();
                continue;
            }
            // Once past the comma a closing bracket is no longer accepted: `[1,]` fails as an
            // unexpected character and `{"a":1,}` for want of a member name.
            if (!empty) {
                if (c != ',') {
                    fail("expected a comma");
                }
                ++pos_;
                c = peek();
            }
            Json* slot = nullptr;
            if (isObject) {
                if (c != '"') {
                    fail("expected a member name");
                }
                std::string key = parseString();
                if (peek() != ':') {
                    fail("expected a colon");
                }
                ++pos_;
                // This may move the members to new addresses, which is harmless because no frame
                // above this one points into them.
                roomForMembers(*top.container);
                // A repeated name gives back the member already there, so `{"a":1,"b":2,"a":3}`
                // ends with a = 3, still ahead of b.
                slot = &(*top.container)[key];
            } else {
                top.container->push_back(nullptr);
                slot = &top.container->back();
            }
            if (Json* opened = parseValueInto(*slot)) {
                // push may reallocate the stack, so `top` must not be used after it; the next turn
                // fetches it again.
                push(opened);
            }
        }
        skipSpace();
        if (pos_ != s_.size()) {
            fail("unexpected text after the value");
        }
        return root;
    }

    std::string_view s_;
    JsonLimits limits_;
    std::size_t pos_ = 0;
    std::size_t values_ = 0;
    std::vector<Frame> stack_;
};

}  // namespace

JsonParseResult parseJson(std::string_view text, const JsonLimits& limits) {
    // Measured before the byte order mark is dropped, so its three bytes count towards maxBytes.
    if (limits.maxBytes != 0 && text.size() > limits.maxBytes) {
        JsonParseResult r;
        r.error = "text too large";
        r.limit = JsonLimit::bytes;
        return r;
    }
    // A leading byte order mark is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    return Parser(text, limits).run();
}

}  // namespace genogram::support
