#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace genogram {
// JSON values at the edges of the core (files, store, checksum, validation)
// keep their members in the order they were read or written.
using Json = nlohmann::ordered_json;

// The member `name` of an object when it is a text, else the empty text.
inline std::string textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace genogram
