/*
 * Finds the parts of a family that hang from the index person through one single person, nests
 * them, and tells which nodes disappear when some are collapsed. computeBranches turns the links
 * into a graph, walks it once depth first, and reads each branch as a slice of the visiting order.
 * The resulting tree is what findBranch searches and hiddenNodes turns into a set of ids. Branches
 * are identified by the id of the person they hang from, who is not among their own members.
 */
#include "document/branches.h"

#include <algorithm>
#include <unordered_map>

#include "document/generations.h"
#include "document/queries.h"

namespace genogram::document {

namespace {

// Largest branch first at each depth; the attach id settles ties, so the order does not depend on
// the walk.
void sortLevel(std::vector<Branch>& level) {
    std::sort(level.begin(), level.end(), [](const Branch& a, const Branch& b) {
        if (a.nbPersonnes != b.nbPersonnes)
            return a.nbPersonnes > b.nbPersonnes;
        return a.attacheId < b.attacheId;
    });
    for (auto& b : level)
        sortLevel(b.enfants);
}

}  // namespace

std::vector<Branch> computeBranches(const std::vector<NodePtr>& nodes,
                                    const std::vector<LinkPtr>& edges) {
    // Branches are defined relative to the index person, so without one there are none. Nodes the
    // walk cannot reach from there end up in no branch.
    const auto root = patientId(nodes);
    if (!root)
        return {};
    const int n = static_cast<int>(nodes.size());
    std::unordered_map<std::string_view, int> index;
    index.reserve(nodes.size());
    for (int i = 0; i < n; ++i)
        index.emplace(nodes[static_cast<std::size_t>(i)]->id(), i);
    const auto rootAt = index.find(*root);
    if (rootAt == index.end())
        return {};

    // The structure graph: every link with a union point at one end at least.
    std::vector<std::vector<std::pair<int, int>>> adjacent(
        nodes.size());  // (neighbour, link number)
    int linkNumber = 0;
    for (const auto& l : edges) {
        const auto a = index.find(l->source);
        const auto b = index.find(l->target);
        // Links to an unknown node and links from a node to itself cannot affect what separates
        // the graph.
        if (a == index.end() || b == index.end() || a->second == b->second)
            continue;
        const bool unionEnd = nodes[static_cast<std::size_t>(a->second)]->unionPoint() != nullptr ||
                              nodes[static_cast<std::size_t>(b->second)]->unionPoint() != nullptr;
        if (!unionEnd)
            continue;
        adjacent[static_cast<std::size_t>(a->second)].emplace_back(b->second, linkNumber);
        adjacent[static_cast<std::size_t>(b->second)].emplace_back(a->second, linkNumber);
        ++linkNumber;
    }

    // One depth-first walk from the index person. A person T cuts the nodes
    // of a child subtree c off the index person exactly when nothing in that
    // subtree reaches above T (low[c] >= disc[T]); those subtrees, contiguous
    // in preorder, are T's branch.
    std::vector<int> disc(nodes.size(), -1), low(nodes.size(), 0), size(nodes.size(), 1),
        parent(nodes.size(), -1);
    std::vector<int> preorder;
    preorder.reserve(nodes.size());
    struct Frame {
        int node;
        int viaLink;
        std::size_t next;
    };
    std::vector<Frame> stack;
    const int start = rootAt->second;
    disc[static_cast<std::size_t>(start)] = low[static_cast<std::size_t>(start)] = 0;
    preorder.push_back(start);
    stack.push_back({start, -1, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const auto& around = adjacent[static_cast<std::size_t>(f.node)];
        if (f.next < around.size()) {
            const auto [to, link] = around[f.next++];
            // Only the very link used to arrive is skipped, not the parent node, so a second link
            // between the same two nodes still counts as a way back.
            if (link == f.viaLink)
                continue;
            const auto t = static_cast<std::size_t>(to);
            if (disc[t] < 0) {
                // The discovery number is also the node's position in preorder, which later lets a
                // subtree be cut out as a range.
                disc[t] = low[t] = static_cast<int>(preorder.size());
                preorder.push_back(to);
                // f must be read before the push below, which may move the frames and leave the
                // reference dangling.
                parent[t] = f.node;
                stack.push_back({to, link, 0});
            } else {
                low[static_cast<std::size_t>(f.node)] =
                    std::min(low[static_cast<std::size_t>(f.node)], disc[t]);
            }
            continue;
        }
        const int done = f.node;
        stack.pop_back();
        if (!stack.empty()) {
            const auto up = static_cast<std::size_t>(stack.back().node);
            const auto d = static_cast<std::size_t>(done);
            // A child's low and size are final only once its frame is popped, so they are folded
            // into the parent here.
            low[up] = std::min(low[up], low[d]);
            size[up] += size[d];
        }
    }
    // Persons counted along the preorder.
    std::vector<int> personsBefore(preorder.size() + 1, 0);
    for (std::size_t k = 0; k < preorder.size(); ++k) {
        personsBefore[k + 1] =
            personsBefore[k] +
            (nodes[static_cast<std::size_t>(preorder[k])]->person() != nullptr ? 1 : 0);
    }
    std::vector<std::vector<int>> children(nodes.size());
    for (int v : preorder) {
        if (parent[static_cast<std::size_t>(v)] >= 0)
            children[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])].push_back(v);
    }
    // Take index person P, union U, sister S, her union V, husband H and child K, numbered 0 to 5.
    // Nothing below V leads above S, so low[V] is 3, disc[S] is 2, and V, H and K are separated.
    // Were H also linked to U, low[V] would drop to 1 and S would have no branch.
    auto separated = [&](int child, int of) {
        return low[static_cast<std::size_t>(child)] >= disc[static_cast<std::size_t>(of)];
    };

