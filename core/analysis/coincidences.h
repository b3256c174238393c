#pragma once
// Coincidences worth raising in the interview: a birth close to a death, the
// same age at death in two generations, a first name given again, breakups
// or cutoffs repeating across generations, an event in the month a relative
// died. They are prompts, never findings: a coincidence of dates proves no
// link, and the panel says so.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/generations.h"

namespace genogram::analysis {

struct Coincidence {
    std::string cle;
    std::string texte;
    std::vector<std::string> noeuds;
    bool operator==(const Coincidence&) const = default;
};

// Generation numbers mean something only inside the index person's family:
// the persons its unions and descent lines reach.
struct FamilyGenerations {
    std::optional<std::string> patient;
    document::Generations generations;
    std::unordered_set<std::string> reached;
};
FamilyGenerations familyGenerations(const std::vector<document::NodePtr>& nodes,
                                    const std::vector<document::LinkPtr>& links);

std::vector<Coincidence> findCoincidences(const std::vector<document::NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links,
                                          const FamilyGenerations& family);
std::vector<Coincidence> findCoincidences(const std::vector<document::NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links);

}  // namespace genogram::analysis
