#pragma once
// A couple has no record of its own: its data is written on both partner
// links. When the two disagree, readers take the right link's value unless it
// is the field's default.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"

namespace genogram::document {

struct UnionField {
    std::string_view name;
    std::string_view absentValue;
};

// The union fields in their fixed order, with the value an absent field reads as.
inline constexpr UnionField kUnionFields[] = {
    {"structuralType", "mariage"}, {"emotionalType", "normale"},
    {"consanguinity", "auto"},     {"eventLabel", ""},
    {"clinicalNotes", ""},         {"dateUnion", ""},
    {"dateSeparation", ""},        {"dateDivorce", ""}};

struct UnionDisagreement {
    std::string unionId;
    std::string champ;
    std::string gauche;
    std::string droite;
    std::string retenu;
    std::vector<std::string> noeuds;  // union point, left partner, right partner
    bool operator==(const UnionDisagreement&) const = default;
};

struct UnionReconciliation {
    // Per union, in union order: the retained values of the fields that differed.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> valeurs;
    std::vector<UnionDisagreement> desaccords;
};

// The value of a union field on one link, an absent field reading as its default.
std::string unionFieldValue(const LinkData& data, std::string_view field);

UnionReconciliation reconcileUnionFields(const std::vector<LinkPtr>& links);

// The links with the reconciled union fields written on both partner links
// of each union; the same list when nothing differs.
std::vector<LinkPtr> applyUnionFields(const std::vector<LinkPtr>& links);

}  // namespace genogram::document
