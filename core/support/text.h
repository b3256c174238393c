#pragma once
// Text helpers that follow the rules the stored formats were defined with.
#include <string>
#include <string_view>

namespace genogram::support {

// The ECMAScript white-space and line-terminator set (includes U+00A0,
// U+FEFF, U+2028, U+202F and the other space separators).
bool isJsWhiteSpace(char32_t cp);

// String.prototype.trim.
std::string jsTrim(std::string_view text);

}  // namespace genogram::support
