#pragma once
// Checks on a genogram that comes from a file, before anything reads it: the
// overall shape, hard limits that keep a hostile or damaged file from
// exhausting the program, the shape of every member and relation and the
// length of their fields. The first problem found is the message.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/json_parse.h"

namespace genogram::document {

inline constexpr int kFormatVersion = 6;
inline constexpr std::size_t kMaxImportBytes = 8'388'608;

struct ValidationLimits {
    static constexpr std::size_t values = 200'000;
    static constexpr std::size_t depth = 12;
    static constexpr std::size_t textUnits = 20'000;
    static constexpr std::size_t listEntries = 50'000;
    static constexpr std::size_t objectKeys = 100;
    static constexpr std::size_t keyUnits = 64;
    static constexpr std::size_t nodes = 2'000;
    static constexpr std::size_t links = 6'000;
    static constexpr std::size_t idUnits = 64;
    static constexpr std::size_t shortTextUnits = 200;
    static constexpr std::size_t dateUnits = 40;
    static constexpr std::size_t noteUnits = 20'000;
    static constexpr std::size_t clinicalKeyUnits = 64;
    static constexpr std::size_t shownIdUnits = 40;
};

// None when the content is acceptable, else the message in the current
// language, to insert as the motif of the caller's failure message.
std::optional<std::string> validateGenogram(const Json& content);

// The content's version when it is a finite number greater than the current one.
std::optional<double> newerVersion(const Json& content);

struct ParsedGenogram {
    std::optional<Json> content;         // set when the text is valid JSON within the limits
    std::optional<std::string> message;  // why it was refused
};

// Reads a file's decoded text with the limits enforced while it is read (a
// million nested brackets or millions of values are refused before they cost
// anything), then validates it.
ParsedGenogram parseAndValidateGenogram(std::string_view text);

// The import's message for text the reader stopped at one of its limits
// (too deep, too many values, a text too long); none for other failures.
std::optional<std::string> limitMessage(support::JsonLimit limit);

}  // namespace genogram::document
