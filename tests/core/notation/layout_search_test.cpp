#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "../../../bench/generated_family.h"
#include "../document/family_fixture.h"
#include "document/document_json.h"
#include "document/kinship.h"
#include "document/union_fields.h"
#include "document/validation.h"
#include "notation/layout_compaction.h"
#include "notation/layout_crossing_reduction.h"
#include "notation/layout_search.h"

using namespace genogram;
using namespace genogram::notation;
using document::testing::Family;

namespace {

// The nodes with the positions of a placement.
std::vector<document::NodePtr> withPlacement(const std::vector<document::NodePtr>& nodes, const Placement& at) {
    std::vector<document::NodePtr> out;
    for (std::size_t i = 0; i < nodes.size(); ++i) out.push_back(document::withPosition(nodes[i], {at.x[i], at.y[i]}));
    return out;
}

std::vector<document::NodePtr> moved(const std::vector<document::NodePtr>& nodes, const std::string& id, double x) {
    std::vector<document::NodePtr> out = nodes;
    for (auto& n : out) {
        if (n->id() == id) n = document::withPosition(n, {x, document::nodePosition(*n).y});
    }
    return out;
}

double xOf(const std::vector<document::NodePtr>& nodes, const std::string& id) {
    for (const auto& n : nodes) {
        if (n->id() == id) return document::nodePosition(*n).x;
    }
    return NAN;
}

// A dense document no family looks like but the import accepts: unions
// with many partners on one side, every structural type (separated, divorced
// and engaged couples, sibling and twins lines with their slanted legs).
document::GenogramDocument denseDocument(unsigned seed, int persons, int unions, int links) {
    static constexpr const char* kCouple[] = {"mariage", "union-libre", "fiancailles", "separation", "divorce"};
    static constexpr const char* kSiblings[] = {"germain", "jumeaux", "jumeaux-mono"};
    std::mt19937 rng(seed);
    std::string text = R"({"nextId": 100000, "nodes": [)";
    for (int i = 0; i < persons; ++i) {
        text += (i > 0 ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) +
                R"(","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"identity":{"birthDate":")" +
                std::to_string(1900 + rng() % 100) + R"("},"isPatient":)" + (i == 0 ? "true" : "false") + "}}}";
    }
    for (int j = 0; j < unions; ++j) {
        text += R"(,{"id":"u)" + std::to_string(j) + R"(","type":"union","position":{"x":0,"y":0},"data":{}})";
    }
    text += R"(], "edges": [)";
    int made = 0;
    auto add = [&](const std::string& from, const std::string& to, const std::string& type, const char* handles) {
        if (made > 0) text += ",";
        text += R"({"id":"e)" + std::to_string(made++) + R"(","source":")" + from + R"(","target":")" + to + R"(")" +
                handles + R"(,"data":{"structuralType":")" + type + R"("}})";
    };
    auto person = [&] { return "p" + std::to_string(rng() % static_cast<unsigned>(persons)); };
    auto unionPoint = [&] { return "u" + std::to_string(rng() % static_cast<unsigned>(unions)); };
    while (made < links) {
        const unsigned roll = rng() % 10;
        if (roll < 4) {
            add(person(), unionPoint(), kCouple[rng() % 5],
                rng() % 2 == 0 ? R"(,"sourceHandle":"right","targetHandle":"union-left")" : "");
        } else if (roll < 7) {
            add(unionPoint(), person(), "filiation", "");
        } else {
            add(person(), person(), kSiblings[rng() % 3], "");
        }
    }
    text += "]}";
    const auto parsed = document::parseAndValidateGenogram(text);
    if (!parsed.content) throw std::runtime_error("dense document refused: " + parsed.message.value_or(""));
    return document::readDocument(*parsed.content);
}

}  // namespace

// A divorce's slashes, drawn with one partner's couple line, cut the other
// partner's line on purpose: with the partners either way round, the
// couple's own lines never count as crossing each other, in the fast count
// as in the plain one.
TEST(LayoutSearch, ADivorcedCouplesSlashesAreNoCrossing) {
    for (const char* type : {"divorce", "separation"}) {
        Family f;
        const std::string partner = f.add("conjoint", "patient");
        for (auto& l : f.doc.edges) {
            document::Link changed = *l;
            changed.data.structuralType = type;
            l = document::makeLink(std::move(changed));
        }
        const auto first = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
        const double px = xOf(first.places, "patient"), qx = xOf(first.places, partner);
        const auto u = f.unionOf(partner);
        for (const bool across : {false, true}) {
            auto places = first.places;
            if (across) {
                // The partner on the other side, the union point between them.
                places = moved(places, partner, 2 * px - qx);
                for (auto& n : places) {
                    if (n->id() == u) n = document::withPosition(n, {2 * px - xOf(first.places, u) + 36, document::nodePosition(*n).y});
                }
            }
            const auto segments = structuralSegments(places, f.doc.edges);
            EXPECT_EQ(countCrossings(segments, f.doc.edges), std::make_pair(0L, 0L)) << type << (across ? ", across" : "");
            EXPECT_EQ(countCrossings(segments, f.doc.edges, true), std::make_pair(0L, 0L)) << type;
        }
    }
}

// The fast crossing count and the plain all-pairs definition, on a
// document's first order and on the same rows shuffled: the crossings seen.
long compareCrossingCounts(const document::GenogramDocument& doc, unsigned seed) {
    const auto links = document::applyUnionFields(doc.edges);
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    std::mt19937 rng(seed);
    Order shuffled = base.order;
    for (auto& [gen, row] : shuffled) std::shuffle(row.begin(), row.end(), rng);
    long seen = 0;
    for (const Order* order : std::initializer_list<const Order*>{&base.order, &shuffled}) {
        const auto placed = withPlacement(doc.nodes, placeFromOrder(c, base, *order));
        const auto segments = structuralSegments(placed, links);
        const auto fast = countCrossings(segments, links);
        const auto plain = countCrossings(segments, links, true);
        EXPECT_EQ(fast, plain) << "seed " << seed;
        seen += plain.first + plain.second;
    }
    return seen;
}

// The fast crossing count agrees with the plain all-pairs definition on
// generated families, in their own layout and in shuffled rows full of
// crossings.
TEST(LayoutSearch, CrossingCountMatchesAllPairs) {
    long seen = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) seen += compareCrossingCounts(generated::family(20 + seed * 4, seed), seed);
    EXPECT_GT(seen, 0);  // the shuffled rows did produce crossings to compare
}

// The same on dense documents, in rows where long slanted lines cross
// thousands of others.
TEST(LayoutSearch, CrossingCountMatchesAllPairsOnDenseDocuments) {
    long seen = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const int persons = 60 + static_cast<int>(seed) * 10;
        seen += compareCrossingCounts(denseDocument(seed, persons, 12, persons * 3), seed);
    }
    EXPECT_GT(seen, 1000);
}

// On a document as dense as the import allows, where long slanted lines of
// many heights cross each other by the million, counting the crossings of
// one order would take seconds: the search stops at the first count past its
// limit, the first order is placed as is, its crossings reported as not
// counted, and the answer is the same each time.
TEST(LayoutSearch, ADocumentTooDenseToCountKeepsItsFirstOrder) {
    const auto doc = denseDocument(7, 1400, 600, 6000);
    const auto first = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    EXPECT_TRUE(std::isnan(first.measures.fil));
    EXPECT_TRUE(std::isinf(first.score));
    const auto links = document::withKinshipMarks(doc.nodes, document::applyUnionFields(doc.edges));
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    Order order = base.order;
    LayoutMoves(c, base).twinsTogether(order);  // twins side by side, whatever the order
    const auto at = placeFromOrder(c, base, order);
    for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
        ASSERT_EQ(document::nodePosition(*first.places[i]).x, at.x[i]) << doc.nodes[i]->id();
    }
    const auto again = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    EXPECT_EQ(again.ordre, first.ordre);
}

