#pragma once
// The chronological summary of a record: every dated fact (births, deaths,
// unions, separations, divorces and the timelines of persons and couples)
// gathered into one list that the clinician filters, sorts, ticks and
// exports for timeline software.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "support/json.h"

namespace genogram::notation {

struct SummaryPerson {
    std::string id;
    std::string nom;
    bool operator==(const SummaryPerson&) const = default;
};

struct SummaryEvent {
    std::string cle;        // unique: p:<id>:naissance, u:<id>:tl:<link>:<i> …
    std::string categorie;  // naissance, deces, union, separation, divorce, chronologie
    std::string date;       // as typed
    std::optional<std::string> tri;  // YYYY-MM-DD kept whole, else the year; none when unreadable
    std::optional<int> annee;
    std::vector<SummaryPerson> personnes;
    std::string libelle;  // a timeline entry's description
    std::string type;     // a timeline entry's event category
    bool operator==(const SummaryEvent&) const = default;
};

// The categories in their order (chips and the sort by nature).
inline constexpr std::string_view kSummaryCategories[] = {"naissance", "deces",   "union",
                                                          "separation", "divorce", "chronologie"};
std::string summaryCategoryLabel(std::string_view categorie);

// The sort text of a typed date and its year.
std::optional<std::string> summarySortText(std::string_view date);

// Every event of the record, dated ones first by date, then the others.
std::vector<SummaryEvent> collectEvents(const std::vector<document::NodePtr>& nodes,
                                        const std::vector<document::LinkPtr>& links);

struct EventFilter {
    std::set<std::string> categories;  // empty: all
    std::optional<std::string> personneId;
    std::optional<int> deAnnee;
    std::optional<int> aAnnee;
    bool active() const { return !categories.empty() || personneId || deAnnee || aAnnee; }
};
std::vector<SummaryEvent> filterEvents(const std::vector<SummaryEvent>& events, const EventFilter& filter);

enum class SortMode { date, personne, categorie };
// Stable: ties keep the collecting order. `personne` compares the first
// person's name in the interface language's collation.
std::vector<SummaryEvent> sortEvents(const std::vector<SummaryEvent>& events, SortMode mode);

// The persons named by the events, each once, sorted by name.
std::vector<SummaryPerson> summaryPersons(const std::vector<SummaryEvent>& events);

// The events file: the shown events that are ticked, in the order shown.
// `day` is the export day (YYYY-MM-DD, UTC). When anonymised the persons'
// ids are replaced by neutral ones: a record's ids may be of any form, and
// one such as "dupont-jean" would carry a name out of the practice.
Json eventsExport(const std::vector<SummaryEvent>& shown, const std::set<std::string>& ticked,
                  const std::string& day, const std::string& title, bool anonymised);
std::string eventsExportText(const std::vector<SummaryEvent>& shown, const std::set<std::string>& ticked,
                             const std::string& day, const std::string& title, bool anonymised);
// evenements-YYYY-MM-DD.json
std::string eventsFileName(const std::string& day);

}  // namespace genogram::notation
