// Feeds arbitrary bytes to the JSON reader alone, with the limits of an
// import. Whatever it accepts must write back to a text that reads again
// into the same text: write, read, write is a fixed point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/json_parse.h"
#include "support/json_text.h"

using namespace genogram::support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const JsonLimits limits{.maxBytes = 1 << 20, .maxDepth = 32, .maxStringUnits = 100'000, .maxValues = 200'000};
    const JsonParseResult first = parseJson(text, limits);
    if (!first.value) return 0;
    const std::string written = toJsonText(*first.value);
    const JsonParseResult again = parseJson(written);
    if (!again.value) std::abort();
    if (toJsonText(*again.value) != written) std::abort();
    return 0;
}
