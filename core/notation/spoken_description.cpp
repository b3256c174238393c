/*
 * Builds the longer spoken descriptions that complete the names from spoken.h: a person's state, a
 * link's nature and quality, and a household's members. Small phrase builders each return one
 * translated fragment, or an empty string when there is nothing to say. The public functions
 * collect the fragments in reading order and joinSentences drops the empty ones, so callers can
 * push results without testing them. Fixed lists of accepted values guard most of the translation
 * keys built from document data. No state is kept between calls.
 */
#include "notation/spoken_description.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "notation/spoken.h"
#include "support/text.h"

namespace genogram::notation {

namespace {

using i18n::translate;

// Empty parts are skipped before the separator is added, so they leave no stray ". ". The last
// sentence gets no closing full stop.
std::string joinSentences(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ". ";
        out += p;
    }
    return out;
}

// «Divorce en 1990»; the phrase alone when the date is empty or unreadable.
std::string withWhen(const std::string& phrase, const std::optional<std::string>& date) {
    if (!date) return phrase;
    const auto parsed = parsePartialDate(*date);
    if (!parsed) return phrase;
    return translate("aria.description.date", {{"phrase", phrase}, {"quand", spokenWhen(*parsed)}});
}

// Compares by content, so a std::string or a string_view can be tested directly against the
// literals.
bool isOneOf(std::string_view value, std::initializer_list<std::string_view> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string lifeSymbolPhrase(const document::Identity& id) {
    const std::string_view symbol = id.lifeSymbol;
    std::string phrase;
    if (symbol == "mort-ne") {
        // Only this symbol has gendered wording; the other three use one key each, built from the
        // symbol itself.
        phrase = translate("aria.description.vie.mort-ne." + spokenGenderKey(id.gender));
    } else if (isOneOf(symbol, {"grossesse", "fausse-couche", "ivg"})) {
        phrase = translate("aria.description.vie." + std::string(symbol));
    } else {
        return {};  // a value the drawing does not know draws nothing
    }
    // The date of the event is read from the birth date field, whichever symbol is set. The term
    // is then wrapped around the already dated phrase.
    phrase = withWhen(phrase, id.birthDate);
    // For a pregnancy the typed age is its term.
    const std::string term = support::jsTrim(id.manualAge);
    if (symbol == "grossesse" && !term.empty()) {
        phrase = translate("aria.description.vie.terme", {{"phrase", phrase}, {"age", term}});
    }
    return phrase;
}

// The order of the conditions is the one orderedClinicalKeys returns. Each key it returns needs
// its own entry under the "aria.description.clinique." prefix, while the same path without a
// suffix holds the sentence around the list.
std::string clinicalPhrase(const document::Identity& id) {
    std::vector<std::string> conditions;
    for (const auto& key : orderedClinicalKeys(id.clinical)) {
        conditions.push_back(translate("aria.description.clinique." + key));
    }
    if (conditions.empty()) return {};
    return translate("aria.description.clinique", {{"liste", spokenList(conditions)}});
}

// Works on groups of events rather than single ones, each giving its letter and its tooltip text.
// The " ; " between groups keeps them apart from punctuation inside a tooltip.
std::string eventsPhrase(const document::PersonMetadata& metadata) {
    std::string items;
    for (const auto& group : groupTimelineEvents(metadata)) {
        if (!items.empty()) items += " ; ";
        items += translate("aria.description.evenement",
                           {{"lettre", eventLetter(group.cle)}, {"libelle", eventTooltip(group)}});
    }
    if (items.empty()) return {};
    return translate("noeud.evenementsAria", {{"liste", items}});
}

// Ids that do not resolve to a person are dropped, so the result can be shorter than `ids` and
// positions in the two do not correspond.
std::vector<std::string> namesOf(const document::NodeIndex& nodes, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) {
        if (const auto* p = nodes.person(id)) out.push_back(document::personName(*p));
    }
    return out;
}

// The persons on each side of a link, as its direction reads them: the
// source side first. A couple line joins its person to the other partners; a
// child's line its parents to the child.
struct Sides {
    std::vector<std::string> a;
    std::vector<std::string> b;
};
Sides sidesOf(const document::Link& link, const document::NodeIndex& nodes,
              const std::vector<document::LinkPtr>& links) {
    Sides s;
    // A couple line ends on a union point, not on the other partner, so the partners are looked up
    // through the union. With P1 and P2 joined at U, the line from P1 to U gives a = P1 and b =
    // P2; the line from P2 gives the reverse. If P1 is alone at U, b stays empty.
    if (document::isPartnerLink(link)) {
        s.a = namesOf(nodes, {link.source});
        std::vector<std::string> others;
        for (const auto& id : document::unionPartners(link.target, nodes, links)) {
            if (id != link.source) others.push_back(id);
        }
        s.b = namesOf(nodes, others);
    } else if (document::isDescentLink(link)) {
        // A descent line may start at a union point, which stands for all its partners, or
        // directly at a single parent.
        if (nodes.unionPoint(link.source) != nullptr) {
            s.a = namesOf(nodes, document::unionPartners(link.source, nodes, links));
        } else {
            s.a = namesOf(nodes, {link.source});
        }
        s.b = namesOf(nodes, {link.target});
    } else {
        s.a = namesOf(nodes, {link.source});
        s.b = namesOf(nodes, {link.target});
    }
    return s;
}

// An empty side still has to fill its place in the sentence, so it is read as an unknown person.
std::string spokenSide(const std::vector<std::string>& names) {
    return names.empty() ? translate("aria.lien.personneInconnue") : spokenList(names);
}

// Plain qualities give a phrase of their own. The four abuse values also need to say who acts on
// whom, which is where the direction and sidesOf come in.
std::string qualityPhrase(const document::Link& link, const document::NodeIndex& nodes,
                          const std::vector<document::LinkPtr>& links) {
    const std::string quality = link.data.emotional();
    if (isOneOf(quality, {"proche", "proche-conflictuelle", "fusionnelle", "fusionnelle-conflictuelle", "distante",
                          "distante-conflictuelle", "conflictuelle", "rompue", "rompue-reparee"})) {
        return translate("aria.description.qualite." + quality);
    }
    if (!isOneOf(quality, {"violence-physique", "violence-psychologique", "violence-sexuelle", "negligence"})) {
        return {};  // neutral, or a value drawn as neutral
    }
    const std::string abuse = translate("aria.description.maltraitance." + quality);
    const Sides sides = sidesOf(link, nodes, links);
    const std::string direction = link.data.direction.value_or("");
    if (direction == "aToB" || direction == "bToA") {
        // Side a is the source side, so on a descent line "aToB" names the parents as auteur and
        // the child as victime, and "bToA" swaps them.
        const bool forward = direction == "aToB";
        return translate("aria.description.sens.oriente",
                         {{"maltraitance", abuse},
                          {"auteur", spokenSide(forward ? sides.a : sides.b)},
                          {"victime", spokenSide(forward ? sides.b : sides.a)}});
    }
    // Both sides are merged into one list because neither is singled out. The unknown-person
    // phrase then appears only if both are empty, not once per missing side.
    if (direction == "mutuelle") {
        std::vector<std::string> everyone = sides.a;
        everyone.insert(everyone.end(), sides.b.begin(), sides.b.end());
        return translate("aria.description.sens.mutuelle", {{"maltraitance", abuse}, {"gens", spokenSide(everyone)}});
    }
    // A missing or unrecognised direction still reports the abuse, without naming anyone.
    return translate("aria.description.sens.inconnu", {{"maltraitance", abuse}});
}

// The flag decides whether anything is said; a degree without its flag is ignored. The degree
// counts only as a non-empty string and switches to the key ending in "Degre", for example
// "aria.description.consanguinDegre".
std::string markPhrase(const document::Link& link, const char* flag, const char* degreeField, const std::string& key) {
    const auto& extras = link.data.members.extras;
    if (!extras.value(flag, false)) return {};
    const auto degree = extras.find(degreeField);
    if (degree != extras.end() && degree->is_string() && !degree->get<std::string>().empty()) {
        return translate(key + "Degre", {{"degre", degree->get<std::string>()}});
    }
    return translate(key);
}

// Appends the stages of the couple in the order union, separation, divorce. A stage is told when
// it is the current type or when its date field is filled, so a divorce with a union date of 1975
// and a divorce date of 1990 gives a marriage phrase and a divorce phrase, but no separation.
void coupleParts(const document::LinkData& d, std::vector<std::string>& parts) {
    std::string type(d.structuralType.value_or("mariage"));
    // An unset or unknown type is read as a marriage, which also keeps the translation key below
    // within the known set.
    if (!isOneOf(type, {"mariage", "union-libre", "fiancailles", "separation", "divorce"})) type = "mariage";
    // Filled means not blank, not readable: a date that cannot be parsed still brings in its
    // stage, and withWhen then leaves the date out.
    const auto filled = [](const std::optional<std::string>& v) { return v && !support::jsTrim(*v).empty(); };
    if (isOneOf(type, {"mariage", "union-libre", "fiancailles"})) {
        parts.push_back(withWhen(translate("aria.description.couple." + type), d.dateUnion));
    } else if (filled(d.dateUnion)) {
        // The line reads «m 1975» before a separation or a divorce.
        parts.push_back(withWhen(translate("aria.description.couple.mariage"), d.dateUnion));
    }
    if (type == "separation" || filled(d.dateSeparation)) {
        parts.push_back(withWhen(translate("aria.description.couple.separation"), d.dateSeparation));
    }
    if (type == "divorce" || filled(d.dateDivorce)) {
        parts.push_back(withWhen(translate("aria.description.couple.divorce"), d.dateDivorce));
    }
}

}  // namespace

