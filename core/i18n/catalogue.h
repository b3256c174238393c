#pragma once
// The message catalogues compiled into the program: French (the reference),
// English, and the pseudo-language made from French to reveal texts that were
// not translated or that a screen clips.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace genogram::i18n {

class Catalogue {
public:
    Catalogue() = default;
    explicit Catalogue(std::vector<std::pair<std::string, std::string>> entries);

    // The text of a key, or nullptr when the catalogue lacks it.
    const std::string* find(std::string_view key) const;
    // Every key and text, in catalogue order.
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

// The catalogue of a language code ("fr", "en" or "pseudo"), or nullptr.
const Catalogue* catalogueFor(std::string_view code);

// The stored form of the catalogue compiled in for "fr" or "en"; empty for
// any other code.
std::string_view compiledCatalogueText(std::string_view code);

// The texts of a catalogue in its stored form (one JSON object of strings),
// in order, escapes decoded and other bytes taken as they stand (the
// compiled catalogues are UTF-8); std::logic_error, with the place, on any
// other shape.
std::vector<std::pair<std::string, std::string>> readCatalogue(std::string_view text);

// The pseudo-language form of one French text.
std::string pseudoText(std::string_view french);

}  // namespace genogram::i18n