// The search reuses drawings and sorted sweep events from one candidate to
// the next; the measures it reports for its answer must be those of the same
// layout measured from scratch.
TEST(LayoutSearch, SearchMeasuresMatchAFreshMeasurement) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        auto doc = generated::family(30 + seed * 25, seed);
        const auto first = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        const auto fresh = layoutMeasures(first.places, doc.edges, previousPositions(doc.nodes));
        EXPECT_EQ(first.measures.fil, fresh.fil) << "seed " << seed;
        EXPECT_EQ(first.measures.conj, fresh.conj) << "seed " << seed;
        EXPECT_EQ(first.measures.enj, fresh.enj) << "seed " << seed;
        EXPECT_EQ(first.measures.fra, fresh.fra) << "seed " << seed;
        EXPECT_DOUBLE_EQ(first.score, layoutScore(fresh)) << "seed " << seed;
    }
}

TEST(LayoutSearch, CrossingRules) {
    // A couple line and a child line of another family crossing it; a child
    // line never counts against its own parents' couple lines.
    Family f;
    const std::string father = f.add("pere", "patient");
    const std::string mother = f.add("mere", "patient");
    const auto first = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    EXPECT_EQ(first.measures.fil + first.measures.conj, 0);
    // The patient under the far side of the mother: the child line now runs
    // under the couple but still meets only its own union's lines.
    const auto shifted = moved(first.places, "patient", xOf(first.places, mother) + 200);
    const auto m = layoutMeasures(shifted, f.doc.edges, {});
    EXPECT_EQ(m.fil + m.conj, 0);
}

TEST(LayoutSearch, StrangerBetweenPartners) {
    // [A, U1, P, U2, B] keeps the index person between its partners, where
    // they belong; [P, U1, A, U2, B] puts A between P and B.
    Family f;
    const std::string a = f.add("conjoint", "patient");
    const std::string b = f.add("conjoint", "patient");
    const auto laid = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    auto arranged = [&](double xp, double xa, double xb) {
        auto nodes = moved(laid.places, "patient", xp);
        nodes = moved(nodes, a, xa);
        return moved(nodes, b, xb);
    };
    const auto good = layoutMeasures(arranged(0, -200, 200), f.doc.edges, {});
    const auto bad = layoutMeasures(arranged(-200, 0, 200), f.doc.edges, {});
    EXPECT_LT(good.enj, bad.enj);
    EXPECT_EQ(bad.enj, 1);
}

TEST(LayoutSearch, SwappedNeighboursCostThree) {
    Family f;
    const std::string brother = f.add("frere", "patient");
    const auto laid = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    const auto previous = previousPositions(laid.places);
    const double xp = xOf(laid.places, "patient"), xb = xOf(laid.places, brother);
    const auto same = layoutMeasures(laid.places, f.doc.edges, previous);
    const auto swapped = layoutMeasures(moved(moved(laid.places, "patient", xb), brother, xp), f.doc.edges, previous);
    EXPECT_EQ(same.inv, 0);
    EXPECT_EQ(swapped.inv, 1);
    EXPECT_DOUBLE_EQ(layoutScore(swapped) - layoutScore(same), 3);
}

// Persons that stood at the same x before never count as swapped between
// themselves, in whichever order they stand now; the others still do.
TEST(LayoutSearch, EqualPreviousPlacesNeverCountAsSwapped) {
    Family f;
    const std::string b1 = f.add("frere", "patient");
    const std::string b2 = f.add("frere", "patient");
    const auto laid = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    const double y = document::nodePosition(*laid.places.front()).y;
    PreviousPositions previous;
    for (const auto& n : laid.places) {
        if (n->person() != nullptr) previous[n->id()] = {100, document::nodePosition(*n).y};
    }
    previous["patient"] = {0, y};
    for (const auto& [x1, x2] : {std::pair{300.0, 200.0}, std::pair{200.0, 300.0}}) {
        const auto nodes = moved(moved(moved(laid.places, "patient", 400), b1, x1), b2, x2);
        EXPECT_EQ(layoutMeasures(nodes, f.doc.edges, previous).inv, 2) << x1 << " " << x2;
    }
}

TEST(LayoutSearch, ScoreWeights) {
    LayoutMeasures m{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(layoutScore(m), 3 * (1 + 2) + 3 + 2 * 4 + 5 + 2 * 6 + 3 * 7);
}

TEST(LayoutSearch, BlockSwapBudget) {
    // More than 120 persons: at most 6 block swaps; otherwise up to 20.
    for (const std::size_t size : {60u, 121u, 160u}) {
        const auto doc = generated::family(size, 3);
        const auto c = makeLayoutContext(doc.nodes, doc.edges);
        const auto r = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        // The deep search runs once or twice (with and without the couple flip).
        const int cap = c.personCount > 120 ? 6 : 20;
        EXPECT_LE(r.blockSwaps, 2 * cap) << size;
    }
}

TEST(LayoutSearch, StoredOrderIsKeptUnlessClearlyWorse) {
    Family f;
    const std::string partner = f.add("conjoint", "patient");
    f.add("enfant", "patient", {.birthDate = "2010"});
    f.add("enfant", "patient", {.birthDate = "2012"});
    auto first = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    f.doc.nodes = first.places;
    f.doc.ordreDisposition = first.ordre;
    // A new child: the stored rows keep their order, the child goes to the end of its row.
    const std::string late = f.add("enfant", "patient", {.birthDate = "2000"});
    const auto again = layoutDiagram(f.doc.nodes, f.doc.edges, f.doc.ordreDisposition);
    std::vector<std::string> row1;
    for (const auto& [gen, ids] : again.ordre) {
        if (gen == "1") row1 = ids;
    }
    std::vector<std::string> stored1;
    for (const auto& [gen, ids] : *f.doc.ordreDisposition) {
        if (gen == "1") stored1 = ids;
    }
    ASSERT_FALSE(row1.empty());
    // Either the stored order with the newcomer last, or a search result at least 1 better.
    const bool keptStored =
        std::equal(stored1.begin(), stored1.end(), row1.begin()) && row1.back() == late;
    if (!keptStored) {
        const auto c = makeLayoutContext(f.doc.nodes, f.doc.edges);
        const auto base = initialOrder(c);
        Order storedOrder = base.order;
        for (auto& [gen, row] : storedOrder) {
            for (const auto& [g, ids] : *f.doc.ordreDisposition) {
                if (g != std::to_string(gen)) continue;
                std::stable_sort(row.begin(), row.end(), [&](int x, int y) {
                    auto rank = [&](int i) {
                        const auto it = std::find(ids.begin(), ids.end(), c.ids[static_cast<std::size_t>(i)]);
                        return it - ids.begin();
                    };
                    return rank(x) < rank(y);
                });
            }
        }
        const auto placed = withPlacement(f.doc.nodes, placeFromOrder(c, base, storedOrder));
        const double storedScore = layoutScore(layoutMeasures(placed, f.doc.edges, previousPositions(f.doc.nodes)));
        EXPECT_LE(again.score, storedScore - 1);
    }
    (void)partner;
}

TEST(LayoutSearch, SameInputSameOutputAndNoOverlap) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        auto doc = generated::family(40 + seed * 10, seed);
        generated::pinSome(doc, seed);
        const auto a = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        const auto b = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        EXPECT_EQ(a.ordre, b.ordre);
        // The two searches run on two threads, and the first to end measures
        // ahead for the other: the search must still go exactly the same way.
        EXPECT_EQ(a.evaluations, b.evaluations) << "seed " << seed;
        EXPECT_EQ(a.score, b.score) << "seed " << seed;
        std::map<double, std::vector<double>> rows;
        for (std::size_t i = 0; i < a.places.size(); ++i) {
            ASSERT_EQ(a.places[i]->id(), b.places[i]->id());
            const auto* p = a.places[i]->person();
            if (p == nullptr) continue;
            EXPECT_EQ(p->position.x, b.places[i]->person()->position.x);
            ASSERT_TRUE(std::isfinite(p->position.x));
            if (!p->metadata.pinned) rows[p->position.y].push_back(p->position.x);
        }
        for (auto& [y, xs] : rows) {
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 1; k < xs.size(); ++k) {
                EXPECT_GE(xs[k] - xs[k - 1], 60) << "seed " << seed << " row " << y;
            }
        }
        // The layout after a change: positions and stored order of the last one.
        const auto c = layoutDiagram(a.places, doc.edges, a.ordre);
        const auto d = layoutDiagram(a.places, doc.edges, a.ordre);
        EXPECT_EQ(c.ordre, d.ordre) << "seed " << seed;
        EXPECT_EQ(c.evaluations, d.evaluations) << "seed " << seed;
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(document::nodePosition(*c.places[i]).x, document::nodePosition(*d.places[i]).x) << "seed " << seed;
        }
    }
}

