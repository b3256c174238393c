#pragma once
// Branches that hold to the index person through one person only: a
// partner's family, say, which the editor can fold away. A pure function of
// the nodes and links; which branches are folded is the editor's business.
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/document.h"

namespace genogram::document {

struct Branch {
    std::string attacheId;             // the person the branch hangs from
    std::string nom;                   // its first and last name, or "Sans nom"
    std::vector<std::string> membres;  // the nodes it hides, in node order (not the attach person)
    int nbPersonnes = 0;               // persons among them
    std::vector<Branch> enfants;       // branches nested directly inside
    bool operator==(const Branch&) const = default;
};

// The branches of the genogram as a forest: at every level the largest
// first, ties by attach id. Only partner and descent links that touch a
// union point hold the structure; a branch has two persons or more.
std::vector<Branch> computeBranches(const std::vector<NodePtr>& nodes,
                                    const std::vector<LinkPtr>& edges);

// The branch hung from this person, or null.
const Branch* findBranch(const std::vector<Branch>& branches, const std::string& attacheId);

// The nodes hidden when the branches of `collapsed` are folded.
std::unordered_set<std::string> hiddenNodes(const std::vector<Branch>& branches,
                                            const std::set<std::string>& collapsed);

}  // namespace genogram::document
