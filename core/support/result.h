#pragma once
// Operations that can be refused return either their value or a Failure that
// carries a catalogue key and its parameters, so the caller shows the message
// in the current language.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace genogram {

struct Failure {
    std::string key;
    std::vector<std::pair<std::string, std::string>> params;

    bool operator==(const Failure&) const = default;
};

// A failure that no catalogue message describes (a database or file error):
// the caller shows its own message and logs the detail.
inline Failure technicalFailure(std::string detail) { return Failure{"", {{"detail", std::move(detail)}}}; }

// The value of operations that return nothing but can fail.
struct Done {
    bool operator==(const Done&) const = default;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
    Result(Failure failure) : v_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(v_); }
    T& value() & { return std::get<T>(v_); }
    // By value, so a loop over the value of a temporary result stays valid.
    T value() && { return std::get<T>(std::move(v_)); }
    const Failure& failure() const { return std::get<Failure>(v_); }

private:
    std::variant<T, Failure> v_;
};

}  // namespace genogram
