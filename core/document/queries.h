#pragma once
// Pure queries over a document's node and link lists. A link end that names
// no node (or no node of the expected kind) is treated as absent.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"

namespace genogram::document {

// Nodes by id; the first node wins when a damaged file repeats an id.
class NodeIndex {
public:
    explicit NodeIndex(const std::vector<NodePtr>& nodes);
    const Node* find(std::string_view id) const;
    const PersonNode* person(std::string_view id) const;
    const UnionNode* unionPoint(std::string_view id) const;

private:
    std::unordered_map<std::string_view, const Node*> byId_;
};

// Links are partner links by their handle first, then descent links by their
// structural type, else direct links.
bool isPartnerLink(const Link& link);
bool isDescentLink(const Link& link);

// The first descent link in list order whose target is the person.
const Link* descentLink(std::string_view personId, const std::vector<LinkPtr>& links);

// The persons joined to a union point by partner links, in link order.
std::vector<std::string> unionPartners(std::string_view unionId, const NodeIndex& nodes,
                                       const std::vector<LinkPtr>& links);
// The union points a person joins by partner links, in link order, each once.
std::vector<std::string> unionsOf(std::string_view personId, const NodeIndex& nodes,
                                  const std::vector<LinkPtr>& links);

// A person's name for texts: first and last name joined and trimmed, or
// the catalogue's "no name" text.
std::string personName(const PersonNode& person);

struct LinkDescription {
    enum class Kind { couple, filiation, direct };
    Kind kind = Kind::direct;
    std::vector<std::string> people;  // partners, parents, or the two ends
    std::optional<std::string> child;
};
LinkDescription describeLink(const Link& link, const NodeIndex& nodes,
                             const std::vector<LinkPtr>& links);

struct LinkEnds {
    std::string aId;
    std::string bId;
};
std::optional<LinkEnds> linkEndpoints(const Link& link, const NodeIndex& nodes,
                                      const std::vector<LinkPtr>& links);

// The non-default fields a class connector cannot carry, joined by ", ".
std::optional<std::string> unrepresentableFields(const Link& link);

}  // namespace genogram::document
