#pragma once
// What the drawing needs to know of each node: where it stands and, for a
// person, the gender and life symbol that shape its outline. Built once from
// the nodes; the layout search moves the positions of one copy many times.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"

namespace genogram::notation {

struct GeoNode {
    std::string_view id;
    bool isPerson = false;
    bool isUnion = false;
    double x = 0;
    double y = 0;
    std::string_view gender;
    std::string_view lifeSymbol;
};

class Geometry {
public:
    // The views point into the nodes, which must outlive the geometry.
    explicit Geometry(const std::vector<document::NodePtr>& nodes);

    const GeoNode* find(std::string_view id) const;
    const GeoNode* person(std::string_view id) const;
    const GeoNode* unionPoint(std::string_view id) const;
    const std::vector<GeoNode>& nodes() const { return nodes_; }
    // The place of a node of this geometry in `nodes()`, −1 for none.
    int indexOf(const GeoNode* g) const { return g == nullptr ? -1 : static_cast<int>(g - nodes_.data()); }
    std::size_t size() const { return nodes_.size(); }
    void setPosition(std::size_t i, double x, double y) {
        nodes_[i].x = x;
        nodes_[i].y = y;
    }

private:
    std::vector<GeoNode> nodes_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace genogram::notation
