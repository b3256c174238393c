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

// String.prototype.toUpperCase / toLowerCase: full Unicode case mapping that
// never depends on the process locale ("ß" → "SS", a Turkish dotless "ı" → "I").
std::string jsToUpperCase(std::string_view text);
std::string jsToLowerCase(std::string_view text);

// The first code point of a text (never half of a surrogate pair), or "".
std::string firstCodePoint(std::string_view text);

}  // namespace genogram::support
