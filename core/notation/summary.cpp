/*
 * Turns a record's nodes and links into one flat list of dated events, then filters, sorts and
 * exports that list. collectEvents is the step that reads the graph; the later ones work on
 * SummaryEvent values alone, returning new results and leaving their input as it was. An event's
 * `cle` links a tick to its line in the export, `tri` carries the date order and `annee` serves
 * the year bounds. Date order is set once, in collectEvents, and the other steps preserve or build
 * on it. No state is kept here between calls.
 */
#include "notation/summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "document/queries.h"
#include "i18n/collation.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "support/json_text.h"

namespace genogram::notation {

using document::LinkPtr;
using document::NodePtr;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Tests the shape only, ten characters with dashes at positions 4 and 7 and digits elsewhere; the
// month and day are not checked against a calendar.
bool isFullDay(std::string_view d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!isDigit(d[i])) return false;
    }
    return true;
}

std::string personNom(const document::PersonNode& p) {
    const auto name = displayName(p.metadata.identity);
    // A loss is drawn without a name; in a list it still needs one.
    return name.texte.empty() ? i18n::translate("notation.sansNom") : name.texte;
}

// `date` stays as typed, while `tri` and `annee` are both derived from it here, so an event has a
// year exactly when it has a sort text.
SummaryEvent makeEvent(std::string cle, std::string categorie, const std::string& date,
                       std::vector<SummaryPerson> personnes) {
    SummaryEvent e;
    e.cle = std::move(cle);
    e.categorie = std::move(categorie);
    e.date = date;
    e.tri = summarySortText(date);
    // Both forms of the sort text open with the year padded to four digits, so "1984-03-12" and
    // "1984" each give 1984.
    if (e.tri) e.annee = std::stoi(e.tri->substr(0, 4));
    e.personnes = std::move(personnes);
    return e;
}

// The rank is the position in kSummaryCategories, so reordering that array reorders the sort by
// nature. An unknown category gets 6, one past the last, and lands at the end.
int categoryRank(std::string_view c) {
    for (std::size_t i = 0; i < std::size(kSummaryCategories); ++i) {
        if (kSummaryCategories[i] == c) return static_cast<int>(i);
    }
    return static_cast<int>(std::size(kSummaryCategories));
}

// An absent date and an empty one count the same.
bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

std::string summaryCategoryLabel(std::string_view categorie) {
    return i18n::translate("recap.categorie." + std::string(categorie));
}

// A full day is its own sort text; any other date that parsePartialDate can read is reduced to its
// year. Since "1984" is a prefix of "1984-03-12", events known by year alone come before the fully
// dated ones of that year.
std::optional<std::string> summarySortText(std::string_view date) {
    if (isFullDay(date)) return std::string(date);
    const auto parsed = parsePartialDate(date);
    if (!parsed) return std::nullopt;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", parsed->annee);
    return std::string(buf);
}

