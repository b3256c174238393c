/*
 * Builds the short spoken texts for persons and links, and finds the person an arrow key leads to.
 * The date, gender and list helpers come first. The name functions combine their results into
 * phrases looked up through i18n::translate, so the wording lives in the translations and this
 * code only picks keys and fills in values. Navigation works from node positions alone and ignores
 * links. Nothing here keeps state between calls, and node and link pointers are dereferenced
 * unchecked, so the lists must hold no null entry.
 */
#include "notation/spoken.h"

#include <cmath>
#include <limits>

#include "i18n/translate.h"
#include "notation/dates.h"
#include "notation/life_notation.h"

namespace genogram::notation {

// Any qualifier other than the three tested falls back to the exact form, and only the year is
// passed on.
std::string spokenWhen(const PartialDate& d) {
    const char* key = d.qualificatif == Qualifier::vers    ? "aria.quand.vers"
                      : d.qualificatif == Qualifier::avant ? "aria.quand.avant"
                      : d.qualificatif == Qualifier::apres ? "aria.quand.apres"
                                                           : "aria.quand.exact";
    return i18n::translate(key, {{"annee", std::to_string(d.annee)}});
}

// The result is appended to translation keys, so each returned word must exist as a suffix in
// every gendered family of keys.
std::string spokenGenderKey(std::string_view gender) {
    if (gender == "homme") return "homme";
    if (gender == "femme") return "femme";
    if (gender == "non-binaire") return "nonBinaire";
    return "inconnu";
}

std::string spokenList(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return names.front();
    std::string debut;
    // Stops before the last name, which the translated pattern places itself: for A, B, C, debut
    // is "A, B" and dernier is "C".
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (!debut.empty()) debut += ", ";
        debut += names[i];
    }
    return i18n::translate("aria.liste.enumeration", {{"debut", debut}, {"dernier", names.back()}});
}

std::string personSpokenName(const document::PersonNode& person) {
    const auto& id = person.metadata.identity;
    std::string name = id.firstName;
    if (!id.lastName.empty()) name += (name.empty() ? "" : " ") + id.lastName;
    // Without any name the generic phrase is the whole answer: gender and dates are not added.
    if (name.empty()) return i18n::translate("aria.personne.sansNom");
    std::vector<std::string> parts{name};
    const std::string key = spokenGenderKey(id.gender);
    // An unknown gender is not announced, but its key still selects the form of the birth and
    // death phrases below.
    if (key != "inconnu") parts.push_back(i18n::translate("aria.personne.genre." + key));
    if (const auto birth = parsePartialDate(id.birthDate)) {
        parts.push_back(i18n::translate("aria.personne.ne." + key, {{"quand", spokenWhen(*birth)}}));
    }
    // A death without a readable date adds nothing here; personSpokenDescription covers that case.
    if (shownAsDeceased(id)) {
        if (const auto death = parsePartialDate(id.deathDate)) {
            parts.push_back(i18n::translate("aria.personne.decede." + key, {{"quand", spokenWhen(*death)}}));
        }
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

std::string linkSpokenName(const document::LinkDescription& d, std::string_view linkText) {
    using Kind = document::LinkDescription::Kind;
    std::string phrase;
    if (d.kind == Kind::couple) {
        if (d.people.size() >= 2) {
            phrase = i18n::translate("aria.lien.couple", {{"gens", spokenList(d.people)}});
        } else {
            phrase = i18n::translate(
                "aria.lien.coupleSolo",
                {{"gens", d.people.empty() ? i18n::translate("aria.lien.personneInconnue") : d.people.front()}});
        }
    } else if (d.kind == Kind::filiation) {
        const std::string child = d.child.value_or(i18n::translate("aria.lien.enfantSansNom"));
        phrase = d.people.empty()
                     ? i18n::translate("aria.lien.filiationVers", {{"enfant", child}})
                     : i18n::translate("aria.lien.filiation", {{"enfant", child}, {"parents", spokenList(d.people)}});
    } else {
        phrase = i18n::translate("aria.lien.autre", {{"gens", spokenList(d.people)}});
    }
    if (linkText.empty()) return phrase;
    return i18n::translate("aria.lien.avecLibelle", {{"phrase", phrase}, {"libelle", std::string(linkText)}});
}

std::string unionPointSpokenName() { return i18n::translate("aria.pointUnion"); }

std::optional<std::string> neighbourPerson(const std::vector<document::NodePtr>& nodes,
                                           std::string_view currentId, ArrowKey key) {
    if (key == ArrowKey::other) return std::nullopt;
    const document::PersonNode* current = nullptr;
    for (const auto& n : nodes) {
        if (const auto* p = n->person(); p != nullptr && p->id == currentId) {
            current = p;
            break;
        }
    }
    // An id that is absent, or that belongs to a node that is not a person, gives no move.
    if (current == nullptr) return std::nullopt;
    const double cx = current->position.x;
    const double cy = current->position.y;
    const document::PersonNode* best = nullptr;
    double bestRow = std::numeric_limits<double>::infinity();
    double bestX = std::numeric_limits<double>::infinity();
    for (const auto& n : nodes) {
        const auto* p = n->person();
        if (p == nullptr || p == current) continue;
        const double x = p->position.x;
        const double y = p->position.y;
        if (key == ArrowKey::left || key == ArrowKey::right) {
            // Left and right stay on the current row, meaning a vertical difference below 1. From
            // y = 100, a person at 100.5 is reachable and one at 101 is not.
            if (std::fabs(y - cy) >= 1) continue;
            if (key == ArrowKey::right ? x <= cx : x >= cx) continue;
            const double dx = std::fabs(x - cx);
            if (dx < bestX) {
                bestX = dx;
                best = p;
            }
        } else {
            // Persons of the current row (within 1) are neither above nor below.
            if (key == ArrowKey::down ? y < cy + 1 : y > cy - 1) continue;
            const double dy = std::fabs(y - cy);
            const double dx = std::fabs(x - cx);
            // The nearest row: persons within 1 of the smallest distance share it.
            if (dy < bestRow - 1 || (std::fabs(dy - bestRow) < 1 && dx < bestX)) {
                // bestRow moves only for a clearly nearer row, not for a small difference within
                // the same row. With distances 200 then 199.5, it stays 200 and the horizontal
                // distance decides; a later 100 starts a new row and replaces the choice whatever
                // its dx. On an equal dx the earlier node wins.
                if (dy < bestRow - 1) bestRow = dy;
                bestX = dx;
                best = p;
            }
        }
    }
    if (best == nullptr) return std::nullopt;
    return best->id;
}

bool skippedInKeyboardOrder(const document::Link& link, const std::vector<document::LinkPtr>& links) {
    // Only a union-left link can be skipped, so a union's right-hand link always keeps its place
    // in the order.
    if (link.targetHandle != "union-left") return false;
    for (const auto& l : links) {
        if (l->target == link.target && l->targetHandle == "union-right") return true;
    }
    return false;
}

}  // namespace genogram::notation