TEST(LayoutSearch, EmptyRecord) {
    const auto r = layoutDiagram({}, {}, std::nullopt);
    EXPECT_TRUE(r.places.empty());
    EXPECT_TRUE(r.ordre.empty());
}

// A descent chain as deep as an import allows: the walk must neither run out
// of stack nor take long, and every generation gets its own row.
TEST(LayoutSearch, DeepDescentChain) {
    Family f;
    std::string last = "patient";
    for (int i = 0; i < 999; ++i) last = f.add("enfant", last);
    const auto r = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    for (const auto& n : r.places) {
        if (n->id() == last) {
            EXPECT_EQ(n->person()->position.y, 999 * 230);
        }
    }
}

// A stored order that differs from the initial one wins unless the search is
// at least 1 better: two children stored in the other order stay that way.
// They are twins, born the same year, so no order of births decides.
TEST(LayoutSearch, StoredOrderWinsTies) {
    Family f;
    f.add("conjoint", "patient");
    const std::string first = f.add("enfant", "patient", {.birthDate = "2010"});
    const std::string second = f.add("enfant", "patient", {.birthDate = "2010"});
    auto xOfIn = [](const LayoutResult& r, const std::string& id) { return xOf(r.places, id); };
    const auto fresh = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    std::vector<std::string> row;
    for (const auto& [gen, ids] : fresh.ordre) {
        if (gen == "1") row = ids;
    }
    ASSERT_EQ(row.size(), 2u);
    const bool firstLeft = xOfIn(fresh, first) < xOfIn(fresh, second);
    const std::vector<document::RowOrder> stored{{"1", {row[1], row[0]}}};
    const auto kept = layoutDiagram(f.doc.nodes, f.doc.edges, stored);
    for (const auto& [gen, ids] : kept.ordre) {
        if (gen == "1") {
            EXPECT_EQ(ids, (std::vector<std::string>{row[1], row[0]}));
        }
    }
    EXPECT_EQ(xOfIn(kept, first) < xOfIn(kept, second), !firstLeft);
}

// After a layout, a few persons pinned a little aside: the next layout pushes
// the others past them without letting any two unpinned persons overlap (this
// family had two siblings pushed 50 apart across a pinned cousin).
TEST(LayoutSearch, PushedPastAPinnedPersonKeepsDistances) {
    auto doc = generated::family(1000, 3);
    const auto first = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    doc.nodes = first.places;
    doc.ordreDisposition = first.ordre;
    generated::pinSome(doc, 3);
    const auto again = layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
    std::map<double, std::vector<double>> rows;
    for (const auto& n : again.places) {
        if (const auto* p = n->person(); p != nullptr && !p->metadata.pinned) rows[p->position.y].push_back(p->position.x);
    }
    for (auto& [y, xs] : rows) {
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k] - xs[k - 1], 60) << "row " << y;
    }
}

// The layered crossing reduction only reorders: each row keeps its nodes,
// pinned persons and units mixing both sides keep their places, the
// children of one parent source keep their birth order, and on generated
// families it reaches orders with fewer crossings than it started from.
namespace {

// A generated family with its layout context and initial order.
struct Generated {
    Generated(std::size_t persons, unsigned seed, bool pinned = false, bool undated = false)
        : doc(family(persons, seed, pinned, undated)), links(document::applyUnionFields(doc.edges)),
          c(makeLayoutContext(doc.nodes, links)), base(initialOrder(c)) {}
    static document::GenogramDocument family(std::size_t persons, unsigned seed, bool pinned, bool undated) {
        auto doc = generated::family(persons, seed);
        if (pinned) generated::pinSome(doc, seed);
        if (undated) {
            for (auto& n : doc.nodes) {
                if (const auto* person = n->person()) {
                    document::PersonNode p = *person;
                    p.metadata.identity.birthDate.clear();
                    n = document::makeNode(std::move(p));
                }
            }
        }
        return doc;
    }
    document::GenogramDocument doc;
    std::vector<document::LinkPtr> links;
    LayoutContext c;
    InitialOrder base;
};

// The pinned persons of a row, in its order.
std::vector<int> pinnedOf(const LayoutContext& c, const std::vector<int>& row) {
    std::vector<int> out;
    for (int node : row) {
        if (c.pinned[static_cast<std::size_t>(node)]) out.push_back(node);
    }
    return out;
}

}  // namespace

// Both kinds of sweeps (with and without chained families), on families
// with and without pinned persons; runs 24 and 25 are large records, where
// families joined by a couple are exchanged as one block; the last four have
// no birth dates, so their siblings may change order (the rows must still
// hold the same nodes, pinned persons in their order).
TEST(LayoutSearch, CrossingReductionReordersWithinTheRules) {
    long before = 0, after = 0;
    int pinnedSeen = 0;
    for (unsigned run = 0; run < 30; ++run) {
        const unsigned seed = run / 2 + 1;
        const bool chains = run % 2 == 1;
        const bool large = run == 24 || run == 25;
        const bool undated = run >= 26;
        const Generated g(large ? 420 : 40 + seed * 10, seed, large ? run == 25 : seed % 3 == 0, undated);
        const auto& [doc, links, c, base] = g;
        for (char p : c.pinned) pinnedSeen += p;
        std::vector<std::optional<Placement>> placements;
        const auto orders = crossingReductionOrders(c, base, base.order, 3, chains, &placements);
        // The placements handed back with the orders are theirs, as placed afresh.
        ASSERT_EQ(placements.size(), orders.size());
        for (std::size_t k = 0; k < orders.size(); ++k) {
            if (!placements[k]) continue;
            const Placement fresh = placeFromOrder(c, base, orders[k]);
            EXPECT_EQ(placements[k]->x, fresh.x) << "seed " << seed << " order " << k;
            EXPECT_EQ(placements[k]->y, fresh.y) << "seed " << seed << " order " << k;
        }
        EXPECT_EQ(crossingReductionOrders(c, base, base.order, 3, chains), orders);
        auto crossings = [&](const Order& order) {
            const auto placed = withPlacement(doc.nodes, placeFromOrder(c, base, order));
            const auto n = countCrossings(structuralSegments(placed, links), links);
            return n.first + n.second;
        };
        const long start = crossings(base.order);
        long best = start;
        for (const auto& order : orders) {
            ASSERT_EQ(order.size(), base.order.size());
            for (const auto& [gen, row] : base.order) {
                const auto& next = order.at(gen);
                auto a = row, b = next;
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                ASSERT_EQ(a, b) << "seed " << seed << " row " << gen;
                // Families holding a pinned person keep their places among
                // the row's families: the pinned keep their order.
                EXPECT_EQ(pinnedOf(c, next), pinnedOf(c, row)) << "seed " << seed << " chains " << chains;
                // Siblings (all dated here): the relative order of each
                // source's children is kept, for those not married to someone whose parents are
                // drawn too (such a couple goes with one of its two families).
                auto marriedAcross = [&](int person) {
                    for (int u : c.unionsByPerson[static_cast<std::size_t>(person)]) {
                        for (int partner : c.parentsByUnion[static_cast<std::size_t>(u)]) {
                            if (partner != person && c.parentSource[static_cast<std::size_t>(partner)] >= 0) return true;
                        }
                    }
                    return false;
                };
                std::map<int, std::vector<int>> was, now;
                for (const auto* r : {&row, &next}) {
                    for (int node : *r) {
                        const auto u = static_cast<std::size_t>(node);
                        if (c.isPerson[u] && !marriedAcross(node)) (r == &row ? was : now)[c.parentSource[u]].push_back(node);
                    }
                }
                for (const auto& [source, children] : was) {
                    if (source >= 0 && !undated) {
                        EXPECT_EQ(now[source], children) << "seed " << seed << " source " << source;
                    }
                }
            }
            best = std::min(best, crossings(order));
        }
        before += start;
        after += best;
    }
    EXPECT_GT(pinnedSeen, 0);
    EXPECT_LT(after, before);
}

