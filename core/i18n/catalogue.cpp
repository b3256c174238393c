/*
 * Turns JSON texts linked into the program into key-to-text tables and hands out one shared table
 * per language code. catalogueFor picks a function-local static; its first use takes the bytes
 * from compiledCatalogueText, parses them through load and readCatalogue, and indexes the pairs in
 * a Catalogue. The pseudo table follows the same path from the French bytes, with pseudoText
 * applied to each value before indexing. The tables are not changed once built, so the pointers
 * given out stay valid until static destruction at exit.
 */
#include "i18n/catalogue.h"

#include <cmath>
#include <stdexcept>

#include "support/json_parse.h"
#include "support/utf16.h"

namespace genogram::resources {
extern const char kCatalogue_fr[];
extern const std::size_t kCatalogue_frSize;
extern const char kCatalogue_en[];
extern const std::size_t kCatalogue_enSize;
}  // namespace genogram::resources

namespace genogram::i18n {

// The index holds views into the strings of entries_, so that vector must not grow or change its
// keys once the index is filled. Moving a Catalogue keeps the views good, as the vector's buffer
// moves with it; a copy's index would still point into the source.
Catalogue::Catalogue(std::vector<std::pair<std::string, std::string>> entries)
    : entries_(std::move(entries)) {
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // emplace keeps the first position of a repeated key: with keys a, b, a, find("a") gives
        // entry 0 while entries() still lists both.
        index_.emplace(entries_[i].first, i);
    }
}

const std::string* Catalogue::find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

namespace {

// A reader of the one shape a catalogue has: a JSON object whose values are
// all strings. It reads each byte once and copies runs of plain text whole,
// escapes read as the stored formats' reader reads them, without building a
// document first: a catalogue is read on the way to the first text a command
// shows.
class CatalogueReader {
public:
    explicit CatalogueReader(std::string_view text) : s_(text) {}

    // After a comma the loop goes straight to string(), so a trailing comma is refused: {"a":"b",}
    // fails with "at 9: a string expected". An empty object gives an empty list, and repeated keys
    // are kept.
    std::vector<std::pair<std::string, std::string>> read() {
        std::vector<std::pair<std::string, std::string>> entries;
        skipSpace();
        expect('{', "an object");
        skipSpace();
        if (peek() == '}') {
            ++pos_;
        } else {
            while (true) {
                std::string key = string();
                skipSpace();
                expect(':', "':'");
                skipSpace();
                if (peek() != '"') fail("a text");
                std::string value = string();
                entries.emplace_back(std::move(key), std::move(value));
                skipSpace();
                if (peek() == ',') {
                    ++pos_;
                    skipSpace();
                    continue;
                }
                expect('}', "',' or '}'");
                break;
            }
        }
        skipSpace();
        // Without this test, text after the closing brace, such as a second object, would be
        // dropped silently.
        if (pos_ != s_.size()) fail("the end of the text");
        return entries;
    }

private:
    [[noreturn]] void fail(const char* wanted) const {
        throw std::logic_error("at " + std::to_string(pos_) + ": " + wanted + " expected");
    }
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    void expect(char c, const char* wanted) {
        if (peek() != c) fail(wanted);  // never '\0': the end of the text is refused too
        ++pos_;
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
    }
    // Expects pos_ on the opening quote and leaves it just past the closing one. Plain bytes are
    // appended in runs; a quote, a backslash, a control byte or the end of the text stops a run.
    std::string string() {
        expect('"', "a string");
        std::string out;
        while (true) {
            const std::size_t run = pos_;
            while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\' &&
                   static_cast<unsigned char>(s_[pos_]) >= 0x20) {
                ++pos_;
            }
            out.append(s_.substr(run, pos_ - run));
            if (pos_ >= s_.size()) fail("the end of a string");
            const char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                // Steps back so that the reported position is that of the control character
                // itself.
                --pos_;
                fail("an escaped control character");
            }
            char32_t read = 0;
            if (support::readJsonEscape(s_, pos_, out, read) != support::JsonEscape::ok) fail("a known escape");
            // A surrogate value still left here has no partner and no valid UTF-8 form, so the
            // text is refused.
            if (read >= 0xD800 && read <= 0xDFFF) fail("a pair of surrogates");
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

std::vector<std::pair<std::string, std::string>> load(std::string_view text) {
    try {
        return readCatalogue(text);
    } catch (const std::logic_error& e) {
        // The catalogues are part of the build; a broken one is a build fault.
        throw std::logic_error(std::string("embedded catalogue cannot be read: ") + e.what());
    }
}

// Gives nullptr for digits, punctuation and the bytes of multi-byte characters, which pseudoText
// then copies unchanged.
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
    return load(compiledCatalogueText("fr"));
}

const Catalogue& french() {
    static const Catalogue catalogue(frenchEntries());
    return catalogue;
}

const Catalogue& english() {
    static const Catalogue catalogue(load(compiledCatalogueText("en")));
    return catalogue;
}

const Catalogue& pseudo() {
    // The entries parsed here are a separate copy, so altering them in place leaves the table of
    // french() untouched.
    static const Catalogue catalogue = [] {
        auto entries = frenchEntries();
        for (auto& entry : entries) entry.second = pseudoText(entry.second);
        return Catalogue(std::move(entries));
    }();
    return catalogue;
}

}  // namespace

std::string_view compiledCatalogueText(std::string_view code) {
    if (code == "fr") return {resources::kCatalogue_fr, resources::kCatalogue_frSize};
    if (code == "en") return {resources::kCatalogue_en, resources::kCatalogue_enSize};
    return {};
}

std::vector<std::pair<std::string, std::string>> readCatalogue(std::string_view text) {
    return CatalogueReader(text).read();
}

// Copies {…} spans whole, so that placeholders can still be filled, and swaps ASCII letters
// elsewhere. The padding is three tenths of the UTF-16 units outside those spans, rounded up:
// "Bonjour {nom}" has 8 such units, 2.4 becomes 3, and the result is "⟦Ɓøñĵøúŕ {nom}···⟧".
std::string pseudoText(std::string_view french) {
    std::string out = "⟦";
    std::size_t plainUnits = 0;
    std::size_t pos = 0;
    while (pos < french.size()) {
        if (french[pos] == '{') {
            const auto close = french.find('}', pos + 1);
            // A brace that is never closed falls through and is counted as plain text.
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
