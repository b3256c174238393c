#pragma once
// Blood kinship found in the recorded descent: its degree in words, and the
// two marks drawn from it — a consanguineous couple, and incest on a sexual
// abuse link between blood relatives. Recomputed at every drawing, never stored.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "document/queries.h"

namespace genogram::document {

inline constexpr int kKinshipDepth = 12;

struct Kinship {
    bool related = false;
    std::string kind;                   // "directe" or "collaterale"; empty when not related
    std::optional<std::string> degree;  // translated degree label
    std::vector<std::string> commonAncestors;
};

struct ConsanguinityMark {
    bool marked = false;
    std::optional<std::string> degree;
    std::string source;  // "auto", "manuelle" or "masquee"
};

struct IncestMark {
    bool incest = false;
    std::optional<std::string> degree;
};

// Parent lists of every person, built once so that many kinship questions
// on one drawing cost a walk of at most twelve levels each.
class KinshipIndex {
public:
    KinshipIndex(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links);

    const std::vector<std::string>& parentsOfPerson(std::string_view personId) const;
    // Ancestors with their distance (1 = parent), nearest levels first.
    std::vector<std::pair<std::string, int>> ancestorsOf(std::string_view personId) const;
    Kinship kinshipOf(std::string_view a, std::string_view b) const;
    Kinship coupleKinship(std::string_view unionId) const;
    IncestMark incestMark(const Link& link) const;

private:
    // Ancestors by person number with their distance, nearest levels first.
    std::vector<std::pair<int, int>> ancestorNumbers(int person) const;
    int numberOf(std::string_view personId) const;

    NodeIndex index_;
    // The persons of each union point, in link order (views into the links,
    // which must outlive the index).
    std::unordered_map<std::string_view, std::vector<std::string>> partners_;
    std::unordered_map<std::string, std::vector<std::string>> parents_;
    // The same parents by person number: a dense record asks thousands of
    // questions, each a walk over many ancestors.
    std::vector<std::string_view> personIds_;  // views into the nodes' ids
    std::unordered_map<std::string_view, int> numbers_;
    std::vector<std::vector<int>> parentNumbers_;
};

std::vector<std::string> parentsOfPerson(std::string_view personId,
                                         const std::vector<NodePtr>& nodes,
                                         const std::vector<LinkPtr>& links);
std::vector<std::pair<std::string, int>> ancestorsOf(std::string_view personId,
                                                     const std::vector<NodePtr>& nodes,
                                                     const std::vector<LinkPtr>& links);
Kinship kinshipOf(std::string_view a, std::string_view b, const std::vector<NodePtr>& nodes,
                  const std::vector<LinkPtr>& links);
Kinship coupleKinship(std::string_view unionId, const std::vector<NodePtr>& nodes,
                      const std::vector<LinkPtr>& links);
IncestMark incestMark(const Link& link, const std::vector<NodePtr>& nodes,
                      const std::vector<LinkPtr>& links);
ConsanguinityMark consanguinityMark(std::string_view setting, const Kinship& kinship);

// The links as drawn: partner links carry consanguineous / consanguinityDegree
// when their union is marked (one computation per union point), other links
// incest / incestDegree. Links without a mark are returned as they are.
std::vector<LinkPtr> withKinshipMarks(const std::vector<NodePtr>& nodes,
                                      const std::vector<LinkPtr>& links);

}  // namespace genogram::document