// The whole layout of families small enough for the crossing reduction to be
// restarted from orders with family blocks exchanged at random: whatever
// order wins, each row holds its nodes and its pinned persons in their
// order.
TEST(LayoutSearch, RestartedReductionsKeepRowsAndPinnedPersons) {
    int pinnedSeen = 0;
    const int sizes[] = {40, 50, 60, 70, 80, 90, 100, 110, 170, 240};
    for (unsigned seed = 1; seed <= std::size(sizes); ++seed) {
        const Generated g(sizes[seed - 1], seed + 20, seed % 2 == 0);
        const auto& [doc, links, c, base] = g;
        const auto result = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        std::map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < c.ids.size(); ++i) index.emplace(c.ids[i], i);
        for (const auto& [gen, row] : base.order) {
            const auto stored = std::find_if(result.ordre.begin(), result.ordre.end(),
                                             [&](const auto& r) { return r.first == std::to_string(gen); });
            ASSERT_NE(stored, result.ordre.end()) << "seed " << seed << " row " << gen;
            std::vector<int> next;
            for (const auto& id : stored->second) next.push_back(static_cast<int>(index.at(id)));
            auto a = row, b = next;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "seed " << seed << " row " << gen;
            // The pinned persons (who keep their places) keep their order.
            pinnedSeen += static_cast<int>(pinnedOf(c, row).size());
            EXPECT_EQ(pinnedOf(c, next), pinnedOf(c, row)) << "seed " << seed << " row " << gen;
        }
    }
    EXPECT_GT(pinnedSeen, 0);
}

// Everything the layout tries beyond the search of reorderings (compacted
// drawings, layered crossing reductions and their restarts, the narrowing)
// only ever replaces a layout by a better one: the full layout is never
// worse than that search alone, by the score with the siblings out of their
// order of births. On a layout again from the stored order, the stored order
// may be kept where the search alone beats it by less than 1.
TEST(LayoutSearch, NeverWorseThanTheSearchOfReorderingsAlone) {
    const int sizes[] = {8, 10, 12, 14, 16, 20, 24, 30, 45, 60, 80, 100, 130, 170, 220};
    double fullTotal = 0, aloneTotal = 0;
    for (unsigned seed = 1; seed <= std::size(sizes); ++seed) {
        auto doc = generated::family(static_cast<std::size_t>(sizes[seed - 1]), seed + 40);
        if (seed % 3 == 0) generated::pinSome(doc, seed);
        const auto full = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        const auto alone = layoutDiagram(doc.nodes, doc.edges, std::nullopt, LayoutReach::reorderingsOnly);
        const double f = full.rank;
        const double a = alone.rank;
        EXPECT_LE(f, a) << "seed " << seed;
        fullTotal += f;
        aloneTotal += a;
        // Again, from the full layout's places and order.
        const auto fullAgain = layoutDiagram(full.places, doc.edges, full.ordre);
        const auto aloneAgain = layoutDiagram(full.places, doc.edges, full.ordre, LayoutReach::reorderingsOnly);
        EXPECT_LT(fullAgain.rank, aloneAgain.rank + 1)
            << "seed " << seed;
    }
    // And the rest is not idle: it wins by far over these families.
    EXPECT_LT(fullTotal, 0.9 * aloneTotal);
}

// A row of siblings reads as their order of births, oldest on the left, on
// either side of the index person. The first order puts dated siblings in
// that order only where they are drawn as their parents' children; a sibling
// drawn before (somebody who married in, reached from the partner) has the
// others after them, whatever their ages. The move that puts each family's
// units in their order of births keeps every row's nodes and the pinned
// persons' places, and leaves no more dated siblings out of order than it
// found (fewer in all).
TEST(LayoutSearch, TheBirthOrderMoveKeepsRowsAndPinnedPersons) {
    int before = 0, after = 0;
    for (const auto& [persons, seed] : std::initializer_list<std::pair<std::size_t, unsigned>>{
             {50, 1}, {50, 2}, {50, 5}, {60, 5}, {80, 25}, {80, 26}, {120, 3}, {200, 1}, {200, 4}}) {
        const Generated g(persons, seed, seed % 2 == 0);
        const auto& [doc, links, c, base] = g;
        const Order moved = LayoutMoves(c, base).birthOrder(base.order);
        for (const auto& [gen, row] : base.order) {
            const auto& next = moved.at(gen);
            auto a = row, b = next;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << persons << " persons, seed " << seed << ", row " << gen;
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (c.pinned[static_cast<std::size_t>(row[i])]) {
                    EXPECT_EQ(next[i], row[i]) << "pinned, seed " << seed;
                }
            }
        }
        const int first = birthOrderBreaks(c, placeFromOrder(c, base, base.order).x);
        const int now = birthOrderBreaks(c, placeFromOrder(c, base, moved).x);
        EXPECT_LE(now, first) << persons << " persons, seed " << seed;
        before += first;
        after += now;
    }
    EXPECT_LT(after, before);
}