// The life symbol decides the middle part: with one, death, assigned gender and clinical state are
// left unsaid, since the symbol replaces them in the drawing. Patient mark, pin, household and
// events are told in both cases.
std::string personSpokenDescription(const document::PersonNode& person, bool eventsShown) {
    const auto& meta = person.metadata;
    const auto& id = meta.identity;
    const std::string gender = spokenGenderKey(id.gender);
    std::vector<std::string> parts;
    if (meta.isPatient) parts.push_back(translate("aria.description.patient." + gender));
    if (hasLifeSymbol(id)) {
        // A life symbol is drawn alone: no tint, no inner shape, no cross.
        parts.push_back(lifeSymbolPhrase(id));
    } else {
        // The name says the death when it has a date; the cross is drawn either way.
        if (shownAsDeceased(id) && !parsePartialDate(id.deathDate)) {
            parts.push_back(translate("aria.description.decede." + gender));
        }
        // Only these two values have a phrase; any other gender history is passed over in silence.
        if (isOneOf(id.genderHistory, {"assignee-femme", "assigne-homme"})) {
            parts.push_back(translate("aria.description.assigne." + id.genderHistory));
        }
        parts.push_back(clinicalPhrase(id));
    }
    if (meta.pinned) parts.push_back(translate("aria.description.epingle"));
    // Trimmed before the test so that a household made only of spaces is not announced.
    const std::string household = support::jsTrim(meta.household);
    if (!household.empty()) parts.push_back(householdSpokenName(household));
    if (eventsShown) parts.push_back(eventsPhrase(meta));
    return joinSentences(parts);
}