// Walks the nodes twice: first for each person's own dates and timeline, then for each union
// point's couple events. The order of the walks does not show in the result, because the final
// sort settles it by date and key.
std::vector<SummaryEvent> collectEvents(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links) {
    std::vector<SummaryEvent> events;
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        const auto& id = p->id;
        const std::vector<SummaryPerson> who{{id, personNom(*p)}};
        const auto& identity = p->metadata.identity;
        if (!identity.birthDate.empty()) {
            events.push_back(makeEvent("p:" + id + ":naissance", "naissance", identity.birthDate, who));
        }
        // A death date is not enough by itself: the identity must also count as deceased for
        // shownAsDeceased.
        if (!identity.deathDate.empty() && shownAsDeceased(identity)) {
            events.push_back(makeEvent("p:" + id + ":deces", "deces", identity.deathDate, who));
        }
        const auto& timeline = p->metadata.timeline;
        for (std::size_t i = 0; i < timeline.size(); ++i) {
            // The entry's index goes into the key, so two entries with the same date and text can
            // still be ticked separately.
            auto e = makeEvent("p:" + id + ":tl:" + std::to_string(i), "chronologie", timeline[i].date, who);
            e.libelle = timeline[i].description;
            e.type = normaliseEventType(timeline[i].type.value_or(""));
            events.push_back(std::move(e));
        }
    }

    const document::NodeIndex index(nodes);
    // The couple links of every union point, in link order, gathered once.
    std::unordered_map<std::string_view, std::vector<const document::Link*>> coupleLinks;
    // The map's keys are views into the links' own target strings, so the links must stay
    // unchanged while the map is in use.
    for (const auto& l : links) {
        if (document::isPartnerLink(*l) && index.unionPoint(l->target) != nullptr) {
            coupleLinks[l->target].push_back(l.get());
        }
    }
    for (const auto& n : nodes) {
        const auto* u = n->unionPoint();
        if (u == nullptr) continue;
        const auto found = coupleLinks.find(u->id);
        // A union point that no partner link reaches gives no events.
        if (found == coupleLinks.end()) continue;
        const auto& own = found->second;
        std::vector<SummaryPerson> who;
        // Partners are listed in link order, which decides whose name the sort by person uses. A
        // link whose source is not a person adds nobody.
        for (const auto* l : own) {
            if (const auto* p = index.person(l->source)) who.push_back({p->id, personNom(*p)});
        }
        const std::string prefix = "u:" + u->id + ":";
        // The first link that has any of the three dates supplies them all, then the loop stops.
        // These keys hold no link id, so reading a second link with the same dates would produce
        // two events under one key.
        for (const auto* l : own) {
            const auto& d = l->data;
            if (!nonEmpty(d.dateUnion) && !nonEmpty(d.dateSeparation) && !nonEmpty(d.dateDivorce)) continue;
            if (nonEmpty(d.dateUnion)) events.push_back(makeEvent(prefix + "union", "union", *d.dateUnion, who));
            if (nonEmpty(d.dateSeparation)) {
                events.push_back(makeEvent(prefix + "separation", "separation", *d.dateSeparation, who));
            }
            if (nonEmpty(d.dateDivorce)) {
                events.push_back(makeEvent(prefix + "divorce", "divorce", *d.dateDivorce, who));
            }
            break;
        }
        // Both partner links usually carry the couple's timeline: one event each.
        std::unordered_set<std::string> seen;
        // Entries are compared by date and description together. When both links hold the same
        // entry, the first is kept and its link id goes into the key.
        for (const auto* l : own) {
            if (!l->data.timeline) continue;
            const auto& timeline = *l->data.timeline;
            for (std::size_t i = 0; i < timeline.size(); ++i) {
                if (!seen.insert(timeline[i].date + "|" + timeline[i].description).second) continue;
                auto e = makeEvent(prefix + "tl:" + l->id + ":" + std::to_string(i), "chronologie",
                                   timeline[i].date, who);
                e.libelle = timeline[i].description;
                e.type = "autre";
                events.push_back(std::move(e));
            }
        }
    }

    // Readable dates come first, and plain text comparison puts them in time order because years
    // are zero-padded: "1984", then "1984-03-12", then "1985". Events with equal or unreadable
    // dates fall back to the key, which keeps the order the same from one run to the next.
    std::stable_sort(events.begin(), events.end(), [](const SummaryEvent& a, const SummaryEvent& b) {
        if (a.tri.has_value() != b.tri.has_value()) return a.tri.has_value();
        if (a.tri && *a.tri != *b.tri) return *a.tri < *b.tri;
        return a.cle < b.cle;
    });
    return events;
}

// An event must pass each condition that is set; the order of the input is kept.
std::vector<SummaryEvent> filterEvents(const std::vector<SummaryEvent>& events, const EventFilter& filter) {
    std::vector<SummaryEvent> out;
    out.reserve(events.size());
    for (const auto& e : events) {
        if (!filter.categories.empty() && !filter.categories.count(e.categorie)) continue;
        if (filter.personneId &&
            std::none_of(e.personnes.begin(), e.personnes.end(),
                         [&](const SummaryPerson& p) { return p.id == *filter.personneId; })) {
            continue;
        }
        // With either bound set, an event without a year is dropped. This must come before the two
        // comparisons below, which read `annee` without testing it. Both bounds are inclusive:
        // 1980 to 1990 keeps events of 1980 and of 1990.
        if ((filter.deAnnee || filter.aAnnee) && !e.annee) continue;
        if (filter.deAnnee && *e.annee < *filter.deAnnee) continue;
        if (filter.aAnnee && *e.annee > *filter.aAnnee) continue;
        out.push_back(e);
    }
    return out;
}

