#pragma once
// The small markup inside catalogue texts: **strong** and *italic*.
#include <string>
#include <string_view>
#include <vector>

namespace genogram::i18n {

struct EmphasisSegment {
    enum class Kind { plain, strong, italic };
    Kind kind;
    std::string text;
    bool operator==(const EmphasisSegment&) const = default;
};

std::vector<EmphasisSegment> renderEmphasis(std::string_view text);

}  // namespace genogram::i18n
