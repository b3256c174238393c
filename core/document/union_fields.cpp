/*
 * Settles the fields that a couple's two partner links both carry. Partner links are grouped by
 * the union they point to, each field is compared across the two, and the retained value is
 * recorded for every field that differs. The apply step runs that comparison and writes the
 * retained values to both links of a rebuilt list. Input links stay untouched: a link that needs
 * values is copied first, the others are shared.
 */
#include "document/union_fields.h"

#include <unordered_map>

#include "document/queries.h"

namespace genogram::document {

std::string unionFieldValue(const LinkData& data, std::string_view field) {
    for (const auto& f : kUnionFields) {
        // A name outside kUnionFields matches nothing and reads as an empty string.
        if (f.name == field) {
            const auto* v = data.textField(field);
            return (v != nullptr && v->has_value()) ? **v : std::string(f.absentValue);
        }
    }
    return {};
}

UnionReconciliation reconcileUnionFields(const std::vector<LinkPtr>& links) {
    // Partner links grouped by union point, unions in order of first appearance.
    std::vector<std::string> unionOrder;
    std::unordered_map<std::string, std::vector<const Link*>> byUnion;
    for (const auto& l : links) {
        if (!isPartnerLink(*l))
            continue;
        auto [it, inserted] = byUnion.try_emplace(l->target);
        if (inserted)
            unionOrder.push_back(l->target);
        it->second.push_back(l.get());
    }
    UnionReconciliation out;
    for (const auto& unionId : unionOrder) {
        const auto& pair = byUnion[unionId];
        // Only an exact pair can be compared; a union with one partner link, or more than two, is
        // left as it stands.
        if (pair.size() != 2)
            continue;
        const Link* right = pair[1];
        const Link* left = pair[0];
        // List order gives left then right, and is reversed only when the first link alone sits on
        // the union-right handle.
        if (pair[0]->targetHandle == "union-right" && pair[1]->targetHandle != "union-right") {
            right = pair[0];
            left = pair[1];
        }
        std::vector<std::pair<std::string, std::string>> retained;
        for (const auto& f : kUnionFields) {
            const std::string g = unionFieldValue(left->data, f.name);
            const std::string d = unionFieldValue(right->data, f.name);
            if (g == d)
                continue;
            const bool rightIsDefault = d == f.absentValue;
            retained.emplace_back(std::string(f.name), rightIsDefault ? g : d);
            // Two non-default values make a disagreement. For dateUnion, left "1990" and right ""
            // retains "1990" silently; left "1990" and right "1992" retains "1992" and records it.
            if (!rightIsDefault && g != f.absentValue) {
                out.desaccords.push_back(UnionDisagreement{
                    unionId, std::string(f.name), g, d, d, {unionId, left->source, right->source}});
            }
        }
        if (!retained.empty())
            out.valeurs.emplace_back(unionId, std::move(retained));
    }
    return out;
}

std::vector<LinkPtr> applyUnionFields(const std::vector<LinkPtr>& links) {
    const UnionReconciliation r = reconcileUnionFields(links);
    if (r.valeurs.empty())
        return links;
    // Points into r.valeurs, so r has to outlive this map.
    std::unordered_map<std::string, const std::vector<std::pair<std::string, std::string>>*>
        byUnion;
    for (const auto& [unionId, values] : r.valeurs)
        byUnion.emplace(unionId, &values);
    std::vector<LinkPtr> out;
    out.reserve(links.size());
    for (const auto& l : links) {
        const auto it = isPartnerLink(*l) ? byUnion.find(l->target) : byUnion.end();
        if (it == byUnion.end()) {
            out.push_back(l);
            continue;
        }
        Link copy = *l;
        for (const auto& [field, value] : *it->second) {
            *copy.data.textField(field) = value;
            copy.data.members.extras.erase(field);
        }
        out.push_back(makeLink(std::move(copy)));
    }
    return out;
}

}  // namespace genogram::document
