#pragma once
// The error journal: the recent technical failures, kept on the device in the
// key-value store so that a user can send them when asking for help. It holds
// the program's own messages only, never record data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/iso_time.h"
#include "support/key_value_store.h"

namespace genogram::screens {

inline constexpr std::string_view kJournalKey = "vuvezoduzo-journal-erreurs";
inline constexpr std::size_t kJournalCapacity = 50;
inline constexpr std::string_view kProgramVersion = "0.14.1";

struct JournalEntry {
    std::string quand;    // ISO time of the last occurrence
    std::string type;     // erreur, promesse, rendu, mise-a-jour
    std::string message;  // at most 300 UTF-16 units
    std::string pile;     // at most 2000 UTF-16 units
    double fois = 1;
};

// What a caller reports; `quand` defaults to now.
struct JournalReport {
    std::string type;
    std::string message;
    std::string pile;
    std::optional<std::string> quand;
};

JournalEntry normaliseJournalEntry(const JournalReport& report, support::Millis now);
// The stored list with one report added (merged into the last entry when it
// has the same type and message), the last 50 kept.
std::vector<JournalEntry> withJournalEntry(std::vector<JournalEntry> list, JournalEntry entry);

std::vector<JournalEntry> parseJournal(std::optional<std::string_view> stored);
std::string journalToJson(const std::vector<JournalEntry>& list);

// Never fails: a storage failure only loses the entry.
void addJournalEntry(support::KeyValueStore& store, const JournalReport& report,
                     support::Millis now = support::nowMillis());
std::vector<JournalEntry> readJournal(support::KeyValueStore& store);
void clearJournal(support::KeyValueStore& store);

// The text handed to the user, in the interface language; `agent` names the
// program and the platform it runs on.
std::string journalText(const std::vector<JournalEntry>& list, std::string_view agent);
// vuvezoduzo-journal-erreurs-YYYY-MM-DD.txt (UTC date).
std::string journalFileName(support::Millis now);

}  // namespace genogram::screens
