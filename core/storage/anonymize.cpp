/*
 * Builds a copy of a genogram's nodes and links with names replaced, free text emptied and
 * households relabelled. A first pass over the persons fixes their numbers and gathers the
 * households, and the later passes use both to rewrite the nodes and links. Elements that need no
 * change are shared with the input by pointer; the others are copied before they are edited. The
 * returned household table holds the real names, so whoever has it can undo the relabelling.
 */
#include "storage/anonymize.h"

#include <algorithm>
#include <unordered_map>

#include "i18n/collation.h"
#include "i18n/translate.h"
#include "support/text.h"

namespace genogram::storage {

std::optional<AnonymizeMode> anonymizeModeFrom(std::string_view name) {
    if (name == "aucun") return AnonymizeMode::aucun;
    if (name == "initiales") return AnonymizeMode::initiales;
    if (name == "codes") return AnonymizeMode::codes;
    return std::nullopt;
}

std::string initialOf(std::string_view name) {
    const std::string trimmed = support::jsTrim(name);
    if (trimmed.empty()) return {};
    return support::jsToUpperCase(support::firstCodePoint(trimmed)) + ".";
}

std::optional<AnonymousNames> anonymizeNames(std::string_view firstName, std::string_view lastName,
                                             AnonymizeMode mode, int number) {
    const std::string first = support::jsTrim(firstName);
    const std::string last = support::jsTrim(lastName);
    // Tested before the mode, so a person without a name stays unnamed in codes mode too. The
    // number is still used up: if the second of three persons has no name, the others become P1
    // and P3.
    if (first.empty() && last.empty()) return std::nullopt;
    // The whole code goes into the first name and the last name is emptied.
    if (mode == AnonymizeMode::codes) return AnonymousNames{"P" + std::to_string(number), ""};
    if (mode == AnonymizeMode::initiales) return AnonymousNames{initialOf(first), initialOf(last)};
    return std::nullopt;
}

std::string householdLetters(std::size_t k) {
    std::string out;
    // Signed, because the loop ends when t drops to -1.
    long long t = static_cast<long long>(k);
    do {
        out.insert(out.begin(), static_cast<char>('A' + t % 26));
        // These letters have no zero digit, so 1 is taken off after each division. For k = 27, 27
        // % 26 = 1 gives B, then 27 / 26 - 1 = 0 puts A in front, and the next step gives -1: the
        // result is AB.
        t = t / 26 - 1;
    } while (t >= 0);
    return out;
}

AnonymizedCopy anonymize(const std::vector<document::NodePtr>& nodes,
                         const std::vector<document::LinkPtr>& edges, AnonymizeMode mode) {
    AnonymizedCopy out;
    // Without anonymising, both lists share the input's elements, notes included, and the
    // household table stays empty.
    if (mode == AnonymizeMode::aucun) {
        out.nodes = nodes;
        out.edges = edges;
        return out;
    }
    // Numbering: index persons first, then by id with digit runs compared as
    // numbers; ties keep the node order so the numbers never change by chance.
    std::vector<const document::PersonNode*> persons;
    for (const auto& n : nodes) {
        // These pointers lead into the input nodes, which must stay alive while the numbering is
        // worked out.
        if (const auto* p = n->person()) persons.push_back(p);
    }
    std::stable_sort(persons.begin(), persons.end(), [](const auto* a, const auto* b) {
        if (a->metadata.isPatient != b->metadata.isPatient) return a->metadata.isPatient;
        return i18n::compareText(a->id, b->id, {.numeric = true}) < 0;
    });
    std::vector<std::pair<std::string, int>> numbers;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        numbers.emplace_back(persons[i]->id, static_cast<int>(i + 1));
    }

    std::vector<std::string> households;
    for (const auto* p : persons) {
        const std::string h = support::jsTrim(p->metadata.household);
        // Names are compared after trimming but otherwise exactly, so "Martin" and "Martin " share
        // one label while "martin" gets its own.
        if (!h.empty() && std::find(households.begin(), households.end(), h) == households.end()) {
            households.push_back(h);
        }
    }
    // Sorting comes before lettering, so A goes to the first household in text order and not to
    // the first one met in the document.
    std::stable_sort(households.begin(), households.end(), [](const std::string& a, const std::string& b) {
        return i18n::compareText(a, b) < 0;
    });
    for (std::size_t k = 0; k < households.size(); ++k) {
        out.households.emplace_back(
            i18n::translate("notation.foyerAnonyme", {{"lettre", householdLetters(k)}}), households[k]);
    }
    auto labelOf = [&](const std::string& real) {
        for (const auto& [label, value] : out.households) {
            if (value == real) return label;
        }
        return real;
    };

    std::unordered_map<std::string, int> numberById;
    // emplace keeps the first entry, so persons with the same id would share the lower number.
    for (const auto& [id, n] : numbers) numberById.emplace(id, n);
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr) {
            out.nodes.push_back(n);
            continue;
        }
        document::PersonNode copy = *p;
        auto& identity = copy.metadata.identity;
        const auto it = numberById.find(p->id);
        if (auto names = anonymizeNames(identity.firstName, identity.lastName, mode,
                                        it != numberById.end() ? it->second : 0)) {
            identity.firstName = names->firstName;
            identity.lastName = names->lastName;
        }
        // Must be trimmed just as when the households were gathered; otherwise labelOf would find
        // no match and return the real name.
        const std::string h = support::jsTrim(copy.metadata.household);
        if (!h.empty()) copy.metadata.household = labelOf(h);
        copy.metadata.clinicalNotes.clear();
        // The events themselves stay in the timeline; only their descriptions are emptied.
        for (auto& e : copy.metadata.timeline) e.description.clear();
        out.nodes.push_back(document::makeNode(std::move(copy)));
    }

    for (const auto& l : edges) {
        const auto& d = l->data;
        const bool hasLabel = d.eventLabel && !d.eventLabel->empty();
        const bool hasNotes = d.clinicalNotes && !d.clinicalNotes->empty();
        const bool hasEvents = d.timeline && !d.timeline->empty();
        // A link without any free text is shared as it is, which avoids a copy.
        if (!hasLabel && !hasNotes && !hasEvents) {
            out.edges.push_back(l);
            continue;
        }
        document::Link copy = *l;
        // An empty text is assigned instead of resetting the optional, so the member stays present
        // in the copy.
        if (hasLabel) copy.data.eventLabel = "";
        if (hasNotes) copy.data.clinicalNotes = "";
        if (hasEvents) {
            for (auto& e : *copy.data.timeline) e.description.clear();
        }
        out.edges.push_back(document::makeLink(std::move(copy)));
    }
    return out;
}

}  // namespace genogram::storage
