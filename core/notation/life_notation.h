#pragma once
// The fixed vocabularies of the person notation — life symbols, dated life
// events, clinical markers — and the texts drawn around a person and on a
// couple line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "notation/dates.h"

namespace genogram::notation {

// --- Life symbols -------------------------------------------------------------

// Any non-empty value counts as a life symbol.
bool hasLifeSymbol(const document::Identity& identity);
// fausse-couche, ivg, mort-ne: never a name placeholder, never an age.
bool isNonPerson(std::string_view lifeSymbol);
// isDeceased, and no life symbol.
bool shownAsDeceased(const document::Identity& identity);
std::string lifeSymbolLabel(std::string_view value);

// --- Names and dates around the symbol ------------------------------------------

struct DisplayName {
    std::string texte;
    bool absent = false;  // drawn in italic and grey
    std::string prenom;
    std::string nom;
};
DisplayName displayName(const document::Identity& identity);

struct LifeDateLabels {
    std::string naissance;
    std::string deces;   // only when shown as deceased
    bool empile = false;  // both present and one qualified: the birth label goes up a line
};
LifeDateLabels lifeDateLabels(const document::Identity& identity);

// The age drawn for a person: none for a loss; only the typed term for a
// pregnancy; the death date counts only when the person is shown as deceased.
std::optional<std::string> personAgeLabel(const document::Identity& identity,
                                          const CalendarDay& today);

// --- Dated life events -------------------------------------------------------------

struct EventCategory {
    std::string_view cle;
    std::string_view couleur;
};
inline constexpr EventCategory kEventCategories[] = {
    {"deuil", "#182737"},     {"sante", "#dc2626"},   {"psy", "#6d28d9"},
    {"migration", "#0369a1"}, {"travail", "#b45309"}, {"scolarite", "#0891b2"},
    {"justice", "#4b5563"},   {"violence", "#991b1b"}, {"autre", "#64748b"}};

// Badge metrics shared by the canvas and the export.
struct BadgeMetrics {
    static constexpr double taille = 13;
    static constexpr double ecart = 3;
    static constexpr double rayon = 3.5;
    static constexpr double police = 9;
};
double badgeRowWidth(int count);

std::string normaliseEventType(std::string_view type);
std::string eventLabel(std::string_view cle);
std::string eventLetter(std::string_view cle);
std::string_view eventColour(std::string_view cle);

struct EventGroup {
    std::string cle;
    std::string couleur;
    int nombre = 0;
    std::vector<std::string> annees;  // sorted as text
};
std::vector<EventGroup> groupTimelineEvents(const document::PersonMetadata& metadata);
std::string eventTooltip(const EventGroup& group);

// --- Clinical markers ----------------------------------------------------------------

struct ClinicalMarker {
    std::string_view key;
    std::string_view region;  // bottom, right, left, recovery
    std::string_view color;
};
inline constexpr ClinicalMarker kClinicalMarkers[] = {{"addiction", "bottom", "#b45309"},
                                                      {"illnessPhysical", "right", "#dc2626"},
                                                      {"illnessMental", "left", "#6d28d9"},
                                                      {"recovery", "recovery", "#047857"}};
std::vector<std::string> orderedClinicalKeys(const std::vector<std::string>& keys);
std::string clinicalLabel(std::string_view key);

// --- Couple lines ---------------------------------------------------------------------

// «m 1975 — d 1990», a period «1990–2001», or the link's own label.
std::string unionLabelText(const document::LinkData& data);

}  // namespace genogram::notation