// For SortMode::date the copy is returned untouched, so the input must already be in the order
// collectEvents gave it.
std::vector<SummaryEvent> sortEvents(const std::vector<SummaryEvent>& events, SortMode mode) {
    std::vector<SummaryEvent> out = events;
    if (mode == SortMode::categorie) {
        std::stable_sort(out.begin(), out.end(), [](const SummaryEvent& a, const SummaryEvent& b) {
            return categoryRank(a.categorie) < categoryRank(b.categorie);
        });
    } else if (mode == SortMode::personne) {
        // Collation is costly: the distinct names are ranked once, the events
        // then sorted by rank (equal names share a rank, so ties stay in order).
        std::vector<std::string> names;
        // Events without a person share the empty name and so stay together as one group.
        auto first = [](const SummaryEvent& e) { return e.personnes.empty() ? std::string() : e.personnes[0].nom; };
        for (const auto& e : out) names.push_back(first(e));
        // std::unique removes adjacent repeats only, hence the plain sort before it. That sort
        // also fixes the order of different names that collate as equal.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return i18n::compareText(a, b) < 0; });
        std::unordered_map<std::string, int> rank;
        // Starts at -1 so that the first name gets 0. The rank rises only when a name collates
        // differently from the one before: if the second and third of three names collate as
        // equal, the ranks are 0, 1, 1.
        int r = -1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i == 0 || i18n::compareText(names[i - 1], names[i]) != 0) ++r;
            rank.emplace(names[i], r);
        }
        std::stable_sort(out.begin(), out.end(), [&](const SummaryEvent& a, const SummaryEvent& b) {
            // `at` cannot miss, since each event's first name was put in the table above.
            return rank.at(first(a)) < rank.at(first(b));
        });
    }
    return out;
}

// Persons are told apart by id, so two with the same name both stay; for a repeated id, the name
// met first is kept.
std::vector<SummaryPerson> summaryPersons(const std::vector<SummaryEvent>& events) {
    std::vector<SummaryPerson> persons;
    std::unordered_set<std::string> seen;
    for (const auto& e : events) {
        for (const auto& p : e.personnes) {
            if (seen.insert(p.id).second) persons.push_back(p);
        }
    }
    std::stable_sort(persons.begin(), persons.end(), [](const SummaryPerson& a, const SummaryPerson& b) {
        return i18n::compareText(a.nom, b.nom) < 0;
    });
    return persons;
}

// `ticked` holds event keys. The loop runs over `shown`, so a key ticked but currently filtered
// out is not exported.
Json eventsExport(const std::vector<SummaryEvent>& shown, const std::set<std::string>& ticked, const std::string& day,
                  const std::string& title, bool anonymised) {
    Json file = Json::object();
    file["format"] = "vuvezoduzo-evenements";
    file["version"] = 2;
    file["langue"] = i18n::currentLanguage();
    file["exporteLe"] = day;
    Json dossier = Json::object();
    dossier["titre"] = title;
    dossier["anonymise"] = anonymised;
    file["dossier"] = std::move(dossier);
    std::unordered_map<std::string, std::string> neutral;
    Json list = Json::array();
    for (const auto& e : shown) {
        if (!ticked.count(e.cle)) continue;
        Json item = Json::object();
        item["date"] = e.date;
        // The year is written as null when unknown, whereas an empty type or description is left
        // out altogether.
        item["annee"] = e.annee ? Json(*e.annee) : Json(nullptr);
        item["categorie"] = e.categorie;
        if (!e.type.empty()) {
            item["type"] = e.type;
            item["typeLibelle"] = eventLabel(e.type);
        }
        if (!e.libelle.empty()) item["libelle"] = e.libelle;
        Json persons = Json::array();
        for (const auto& p : e.personnes) {
            Json person = Json::object();
            if (anonymised) {
                // emplace adds an entry only for an id not yet met, and the map's size after that
                // insertion is its number. The first id becomes personne-1, the next new one
                // personne-2, and a repeated id reuses its number, so events of one person remain
                // linked within the file.
                auto [it, added] = neutral.emplace(p.id, std::string());
                if (added) it->second = "personne-" + std::to_string(neutral.size());
                person["id"] = it->second;
            } else {
                person["id"] = p.id;
            }
            person["nom"] = p.nom;
            persons.push_back(std::move(person));
        }
        item["personnes"] = std::move(persons);
        list.push_back(std::move(item));
    }
    file["evenements"] = std::move(list);
    return file;
}

std::string eventsExportText(const std::vector<SummaryEvent>& shown, const std::set<std::string>& ticked,
                             const std::string& day, const std::string& title, bool anonymised) {
    return support::toIndentedJsonText(eventsExport(shown, ticked, day, title, anonymised));
}

std::string eventsFileName(const std::string& day) { return "evenements-" + day + ".json"; }

}  // namespace genogram::notation
