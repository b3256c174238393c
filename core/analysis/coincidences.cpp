/*
 * Searches a family document for persons whose dates, first names or broken bonds match, and turns
 * each match into a keyed, translated text with the ids of those concerned. familyGenerations
 * walks out from the index person to learn who belongs to the family and in which generation;
 * findCoincidences then gathers the counted persons with their parsed dates and runs its rules
 * over that list and the links, one after another. Rules that compare generations need the index
 * person, while those on births, first names and anniversaries work without one. Results come out
 * in the order of the rules.
 */
#include "analysis/coincidences.h"

#include "analysis/analysis.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document/generations.h"
#include "document/queries.h"
#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "notation/link_style.h"
#include "support/text.h"

namespace genogram::analysis {

using document::NodePtr;
using document::PersonNode;
using i18n::translate;
using notation::PartialDate;

namespace {

// Persons whose identity has a life symbol take no part in the rules on dates, ages and first
// names. The rule on breakups and cutoffs reads the links instead and does not apply this test.
bool isCounted(const PersonNode& p) { return !notation::hasLifeSymbol(p.metadata.identity); }

// Falls back to a translated placeholder, so an empty first name leaves no hole in a sentence.
std::string shortName(const PersonNode& p) {
    const std::string& first = p.metadata.identity.firstName;
    return first.empty() ? translate("notation.sansNom") : first;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? separator : "") + parts[i];
    return out;
}

// Days from a fixed origin, for dates read to the day.
long dayNumber(int y, int m, int d) {
    // Days of the proleptic Gregorian calendar (civil from days, inverted).
    y -= m <= 2 ? 1 : 0;
    // Years run from March, so January and February belong to the year before and a leap day comes
    // last. The y - 399 makes the division round down for negative years. For example, 29 February
    // 2000 becomes year 1999, era 4, day 146096 of that era, 730484 in all; 1 March 2000 is era 5,
    // day 0, hence 730485, exactly one more.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Within a year of each other: to the day when both are known, else by year.
bool withinAYear(const PartialDate& a, const PartialDate& b) {
    // The order of the two dates does not matter, and a gap of exactly 365 days still matches.
    if (a.jour && b.jour && a.mois && b.mois) {
        return std::abs(dayNumber(a.annee, *a.mois, *a.jour) - dayNumber(b.annee, *b.mois, *b.jour)) <= 365;
    }
    // With a day or month missing on either side only equal years match: January and December 1950
    // do, December 1950 and January 1951 do not.
    return a.annee == b.annee;
}

// Completed years when both dates are full, otherwise the plain difference of years, which may
// count a birthday not yet reached: June 1900 to January 1950 gives 50. On that second path a
// death before the birth gives no age instead of a negative one.
std::optional<int> ageAtDeath(const PartialDate& birth, const PartialDate& death) {
    if (birth.jour && birth.mois && death.jour && death.mois) {
        return notation::completedYears({birth.annee, *birth.mois, *birth.jour},
                                        notation::CalendarDay{death.annee, *death.mois, *death.jour},
                                        {death.annee, *death.mois, *death.jour});
    }
    const int years = death.annee - birth.annee;
    return years >= 0 ? std::optional<int>(years) : std::nullopt;
}

// The node pointer is borrowed from the caller's list, so these records must not outlive it.
struct Person {
    const PersonNode* node;
    std::optional<PartialDate> birth;
    std::optional<PartialDate> death;  // only when shown as deceased
    std::optional<int> generation;     // only inside the index person's family
};

}  // namespace

// Without an index person both the generations and the reached set stay empty, which switches off
// the rules that compare generations.
FamilyGenerations familyGenerations(const std::vector<NodePtr>& nodes, const std::vector<document::LinkPtr>& links) {
    FamilyGenerations f;
    f.patient = document::patientId(nodes);
    if (!f.patient) return f;
    f.generations = document::assignGenerations(nodes, links, f.patient);
    std::unordered_map<std::string_view, std::vector<std::string_view>> next;
    for (const auto& l : links) {
        // Other kinds of link are not followed, so someone tied to the family only by an emotional
        // link stays outside it.
        if (!document::isPartnerLink(*l) && !document::isDescentLink(*l)) continue;
        next[l->source].push_back(l->target);
        next[l->target].push_back(l->source);
    }
    f.reached.insert(*f.patient);
    std::vector<std::string_view> stack{*f.patient};
    while (!stack.empty()) {
        const std::string_view id = stack.back();
        stack.pop_back();
        if (auto it = next.find(id); it != next.end()) {
            for (const auto m : it->second) {
                // The reached set doubles as the visited mark: an id is stacked only when newly
                // inserted, so the walk ends even where links form a cycle. Union ids enter the
                // set too, and the breakup rule looks them up there.
                if (f.reached.insert(std::string(m)).second) stack.push_back(m);
            }
        }
    }
    return f;
}

// A caller that already holds the family generations can use the other overload and avoid
// computing them twice.
std::vector<Coincidence> findCoincidences(const std::vector<NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links) {
    return findCoincidences(nodes, links, familyGenerations(nodes, links));
}

std::vector<Coincidence> findCoincidences(const std::vector<NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links,
                                          const FamilyGenerations& family) {
    std::vector<Coincidence> out;
    const auto& patient = family.patient;
    const auto& generations = family.generations;
    const auto& reached = family.reached;
    // The rules below keep pointers into this vector, so it must be complete before the first
    // pointer is taken; a later push_back could move its elements.
    std::vector<Person> persons;
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || !isCounted(*p)) continue;
        const auto& identity = p->metadata.identity;
        Person person{p, notation::parsePartialDate(identity.birthDate), std::nullopt, std::nullopt};
        // A death date entered for someone not shown as deceased is ignored by the rules that read
        // this list.
        if (notation::shownAsDeceased(identity)) person.death = notation::parsePartialDate(identity.deathDate);
        // Left empty outside the index person's family, where a generation number would not be
        // comparable.
        if (reached.contains(p->id)) person.generation = document::generationOf(generations, p->id);
        persons.push_back(person);
    }

    // A birth within a year of a death.
    std::vector<const Person*> deceased;
    for (const auto& p : persons) {
        if (p.death) deceased.push_back(&p);
    }
    for (const auto& born : persons) {
        if (!born.birth) continue;
        for (const auto* dead : deceased) {
            // A birth matches whether it comes before or after the death. The pointer test keeps a
            // person who died in infancy from matching their own death.
            if (dead == &born || !withinAYear(*born.birth, *dead->death)) continue;
            out.push_back({"naissance-deces-" + born.node->id + "-" + dead->node->id,
                           translate("analyse.coincidence.naissanceDeces",
                                     {{"naissance", shortName(*born.node)}, {"deces", shortName(*dead->node)}}),
                           {born.node->id, dead->node->id}});
        }
    }

    // The same age at death in at least two generations.
    std::map<int, std::vector<const Person*>> byAge;
    for (const auto& p : persons) {
        if (!p.birth || !p.death || !p.generation) continue;
        if (const auto age = ageAtDeath(*p.birth, *p.death)) byAge[*age].push_back(&p);
    }
    // The map is ordered, so ages come out ascending. Two persons who lived 1900 to 1960 and 1950
    // to 2010 both fall under 60, and they are reported if their generations differ.
    for (auto& [age, group] : byAge) {
        // Oldest generation first, as the patterns read.
        std::stable_sort(group.begin(), group.end(),
                         [](const Person* a, const Person* b) { return *a->generation < *b->generation; });
        std::set<int> gens;
        for (const auto* p : group) gens.insert(*p->generation);
        // Several deaths at one age within a single generation, such as two siblings, are not
        // enough.
        if (gens.size() < 2) continue;
        Coincidence c{"meme-age-" + std::to_string(age), {}, {}};
        std::vector<std::string> names;
        for (const auto* p : group) {
            names.push_back(shortName(*p->node));
            c.noeuds.push_back(p->node->id);
        }
        c.texte = translate("analyse.coincidence.memeAge", {{"noms", joined(names, translate("commun.et"))},
                                                            {"age", age},
                                                            {"n", static_cast<int>(gens.size())}});
        out.push_back(std::move(c));
    }

    // A first name given again.
    std::vector<std::pair<std::string, std::vector<const Person*>>> byName;  // in order of first use
    // Maps the trimmed, lower-cased name to its position in byName, so " Marie" and "marie" fall
    // together while the groups keep document order.
    std::unordered_map<std::string, std::size_t> nameAt;
    for (const auto& p : persons) {
        std::string name = support::jsToLowerCase(support::jsTrim(p.node->metadata.identity.firstName));
        if (name.empty()) continue;
        const auto [it, fresh] = nameAt.try_emplace(name, byName.size());
        if (fresh) byName.push_back({std::move(name), {&p}});
        else byName[it->second].second.push_back(&p);
    }
    for (const auto& [name, group] : byName) {
        if (group.size() < 2) continue;
        Coincidence c{"prenom-" + name, {}, {}};
        std::vector<std::string> names;
        for (const auto* p : group) {
            // Uses personName instead of the short name, since the first names in this group are
            // all alike.
            names.push_back(document::personName(*p->node));
            c.noeuds.push_back(p->node->id);
        }
        c.texte = translate("analyse.coincidence.prenom",
                            {{"prenom", support::jsTrim(group.front()->node->metadata.identity.firstName)},
                             {"noms", joined(names, translate("commun.et"))}});
        out.push_back(std::move(c));
    }

    // Breakups and cutoffs repeating across generations.
    if (patient) {
        const document::NodeIndex index(nodes);
        struct Repeat {
            std::set<int> gens;
            std::vector<std::string> names;
            std::vector<std::string> ids;
        };
        Repeat breakups;
        Repeat cutoffs;
        std::set<std::string> seenUnions;
        for (const auto& l : links) {
            const bool partner = document::isPartnerLink(*l);
            if (partner) {
                const auto type = l->data.structural();
                // The type is tested before the insert, so a partner link of another type does not
                // mark the union as seen. Once one separation or divorce link has marked it, the
                // other partner's link to the same union is skipped and the breakup counts once.
                if ((type != "separation" && type != "divorce") || !seenUnions.insert(l->target).second) continue;
                if (!reached.contains(l->target)) continue;
                std::vector<std::string> names;
                for (const auto& id : document::unionPartners(l->target, index, links)) {
                    names.push_back(shortName(*index.person(id)));
                    breakups.ids.push_back(id);
                }
                breakups.gens.insert(document::generationOf(generations, l->target));
                breakups.names.push_back(joined(names, translate("commun.et")));
            } else if (!document::isDescentLink(*l) && l->data.emotional() == "rompue") {
                const auto* a = index.person(l->source);
                const auto* b = index.person(l->target);
                if (a == nullptr || b == nullptr || !reached.contains(a->id) || !reached.contains(b->id)) continue;
                // A cutoff counts for the older generation of its two ends. One between
                // generations 1 and 2 adds only 1, so a single parent and child cutoff cannot pass
                // as a repetition by itself.
                cutoffs.gens.insert(std::min(document::generationOf(generations, a->id),
                                             document::generationOf(generations, b->id)));
                cutoffs.names.push_back(shortName(*a) + " \u21F8 " + shortName(*b));
                cutoffs.ids.push_back(a->id);
                cutoffs.ids.push_back(b->id);
            }
        }
        for (const auto& [cle, key, r] : {std::tuple{"separations", "analyse.coincidence.separations", &breakups},
                                          std::tuple{"ruptures", "analyse.coincidence.ruptures", &cutoffs}}) {
            // What counts is the number of distinct generations, not of breakups: three divorces
            // in one generation raise nothing.
            if (r->gens.size() < 2) continue;
            out.push_back({cle,
                           translate(key, {{"n", static_cast<int>(r->gens.size())}, {"noms", joined(r->names, " ; ")}}),
                           r->ids});
        }
    }

    // An event in the month a relative died, in a later year.
    for (const auto& dead : persons) {
        // A death date with a qualifier or without a month is too vague to compare by month.
        if (!dead.death || !dead.death->mois || dead.death->qualificatif != notation::Qualifier::exact) continue;
        for (const auto& p : persons) {
            for (const auto& ev : p.node->metadata.timeline) {
                const auto date = notation::parsePartialDate(ev.date);
                if (!date || !date->mois || ev.description.empty()) continue;
                // The day plays no part. For a death on 12 March 1980, an event on 30 March 1985
                // matches, while one on 20 March 1980 does not, because the year must be later.
                if (*date->mois != *dead.death->mois || date->annee <= dead.death->annee) continue;
                out.push_back({"anniversaire-" + p.node->id + "-" + dead.node->id + "-" + ev.date,
                               translate("analyse.coincidence.anniversaire", {{"nom", shortName(*p.node)},
                                                                              {"evenement", ev.description},
                                                                              {"date", shownDate(ev.date)},
                                                                              {"defunt", shortName(*dead.node)}}),
                               {p.node->id, dead.node->id}});
            }
        }
    }
    return out;
}

}  // namespace genogram::analysis