// The kind of link is told first, then its consanguinity or incest mark, then its emotional
// quality. Consanguinity is read only on partner links and incest only on the others, so a flag
// set on the wrong kind of link is not spoken.
std::string linkSpokenDescription(const document::Link& link, const document::NodeIndex& nodes,
                                  const std::vector<document::LinkPtr>& links) {
    std::vector<std::string> parts;
    const auto& d = link.data;
    if (document::isPartnerLink(link)) {
        coupleParts(d, parts);
        parts.push_back(markPhrase(link, "consanguineous", "consanguinityDegree", "aria.description.consanguin"));
    } else {
        if (document::isDescentLink(link)) {
            const std::string kind = d.filiationKind.value_or("biologique");
            // Only adoption and placement are announced; any other filiation, including the
            // biological default, adds nothing.
            if (kind == "adoption" || kind == "placement") {
                const auto* child = nodes.person(link.target);
                // If the target is not a person, the empty gender becomes "inconnu", so the key
                // still has a valid suffix.
                const std::string gender = spokenGenderKey(child != nullptr ? child->metadata.identity.gender : "");
                parts.push_back(translate("aria.description." + kind + "." + gender));
            }
        } else {
            const std::string_view type = d.structural();
            const auto* a = nodes.person(link.source);
            const auto* b = nodes.person(link.target);
            // False as soon as one end is not a person, so such a link takes the "autre" form
            // below.
            auto both = [&](std::string_view gender) {
                return a != nullptr && b != nullptr && a->metadata.identity.gender == gender &&
                       b->metadata.identity.gender == gender;
            };
            if (type == "jumeaux" || type == "jumeaux-mono") {
                // Twins have only two forms, so two men are spoken with "autre"; siblings below
                // have a separate "homme" form.
                parts.push_back(translate("aria.description." + std::string(type) + (both("femme") ? ".femme" : ".autre")));
            } else if (type == "germain") {
                parts.push_back(translate(std::string("aria.description.fratrie.") +
                                          (both("homme") ? "homme" : both("femme") ? "femme" : "autre")));
            }
        }
        parts.push_back(markPhrase(link, "incest", "incestDegree", "aria.description.inceste"));
    }
    parts.push_back(qualityPhrase(link, nodes, links));
    return joinSentences(parts);
}