// The mother's siblings, as a clinician adds them: each stands on her side
// of the mother by age. An older sister used to come after her, being drawn
// when the mother's parents were; a youngest brother without a partner was
// set on the far side of his married siblings, left of them all.
TEST(LayoutSearch, TheMothersSiblingsStandInTheirOrderOfBirths) {
    struct Sibling {
        const char* kind;
        const char* born;
        bool married;
    };
    const std::vector<std::vector<Sibling>> cases = {
        {{"soeur", "1945", false}, {"frere", "1955", false}},                          // an older sister
        {{"frere", "1952", true}, {"frere", "1960", false}},                           // a youngest brother alone
        {{"soeur", "1945", true}, {"frere", "1952", true}, {"frere", "1960", false}},  // both
    };
    for (const auto& siblings : cases) {
        Family f;
        f.add("pere", "patient", {.birthDate = "1948"});
        const std::string mother = f.add("mere", "patient", {.birthDate = "1950"});
        std::vector<std::pair<std::string, std::string>> born{{mother, "1950"}};
        for (const auto& s : siblings) {
            const std::string id = f.add(s.kind, mother, {.birthDate = s.born});
            if (s.married) f.add("conjoint", id);
            born.emplace_back(id, s.born);
        }
        const auto r = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
        std::sort(born.begin(), born.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (std::size_t i = 1; i < born.size(); ++i) {
            EXPECT_LT(xOf(r.places, born[i - 1].first), xOf(r.places, born[i].first))
                << born[i - 1].second << " and " << born[i].second << ", case of " << siblings.size() << " siblings";
        }
    }
}

// Siblings born 1950 and 1960 drawn the wrong way round by a stored order
// (the dates were mended since): the search puts them back in their order
// of births, though the stored order scores as well.
TEST(LayoutSearch, AStoredOrderAgainstTheBirthsGivesWay) {
    Family f;
    const std::string older = f.add("enfant", "patient", {.birthDate = "1950"});
    const std::string younger = f.add("enfant", "patient", {.birthDate = "1960"});
    const auto first = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
    ASSERT_LT(xOf(first.places, older), xOf(first.places, younger));
    // The same places and order with the two dates exchanged.
    std::vector<document::NodePtr> mended = first.places;
    for (auto& n : mended) {
        const auto* person = n->person();
        if (person == nullptr || (n->id() != older && n->id() != younger)) continue;
        document::PersonNode p = *person;
        p.metadata.identity.birthDate = n->id() == older ? "1960" : "1950";
        n = document::makeNode(std::move(p));
    }
    const auto again = layoutDiagram(mended, f.doc.edges, first.ordre);
    EXPECT_GT(xOf(again.places, older), xOf(again.places, younger));
}

// A record from its persons (ids), unions (id and partners) and children
// (union, child); the first person is the index person.
document::GenogramDocument familyOf(const std::vector<std::string>& persons,
                                    const std::vector<std::pair<std::string, std::vector<std::string>>>& unions,
                                    const std::vector<std::pair<std::string, std::string>>& children) {
    std::string text = R"({"nextId": 1000, "nodes": [)";
    std::string sep;
    for (const auto& p : persons) {
        text += sep + R"({"id":")" + p + R"(","type":"genogram","position":{"x":0,"y":0},"data":{"metadata":{"identity":{},"isPatient":)" +
                (sep.empty() ? "true" : "false") + "}}}";
        sep = ",";
    }
    for (const auto& [u, partners] : unions) {
        text += sep + R"({"id":")" + u + R"(","type":"union","position":{"x":0,"y":0},"data":{}})";
    }
    text += R"(], "edges": [)";
    int made = 0;
    auto add = [&](const std::string& from, const std::string& to, const char* type, const char* handles) {
        text += made > 0 ? "," : "";
        text += R"({"id":"e)" + std::to_string(made++) + R"(","source":")" + from + R"(","target":")" + to + R"(")" +
                handles + R"(,"data":{"structuralType":")" + type + R"("}})";
    };
    for (const auto& [u, partners] : unions) {
        for (std::size_t k = 0; k < partners.size(); ++k) {
            add(partners[k], u, "mariage",
                k == 0 ? R"(,"sourceHandle":"right","targetHandle":"union-left")"
                       : R"(,"sourceHandle":"left","targetHandle":"union-right")");
        }
    }
    for (const auto& [u, child] : children) add(u, child, "filiation", "");
    text += "]}";
    const auto parsed = document::parseAndValidateGenogram(text);
    if (!parsed.content) throw std::runtime_error("family refused: " + parsed.message.value_or(""));
    return document::readDocument(*parsed.content);
}

// The parents of somebody who married in can be reached by the first walk
// only after everyone else (here E's, whose marriage is found while the walk
// finishes a remarriage's children), and then form a tree of their own at
// the end of their row. The crossing reduction brings them back above their
// daughter, among the other families of the row.
TEST(LayoutSearch, CrossingReductionBringsInLawsParentsAboveTheirChild) {
    // Two sibling rows: Y0, Y1, Y2 (children of q1 and q2) and S, W1, W2
    // (of r1 and r2). S marries Y2, then has D with T; D marries E, whose
    // parents are p7 and p8.
    const std::vector<std::string> persons = {"K0", "q1", "q2", "r1", "r2", "Y0", "Z0", "Y1", "Z1", "Y2", "S",
                                              "T",  "W1", "M1", "W2", "M2", "K1", "L1", "L2", "D",  "E",  "p7", "p8"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> unions = {
        {"x1", {"q1", "q2"}}, {"x2", {"r1", "r2"}}, {"v0", {"Y0", "Z0"}}, {"v1", {"Y1", "Z1"}}, {"u2", {"Y2", "S"}},
        {"u4", {"S", "T"}},   {"m1", {"W1", "M1"}}, {"m2", {"W2", "M2"}}, {"u5", {"D", "E"}},   {"u6", {"p7", "p8"}}};
    const std::vector<std::pair<std::string, std::string>> children = {
        {"x1", "Y0"}, {"x1", "Y1"}, {"x1", "Y2"}, {"x2", "S"},  {"x2", "W1"}, {"x2", "W2"}, {"v0", "K0"},
        {"v1", "K1"}, {"m1", "L1"}, {"m2", "L2"}, {"u4", "D"},  {"u6", "E"}};
    const auto doc = familyOf(persons, unions, children);
    const auto links = document::applyUnionFields(doc.edges);
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    const int u6 = c.indexOf("u6"), e = c.indexOf("E");
    ASSERT_NE(base.rootOf[static_cast<std::size_t>(u6)], base.rootOf[static_cast<std::size_t>(c.indexOf("u1"))]);
    const auto& first = base.order.at(c.generation[static_cast<std::size_t>(u6)]);
    ASSERT_EQ(first[first.size() - 2], u6) << "the in-laws start at the end of their row";
    const auto orders = crossingReductionOrders(c, base, base.order, 3);
    ASSERT_FALSE(orders.empty());
    auto distance = [&](const Order& order) {
        const Placement at = placeFromOrder(c, base, order);
        return std::abs(at.x[static_cast<std::size_t>(u6)] + 12 - at.x[static_cast<std::size_t>(e)] - 30);
    };
    // One of the orders it offers the search has them there.
    double nearest = distance(base.order);
    for (const auto& order : orders) {
        const auto& row = order.at(c.generation[static_cast<std::size_t>(u6)]);
        if (row[row.size() - 2] != u6) nearest = std::min(nearest, distance(order));
    }
    EXPECT_LT(nearest, distance(base.order) / 2);
}

// Two sibling rows joined by a couple (A0 of one family married to B2 of
// the other): with chained families the couple stands between the two rows,
// each partner on the side of their own brothers and sisters, and no
// stranger splits a sibling row.
TEST(LayoutSearch, ChainedFamiliesStandEitherSideOfTheirCouple) {
    const std::vector<std::string> persons = {"K", "q1", "q2", "r1", "r2", "A0", "A1", "A2", "W", "B0", "B1", "B2"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> unions = {
        {"x1", {"q1", "q2"}}, {"x2", {"r1", "r2"}}, {"m", {"A0", "B2"}}, {"w", {"A1", "W"}}};
    const std::vector<std::pair<std::string, std::string>> children = {
        {"x1", "A0"}, {"x1", "A1"}, {"x1", "A2"}, {"x2", "B0"}, {"x2", "B1"}, {"x2", "B2"}, {"w", "K"}};
    const auto doc = familyOf(persons, unions, children);
    const auto links = document::applyUnionFields(doc.edges);
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    const auto orders = crossingReductionOrders(c, base, base.order, 3, true);
    ASSERT_FALSE(orders.empty());
    const auto& row = orders.front().at(c.generation[static_cast<std::size_t>(c.indexOf("A0"))]);
    std::string text;
    for (int node : row) {
        const auto& id = c.ids[static_cast<std::size_t>(node)];
        if (id.front() == 'A' || id.front() == 'B' || id == "m") text += id.substr(0, 1);
    }
    // Read left to right, or right to left when the B row came first.
    if (text.front() == 'B') std::reverse(text.begin(), text.end());
    EXPECT_EQ(text, "AAAmBBB");
}

// Siblings A and B, each with a child; the children are pinned the other
// way round (B's child on the left). Going up, siblings of unknown birth
// order follow their children; dated siblings keep the order of their births.
TEST(LayoutSearch, UndatedSiblingsFollowTheirChildren) {
    for (const bool dated : {false, true}) {
        auto doc = familyOf({"KA", "q1", "q2", "A", "X", "B", "Y", "KB"},
                            {{"x1", {"q1", "q2"}}, {"u1", {"A", "X"}}, {"u2", {"B", "Y"}}},
                            {{"x1", "A"}, {"x1", "B"}, {"u1", "KA"}, {"u2", "KB"}});
        for (auto& n : doc.nodes) {
            const auto* person = n->person();
            if (person == nullptr) continue;
            document::PersonNode p = *person;
            if (p.id == "KA" || p.id == "KB") {
                p.metadata.pinned = true;
                p.position = {p.id == "KA" ? 400.0 : 0.0, 0};
            }
            if (dated && (p.id == "A" || p.id == "B")) p.metadata.identity.birthDate = p.id == "A" ? "1950" : "1952";
            n = document::makeNode(std::move(p));
        }
        const auto links = document::applyUnionFields(doc.edges);
        const auto c = makeLayoutContext(doc.nodes, links);
        const auto base = initialOrder(c);
        const int a = c.indexOf("A"), b = c.indexOf("B");
        const int gen = c.generation[static_cast<std::size_t>(a)];
        auto bFirst = [&](const Order& order) {
            const auto& row = order.at(gen);
            return std::find(row.begin(), row.end(), b) < std::find(row.begin(), row.end(), a);
        };
        ASSERT_FALSE(bFirst(base.order));
        bool turned = false;
        for (const bool chains : {false, true}) {
            for (const auto& order : crossingReductionOrders(c, base, base.order, 3, chains)) turned = turned || bFirst(order);
        }
        EXPECT_EQ(turned, !dated) << (dated ? "dated" : "undated");
    }
}

// A second marriage standing at the far end of its row, beyond a stranger
// couple: the crossing reduction brings it beside the remarried person.
TEST(LayoutSearch, ASecondMarriageComesBesideItsPartner) {
    const auto doc = familyOf({"K", "A", "X", "B", "S1", "S2"},
                              {{"u1", {"A", "X"}}, {"u3", {"S1", "S2"}}, {"u2", {"A", "B"}}}, {{"u1", "K"}});
    const auto links = document::applyUnionFields(doc.edges);
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    auto ids = [&](std::initializer_list<const char*> names) {
        std::vector<int> out;
        for (const char* name : names) out.push_back(c.indexOf(name));
        return out;
    };
    const int gen = c.generation[static_cast<std::size_t>(c.indexOf("A"))];
    Order start = base.order;
    start[gen] = ids({"A", "u1", "X", "S1", "u3", "S2", "u2", "B"});
    for (const bool chains : {false, true}) {
        const auto orders = crossingReductionOrders(c, base, start, 3, chains);
        ASSERT_FALSE(orders.empty());
        for (const auto& order : orders) {
            std::string text;
            for (int node : order.at(gen)) text += c.ids[static_cast<std::size_t>(node)] + " ";
            EXPECT_NE(text.find("B u2 A u1 X"), std::string::npos) << text;
        }
    }
}

TEST(LayoutCompaction, OrderedLeastSquares) {
    struct Case {
        std::vector<double> target, weight, gap, expected;
    };
    const Case cases[] = {
        {{0, 500}, {1, 1}, {130}, {0, 500}},              // room enough: each at its target
        {{0, 0}, {1, 1}, {130}, {-65, 65}},                // both want 0: centred on it
        {{0, 0, 0}, {1, 1, 1}, {130, 130}, {-130, 0, 130}},  // siblings centred under their parents
        {{0, 0}, {3, 1}, {100}, {-25, 75}},                // the heavier moves less
        {{100, 0, 300}, {1, 1, 1}, {60, 60}, {20, 80, 300}},  // only the violators pooled
    };
    for (const auto& k : cases) {
        const auto x = orderedLeastSquares(k.target, k.weight, k.gap);
        ASSERT_EQ(x.size(), k.expected.size());
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], k.expected[i], 1e-9) << i;
    }
    // Held within bounds: the first no further left, the last no further right.
    const Case bounded[] = {
        {{-500, 0}, {1, 1}, {130}, {-100, 30}},  // first held at −100
        {{0, 900}, {1, 1}, {130}, {0, 400}},     // last held at 400
    };
    for (const auto& k : bounded) {
        const auto x = orderedLeastSquares(k.target, k.weight, k.gap, std::pair{-100.0, 400.0});
        ASSERT_EQ(x.size(), k.expected.size());
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], k.expected[i], 1e-9) << i;
    }
}

