/*
 * Works out a row number for every node from the partner and descent links. assignGenerations runs
 * in stages, each reading the one before: it turns links into node positions, seeds provisional
 * numbers outward from the index person, merges partners with their union point into classes, then
 * numbers the classes breadth-first. The seeds only decide which partners may share a class; the
 * returned numbers come from the walk over the classes. patientId finds the person to start from,
 * and generationOf reads the result.
 */
#include "document/generations.h"

#include <algorithm>
#include <deque>
#include <numeric>

#include "document/queries.h"

namespace genogram::document {

std::optional<std::string> patientId(const std::vector<NodePtr>& nodes) {
    for (const auto& n : nodes) {
        if (const auto* p = n->person(); p != nullptr && p->metadata.isPatient)
            return p->id;
    }
    return std::nullopt;
}

// An id without a number gives 0, which is also the row of the index person, so the result alone
// can't tell the two apart.
int generationOf(const Generations& generations, std::string_view id) {
    const auto it = generations.find(std::string(id));
    return it == generations.end() ? 0 : it->second;
}

namespace {

// Disjoint sets over node positions. unite hangs the larger root under the smaller, so a root is
// always the smallest position of its set and doesn't depend on the order of the merges, which
// come from an unordered map.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t find(std::size_t x) {
        while (parent_[x] != x) {
            // Pointing x at its grandparent shortens later lookups without changing the root.
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void unite(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> parent_;
};

// One descent link as node positions. For a union point as source, parents holds its partners and
// may be empty; for another source it holds the source itself.
struct ChildLink {
    std::size_t child;
    std::size_t source;
    std::vector<std::size_t> parents;
};

}  // namespace

Generations assignGenerations(const std::vector<NodePtr>& nodes, const std::vector<LinkPtr>& links,
                              const std::optional<std::string>& patient) {
    const std::size_t n = nodes.size();
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(n);
    // emplace keeps the first position when an id is repeated.
    for (std::size_t i = 0; i < n; ++i)
        index.emplace(nodes[i]->id(), i);
    const NodeIndex nodeIndex(nodes);

    // Partners of every union point, and every child link with its parents.
    std::unordered_map<std::size_t, std::vector<std::size_t>> partners;
    for (const auto& l : links) {
        if (!isPartnerLink(*l))
            continue;
        const auto s = index.find(l->source);
        const auto t = index.find(l->target);
        if (s == index.end() || t == index.end())
            continue;
        if (nodes[s->second]->person() == nullptr || nodes[t->second]->unionPoint() == nullptr)
            continue;
        partners[t->second].push_back(s->second);
    }
    std::vector<ChildLink> childLinks;
    for (const auto& l : links) {
        if (!isDescentLink(*l))
            continue;
        const auto s = index.find(l->source);
        const auto t = index.find(l->target);
        if (s == index.end() || t == index.end())
            continue;
        ChildLink c{t->second, s->second, {}};
        if (nodes[s->second]->unionPoint() != nullptr) {
            // This needs the partner lists complete, hence the separate earlier pass over the
            // links.
            if (auto it = partners.find(s->second); it != partners.end())
                c.parents = it->second;
        } else {
            c.parents = {s->second};
        }
        childLinks.push_back(std::move(c));
    }

    // Seed numbers around the index person.
    std::vector<std::optional<int>> seed(n);
    std::optional<std::size_t> patientIndex;
    if (patient) {
        if (auto it = index.find(*patient); it != index.end())
            patientIndex = it->second;
    }
    // Without a known index person no seed is set, so no partners can disagree and all of them
    // join their union point below.
    if (patientIndex) {
        seed[*patientIndex] = 0;
        // Seeds settle when descent has no loop. In a loop each round would raise them again, so
        // the number of rounds is capped.
        for (std::size_t round = 0; round < n + 3; ++round) {
            bool changed = false;
            for (const auto& c : childLinks) {
                std::optional<int> highest;
                for (std::size_t p : c.parents) {
                    if (seed[p] && (!highest || *seed[p] > *highest))
                        highest = seed[p];
                }
                // A child goes below its highest-numbered parent: with parents at 0 and 2 it gets
                // 3. An existing seed is only ever raised.
                if (highest && (!seed[c.child] || *seed[c.child] < *highest + 1)) {
                    seed[c.child] = *highest + 1;
                    changed = true;
                }
                // A child at 0 puts an unseeded parent at -1. A parent that already has a seed
                // keeps it, which is how two partners can end up with different numbers.
                if (seed[c.child]) {
                    for (std::size_t p : c.parents) {
                        if (!seed[p]) {
                            seed[p] = *seed[c.child] - 1;
                            changed = true;
                        }
                    }
                }
            }
            if (!changed)
                break;
        }
    }

    // Partners share the class of their union point, unless their numbers disagree.
    UnionFind classes(n);
    for (const auto& [u, members] : partners) {
        std::vector<int> numbers;
        for (std::size_t p : members) {
            if (seed[p] && std::find(numbers.begin(), numbers.end(), *seed[p]) == numbers.end()) {
                numbers.push_back(*seed[p]);
            }
        }
        if (numbers.size() <= 1) {
            for (std::size_t p : members)
                classes.unite(u, p);
            continue;
        }
        // With partners at 0 and 2, the union point joins the one at 2 and the one at 0 stays out
        // of that class. Merging both would force two rows into one. Partners without a seed
        // follow the union point.
        std::optional<std::size_t> highest;
        for (std::size_t p : members) {
            if (seed[p] && (!highest || *seed[p] > *seed[*highest]))
                highest = p;
        }
        classes.unite(u, *highest);
        for (std::size_t p : members) {
            if (!seed[p])
                classes.unite(u, p);
        }
    }

    // Number the classes breadth-first along the child links.
    std::unordered_map<std::size_t, std::vector<std::pair<std::size_t, int>>> steps;
    for (const auto& c : childLinks) {
        const std::size_t up = classes.find(c.source);
        const std::size_t down = classes.find(c.child);
        // Each link is stored both ways so that the walk reaches parents from children too. A link
        // inside one class leads back to a class already numbered and has no effect.
        steps[up].emplace_back(down, +1);
        steps[down].emplace_back(up, -1);
    }
    std::vector<std::optional<int>> number(n);
    auto walk = [&](std::size_t start) {
        number[start] = 0;
        std::deque<std::size_t> queue{start};
        while (!queue.empty()) {
            const std::size_t c = queue.front();
            queue.pop_front();
            const auto it = steps.find(c);
            if (it == steps.end())
                continue;
            for (const auto& [next, delta] : it->second) {
                // The first number to reach a class stays, so the route with fewest links from the
                // start wins when routes disagree, and loops end.
                if (!number[next]) {
                    number[next] = *number[c] + delta;
                    queue.push_back(next);
                }
            }
        }
    };
    // The index person's class is walked first so that it gets 0; connected classes are then
    // numbered relative to it. Classes still without a number start again at 0.
    if (patientIndex)
        walk(classes.find(*patientIndex));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = classes.find(i);
        if (!number[c])
            walk(c);
    }
    Generations out;
    out.reserve(n);
    // The loop above has numbered each class root, so the dereference can't meet an empty value.
    for (std::size_t i = 0; i < n; ++i)
        out.emplace(nodes[i]->id(), *number[classes.find(i)]);
    return out;
}

}  // namespace genogram::document
