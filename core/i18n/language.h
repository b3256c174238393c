#pragma once
// The interface language: the current code, its start-up choice, changes and
// the screens that redraw when it changes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/key_value_store.h"

namespace genogram::i18n {

inline constexpr std::string_view kLanguageKey = "vuvezoduzo-langue";

struct LanguageChoice {
    std::string code;
    std::string name;
};

// The languages offered to the user, in order (the pseudo-language is not).
const std::vector<LanguageChoice>& languages();

// Whether a catalogue exists for the code ("fr", "en", "pseudo").
bool hasCatalogue(std::string_view code);

// The language to start in: the stored choice when it names a catalogue,
// else the system language's first two letters when offered, else French.
std::string chooseStartLanguage(const std::optional<std::string>& stored,
                                std::string_view systemLanguage);

// Where the choice is kept; may be null (nothing is read or written).
void setLanguageStore(support::KeyValueStore* store);

// Chooses the start language from the store and the system language and makes
// it current, without writing anything or calling listeners.
void startLanguage(std::string_view systemLanguage);

std::string currentLanguage();
// Plural rules, dates and collation use French for the pseudo-language.
std::string collationLanguage();

// Nothing happens for a code without catalogue or the current one; otherwise
// the code becomes current, is stored (a failed write is ignored) and every
// listener is called.
void setLanguage(std::string_view code);

using Unsubscribe = std::function<void()>;
Unsubscribe subscribeLanguage(std::function<void()> listener);

}  // namespace genogram::i18n