// A compacted drawing keeps every row's order, every gap the rules ask for,
// every union point between its partners, leaves no wide empty strip, and
// comes out the same each time.
namespace {

// Each row keeps its order from one placement to the other, and no two
// neighbours come closer than the minimum gap unless they already stood
// closer.
void expectRowsKeepOrderAndGaps(const LayoutContext& c, const InitialOrder& base, const Placement& placed,
                                const Placement& narrow, unsigned seed) {
    auto related = [&](int a, int b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        return base.rootOf[ua] == base.rootOf[ub] || (c.parentSource[ua] >= 0 && c.parentSource[ua] == c.parentSource[ub]);
    };
    auto byX = [](const Placement& at) {
        return [&at](int a, int b) {
            const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
            return at.x[ua] < at.x[ub] || (at.x[ua] == at.x[ub] && a < b);
        };
    };
    for (const auto& [gen, row] : base.order) {
        std::vector<int> was;
        for (int i : row) {
            if (!std::isnan(placed.x[static_cast<std::size_t>(i)])) was.push_back(i);
        }
        std::vector<int> now = was;
        std::sort(was.begin(), was.end(), byX(placed));
        std::sort(now.begin(), now.end(), byX(narrow));
        EXPECT_EQ(was, now) << "seed " << seed << " row " << gen;
        for (std::size_t i = 1; i < now.size(); ++i) {
            const int a = now[i - 1], b = now[i];
            const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
            const double rule = minimumGap(c.isUnion[ua], c.isUnion[ub], related(a, b));
            const double had = placed.x[ub] - placed.x[ua];
            EXPECT_GE(narrow.x[ub] - narrow.x[ua], std::min(rule, had) - 1e-6) << "seed " << seed;
        }
    }
}

}  // namespace

TEST(LayoutCompaction, KeepsOrderGapsAndCouples) {
    double before = 0, after = 0;
    int stripsSeen = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Generated g(40 + seed * 12, seed);
        const auto& [doc, links, c, base] = g;
        const Placement placed = placeFromOrder(c, base, base.order);
        const Compaction how = std::array{Compaction::held, Compaction::free, Compaction::overChildren}[seed % 3];
        const Placement narrow = compactPlacement(c, base, base.order, placed, how);
        EXPECT_EQ(compactPlacement(c, base, base.order, placed, how).x, narrow.x);
        expectRowsKeepOrderAndGaps(c, base, placed, narrow, seed);
        for (const auto& [gen, row] : base.order) {
            for (int u : row) {
                if (!c.isUnion[static_cast<std::size_t>(u)]) continue;
                for (int p : c.parentsByUnion[static_cast<std::size_t>(u)]) {
                    if (c.generation[static_cast<std::size_t>(p)] != gen) continue;
                    const double side = placed.x[static_cast<std::size_t>(p)] - placed.x[static_cast<std::size_t>(u)];
                    const double still = narrow.x[static_cast<std::size_t>(p)] - narrow.x[static_cast<std::size_t>(u)];
                    // A couple moves as one, or only draws closer where an
                    // empty strip of the drawing ran between them.
                    EXPECT_EQ(still > 0, side > 0) << "seed " << seed;
                    EXPECT_LE(std::abs(still), std::abs(side) + 1e-6) << "seed " << seed;
                }
            }
        }
        auto width = [&](const Placement& at) {
            double lo = 1e18, hi = -1e18;
            for (std::size_t i = 0; i < at.x.size(); ++i) {
                if (c.isPerson[i] && !std::isnan(at.x[i])) {
                    lo = std::min(lo, at.x[i]);
                    hi = std::max(hi, at.x[i]);
                }
            }
            return hi - lo;
        };
        before += width(placed);
        after += width(narrow);
        // No strip of the drawing's width without a node is left wider than
        // the widest minimum gap.
        auto widestStrip = [&](const Placement& at) {
            std::vector<std::pair<double, double>> extents;
            for (std::size_t i = 0; i < at.x.size(); ++i) {
                if (!std::isnan(at.x[i])) extents.emplace_back(at.x[i], at.x[i] + (c.isUnion[i] ? 24 : 60));
            }
            std::sort(extents.begin(), extents.end());
            double widest = 0, reach = extents.front().second;
            for (const auto& [left, right] : extents) {
                widest = std::max(widest, left - reach);
                reach = std::max(reach, right);
            }
            return widest;
        };
        stripsSeen += widestStrip(placed) > 240 ? 1 : 0;
        EXPECT_LE(widestStrip(narrow), 240 + 1e-6) << "seed " << seed;
    }
    EXPECT_LT(after, before);  // narrower over the families, as meant
    EXPECT_GT(stripsSeen, 0);  // the placements did leave such strips
}

