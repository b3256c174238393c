#pragma once
// Coincidences worth raising in the interview: a birth close to a death, the
// same age at death in two generations, a first name given again, breakups
// or cutoffs repeating across generations, an event in the month a relative
// died. They are prompts, never findings: a coincidence of dates proves no
// link, and the panel says so.
#include <string>
#include <vector>

#include "document/document.h"

namespace genogram::analysis {

struct Coincidence {
    std::string cle;
    std::string texte;
    std::vector<std::string> noeuds;
    bool operator==(const Coincidence&) const = default;
};

std::vector<Coincidence> findCoincidences(const std::vector<document::NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links);

}  // namespace genogram::analysis
