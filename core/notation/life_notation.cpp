/*
 * Turns the stored data of persons, timeline events and unions into the texts, colours and widths
 * that the notation displays. The functions keep no state between calls: each works from its
 * arguments and constant tables, and wording comes from i18n::translate. For persons, the life
 * symbol is consulted first, since it decides whether a name, a death or an age applies. For
 * events, types are first reduced to a known category, then grouped in table order, and a finished
 * group feeds the tooltip.
 */
#include "notation/life_notation.h"

#include <algorithm>

#include "i18n/translate.h"
#include "support/text.h"

namespace genogram::notation {

bool hasLifeSymbol(const document::Identity& identity) { return !identity.lifeSymbol.empty(); }

// Tests for three exact values. "grossesse" is not among them, so a pregnancy still gets the
// no-name text in displayName and its own branch in personAgeLabel.
bool isNonPerson(std::string_view lifeSymbol) {
    return lifeSymbol == "fausse-couche" || lifeSymbol == "ivg" || lifeSymbol == "mort-ne";
}

// A life symbol takes precedence over the deceased flag: with one set, lifeDateLabels gives no
// death label and personAgeLabel passes no death date.
bool shownAsDeceased(const document::Identity& identity) {
    return identity.isDeceased && !hasLifeSymbol(identity);
}

std::string lifeSymbolLabel(std::string_view value) {
    return i18n::translate("notation.symboleVie." + std::string(value.empty() ? "aucun" : value));
}

// The two names are joined by a space and trimmed, so a lone "Martin" gives "Martin" without a
// leading space, and two empty names give empty text. The separate name fields keep their stored,
// untrimmed form.
DisplayName displayName(const document::Identity& identity) {
    DisplayName d;
    d.texte = support::jsTrim(identity.firstName + " " + identity.lastName);
    if (!d.texte.empty()) {
        d.prenom = identity.firstName;
        d.nom = identity.lastName;
        return d;
    }
    // Left without text and without the absent mark, so these symbols don't get the no-name
    // wording.
    if (isNonPerson(identity.lifeSymbol)) return d;
    d.texte = i18n::translate("notation.sansNom");
    d.absent = true;
    return d;
}

LifeDateLabels lifeDateLabels(const document::Identity& identity) {
    LifeDateLabels l;
    l.naissance = shortDateLabel(identity.birthDate).value_or("");
    if (shownAsDeceased(identity)) l.deces = shortDateLabel(identity.deathDate).value_or("");
    // The death label stands on the upper line (over the birth line), so
    // whatever sits over the symbol moves up whenever there is one.
    l.empile = !l.deces.empty();
    return l;
}

std::optional<std::string> personAgeLabel(const document::Identity& identity,
                                          const CalendarDay& today) {
    if (isNonPerson(identity.lifeSymbol)) return std::nullopt;
    if (identity.lifeSymbol == "grossesse") {
        // The term typed by the user, never an age computed from the conception date.
        if (identity.manualAge.empty()) return std::nullopt;
        return ageLabel("", std::nullopt, identity.manualAge, today);
    }
    // The optional views the text inside identity and copies nothing, so it must not outlive that
    // object.
    const std::optional<std::string_view> death =
        shownAsDeceased(identity) ? std::optional<std::string_view>(identity.deathDate) : std::nullopt;
    // A death without a readable date leaves the age at death unknown: an
    // age counted to today would make the dead person look alive and old.
    if (death && identity.manualAge.empty() && !shortDateLabel(identity.deathDate)) return std::nullopt;
    return ageLabel(identity.birthDate, death, identity.manualAge, today);
}

// Badges have gaps only between them: 3 badges take 3 sizes and 2 gaps, 1 badge takes no gap.
// Without the guard, a count of 0 would give minus one gap.
double badgeRowWidth(int count) {
    if (count <= 0) return 0;
    return count * BadgeMetrics::taille + (count - 1) * BadgeMetrics::ecart;
}

// Matching is exact, so an empty type or one in different case becomes "autre". Labels, letters,
// colours and grouping all pass through here and therefore agree on the category.
std::string normaliseEventType(std::string_view type) {
    for (const auto& c : kEventCategories) {
        if (c.cle == type) return std::string(type);
    }
    return "autre";
}

std::string eventLabel(std::string_view cle) {
    return i18n::translate("notation.evt." + normaliseEventType(cle));
}

std::string eventLetter(std::string_view cle) {
    return i18n::translate("notation.evt." + normaliseEventType(cle) + ".lettre");
}

std::string_view eventColour(std::string_view cle) {
    const std::string c = normaliseEventType(cle);
    for (const auto& category : kEventCategories) {
        if (category.cle == c) return category.couleur;
    }
    // Reached only if the table has no "autre" entry; the index requires at least nine categories.
    return kEventCategories[8].couleur;
}

// Walks the categories outside and the events inside, so groups come out in table order and events
// in a group needn't be adjacent in the timeline. An event without a usable year is still counted,
// so nombre can exceed the number of years.
std::vector<EventGroup> groupTimelineEvents(const document::PersonMetadata& metadata) {
    std::vector<EventGroup> groups;
    for (const auto& category : kEventCategories) {
        EventGroup g{std::string(category.cle), std::string(category.couleur), 0, {}};
        for (const auto& e : metadata.timeline) {
            if (normaliseEventType(e.type.value_or("")) != category.cle) continue;
            ++g.nombre;
            // The year of an exact date in any accepted form; otherwise a
            // leading four-digit year («vers 1990» gives none).
            if (const auto d = parsePartialDate(e.date); d && d->qualificatif == Qualifier::exact) {
                g.annees.push_back(std::to_string(d->annee));
            } else if (e.date.size() >= 4 &&
                       std::all_of(e.date.begin(), e.date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
                g.annees.push_back(e.date.substr(0, 4));
            }
        }
        if (g.nombre > 0) {
            // This is a text sort, which matches numeric order while the years have the same
            // number of digits. Repeated years stay here; eventTooltip drops them.
            std::sort(g.annees.begin(), g.annees.end());
            groups.push_back(std::move(g));
        }
    }
    return groups;
}

// The count appears only from two events on. Years keep the order of the group: 1990, 1990, 1994
// reads "1990, 1994". Missing parts are passed to the template as empty text.
std::string eventTooltip(const EventGroup& group) {
    const std::string count =
        group.nombre > 1 ? i18n::translate("notation.evt.compte", {{"n", group.nombre}}) : std::string();
    std::vector<std::string> distinct;
    for (const auto& y : group.annees) {
        if (std::find(distinct.begin(), distinct.end(), y) == distinct.end()) distinct.push_back(y);
    }
    std::string years;
    for (const auto& y : distinct) {
        if (!years.empty()) years += ", ";
        years += y;
    }
    const std::string yearsText =
        years.empty() ? std::string() : i18n::translate("notation.evt.annees", {{"annees", years}});
    return i18n::translate("notation.evt.infobulle",
                           {{"libelle", eventLabel(group.cle)}, {"compte", count}, {"annees", yearsText}});
}

// Walks the marker table rather than the input, so the result follows table order whatever order
// the keys were given in, and keys not in the table are dropped.
std::vector<std::string> orderedClinicalKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const auto& m : kClinicalMarkers) {
        if (std::find(keys.begin(), keys.end(), m.key) != keys.end()) out.emplace_back(m.key);
    }
    return out;
}

