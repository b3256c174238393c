#pragma once
#include <string_view>

namespace genogram::i18n {

struct CompareOptions {
    bool numeric = false;  // "node-2" before "node-10"
};

// Locale-aware comparison in the collation language (French for the
// pseudo-language): negative, zero or positive.
int compareText(std::string_view a, std::string_view b, CompareOptions options = {});

// The same in an explicit language.
int compareTextIn(std::string_view language, std::string_view a, std::string_view b,
                  CompareOptions options = {});

}  // namespace genogram::i18n
