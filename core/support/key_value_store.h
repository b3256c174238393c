#pragma once
// A small persistent store of short texts (the language choice, the terms
// acceptance, the welcome flag, the error journal). The program supplies the
// real one; the core only reads and writes through this interface.
#include <optional>
#include <string>
#include <string_view>

namespace genogram::support {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // Empty when the key is absent or the store cannot be read.
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // False when the value could not be written.
    virtual bool set(std::string_view key, std::string_view value) = 0;
    // False when the key could not be removed.
    virtual bool remove(std::string_view key) = 0;
    // False when the store itself cannot be read (a missing key is readable).
    virtual bool readable() { return true; }
};

}  // namespace genogram::support