std::string householdSpokenName(std::string_view label) {
    return translate("aria.foyer", {{"nom", support::jsTrim(label)}});
}

std::string householdSpokenDescription(std::string_view label, const std::vector<document::NodePtr>& nodes) {
    // front() is valid because the batch function returns exactly one entry per label, even an
    // empty one.
    return householdSpokenDescriptions({std::string(label)}, nodes).front();
}

// Gathers the members of all requested households in one pass over the nodes, then writes the
// answers in the order of `labels`, one per label. Labels and households are compared trimmed, so
// " Nord " and "Nord" are the same household.
std::vector<std::string> householdSpokenDescriptions(const std::vector<std::string>& labels,
                                                     const std::vector<document::NodePtr>& nodes) {
    std::unordered_map<std::string, std::vector<std::string>> members;
    for (const auto& label : labels) {
        // Blank labels are not entered, so a person whose household is only spaces matches
        // nothing. A repeated label keeps a single entry, and both positions later receive the
        // same text.
        if (std::string wanted = support::jsTrim(label); !wanted.empty()) members.emplace(std::move(wanted), std::vector<std::string>{});
    }
    // Names are appended in node order, which is therefore the order in which they are spoken.
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || p->metadata.household.empty()) continue;
        if (auto it = members.find(support::jsTrim(p->metadata.household)); it != members.end()) {
            it->second.push_back(document::personName(*p));
        }
    }
    std::vector<std::string> out;
    for (const auto& label : labels) {
        const auto it = members.find(support::jsTrim(label));
        if (it == members.end() || it->second.empty()) {
            // A blank label or a household without members still takes its place as an empty
            // string, so that results stay aligned with `labels`.
            out.emplace_back();
            continue;
        }
        out.push_back(translate("aria.foyer.membres",
                                {{"n", static_cast<int>(it->second.size())}, {"noms", spokenList(it->second)}}));
    }
    return out;
}

}  // namespace genogram::notation