    std::vector<int> heads;  // node index of each branch's attach person
    std::vector<Branch> flat;
    std::vector<int> branchOf(nodes.size(), -1);
    for (int v : preorder) {
        const auto vi = static_cast<std::size_t>(v);
        const auto* person = nodes[vi]->person();
        if (v == start || person == nullptr)
            continue;
        int persons = 0;
        std::vector<int> members;
        // Separated subtrees of the same person, such as two marriages, merge into one branch.
        for (int c : children[vi]) {
            if (!separated(c, v))
                continue;
            const auto from = static_cast<std::size_t>(disc[static_cast<std::size_t>(c)]);
            const auto to = from + static_cast<std::size_t>(size[static_cast<std::size_t>(c)]);
            persons += personsBefore[to] - personsBefore[from];
            for (std::size_t k = from; k < to; ++k)
                members.push_back(preorder[k]);
        }
        // A lone person beyond the attach person makes no branch. In the example above, H and K
        // give 2, just enough.
        if (persons < 2)
            continue;
        // Puts the members back in document order, as the walk's order depends on the links.
        std::sort(members.begin(), members.end());
        Branch b;
        b.attacheId = person->id;
        b.nom = personName(*person);
        b.nbPersonnes = persons;
        b.membres.reserve(members.size());
        for (int m : members)
            b.membres.push_back(nodes[static_cast<std::size_t>(m)]->id());
        branchOf[vi] = static_cast<int>(flat.size());
        heads.push_back(v);
        flat.push_back(std::move(b));
    }

    // Nesting: the smallest branch holding a branch's attach person is the
    // nearest ancestor in the walk whose branch takes the subtree on the way.
    std::vector<int> container(flat.size(), -1);
    // The climb goes on past an ancestor whose branch does not include the subtree it came from.
    // child trails one step behind up, since the test concerns the node just below. The index
    // person heads no branch, so a climb that reaches the top leaves the container at -1 and the
    // branch becomes a root.
    for (std::size_t b = 0; b < flat.size(); ++b) {
        int child = heads[b];
        for (int up = parent[static_cast<std::size_t>(child)]; up >= 0;
             child = up, up = parent[static_cast<std::size_t>(up)]) {
            if (branchOf[static_cast<std::size_t>(up)] >= 0 && separated(child, up)) {
                container[b] = branchOf[static_cast<std::size_t>(up)];
                break;
            }
        }
    }
    // Assemble from the innermost out: a branch's container is always
    // higher in the walk, hence later in reverse preorder.
    std::vector<std::vector<int>> inner(flat.size());
    std::vector<int> roots;
    for (std::size_t b = 0; b < flat.size(); ++b) {
        if (container[b] >= 0)
            inner[static_cast<std::size_t>(container[b])].push_back(static_cast<int>(b));
        else
            roots.push_back(static_cast<int>(b));
    }
    // Every c here is greater than k, so flat[c] has already received its own nested branches when
    // it is moved. Going upwards would move it too early and lose them.
    for (std::size_t k = flat.size(); k-- > 0;) {
        for (int c : inner[k])
            flat[k].enfants.push_back(std::move(flat[static_cast<std::size_t>(c)]));
    }
    std::vector<Branch> out;
    out.reserve(roots.size());
    for (int r : roots)
        out.push_back(std::move(flat[static_cast<std::size_t>(r)]));
    sortLevel(out);
    return out;
}

// Searches depth first and returns a pointer into the given tree, valid only while that tree is
// unchanged; null when no branch hangs from that person.
const Branch* findBranch(const std::vector<Branch>& branches, const std::string& attacheId) {
    for (const auto& b : branches) {
        if (b.attacheId == attacheId)
            return &b;
        if (const auto* inside = findBranch(b.enfants, attacheId))
            return inside;
    }
    return nullptr;
}

// The attach person of a collapsed branch stays visible unless an enclosing branch is collapsed
// too. Ids in collapsed that match no branch have no effect.
std::unordered_set<std::string> hiddenNodes(const std::vector<Branch>& branches,
                                            const std::set<std::string>& collapsed) {
    std::unordered_set<std::string> hidden;
    if (collapsed.empty())
        return hidden;
    auto walk = [&](auto&& self, const std::vector<Branch>& level) -> void {
        for (const auto& b : level) {
            if (collapsed.count(b.attacheId)) {
                hidden.insert(b.membres.begin(), b.membres.end());
            }
            // Nested branches are visited even under a collapsed one; their members are already
            // hidden then, and the set absorbs the repeats.
            self(self, b.enfants);
        }
    };
    walk(walk, branches);
    return hidden;
}

}  // namespace genogram::document
