#include "i18n/catalogue.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/json_parse.h"
#include "support/utf16.h"

namespace genogram::resources {
extern const char kCatalogue_fr[];
extern const std::size_t kCatalogue_frSize;
extern const char kCatalogue_en[];
extern const std::size_t kCatalogue_enSize;
}  // namespace genogram::resources

namespace genogram::i18n {

Catalogue::Catalogue(std::vector<std::pair<std::string, std::string>> entries)
    : entries_(std::move(entries)) {
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_.emplace(entries_[i].first, i);
    }
}

const std::string* Catalogue::find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

namespace {

// Reads the catalogue's flat object of texts in order, as events: a document
// read whole would look up every key among those before it.
class EntryReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error;

    bool key(string_t& k) override {
        entries.emplace_back(std::move(k), std::string());
        return true;
    }
    bool string(string_t& value) override {
        if (depth_ != 1 || entries.empty()) return fail("a text outside the object");
        entries.back().second = std::move(value);
        return true;
    }
    bool start_object(std::size_t) override { return ++depth_ == 1 || fail("nested object"); }
    bool end_object() override { return --depth_ == 0 || fail("nested object"); }
    bool null() override { return fail("null"); }
    bool boolean(bool) override { return fail("a boolean"); }
    bool number_integer(number_integer_t) override { return fail("a number"); }
    bool number_unsigned(number_unsigned_t) override { return fail("a number"); }
    bool number_float(number_float_t, const string_t&) override { return fail("a number"); }
    bool binary(binary_t&) override { return fail("binary"); }
    bool start_array(std::size_t) override { return fail("an array"); }
    bool end_array() override { return fail("an array"); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        return fail("at " + std::to_string(position) + ": " + e.what());
    }

private:
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    int depth_ = 0;
};

std::vector<std::pair<std::string, std::string>> load(const char* data, std::size_t size) {
    EntryReader reader;
    const bool ok = nlohmann::json::sax_parse(std::string_view(data, size), &reader);
    if (!ok || !reader.error.empty()) {
        // The catalogues are part of the build; a broken one is a build fault.
        throw std::logic_error("embedded catalogue cannot be read: " + reader.error);
    }
    return std::move(reader.entries);
}

const char* lookAlike(char c) {
    static const char* const kLower[26] = {"á", "ƀ", "ç", "đ", "é", "ƒ", "ĝ", "ĥ", "í",
                                           "ĵ", "ĸ", "ł", "ɱ", "ñ", "ø", "þ", "ǫ", "ŕ",
                                           "š", "ŧ", "ú", "ṽ", "ŵ", "ẋ", "ý", "ž"};
    static const char* const kUpper[26] = {"Á", "Ɓ", "Ç", "Đ", "É", "Ƒ", "Ĝ", "Ĥ", "Í",
                                           "Ĵ", "Ķ", "Ł", "Ṁ", "Ñ", "Ø", "Þ", "Ǫ", "Ŕ",
                                           "Š", "Ŧ", "Ú", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
    if (c >= 'a' && c <= 'z')
        return kLower[c - 'a'];
    if (c >= 'A' && c <= 'Z')
        return kUpper[c - 'A'];
    return nullptr;
}

// Each catalogue is read the first time it is asked for: a command that
// speaks one language never reads the other.
std::vector<std::pair<std::string, std::string>> frenchEntries() {
    return load(resources::kCatalogue_fr, resources::kCatalogue_frSize);
}

const Catalogue& french() {
    static const Catalogue catalogue(frenchEntries());
    return catalogue;
}

const Catalogue& english() {
    static const Catalogue catalogue(load(resources::kCatalogue_en, resources::kCatalogue_enSize));
    return catalogue;
}

const Catalogue& pseudo() {
    static const Catalogue catalogue = [] {
        auto entries = frenchEntries();
        for (auto& entry : entries) entry.second = pseudoText(entry.second);
        return Catalogue(std::move(entries));
    }();
    return catalogue;
}

}  // namespace

std::string pseudoText(std::string_view french) {
    std::string out = "⟦";
    std::size_t plainUnits = 0;
    std::size_t pos = 0;
    while (pos < french.size()) {
        if (french[pos] == '{') {
            const auto close = french.find('}', pos + 1);
            if (close != std::string_view::npos) {
                out.append(french.substr(pos, close + 1 - pos));
                pos = close + 1;
                continue;
            }
        }
        std::size_t next = pos;
        const char32_t cp = support::decodeCodePoint(french, next);
        plainUnits += cp >= 0x10000 ? 2 : 1;
        if (const char* repl = lookAlike(french[pos]); repl != nullptr && next == pos + 1) {
            out += repl;
        } else {
            out.append(french.substr(pos, next - pos));
        }
        pos = next;
    }
    const auto dots = static_cast<std::size_t>(std::ceil(static_cast<double>(plainUnits) * 0.3));
    for (std::size_t i = 0; i < dots; ++i) {
        out += "·";
    }
    out += "⟧";
    return out;
}

const Catalogue* catalogueFor(std::string_view code) {
    if (code == "fr")
        return &french();
    if (code == "en")
        return &english();
    if (code == "pseudo")
        return &pseudo();
    return nullptr;
}

}  // namespace genogram::i18n