// Cuts down the generations narrow a compacted drawing without changing
// any row's order, closing no gap below the minimum gap and lengthening or
// turning no couple or child line; a pinned person holds everything.
TEST(LayoutCompaction, NarrowByCutsKeepsOrderGapsAndLines) {
    double before = 0, after = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const bool pinned = seed == 6;
        const Generated g(seed <= 3 ? 150 * seed : 600, seed, pinned);
        const auto& [doc, links, c, base] = g;
        const Placement placed =
            compactPlacement(c, base, base.order, placeFromOrder(c, base, base.order), Compaction::free);
        const bool bands = seed % 2 == 0;
        Placement narrow = placed;
        const bool moved = narrowByCuts(c, base, base.order, narrow, bands);
        Placement again = placed;
        narrowByCuts(c, base, base.order, again, bands);
        EXPECT_EQ(again.x, narrow.x) << "seed " << seed;
        if (pinned) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(narrow.x, placed.x);
            continue;
        }
        expectRowsKeepOrderAndGaps(c, base, placed, narrow, seed);
        // Lines between centres: never longer, never turned around.
        auto centre = [&](const Placement& at, int i) {
            const auto u = static_cast<std::size_t>(i);
            return at.x[u] + (c.isUnion[u] ? 12 : 30);
        };
        auto check = [&](int a, int b) {
            if (std::isnan(placed.x[static_cast<std::size_t>(a)]) || std::isnan(placed.x[static_cast<std::size_t>(b)])) return;
            const double had = centre(placed, b) - centre(placed, a), now = centre(narrow, b) - centre(narrow, a);
            EXPECT_LE(std::abs(now), std::abs(had) + 1e-6) << "seed " << seed;
            EXPECT_GE(now * had, -1e-6) << "seed " << seed;
        };
        for (std::size_t s = 0; s < c.childrenBySource.size(); ++s) {
            for (int child : c.childrenBySource[s]) check(static_cast<int>(s), child);
            if (c.isUnion[s]) {
                for (int p : c.parentsByUnion[s]) check(static_cast<int>(s), p);
            }
        }
        // With bands, no node passes one of a neighbouring row.
        if (bands) {
            const std::vector<int>* above = nullptr;
            int aboveGen = 0;
            for (const auto& [gen, row] : base.order) {
                if (above != nullptr && gen == aboveGen + 1) {
                    for (int a : *above) {
                        for (int b : row) {
                            const double had = centre(placed, a) - centre(placed, b);
                            const double now = centre(narrow, a) - centre(narrow, b);
                            if (!std::isnan(had)) {
                                EXPECT_GE(now * had, -1e-6) << "seed " << seed;
                            }
                        }
                    }
                }
                above = &row;
                aboveGen = gen;
            }
        }
        auto extent = [](const Placement& at) {
            double lo = 1e18, hi = -1e18;
            for (double x : at.x) {
                if (!std::isnan(x)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
            return hi - lo;
        };
        EXPECT_LE(extent(narrow), extent(placed) + 1e-6) << "seed " << seed;
        before += extent(placed);
        after += extent(narrow);
    }
    EXPECT_LT(after, before);  // the families did have such cuts
}

