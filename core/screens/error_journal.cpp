/*
 * Keeps a bounded error journal as JSON text under one key of a key-value store. Adding a report
 * reads and parses the whole list, normalises the report, merges or appends it, and writes the
 * whole list back. Reading takes the same parser, and the text export works on a list already
 * read. No copy is held in memory between calls, so the store is the only shared state.
 */
#include "screens/error_journal.h"

#include "i18n/translate.h"
#include "support/json.h"
#include "support/json_parse.h"
#include "support/json_text.h"
#include "support/js_number.h"
#include "support/utf16.h"

namespace genogram::screens {

namespace {

// Both limits count UTF-16 units, not bytes: an accented letter counts once although it takes two
// bytes in UTF-8.
constexpr std::size_t kMessageUnits = 300;
constexpr std::size_t kStackUnits = 2000;

// Applied to new reports and to stored items alike, so an entry from either path has one of these
// four types.
std::string knownType(std::string_view type) {
    if (type == "erreur" || type == "promesse" || type == "rendu" || type == "mise-a-jour") {
        return std::string(type);
    }
    return "erreur";
}


}  // namespace

JournalEntry normaliseJournalEntry(const JournalReport& report, support::Millis now) {
    JournalEntry entry;
    // A time given by the report wins over now, which is just the fallback.
    entry.quand = report.quand ? *report.quand : support::formatIsoTime(now);
    entry.type = knownType(report.type);
    // Cut on a code point boundary so the stored text stays valid UTF-8.
    const std::string message = support::sanitizeUtf8(report.message);
    // The empty test runs on the sanitised text, so the stored message is never blank for lack of
    // input.
    entry.message = message.empty() ? std::string("Erreur sans message")
                                     : support::utf16Prefix(message, kMessageUnits);
    entry.pile = support::utf16Prefix(support::sanitizeUtf8(report.pile), kStackUnits);
    entry.fois = 1;
    return entry;
}

std::vector<JournalEntry> withJournalEntry(std::vector<JournalEntry> list, JournalEntry entry) {
    // Only the last entry is compared: A, A, B, A gives A twice, then B, then A again. A repeat
    // raises the count and takes the newer time, but keeps the stack of the first occurrence.
    if (!list.empty() && list.back().message == entry.message && list.back().type == entry.type) {
        JournalEntry& last = list.back();
        last.fois += 1;
        last.quand = entry.quand;
        return list;
    }
    list.push_back(std::move(entry));
    if (list.size() > kJournalCapacity) {
        // The oldest entries are at the front and go first; one entry over the capacity removes
        // one.
        list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - kJournalCapacity));
    }
    return list;
}

// Tolerant by design of its result: absent text, invalid JSON or a value that is not an array
// gives an empty list, and array items that are not objects are skipped.
std::vector<JournalEntry> parseJournal(std::optional<std::string_view> stored) {
    std::vector<JournalEntry> list;
    if (!stored || stored->empty()) return list;
    const auto parsed = support::parseJson(*stored);
    if (!parsed.value || !parsed.value->is_array()) return list;
    for (const Json& item : *parsed.value) {
        if (!item.is_object()) continue;
        JournalEntry entry;
        entry.quand = textMember(item, "quand");
        entry.type = knownType(textMember(item, "type"));
        entry.message = textMember(item, "message");
        entry.pile = textMember(item, "pile");
        // The count is a double, as JSON numbers are read here. A missing, non-numeric or smaller
        // value becomes 1, since an entry has occurred at least once.
        const auto fois = item.find("fois");
        entry.fois = fois != item.end() && fois->is_number() && fois->get<double>() >= 1
                         ? fois->get<double>()
                         : 1;
        list.push_back(std::move(entry));
    }
    return list;
}

std::string journalToJson(const std::vector<JournalEntry>& list) {
    Json array = Json::array();
    for (const JournalEntry& e : list) {
        Json item = Json::object();
        item["quand"] = e.quand;
        item["type"] = e.type;
        item["message"] = e.message;
        item["pile"] = e.pile;
        item["fois"] = e.fois;
        array.push_back(std::move(item));
    }
    return support::toJsonText(array);
}

// A stored text that does not parse counts as an empty journal, so the next report replaces it
// with a list of one. If a step before the write throws, the stored text stays as it was.
void addJournalEntry(support::KeyValueStore& store, const JournalReport& report,
                     support::Millis now) {
    try {
        auto list = parseJournal(store.get(kJournalKey));
        list = withJournalEntry(std::move(list), normaliseJournalEntry(report, now));
        store.set(kJournalKey, journalToJson(list));
    } catch (...) {
        // The journal must never add a failure of its own.
    }
}

// Unlike adding, this catches nothing: an exception from the store reaches the caller.
std::vector<JournalEntry> readJournal(support::KeyValueStore& store) {
    return parseJournal(store.get(kJournalKey));
}

void clearJournal(support::KeyValueStore& store) { store.remove(kJournalKey); }

// Entries appear in list order, oldest first, each closed by a "---" line. The heading is written
// even when the journal is empty.
std::string journalText(const std::vector<JournalEntry>& list, std::string_view agent) {
    using i18n::translate;
    std::vector<std::string> lines = {
        translate("journal.titre", {{"version", std::string(kProgramVersion)}}),
        translate("journal.navigateur", {{"agent", std::string(agent)}}),
        translate("journal.perimetre1"),
        translate("journal.perimetre2"),
        "",
    };
    if (list.empty()) lines.push_back(translate("journal.vide"));
    for (const JournalEntry& e : list) {
        std::string head = "[" + e.quand + "] " + e.type;
        // The bytes are the UTF-8 multiplication sign. A count of 3 adds " ×3"; a single
        // occurrence adds nothing.
        if (e.fois > 1) head += " \xC3\x97" + support::jsNumberToString(e.fois);
        lines.push_back(head);
        lines.push_back(e.message);
        if (!e.pile.empty()) lines.push_back(e.pile);
        lines.push_back("---");
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string journalFileName(support::Millis now) {
    // The first ten characters of an ISO time are the date, which keeps colons out of the file
    // name.
    return "vuvezoduzo-journal-erreurs-" + support::formatIsoTime(now).substr(0, 10) + ".txt";
}

}  // namespace genogram::screens
