/*
 * Copies from each node the few facts a drawing needs and finds them again by id. The constructor
 * fills the list and the id index side by side, and the typed lookups go through the plain one,
 * then check the kind.
 */
#include "notation/geometry.h"

namespace genogram::notation {

Geometry::Geometry(const std::vector<document::NodePtr>& nodes) {
    nodes_.reserve(nodes.size());
    index_.reserve(nodes.size());
    for (const auto& n : nodes) {
        GeoNode g;
        g.id = n->id();
        if (const auto* p = n->person()) {
            g.isPerson = true;
            g.x = p->position.x;
            g.y = p->position.y;
            g.gender = p->metadata.identity.gender;
            g.lifeSymbol = p->metadata.identity.lifeSymbol;
        } else if (const auto* u = n->unionPoint()) {
            g.isUnion = true;
            g.x = u->position.x;
            g.y = u->position.y;
        }
        // The size before the push is the place this node is about to take, so these two lines
        // must keep their order.
        index_.emplace(g.id, nodes_.size());  // the first node wins on a repeated id
        nodes_.push_back(g);
    }
}

const GeoNode* Geometry::find(std::string_view id) const {
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

const GeoNode* Geometry::person(std::string_view id) const {
    const GeoNode* g = find(id);
    return g != nullptr && g->isPerson ? g : nullptr;
}

const GeoNode* Geometry::unionPoint(std::string_view id) const {
    const GeoNode* g = find(id);
    return g != nullptr && g->isUnion ? g : nullptr;
}

}  // namespace genogram::notation
