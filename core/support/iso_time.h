#pragma once
// Times are stored as ISO 8601 UTC texts with milliseconds: always 24
// characters, "YYYY-MM-DDTHH:MM:SS.mmmZ"; milliseconds are truncated.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace genogram::support {

using Millis = std::int64_t;  // milliseconds since 1970-01-01T00:00:00Z

std::string formatIsoTime(Millis millisSinceEpoch);
std::string isoTimeNow();
Millis nowMillis();

// Reads the stored form exactly; any other text cannot be read.
std::optional<Millis> parseIsoTime(std::string_view text);

}  // namespace genogram::support
