/*
 * Reads and writes the stored acceptance of the terms and compares its version with the current
 * one. Text that cannot be read as an acceptance counts as none, so a damaged entry asks the user
 * again.
 */
#include "screens/terms.h"

#include <cmath>

#include "support/json_parse.h"
#include "support/json_text.h"

namespace genogram::screens {

std::optional<TermsAcceptance> readTermsAcceptance(std::optional<std::string_view> stored) {
    if (!stored || stored->empty()) return std::nullopt;
    const auto parsed = support::parseJson(*stored);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    const Json& object = *parsed.value;
    const auto version = object.find("version");
    if (version == object.end() || !version->is_number()) return std::nullopt;
    const double v = version->get<double>();
    // Comparing with the floor rejects fractions: 2 passes, while 1.5, 0 and -1 do not.
    if (!std::isfinite(v) || v < 1 || std::floor(v) != v) return std::nullopt;
    return TermsAcceptance{v, textMember(object, "le")};
}

bool termsNeeded(std::optional<std::string_view> stored) {
    const auto acceptance = readTermsAcceptance(stored);
    // With kTermsVersion at 2, a stored 1 asks again but a stored 3 does not.
    return !acceptance || acceptance->version < kTermsVersion;
}

bool termsNeeded(support::KeyValueStore& store) {
    const auto stored = store.get(kTermsKey);
    if (!stored) return true;
    // The view points into `stored`, which must outlive this call.
    return termsNeeded(std::optional<std::string_view>(*stored));
}

void acceptTerms(support::KeyValueStore& store, support::Millis now) {
    Json value = Json::object();
    value["version"] = kTermsVersion;
    value["le"] = support::formatIsoTime(now);
    store.set(kTermsKey, support::toJsonText(value));
}

}  // namespace genogram::screens
