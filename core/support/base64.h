#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace genogram::support {

// Standard alphabet with padding.
std::string base64Encode(const std::uint8_t* data, std::size_t size);
std::string base64Encode(std::string_view bytes);

// Standard alphabet; ASCII white space is ignored; padding may be omitted.
// Any other character, or a length that cannot come from an encoding, fails.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace genogram::support
