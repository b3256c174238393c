#pragma once
// What a clinician looks for when reviewing a family, counted from the
// document as it stands: repeated conditions, deaths, breakups, cutoffs and
// abuse, conditions that recur across generations, the notable bonds, one
// family timeline, the missing data and the record's inconsistencies.
// Nothing here is stored; it is recomputed from the nodes and links.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/coincidences.h"
#include "document/document.h"
#include "support/json.h"

namespace genogram::analysis {

struct Counter {
    std::string cle;
    std::string couleur;
    std::string libelle;
    int n = 0;
    std::vector<std::string> noeuds;
    bool operator==(const Counter&) const = default;
};

struct Pattern {
    std::string cle;
    std::string texte;
    std::string detail;
    std::vector<std::string> noeuds;
    bool operator==(const Pattern&) const = default;
};

struct NotableBond {
    std::string cle;  // the counter category it was counted in
    std::string texte;
    std::vector<std::string> noeuds;
    bool operator==(const NotableBond&) const = default;
};

struct TimelineEntry {
    std::string tri;
    std::string affiche;
    std::string texte;
    bool operator==(const TimelineEntry&) const = default;
};

// A missing-data item or an inconsistency.
struct Finding {
    std::string cle;
    std::string libelle;
    std::string aide;
    int n = 0;
    std::vector<std::string> noeuds;
    bool operator==(const Finding&) const = default;
};

struct Analysis {
    std::vector<Counter> compteurs;
    std::vector<Pattern> schemas;
    std::vector<NotableBond> liensMarquants;
    std::vector<TimelineEntry> chronologie;
    std::vector<Finding> manques;
    std::vector<Finding> incoherences;
    // Prompts for the interview, not findings; each isolates its persons on
    // the canvas as a counter does.
    std::vector<Coincidence> coincidences;
};

struct CounterCategory {
    std::string_view cle;
    std::string_view couleur;
    std::string_view libelle;  // catalogue key
};
inline constexpr CounterCategory kCounterCategories[] = {
    {"addiction", "#b45309", "notation.clinique.addiction"},
    {"illnessPhysical", "#dc2626", "notation.clinique.illnessPhysical"},
    {"illnessMental", "#6d28d9", "notation.clinique.illnessMental"},
    {"recovery", "#047857", "notation.clinique.recovery"},
    {"deces", "#182737", "analyse.categorie.deces"},
    {"separation", "#64748b", "analyse.categorie.separation"},
    {"rompu", "#e11d48", "analyse.categorie.rompu"},
    {"violence", "#991b1b", "analyse.categorie.violence"},
    {"evenements", "#5b8db8", "analyse.categorie.evenements"}};

// Texts are in the catalogue's current language; names are read as entered.
Analysis analyseDocument(const std::vector<document::NodePtr>& nodes,
                         const std::vector<document::LinkPtr>& links);

// The analysis as JSON: the six lists and the coincidences, members in the
// order of their fields.
Json analysisToJson(const Analysis& analysis);

// A date as the family timeline shows it: a full day as DD/MM/YYYY, a year
// with its qualifier ("~1980", "avant 1980"), nothing when it cannot be read.
std::string shownDate(std::string_view date);

// The item of a counter, missing-data, inconsistency or coincidence list with
// that key.
const std::vector<std::string>* highlightedNodes(const Analysis& analysis, const std::string& cle);

}  // namespace genogram::analysis

namespace genogram::analysis {

// What the canvas draws of the analysis while the panel is open. It is kept
// beside the document, never in it, so it cannot reach the picture, the
// print preview or a backup.
struct Pastille {
    std::string couleur;
    std::string libelle;
    bool operator==(const Pastille&) const = default;
};
struct CanvasMarks {
    // For every person: a dot per counter that concerns it, in counter order.
    std::unordered_map<std::string, std::vector<Pastille>> pastilles;
    // With an item highlighted: persons outside it (drawn at 18 %), other
    // nodes outside it (drawn at 15 %, not hit by the pointer), and links
    // whose two ends are not both inside it.
    std::unordered_set<std::string> estompes;
    std::unordered_set<std::string> noeudsEstompes;
    std::unordered_set<std::string> liensEstompes;
};

// `highlighted` is the key of the highlighted item, empty for none; a key
// that no longer exists highlights nothing.
CanvasMarks canvasMarks(const Analysis& analysis, const std::vector<document::NodePtr>& nodes,
                        const std::vector<document::LinkPtr>& links, const std::string& highlighted);

}  // namespace genogram::analysis
