#pragma once
// Advice on a new password: a score from 0 to 4 with its label and the share
// of the meter to fill. Only the minimum length is a rule; the rest is advice.
#include <string>
#include <string_view>

namespace genogram::screens {

// Shorter passwords are refused for a new vault, a changed password and a
// reset by recovery code (counted in UTF-16 code units).
inline constexpr std::size_t kMinPasswordLength = 8;

struct PasswordStrength {
    int score = 0;
    std::string label;  // catalogue key, empty for an empty password
    int percent = 0;
};

PasswordStrength passwordStrength(std::string_view password);

// Whether a new password is long enough.
bool passwordLongEnough(std::string_view password);

}  // namespace genogram::screens
