#pragma once
// Text compared the way people type it in a search box: accents and case
// left out ("Hélène", "HELENE" and "helene" read the same).
#include <string>
#include <string_view>

namespace genogram::i18n {

// Canonical decomposition, the combining marks U+0300 to U+036F dropped,
// then lower case; UTF-8 in and out.
std::string foldText(std::string_view text);

}  // namespace genogram::i18n
