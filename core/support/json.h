#pragma once
#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>
#include <utility>

namespace genogram {
// JSON values at the edges of the core (files, store, checksum, validation)
// keep their members in the order they were read or written.
using Json = nlohmann::ordered_json;

// The member `name` of an object when it is a text, else the empty text.
inline std::string textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Makes room for `count` more members in `object` without copying its
// members. An ordered object keeps its members in a vector of pairs with a
// constant key, which the vector copies (values, whole subtrees, included)
// when it grows; here each member is moved into a larger vector instead, the
// key alone copied. Use it before adding members to an object that may
// already hold large values.
inline void roomForMembers(Json& object, std::size_t count = 1) {
    if (!object.is_object()) return;
    auto& members = object.get_ref<Json::object_t&>();
    if (members.size() + count <= members.capacity()) return;
    Json::object_t grown;
    grown.reserve(std::max({std::size_t{4}, members.capacity() * 2, members.size() + count}));
    for (auto& member : members) grown.emplace_back(member.first, std::move(member.second));
    members.swap(grown);
}
}  // namespace genogram
