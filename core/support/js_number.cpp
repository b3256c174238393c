/*
 * Formats and rounds doubles by JavaScript's rules, so that results agree with Number's toString
 * and Math.round. Formatting takes the shortest digits that read back as the same value, then
 * places the decimal point according to the exponent.
 */
#include "support/js_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace genogram::support {

std::string jsNumberToString(double v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v > 0 ? "Infinity" : "-Infinity";
    }
    if (v == 0) {
        return "0";  // also for -0
    }
    std::string sign;
    if (v < 0) {
        sign = "-";
        v = -v;
    }
    // Shortest round-trip digits in scientific form: d[.ddd]e±x
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, res.ptr - buf);
    const auto ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits += c;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    const int k = static_cast<int>(digits.size());
    // 123.45 arrives as 1.2345e+02, so the digits are 12345, k is 5 and n is 3: the point goes
    // after the third digit.
    const int n = exponent + 1;  // position of the decimal point

    std::string out = sign;
    // Whole numbers are written out up to 21 digits: 1e20 in full, 1e21 as "1e+21".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, n);
        out += '.';
        // Small values stay decimal down to 0.000001, where n is -5; 1e-7 has n = -6 and becomes
        // "1e-7".
        out += digits.substr(n);
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        const int e = n - 1;
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += e < 0 ? '-' : '+';
        out += std::to_string(std::abs(e));
    }
    return out;
}

double jsRound(double v) {
    if (!std::isfinite(v)) {
        return v;
    }
    // Halves go up toward positive infinity, unlike std::round: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5);
}

// Halves follow jsRound here too: -1.125 becomes -112.5, then -112, and finally -1.12.
double roundTo2(double v) {
    return jsRound(v * 100) / 100;
}

}  // namespace genogram::support
