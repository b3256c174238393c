#pragma once
#include <nlohmann/json.hpp>

namespace genogram {
// JSON values at the edges of the core (files, store, checksum, validation)
// keep their members in the order they were read or written.
using Json = nlohmann::ordered_json;
}  // namespace genogram