// Parents without parents of their own on the drawing (L1 and L2, whose
// daughters married A2's and A3's sons) may stand inside the sibling row
// A1..A4 over their children, rather than at its end where their lines
// cross those of the A families' children.
TEST(LayoutSearch, ParentlessCoupleStandsInsideASiblingRowOverItsChildren) {
    const std::vector<std::string> persons = {"K",  "f1", "f2", "A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4", "D1",
                                              "D2", "E1", "E2", "E3", "G1", "G2", "G3", "L1", "L2", "C1", "C2", "C3"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> unions = {
        {"x", {"f1", "f2"}}, {"a1", {"A1", "B1"}}, {"a2", {"A2", "B2"}}, {"a3", {"A3", "B3"}},
        {"a4", {"A4", "B4"}}, {"l", {"L1", "L2"}}, {"k", {"D1", "C1"}}, {"j", {"E1", "C2"}}};
    const std::vector<std::pair<std::string, std::string>> children = {
        {"x", "A1"},  {"x", "A2"},  {"x", "A3"},  {"x", "A4"},  {"a2", "D1"}, {"a2", "D2"}, {"a3", "E1"}, {"a3", "E2"},
        {"a3", "E3"}, {"a4", "G1"}, {"a4", "G2"}, {"a4", "G3"}, {"l", "C1"},  {"l", "C2"},  {"l", "C3"},  {"a1", "K"}};
    const auto doc = familyOf(persons, unions, children);
    const auto links = document::applyUnionFields(doc.edges);
    const auto c = makeLayoutContext(doc.nodes, links);
    const auto base = initialOrder(c);
    const int gen = c.generation[static_cast<std::size_t>(c.indexOf("L1"))];
    auto crossings = [&](const Order& order) {
        const auto placed = withPlacement(doc.nodes, placeFromOrder(c, base, order));
        const auto n = countCrossings(structuralSegments(placed, links), links);
        return n.first + n.second;
    };
    const auto orders = crossingReductionOrders(c, base, base.order, 3);
    // Among the orders offered, one with L1 and L2 together inside the
    // sibling row crosses fewer lines than any with them outside it.
    long inside = std::numeric_limits<long>::max(), outside = std::numeric_limits<long>::max();
    for (const auto& order : orders) {
        std::string text;  // the A and L persons of the row
        for (int node : order.at(gen)) {
            const auto& id = c.ids[static_cast<std::size_t>(node)];
            if (id.front() == 'A' || id.front() == 'L') text += id.front();
        }
        const auto l = text.find('L');
        ASSERT_EQ(text.find("LL"), l) << "the couple stays together: " << text;
        long& best = l > text.find('A') && l < text.rfind('A') ? inside : outside;
        best = std::min(best, static_cast<long>(crossings(order)));
    }
    EXPECT_LT(inside, outside);
}

namespace {

// The persons of `row` standing strictly between the x of `a` and of `b`,
// on the row of `a`.
std::vector<std::string> personsBetween(const std::vector<document::NodePtr>& places, const std::string& a,
                                        const std::string& b) {
    double y = NAN;
    for (const auto& n : places) {
        if (n->id() == a) y = document::nodePosition(*n).y;
    }
    const double lo = std::min(xOf(places, a), xOf(places, b)), hi = std::max(xOf(places, a), xOf(places, b));
    std::vector<std::string> out;
    for (const auto& n : places) {
        const auto at = document::nodePosition(*n);
        if (n->person() != nullptr && std::abs(at.y - y) < 1 && at.x > lo && at.x < hi) out.push_back(n->id());
    }
    return out;
}

}  // namespace

// Twins stand side by side whatever the births of their brothers and
// sisters: an undated twin, a dated one, and a miscarriage dated between
// them or after them, the children added in every order. The dated children
// keep their order of births, the undated twin standing by the dated one.
TEST(LayoutSearch, TwinsStandSideBySide) {
    struct Child {
        const char* name;
        const char* born;
        const char* life;
    };
    const std::vector<std::vector<Child>> cases = {
        {{"Lina", "2010", ""}, {"Zoé", "", ""}, {"fc", "2012", "fausse-couche"}},
        {{"Lina", "2010", ""}, {"fc", "2012", "fausse-couche"}, {"Zoé", "", ""}},
        {{"fc", "2012", "fausse-couche"}, {"Zoé", "", ""}, {"Lina", "2010", ""}},
        {{"Zoé", "", ""}, {"fc", "2008", "fausse-couche"}, {"Lina", "2010", ""}, {"Paul", "2015", ""}},
        {{"Lina", "2010", ""}, {"Paul", "2011", ""}, {"Zoé", "2010", ""}},
    };
    for (const bool married : {false, true}) {
        for (const auto& children : cases) {
            Family f;
            if (married) f.add("conjoint", "patient");
            std::map<std::string, std::string> id;
            for (const auto& child : children) {
                id[child.name] = f.add("enfant", "patient", {.firstName = child.name, .birthDate = child.born,
                                                             .lifeSymbol = child.life});
            }
            document::IdCounter ids(f.doc.nextId);
            f.apply(document::addTransversalRelation(id["Lina"], id["Zoé"], std::nullopt, f.doc.nodes, f.doc.edges,
                                                     ids, "jumeaux"),
                    ids);
            const auto r = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
            std::string order;
            for (const auto& child : children) order += std::string(child.name) + " ";
            EXPECT_TRUE(personsBetween(r.places, id["Lina"], id["Zoé"]).empty())
                << "children added " << order << (married ? "to a couple" : "to a lone parent");
            // And the dated children still read in their order of births
            // (on the partner's side too, drawn right to left before the mirror).
            for (const auto& a : children) {
                for (const auto& b : children) {
                    if (*a.born == 0 || *b.born == 0 || std::string(a.born) >= b.born) continue;
                    EXPECT_LT(xOf(r.places, id[a.name]), xOf(r.places, id[b.name]))
                        << a.name << " before " << b.name << ", children added " << order
                        << (married ? "to a couple" : "to a lone parent");
                }
            }
            // Laid out again from its own order and places: still together.
            const auto again = layoutDiagram(r.places, f.doc.edges, r.ordre);
            EXPECT_TRUE(personsBetween(again.places, id["Lina"], id["Zoé"]).empty()) << "again, " << order;
        }
    }
}

// Camille married Marc and divorced, then had a child with Karim: Marc and
// Karim stand one on each side of her, so the couple line to Karim does not
// run through Marc's symbol.
TEST(LayoutSearch, ASecondPartnerStandsOnTheOtherSide) {
    for (const bool withChildOfFirst : {false, true}) {
        for (const bool patientHasParents : {false, true}) {
            Family f;
            if (patientHasParents) {
                f.add("pere", "patient", {.birthDate = "1955"});
                f.add("mere", "patient", {.birthDate = "1957"});
                f.add("frere", "patient", {.birthDate = "1988"});
            }
            const std::string marc = f.add("conjoint", "patient", {.firstName = "Marc", .birthDate = "1983"});
            for (auto& l : f.doc.edges) {
                if (l->source != marc) continue;
                document::Link divorced = *l;
                divorced.data.structuralType = "divorce";
                l = document::makeLink(std::move(divorced));
            }
            if (withChildOfFirst) f.add("enfant", "patient", {.birthDate = "2008", .unionId = f.unionOf(marc)});
            const std::string karim = f.add("conjoint", "patient",
                                            {.firstName = "Karim", .birthDate = "1980", .unionId = "nouvelle-union"});
            const std::string child =
                f.add("enfant", "patient", {.firstName = "Inès", .birthDate = "2015", .unionId = f.unionOf(karim)});
            ASSERT_FALSE(child.empty());
            const auto r = layoutDiagram(f.doc.nodes, f.doc.edges, std::nullopt);
            const double camille = xOf(r.places, "patient");
            EXPECT_LT((xOf(r.places, marc) - camille) * (xOf(r.places, karim) - camille), 0)
                << (withChildOfFirst ? "a child of the first marriage, " : "") << (patientHasParents ? "parents" : "");
            EXPECT_TRUE(personsBetween(r.places, "patient", karim).empty());
            EXPECT_TRUE(personsBetween(r.places, "patient", marc).empty());
        }
    }
}

// Over generated families, with and without pinned persons and dates: twins
// stand side by side (no person between them on their row) unless one of
// them is pinned or has partners on both sides, pinned persons stay where they were put, and on small
// families no two child buses of different parents lie on one height with
// overlapping spans.
TEST(LayoutSearch, GeneratedFamiliesKeepTwinsTogetherPinnedInPlaceAndBusesApart) {
    int twinsSeen = 0;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        const std::size_t persons = 20 + seed * 7;
        const Generated g(persons, seed, seed % 3 == 0, seed % 4 == 0);
        const auto& doc = g.doc;
        const auto r = layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        std::map<std::string, const document::PersonNode*> before;
        for (const auto& n : doc.nodes) {
            if (const auto* p = n->person()) before[p->id] = p;
        }
        for (const auto& n : r.places) {
            const auto* p = n->person();
            if (p == nullptr || !p->metadata.pinned) continue;
            EXPECT_EQ(p->position.x, before[p->id]->position.x) << "seed " << seed;
            EXPECT_EQ(p->position.y, before[p->id]->position.y) << "seed " << seed;
        }
        for (const auto& l : doc.edges) {
            if (l->data.structural() != "jumeaux") continue;
            if (before[l->source]->metadata.pinned || before[l->target]->metadata.pinned) continue;
            // A twin with partners on both sides has no free side for the other.
            auto unions = [&](const std::string& id) { return g.c.unionsByPerson[static_cast<std::size_t>(g.c.indexOf(id))].size(); };
            if (unions(l->source) > 1 || unions(l->target) > 1) continue;
            ++twinsSeen;
            EXPECT_TRUE(personsBetween(r.places, l->source, l->target).empty())
                << "seed " << seed << ", twins " << l->source << " and " << l->target;
        }
        // Child buses: the horizontal pieces of each parent's child lines, by height.
        const auto links = document::applyUnionFields(doc.edges);
        std::map<std::pair<double, std::string>, std::pair<double, double>> bus;
        for (const auto& s : structuralSegments(r.places, links)) {
            const auto& l = *links[static_cast<std::size_t>(s.link)];
            if (!document::isDescentLink(l) || s.a.y != s.b.y || s.a.x == s.b.x) continue;
            auto [it, added] = bus.try_emplace({s.a.y, l.source}, std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x));
            it->second = {std::min({it->second.first, s.a.x, s.b.x}), std::max({it->second.second, s.a.x, s.b.x})};
        }
        if (persons > 60) continue;
        for (auto a = bus.begin(); a != bus.end(); ++a) {
            for (auto b = std::next(a); b != bus.end() && b->first.first == a->first.first; ++b) {
                const double shared = std::min(a->second.second, b->second.second) - std::max(a->second.first, b->second.first);
                EXPECT_LE(shared, 0) << "seed " << seed << ": buses of " << a->first.second << " and " << b->first.second;
            }
        }
    }
    EXPECT_GT(twinsSeen, 0);  // the families did hold twins
}

// The straight-line crossings a large family's layout weighs agree with the
// plain definition, each pair of child-to-parents lines between the same two
// rows whose ends stand in opposite orders (lines sharing an end never
// cross), on generated families as first placed and with their rows
// shuffled.
TEST(LayoutSearch, StraightCrossingsMatchAllPairs) {
    long seen = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const auto doc = generated::family(20 + seed * 10, seed);
        const auto c = makeLayoutContext(doc.nodes, doc.edges);
        const auto base = initialOrder(c);
        Order shuffled = base.order;
        std::mt19937 draw(seed);
        for (auto& [gen, row] : shuffled) std::shuffle(row.begin(), row.end(), draw);
        for (const Order* order : std::initializer_list<const Order*>{&base.order, &shuffled}) {
            const auto at = placeFromOrder(c, base, *order);
            struct Line {
                double top, bottom;
                int rowTop, rowBottom;
            };
            std::vector<Line> lines;
            for (std::size_t i = 0; i < c.parentSource.size(); ++i) {
                const int s = c.parentSource[i];
                if (s < 0 || !c.isPerson[i]) continue;
                const auto u = static_cast<std::size_t>(s);
                if (c.generation[u] == c.generation[i] || std::isnan(at.x[u]) || std::isnan(at.x[i])) continue;
                lines.push_back({at.x[u] + (c.isUnion[u] ? 12 : 30), at.x[i] + 30, c.generation[u], c.generation[i]});
            }
            long plain = 0;
            for (std::size_t a = 0; a < lines.size(); ++a) {
                for (std::size_t b = a + 1; b < lines.size(); ++b) {
                    const Line& p = lines[a];
                    const Line& q = lines[b];
                    if (p.rowTop != q.rowTop || p.rowBottom != q.rowBottom) continue;
                    plain += (p.top - q.top) * (p.bottom - q.bottom) < 0 ? 1 : 0;
                }
            }
            EXPECT_EQ(straightCrossings(c, at), plain) << "seed " << seed;
            seen += plain;
        }
    }
    EXPECT_GT(seen, 0);  // the shuffled rows did cross lines
}
