#pragma once
// The refusal of a file over a reader's size cap: the import's message with
// the sizes in MiB, the size rounded to the nearest MiB (a 9 MiB file reads
// "9 Mo", not "10 Mo") but never down to the cap ("9 Mo" for one byte over
// 8 MiB, never "8 Mo ... maximum 8 Mo"). Header only:
// the command line's document commands use it without the storage code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "support/js_number.h"
#include "support/result.h"

namespace genogram::storage {

inline std::optional<Failure> importSizeRefusal(std::size_t bytes, std::size_t cap) {
    if (bytes <= cap)
        return std::nullopt;
    constexpr double kMiB = 1024.0 * 1024.0;
    const double max = std::floor(static_cast<double>(cap) / kMiB);
    const double size = std::max(std::round(static_cast<double>(bytes) / kMiB), max + 1);
    return Failure{
        "imports.tropVolumineux",
        {{"taille", support::jsNumberToString(size)}, {"max", support::jsNumberToString(max)}}};
}

}  // namespace genogram::storage
