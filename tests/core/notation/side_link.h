#pragma once
// A link drawn as most test families draw a couple or a bond: from a's right
// side to b's left, with the data the editor gives its structural type.
#include <string>

#include "document/document.h"

namespace genogram::document::testing {

inline Link sideLink(std::string id, std::string a, std::string b, std::string structural) {
    Link l;
    l.id = std::move(id);
    l.source = std::move(a);
    l.target = std::move(b);
    l.sourceHandle = "right";
    l.targetHandle = "left";
    l.data = linkDataFor(std::move(structural));
    return l;
}

}  // namespace genogram::document::testing