std::string clinicalLabel(std::string_view key) {
    return i18n::translate("notation.clinique." + std::string(key));
}

// Collects union, separation, divorce and period in that fixed order, then joins them with dashes.
// A union in 1990 with a divorce in 2001 gives two parts and one dash between them.
std::string unionLabelText(const document::LinkData& data) {
    std::vector<std::string> parts;
    auto text = [](const std::optional<std::string>& v) { return v.value_or(""); };
    const std::string type(data.structural());
    if (!text(data.dateUnion).empty()) {
        const char* key = type == "union-libre"   ? "notation.union.unionLibre"
                          : type == "fiancailles" ? "notation.union.fiancailles"
                                                  : "notation.union.mariage";
        // Dereferencing is valid because the non-empty test above can only pass when the optional
        // holds a value.
        parts.push_back(i18n::translate(key) + " " + *data.dateUnion);
    }
    if (!text(data.dateSeparation).empty()) {
        parts.push_back(i18n::translate("notation.union.separation") + " " + *data.dateSeparation);
    }
    if (!text(data.dateDivorce).empty()) {
        parts.push_back(i18n::translate("notation.union.divorce") + " " + *data.dateDivorce);
    }
    // Sibling and twin links get no period. For other types, both dates give a range, and a single
    // date gets a "since" or "until" wording.
    if (type != "germain" && type != "jumeaux" && type != "jumeaux-mono") {
        const std::string debut = text(data.dateDebut);
        const std::string fin = text(data.dateFin);
        if (!debut.empty() && !fin.empty()) {
            parts.push_back(debut + "\u2013" + fin);
        } else if (!debut.empty()) {
            parts.push_back(i18n::translate("notation.periode.depuis") + " " + debut);
        } else if (!fin.empty()) {
            parts.push_back(i18n::translate("notation.periode.jusquen") + " " + fin);
        }
    }
    // The event label is a fallback only: a single dated part is enough to hide it.
    if (parts.empty()) return text(data.eventLabel);
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += " \u2014 ";
        out += p;
    }
    return out;
}

}  // namespace genogram::notation
