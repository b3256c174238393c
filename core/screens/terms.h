#pragma once
// The acceptance of the terms of use, kept in the key-value store with the
// version that was accepted; a newer version of the terms asks again.
#include <optional>
#include <string>
#include <string_view>

#include "support/iso_time.h"
#include "support/key_value_store.h"

namespace genogram::screens {

inline constexpr std::string_view kTermsKey = "vuvezoduzo-cgv-acceptees";
inline constexpr int kTermsVersion = 2;

struct TermsAcceptance {
    double version = 0;
    std::string le;
};

// Nothing unless the text is a JSON object whose version is an integer ≥ 1.
std::optional<TermsAcceptance> readTermsAcceptance(std::optional<std::string_view> stored);
// Whether the gate must be shown for this stored text (absent or unreadable
// counts as needed).
bool termsNeeded(std::optional<std::string_view> stored);
bool termsNeeded(support::KeyValueStore& store);
// Stores {"version":2,"le":now}; a storage failure is ignored.
void acceptTerms(support::KeyValueStore& store, support::Millis now);

}  // namespace genogram::screens
