#pragma once
// Reads JSON text the way the stored formats were defined: every number is a
// double (1e400 is Infinity, 2^53+1 reads as 2^53), integral numbers within
// 2^53 are kept as integers so they write back without a fraction, duplicate
// members keep the first position and the last value, ill-formed UTF-8
// (surrogates encoded as bytes included) is replaced with U+FFFD, and escaped
// lone surrogates are kept.
//
// Limits are enforced while the text is read, so a hostile file can exhaust
// neither the stack (the reader is iterative) nor memory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace genogram::support {

struct JsonLimits {
    std::size_t maxBytes = 0;        // 0 = unlimited
    std::size_t maxDepth = 0;        // nesting of arrays and objects; 0 = unlimited
    std::size_t maxStringUnits = 0;  // UTF-16 units of one string or member name
    std::size_t maxValues = 0;       // values of every kind, members' names excluded
};

enum class JsonLimit { none, bytes, depth, stringLength, values };

struct JsonParseResult {
    std::optional<Json> value;
    std::string error;  // technical description when value is empty
    JsonLimit limit = JsonLimit::none;
    std::size_t offset = 0;  // byte offset of the error
};

JsonParseResult parseJson(std::string_view text, const JsonLimits& limits = {});

enum class JsonEscape { ok, truncated, invalid };

// The escape of a JSON string whose backslash stands just before `pos`: its
// character appended to `out` as UTF-8 and given in `read`, `pos` moved past
// it. An escaped pair of surrogates is one character; a lone surrogate is
// kept as it is. On a fault `pos` stands after what was read.
JsonEscape readJsonEscape(std::string_view text, std::size_t& pos, std::string& out, char32_t& read);

}  // namespace genogram::support
