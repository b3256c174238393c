/*
 * Encodes bytes as Base64 and decodes them strictly. Both directions move bits through an integer,
 * three bytes against four characters of six bits each. The decoder first removes white space and
 * padding, then rejects whatever an encoder could not have produced.
 */
#include "support/base64.h"

namespace genogram::support {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for anything outside the alphabet, including '=', which is how padding in the wrong
// place gets refused.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Rounds up to whole groups of three: 5 bytes reserve (5 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte fills two characters, with four zero bits added: 'M' (77) becomes "TQ==".
    if (size - i == 1) {
        const std::uint32_t v = data[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            continue;
        clean += c;
    }
    // Padding is removed only from a text whose length is a multiple of four. "TQ==" becomes "TQ",
    // whereas "TQ=" keeps its sign and fails in the loop below.
    if (clean.size() % 4 == 0 && !clean.empty()) {
        std::size_t pad = 0;
        while (pad < 2 && clean.size() > pad && clean[clean.size() - 1 - pad] == '=')
            ++pad;
        clean.resize(clean.size() - pad);
    }
    // A single left-over character carries six bits, too few for a byte.
    if (clean.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(clean.size() * 3 / 4);
    // Old bits run off the top of the accumulator harmlessly; only the lowest `bits` bits are
    // still waiting to be written out. For "TQ" that leaves four, all zero, while "TR" leaves 0001
    // and is refused.
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : clean) {
        const int v = valueOf(c);
        if (v < 0) {
            return std::nullopt;
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, as in any encoder's output.
    if ((acc & ((1u << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace genogram::support
