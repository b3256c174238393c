#pragma once
// Every operation that adds a relative or a relation to a document. Each one
// reads the node and link lists and an id counter and returns a change to
// apply, or a failure with its catalogue message; guards say beforehand
// whether a request is allowed and which choice the user must still make.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "support/result.h"

namespace genogram::document {

// The relatives that can be created from a person, in menu order.
inline constexpr std::string_view kRelationKinds[] = {
    "pere", "mere", "frere", "soeur", "demi-frere", "demi-soeur", "conjoint", "enfant"};
inline constexpr std::string_view kNewUnion = "nouvelle-union";

// Takes ids from the document's single counter, in the order they are asked for.
class IdCounter {
public:
    explicit IdCounter(std::int64_t next) : next_(next) {}
    std::string take(std::string_view prefix) { return makeId(prefix, next_++); }
    std::int64_t next() const { return next_; }

private:
    std::int64_t next_;
};

struct RelationRequest {
    std::string firstName{};
    std::string lastName{};
    std::string gender{};  // conjoint and enfant only
    std::string birthDate{};
    std::string lifeSymbol{};
    std::optional<std::string> sharedParentId{};  // half-siblings
    std::optional<std::string> unionId{};         // children; "nouvelle-union" for a new partner
};

struct ChoiceOption {
    std::string id;
    std::string label;
};

struct GuardChoices {
    std::string key;     // "sharedParentId" or "unionId"
    std::string prompt;  // catalogue key of the question
    std::vector<ChoiceOption> options;
};

struct GuardResult {
    std::optional<Failure> blocked;  // the reason when the request is not allowed
    std::optional<GuardChoices> choices;
};

struct Change {
    std::vector<NodePtr> newNodes;
    std::vector<LinkPtr> newEdges;
    std::vector<std::string> removedEdgeIds;
    std::optional<std::string> newPersonId;
};

// The gender a new relative of this kind receives: fixed for parents and
// siblings, the requested one for a partner or a child.
std::string genderOfKind(std::string_view kind, const RelationRequest& request = {});

// A person's label in menus: first and last name, or "no name".
std::string personLabel(const PersonNode& person);

GuardResult relationGuard(std::string_view kind, std::string_view personId,
                          const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links);
Result<Change> addRelation(std::string_view kind, std::string_view personId,
                           const RelationRequest& request, const std::vector<NodePtr>& nodes,
                           const std::vector<LinkPtr>& links, IdCounter& ids);

// Emotional links and twins.
std::optional<Failure> transversalGuard(std::string_view a, std::string_view b,
                                        const std::vector<LinkPtr>& links,
                                        std::string_view structuralType = "normal",
                                        const std::optional<std::string>& emotionalType = {});
Result<Change> addTransversalRelation(std::string_view a, std::string_view b,
                                      const std::optional<std::string>& emotionalType,
                                      const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links, IdCounter& ids,
                                      std::string_view structuralType = "normal");

std::optional<Failure> coupleGuard(std::string_view a, std::string_view b,
                                   const std::vector<NodePtr>& nodes,
                                   const std::vector<LinkPtr>& links);
Result<Change> linkAsCouple(std::string_view a, std::string_view b,
                            const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                            IdCounter& ids);

// With a union, the checks also run for every partner of that union: the
// child becomes the child of both.
std::optional<Failure> filiationGuard(std::string_view parent, std::string_view child,
                                      const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links,
                                      const std::optional<std::string>& unionId = {});
Result<Change> addFiliation(std::string_view parent, std::string_view child,
                            const std::optional<std::string>& unionId,
                            const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                            IdCounter& ids);

struct PrunedLists {
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> links;
    bool changed = false;
};
// Removes union points with no child line and fewer than two partner lines.
PrunedLists pruneUnionPoints(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links);

struct KeptLink {
    std::string id;
    std::string motif;
    bool operator==(const KeptLink&) const = default;
};
struct HalfSiblingLinks {
    std::vector<LinkPtr> newEdges;
    std::vector<std::string> retirees;
    std::vector<KeptLink> conservees;
};
HalfSiblingLinks linkHalfSiblings(const std::vector<NodePtr>& nodes,
                                  const std::vector<LinkPtr>& links, IdCounter& ids);

std::vector<std::string> parentsOf(std::string_view personId, const std::vector<NodePtr>& nodes,
                                   const std::vector<LinkPtr>& links);
// Everyone who descends from the person, through union points and through
// lines that leave a person directly.
std::set<std::string> descendantsOf(std::string_view personId, const std::vector<LinkPtr>& links);

// The lists with a change applied: removed links first, then the new elements.
void applyChange(GenogramDocument& doc, const Change& change, const IdCounter& ids);

}  // namespace genogram::document
