/*
 * Decides whether a text or an already parsed JSON value can be read as a genogram, and gives a
 * translated message for the first problem met. Text goes through the bounded JSON reader, then
 * come the presence of both lists, a size scan of the whole tree, the list counts, the shape and
 * id uniqueness of the elements, and last the text lengths. This order is needed: the length
 * checks read fields whose presence the shape checks have established. An empty result means that
 * nothing was refused.
 */
#include "document/validation.h"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "support/json_parse.h"
#include "support/utf16.h"

namespace genogram::document {

namespace {

using L = ValidationLimits;

// Lengths count UTF-16 units, not bytes: "é" is one unit though two bytes in UTF-8, and an emoji
// beyond the basic plane is two.
std::size_t units(const std::string& s) {
    return support::utf16Length(s);
}

// Always holds a value, so a check can return it directly and parseAndValidateGenogram can
// dereference it without a test.
std::optional<std::string> message(const char* key) {
    return i18n::translate(key);
}

// These names reach an object's prototype in JavaScript. The match is exact and case-sensitive.
bool isReservedKey(const std::string& key) {
    return key == "__proto__" || key == "constructor" || key == "prototype";
}

// Walks the tree with its own stack instead of recursion, so deep nesting cannot exhaust the call
// stack. The last value pushed is visited first, which decides the message when several limits are
// exceeded.
std::optional<std::string> deepScan(const Json& content) {
    std::vector<std::pair<const Json*, std::size_t>> stack{{&content, 0}};
    std::size_t count = 0;
    while (!stack.empty()) {
        const auto [value, depth] = stack.back();
        stack.pop_back();
        // Containers count as values too: {"a":[1,2]} gives four, with the object at depth 0, the
        // array at 1 and the numbers at 2. A total or depth equal to its limit passes.
        if (++count > L::values)
            return message("imports.tropDeValeurs");
        if (depth > L::depth)
            return message("imports.tropProfond");
        if (value->is_string()) {
            if (units(value->get_ref<const std::string&>()) > L::textUnits) {
                return message("imports.texteTropLong");
            }
        } else if (value->is_array()) {
            // The size is tested before the entries are pushed, so an oversized list never reaches
            // the stack.
            if (value->size() > L::listEntries)
                return message("imports.tableauTropGrand");
            for (const auto& entry : *value)
                stack.emplace_back(&entry, depth + 1);
        } else if (value->is_object()) {
            if (value->size() > L::objectKeys)
                return message("imports.tropDeProprietes");
            for (auto it = value->begin(); it != value->end(); ++it) {
                if (units(it.key()) > L::keyUnits)
                    return message("imports.cleTropLongue");
                if (isReservedKey(it.key()))
                    return message("imports.cleReservee");
                stack.emplace_back(&it.value(), depth + 1);
            }
        }
    }
    return std::nullopt;
}

// Gives null for a non-object as well as for an absent name, so callers may look up before testing
// the type. A member whose value is JSON null still gives a non-null pointer.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool isText(const Json* v) {
    return v != nullptr && v->is_string();
}

// An absent or non-text value is never too long, so optional fields of another type pass the
// length checks.
bool longerThan(const Json* v, std::size_t limit) {
    return isText(v) && units(v->get_ref<const std::string&>()) > limit;
}

bool isFiniteNumber(const Json* v) {
    return v != nullptr && v->is_number() && std::isfinite(v->get<double>());
}

// Prefixes a message with the element's place, counted from 1: index 0 is shown as 1. The id is
// added, cut to shownIdUnits, only when it is non-empty text, because a malformed element may have
// none.
std::string placed(const std::string& motif, const Json& element, std::size_t i, bool isMember) {
    const Json* id = member(element, "id");
    std::string shown;
    if (isText(id))
        shown = support::utf16Prefix(id->get_ref<const std::string&>(), L::shownIdUnits);
    const int n = static_cast<int>(i + 1);
    const std::string where =
        shown.empty()
            ? i18n::translate(isMember ? "imports.ou.membre" : "imports.ou.relation", {{"n", n}})
            : i18n::translate(isMember ? "imports.ou.membreNomme" : "imports.ou.relationNommee",
                              {{"n", n}, {"id", shown}});
    return i18n::translate("imports.avecEndroit", {{"ou", where}, {"motif", motif}});
}

bool wellFormedNode(const Json& node) {
    const Json* id = member(node, "id");
    const Json* type = member(node, "type");
    const Json* position = member(node, "position");
    if (!node.is_object() || !isText(id) || id->get_ref<const std::string&>().empty())
        return false;
    if (!isText(type))
        return false;
    const auto& t = type->get_ref<const std::string&>();
    if (t != "genogram" && t != "union")
        return false;
    // A coordinate that is not finite (1e400 reads as Infinity) cannot be drawn.
    return position != nullptr && position->is_object() && isFiniteNumber(member(*position, "x")) &&
           isFiniteNumber(member(*position, "y"));
}

bool wellFormedLink(const Json& link) {
    const Json* id = member(link, "id");
    return link.is_object() && isText(id) && !id->get_ref<const std::string&>().empty() &&
           isText(member(link, "source")) && isText(member(link, "target"));
}

// Expects a node that wellFormedNode accepted: the type is dereferenced below without a null test.
std::optional<std::string> nodeCheck(const Json& node) {
    if (longerThan(member(node, "id"), L::idUnits))
        return message("imports.idMembreTropLong");
    if (longerThan(member(node, "type"), L::idUnits))
        return message("imports.typeMembreTropLong");
    // Union points stop here; the fields below are read only for persons.
    if (member(node, "type")->get_ref<const std::string&>() == "union")
        return std::nullopt;
    // Each lookup depends on the one before, so a missing level leaves the rest null and its
    // checks are skipped.
    const Json* data = member(node, "data");
    const Json* metadata = data != nullptr ? member(*data, "metadata") : nullptr;
    const Json* identity = metadata != nullptr ? member(*metadata, "identity") : nullptr;
    if (identity != nullptr && identity->is_object()) {
        for (const char* field : {"firstName", "lastName", "gender", "lifeSymbol", "manualAge"}) {
            if (longerThan(member(*identity, field), L::shortTextUnits)) {
                return i18n::translate("imports.champMembreTropLong", {{"champ", field}});
            }
        }
        for (const char* field : {"birthDate", "deathDate"}) {
            if (longerThan(member(*identity, field), L::dateUnits)) {
                return i18n::translate("imports.dateMembreTropLongue", {{"champ", field}});
            }
        }
        if (const Json* clinical = member(*identity, "clinical");
            clinical != nullptr && clinical->is_array()) {
            for (const auto& key : *clinical) {
                if (longerThan(&key, L::clinicalKeyUnits))
                    return message("imports.cleCliniqueTropLongue");
            }
        }
    }
    if (metadata != nullptr && metadata->is_object()) {
        if (longerThan(member(*metadata, "household"), L::shortTextUnits))
            return message("imports.foyerTropLong");
        if (longerThan(member(*metadata, "clinicalNotes"), L::noteUnits))
            return message("imports.noteTropLongue");
    }
    return std::nullopt;
}

// Both ends share one message, and a link without a data object is accepted once its ids fit.
std::optional<std::string> linkCheck(const Json& link) {
    if (longerThan(member(link, "id"), L::idUnits))
        return message("imports.idRelationTropLong");
    if (longerThan(member(link, "source"), L::idUnits) ||
        longerThan(member(link, "target"), L::idUnits)) {
        return message("imports.idExtremiteTropLong");
    }
    const Json* data = member(link, "data");
    if (data != nullptr && data->is_object()) {
        if (longerThan(member(*data, "eventLabel"), L::shortTextUnits))
            return message("imports.libelleTropLong");
        if (longerThan(member(*data, "clinicalNotes"), L::noteUnits)) {
            return message("imports.noteRelationTropLongue");
        }
    }
    return std::nullopt;
}

// The position of the first element that is malformed or repeats an id
// already used by an earlier element of the same list.
template <typename WellFormed>
std::optional<std::size_t> firstMalformed(const Json& list, WellFormed wellFormed) {
    // The views borrow the id strings from the list, which must stay unchanged while the set
    // lives.
    std::unordered_set<std::string_view> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& element = list[i];
        // Shape comes first because the id is then read as a string without a test.
        if (!wellFormed(element))
            return i;
        // The later duplicate is the one reported: ids a, b, a return index 2. Each call has its
        // own set, so a node and a link may share an id.
        if (!ids.insert(element["id"].get_ref<const std::string&>()).second)
            return i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> validateGenogram(const Json& content) {
    if (!content.is_object())
        return message("imports.invalide");
    const Json* nodes = member(content, "nodes");
    const Json* edges = member(content, "edges");
    if (nodes == nullptr || !nodes->is_array())
        return message("imports.membresAbsents");
    if (edges == nullptr || !edges->is_array())
        return message("imports.relationsAbsentes");
    // Scans the whole content, including members other than the two lists, before any element is
    // examined.
    if (auto problem = deepScan(content))
        return problem;
    if (nodes->size() > L::nodes)
        return message("imports.tropDeMembres");
    if (edges->size() > L::links)
        return message("imports.tropDeRelations");
    // Tests whether an index was returned, not its value, so a fault at index 0 is reported too.
    if (auto i = firstMalformed(*nodes, wellFormedNode)) {
        return placed(i18n::translate("imports.membresMalFormes"), (*nodes)[*i], *i, true);
    }
    if (auto i = firstMalformed(*edges, wellFormedLink)) {
        return placed(i18n::translate("imports.relationsMalFormees"), (*edges)[*i], *i, false);
    }
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        if (auto problem = nodeCheck((*nodes)[i]))
            return placed(*problem, (*nodes)[i], i, true);
    }
    for (std::size_t i = 0; i < edges->size(); ++i) {
        if (auto problem = linkCheck((*edges)[i]))
            return placed(*problem, (*edges)[i], i, false);
    }
    return std::nullopt;
}

// Gives the version only when it is strictly above kFormatVersion; an absent, non-numeric or equal
// one gives nothing.
std::optional<double> newerVersion(const Json& content) {
    const Json* version = member(content, "version");
    if (!isFiniteNumber(version))
        return std::nullopt;
    const double v = version->get<double>();
    return v > kFormatVersion ? std::optional<double>(v) : std::nullopt;
}

// A limit without a message of its own gives nothing, and the caller falls back to the general
// one.
std::optional<std::string> limitMessage(support::JsonLimit limit) {
    switch (limit) {
        case support::JsonLimit::depth: return message("imports.tropProfond");
        case support::JsonLimit::values: return message("imports.tropDeValeurs");
        case support::JsonLimit::stringLength: return message("imports.texteTropLong");
        default: return std::nullopt;
    }
}

ParsedGenogram parseAndValidateGenogram(std::string_view text) {
    // The reader's own bounds sit just past the validation limits, so a file
    // within them reads whole and gets the precise message of the checks.
    support::JsonLimits limits;
    limits.maxDepth = L::depth + 2;
    limits.maxValues = L::values + 1;
    limits.maxStringUnits = L::textUnits;
    auto parsed = support::parseJson(text, limits);
    ParsedGenogram out;
    if (!parsed.value) {
        // Also covers text that failed to parse without a listed limit being reported.
        out.message = limitMessage(parsed.limit).value_or(*message("imports.invalide"));
        return out;
    }
    out.message = validateGenogram(*parsed.value);
    // The content is moved out only after validation has finished reading it, and only when there
    // is no message.
    if (!out.message)
        out.content = std::move(parsed.value);
    return out;
}

}  // namespace genogram::document
