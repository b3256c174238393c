#include "notation/layout_search.h"

#include "notation/layout_measures.h"

#include "notation/layout_compaction.h"
#include "notation/layout_crossing_reduction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "notation/geometry.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"

namespace genogram::notation {

using detail::measureWith;
using detail::Previous;
using detail::SegmentSource;
using detail::SwapOrder;

// --- Search -------------------------------------------------------------------------------

// What one pair of dated siblings standing against their order of births
// costs a layout: about three crossings. A row of siblings is read as their
// order of births, oldest on the left; the layout keeps to it unless that
// tangles the drawing much more.
constexpr double kBirthOrderWeight = 10;

double rankedScore(double score, int birthOrderBreaks) { return score + kBirthOrderWeight * birthOrderBreaks; }

namespace {

struct Candidate {
    Order order;
    Placement at;
    LayoutMeasures measures;
    double score = std::numeric_limits<double>::infinity();
    long long work = 0;     // what measuring it cost, in the units of `kMeasureBudget`
    bool complete = true;   // its crossings were counted to the end
    int births = 0;         // dated siblings standing against their order of births
    double faults = 0;      // `readerFaults` of its drawing
};

// What a couple line through a stranger costs beyond the score's 1: the
// line reads as a couple of the wrong persons (a second partner drawn
// beyond the first), as bad as two crossings.
constexpr double kStrangerOnCoupleLine = 5;

// What two child buses of different parents on one height with
// overlapping spans cost: nobody can tell which children hang from whom, as
// bad as two crossings.
constexpr double kOverlappingBuses = 6;

// The pairs of child buses of different parents that lie on one height with
// overlapping spans. A parent's bus is the span of the horizontal pieces of
// its child lines at the height of the first; `room` is working space.
long overlappingBuses(const std::vector<LinkSegment>& segments, const std::vector<detail::LinkInfo>& infos,
                      std::vector<std::tuple<double, double, double, int>>& room, std::vector<int>& busOf) {
    // (height, left, right, parent) per parent, built from its pieces;
    // `busOf` the place of each parent's in `room`, −1 none yet.
    room.clear();
    busOf.assign(infos.size() + 1, -1);  // parents are numbered below the number of links
    for (const LinkSegment& s : segments) {
        const auto& info = infos[static_cast<std::size_t>(s.link)];
        if (info.role != detail::LinkRole::child || s.a.y != s.b.y || s.a.x == s.b.x) continue;
        const double y = std::round(s.a.y * 10) / 10;
        int& at = busOf[static_cast<std::size_t>(info.unionEnd)];
        if (at < 0) {
            at = static_cast<int>(room.size());
            room.emplace_back(y, std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x), info.unionEnd);
        }
        auto& [by, lo, hi, source] = room[static_cast<std::size_t>(at)];
        if (by != y) continue;
        lo = std::min({lo, s.a.x, s.b.x});
        hi = std::max({hi, s.a.x, s.b.x});
    }
    std::sort(room.begin(), room.end());
    long pairs = 0;
    for (std::size_t i = 0; i < room.size(); ++i) {
        const auto& [y, lo, hi, source] = room[i];
        for (std::size_t j = i + 1; j < room.size(); ++j) {
            const auto& [y2, lo2, hi2, source2] = room[j];
            if (y2 != y || lo2 >= hi) break;
            if (std::min(hi, hi2) - lo2 > 1e-6) ++pairs;
        }
    }
    return pairs;
}

// What a child standing away from their parents' union point costs, per 110
// units beyond half a person's spacing: on a large family the score sees
// crossings and width, not that nobody can find whose children stand where.
// On a large family, where the straight crossings weigh too (below), a
// child's distance weighs more: else the search buys a few crossings with
// children standing far from their parents.
constexpr double kChildDistance = 0.3;
constexpr double kChildDistanceLarge = 1;

// How far the children stand from their parents' union point (a lone
// parent's centre), in 110s beyond 65 each. Only those placed as children
// count: the index person stands where the record puts them, and the
// parents of somebody who married in come to them, not they to their parents.
double childDistance(const LayoutContext& c, const InitialOrder& base, const Placement& at) {
    double sum = 0;
    for (std::size_t i = 0; i < c.parentSource.size(); ++i) {
        const int s = c.parentSource[i];
        if (s < 0 || !c.isPerson[i] || !base.childOfUnion[i]) continue;
        const auto u = static_cast<std::size_t>(s);
        const double from = at.x[u] + (c.isUnion[u] ? 12 : 30);
        sum += std::max(0.0, std::abs(at.x[i] + 30 - from) - 65);
    }
    return sum / 110;
}

// What each crossing of two straight lines from children to their parents'
// union points costs a large family, beyond the score. There the drawn
// lines of one family are joined on a bus and the score sees little of
// two families' lines crossing between the rows; a reader following a
// child up to their parents crosses each of them. Two overlapping buses
// then weigh as three such crossings (else the search trades buses laid on
// one another for them). On a small family the score alone chose as well
// or better, over generated families, dated and undated.
constexpr int kLargeWeightsAbove = 250;  // persons
constexpr double kStraightCrossing = 10;
constexpr double kOverlappingBusesLarge = 30;

// The crossings of the straight lines from each child to their parents'
// union point (a lone parent's centre), each union point taken on its row
// (the lanes of couple lines move it a little): two such lines between the
// same two rows cross exactly when their ends stand in opposite orders, so
// it is an inversion count per pair of rows. `lines`, `ends` and `room` are
// working space.
long countStraightCrossings(const LayoutContext& c, const Placement& at, std::vector<std::tuple<int, int, double, double>>& lines,
                       std::vector<double>& ends, std::vector<double>& room) {
    lines.clear();
    for (std::size_t i = 0; i < c.parentSource.size(); ++i) {
        const int s = c.parentSource[i];
        if (s < 0 || !c.isPerson[i]) continue;
        const auto u = static_cast<std::size_t>(s);
        if (c.generation[u] == c.generation[i] || std::isnan(at.x[u]) || std::isnan(at.x[i])) continue;
        lines.emplace_back(c.generation[u], c.generation[i], at.x[u] + (c.isUnion[u] ? 12 : 30), at.x[i] + 30);
    }
    // By rows, then by the parents' end: the children's ends standing the
    // other way round are the crossings (lines sharing an end never cross).
    std::sort(lines.begin(), lines.end());
    long total = 0;
    for (std::size_t lo = 0; lo < lines.size();) {
        std::size_t hi = lo;
        ends.clear();
        while (hi < lines.size() && std::get<0>(lines[hi]) == std::get<0>(lines[lo]) &&
               std::get<1>(lines[hi]) == std::get<1>(lines[lo])) {
            ends.push_back(std::get<3>(lines[hi]));
            ++hi;
        }
        total += detail::inversions(ends, room);
        lo = hi;
    }
    return total;
}

// What a layout weighs beyond the score: couple lines through strangers,
// child buses lying on one another and children far from their parents.
double readerFaults(const LayoutMeasures& m, long busPairs, double children, bool large) {
    return kStrangerOnCoupleLine * m.enj + (large ? kOverlappingBusesLarge : kOverlappingBuses) * static_cast<double>(busPairs) +
           (large ? kChildDistanceLarge : kChildDistance) * children;
}

// The score with the siblings out of their order of births and the faults a
// reader meets that the score weighs too little.
double ranked(const Candidate& k) { return rankedScore(k.score, k.births) + k.faults; }

// Whether `k` is a better layout than `than`.
bool better(const Candidate& k, const Candidate& than) {
    if (k.complete != than.complete) return k.complete;  // an uncounted drawing is no candidate
    return ranked(k) < ranked(than);
}

class Search;

// How an order is drawn for measuring: by the placement (none), or that
// placement compacted one of the ways `compactPlacement` knows.
using Drawn = std::optional<Compaction>;
constexpr Drawn kPlaced = std::nullopt;
constexpr std::initializer_list<Compaction> kCompacted = {Compaction::held, Compaction::free, Compaction::overChildren};
using Job = std::pair<Order, Drawn>;

// Orders a search will likely measure next, measured ahead by a thread whose
// own search has ended. A measure depends on the order and its drawing
// alone, so the search goes exactly as without help; it only finds some
// answers ready.
class Lookahead {
public:
    // Whether a thread is helping: orders are offered only then.
    bool helped() const { return helped_.load(std::memory_order_relaxed); }

    // The jobs the search will measure next if none of them wins, in turn;
    // they replace those still waiting.
    void offer(std::vector<Job> jobs) {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        for (auto& j : jobs) {
            if (ready_.count(j) == 0 && !(busy_ && *busy_ == j)) waiting_.push_back(std::move(j));
        }
        changed_.notify_all();
    }

    // The candidate of a job measured ahead, waiting for it if it is being
    // measured; nothing when it was not offered.
    std::optional<Candidate> take(const Job& job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !(busy_ && *busy_ == job); });
        if (const auto it = ready_.find(job); it != ready_.end()) {
            Candidate k = std::move(it->second);
            ready_.erase(it);
            return k;
        }
        const auto w = std::find(waiting_.begin(), waiting_.end(), job);
        if (w != waiting_.end()) waiting_.erase(w);
        return std::nullopt;
    }

    // Run by the idle thread: measures the offered jobs with its own
    // search until the helped search ends.
    void help(Search& helper);

    // The helped search has ended: the helper stops.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_.clear();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    std::optional<Job> busy_;  // being measured by the helper
    std::map<Job, Candidate> ready_;
    bool closed_ = false;
    std::atomic<bool> helped_{false};
};

// A search stops trying new orders once its measuring work passes
// `kMeasureBudget`: the budgets of the moves bound the number of candidates,
// and this bounds their cost on a dense record (thousands of long couple and
// child lines) to about half a second on an ordinary computer. Counting
// work, not time, keeps the answer the same everywhere. A candidate costs
// its crossing count's comparisons and this much per segment drawn.
constexpr long long kWorkPerSegment = 50;

class Search {
public:
    Search(const LayoutContext& c, const InitialOrder& base, const std::vector<document::LinkPtr>& links,
           const Previous& prev, Lookahead* lookahead = nullptr)
        : c_(c), base_(base), geometry_(c.nodes), segments_(geometry_, links), prev_(prev),
          moves_(c, base), lookahead_(lookahead), infos_(detail::linkInfos(links)) {
        // No single count may cost more than a quarter of a whole search.
        segments_.setWorkLimit(static_cast<long long>(kMeasureBudget / 4));
    }

    Candidate evaluate(Order order) {
        // The moves sometimes propose an order already measured: the answer
        // is the same, so it is not computed again.
        if (const auto it = measured_.find(order); it != measured_.end()) return it->second;
        const Order asked = moves_.hasTwins() ? order : Order{};
        Candidate k = counted(std::move(order), kPlaced);
        measured_.emplace(k.order, k);
        if (moves_.hasTwins() && k.order != asked) measured_.emplace(asked, k);  // the twins brought together
        return k;
    }

    // The order drawn compacted from its placement (`placed`, that of the
    // same order), measured and counted. Restarted sweeps often come back
    // to an order already drawn so: the same drawing is measured once, and
    // counted each time, so the search goes as if it were measured again.
    Candidate compacted(const Candidate& placed, Compaction how) {
        auto& drawn = compacted_[Job{placed.order, how}];
        for (const auto& k : drawn) {
            if (k.first == placed.at.x) return count(k.second);
        }
        Candidate k = counted(placed.order, how, &placed.at);
        drawn.emplace_back(placed.at.x, k);
        return k;
    }

    bool helped() const { return lookahead_ != nullptr && lookahead_->helped(); }

    // The work budget is spent: no new candidate is tried.
    bool exhausted() const { return spent_ >= kMeasureBudget; }

    // When a thread helps: offers the orders `next` gives for the items from
    // `first` on, those the search tries if the current order stays (up to
    // `limit` of them, the current order itself skipped as the search does).
    template <typename Items, typename Next>
    void offerAhead(const Order& current, const Items& items, std::size_t first, std::size_t limit, Next next) {
        if (!helped() || exhausted()) return;
        std::vector<Job> jobs;
        for (std::size_t i = first; i < items.size() && jobs.size() < limit; ++i) {
            Order o = next(items[i]);
            if (o != current && measured_.count(o) == 0) jobs.emplace_back(std::move(o), kPlaced);
        }
        lookahead_->offer(std::move(jobs));
    }
    void offerAhead(std::vector<Job> jobs) {
        if (helped() && !exhausted()) lookahead_->offer(std::move(jobs));
    }

    // An order drawn and measured, neither counted nor remembered: the
    // answer depends on the order and the drawing alone, whichever search
    // computes it. `placed` is the order's placement when already made.
    Candidate measure(Order order, Drawn drawing = kPlaced, const Placement* placed = nullptr) {
        Candidate k;
        k.order = std::move(order);
        // Whatever move proposed it, twins stand side by side; the drawing
        // given is then that of another order.
        if (moves_.twinsTogether(k.order)) placed = nullptr;
        k.at = placed != nullptr ? *placed : placeFromOrder(c_, base_, k.order);
        if (drawing) k.at = compactPlacement(c_, base_, k.order, k.at, *drawing);
        k.measures = measureWith(c_, geometry_, segments_, k.at, prev_, swaps_);
        k.score = layoutScore(k.measures);
        k.births = birthOrderBreaks(c_, k.at.x);
        const bool large = c_.personCount > kLargeWeightsAbove;
        k.faults = readerFaults(k.measures, overlappingBuses(segments_.drawn(), infos_, busRoom_, busOf_),
                                childDistance(c_, base_, k.at), large);
        if (large) {
            k.faults += kStraightCrossing * static_cast<double>(countStraightCrossings(c_, k.at, lines_, ends_, room_));
        }
        const detail::CountWork& work = segments_.lastWork();
        k.work = work.spent + kWorkPerSegment * static_cast<long long>(segments_.size());
        if (!work.complete()) {
            // Too dense to count: not a candidate (its crossings are unknown).
            k.complete = false;
            k.measures.fil = k.measures.conj = std::numeric_limits<double>::quiet_NaN();
            k.score = std::numeric_limits<double>::infinity();
        }
        return k;
    }

    bool measured(const Order& order) const { return measured_.count(order) != 0; }

    // Tries an order; keeps it when it changed and is better.
    bool tryOrder(Candidate& current, Order next) {
        if (next == current.order || exhausted()) return false;
        Candidate k = evaluate(std::move(next));
        if (better(k, current)) {
            current = std::move(k);
            return true;
        }
        return false;
    }

    void localImprovement(Candidate& current) {
        for (int round = 0; round < 3; ++round) {
            bool kept = false;
            // When a thread helps: the families gathered one by one from
            // `from` on, then all at once, offered ahead.
            auto offerGathers = [&](const std::vector<ScatteredFamily>& scattered, std::size_t from) {
                std::vector<Order> orders;
                for (std::size_t i = from; i < scattered.size() && i < 4; ++i) {
                    orders.push_back(moves_.gatherFamily(current.order, scattered[i].row, scattered[i].key));
                }
                orders.push_back(moves_.gatherAllFamilies(current.order));
                offerAhead(current.order, orders, 0, orders.size(), [](const Order& o) { return o; });
            };
            if (helped()) offerGathers(moves_.scatteredFamilies(current.order), 0);
            kept |= tryOrder(current, moves_.sideOrder(current.order, current.at));
            const auto scattered = moves_.scatteredFamilies(current.order);
            for (std::size_t i = 0; i < scattered.size() && i < 4; ++i) {
                if (helped()) offerGathers(scattered, i + 1);
                kept |= tryOrder(current, moves_.gatherFamily(current.order, scattered[i].row, scattered[i].key));
            }
            kept |= tryOrder(current, moves_.gatherAllFamilies(current.order));
            if (!kept) break;
        }
    }

    // The first order puts a family's siblings in their order of births
    // only where it draws them as their parents' children; somebody drawn
    // before their parents (the index person, somebody who married in) has
    // their siblings after them, whatever their ages. Put right here.
    void birthOrder(Candidate& current) { tryOrder(current, moves_.birthOrder(current.order)); }

    static double tangles(const Candidate& k) { return k.measures.fil + k.measures.conj + k.measures.enj; }

    void deepSearch(Candidate& current) {
        // 1. Partners swapped where lines cross or strangers stand between partners.
        if (tangles(current) > 0) {
            const auto triples = moves_.coupleFlipCandidates(current.order);
            for (std::size_t i = 0; i < triples.size() && i < 12 && tangles(current) > 0; ++i) {
                offerAhead(current.order, triples, i + 1, 12 - (i + 1),
                           [&](const auto& t) { return moves_.swapPartners(current.order, t); });
                tryOrder(current, moves_.swapPartners(current.order, triples[i]));
            }
        }
        // 2. A partner moved across.
        if (tangles(current) > 0) {
            Order flipped = moves_.flipCoupleAcross(current.order);
            if (flipped != current.order && !exhausted()) {
                Candidate k = evaluate(std::move(flipped));
                localImprovement(k);
                if (better(k, current)) current = std::move(k);
            }
        }
        // 3. Families gathered.
        int budget = 8;
        for (int round = 0; round < 4 && budget > 0; ++round) {
            bool improved = false;
            const auto scattered = moves_.scatteredFamilies(current.order);
            for (std::size_t i = 0; i < scattered.size(); ++i) {
                if (budget == 0) break;
                const auto& s = scattered[i];
                Order next = moves_.gatherFamily(current.order, s.row, s.key);
                if (next == current.order) continue;
                --budget;
                offerAhead(current.order, scattered, i + 1, static_cast<std::size_t>(budget),
                           [&](const auto& f) { return moves_.gatherFamily(current.order, f.row, f.key); });
                if (tryOrder(current, std::move(next))) {
                    improved = true;
                    break;
                }
            }
            if (!improved) break;
        }
        // 4. Neighbouring blocks swapped.
        budget = c_.personCount > 120 ? 6 : 20;
        for (int round = 0; round < 6 && budget > 0; ++round) {
            bool improved = false;
            const auto pairs = moves_.adjacentBlockPairs(current.order);
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                if (budget == 0) break;
                Order next = moves_.swapBlocks(current.order, pairs[i]);
                if (next == current.order) continue;
                --budget;
                ++blockSwaps;
                offerAhead(current.order, pairs, i + 1, static_cast<std::size_t>(budget),
                           [&](const auto& p) { return moves_.swapBlocks(current.order, p); });
                if (tryOrder(current, std::move(next))) {
                    improved = true;
                    break;
                }
            }
            if (!improved) break;
        }
    }

    int evaluations = 0;
    int blockSwaps = 0;

private:
    // A job taken from the helper or measured here, and counted.
    Candidate counted(Order order, Drawn drawing, const Placement* placed = nullptr) {
        std::optional<Candidate> ahead =
            lookahead_ != nullptr ? lookahead_->take(Job{order, drawing}) : std::nullopt;
        return count(ahead ? std::move(*ahead) : measure(std::move(order), drawing, placed));
    }
    // A candidate counted against the search's budgets.
    Candidate count(Candidate k) {
        ++evaluations;
        // Every candidate costs what the first one measured by this search
        // cost, so the count does not depend on which thread measured it.
        if (costPerCandidate_ == 0) costPerCandidate_ = static_cast<std::size_t>(std::max(1LL, k.work));
        spent_ += costPerCandidate_;
        // A drawing too dense to count ends the search.
        if (!k.complete) spent_ = std::max(spent_, kMeasureBudget);
        return k;
    }

    const LayoutContext& c_;
    const InitialOrder& base_;
    Geometry geometry_;
    SegmentSource segments_;
    Previous prev_;
    SwapOrder swaps_;
    LayoutMoves moves_;
    Lookahead* lookahead_;
    std::map<Order, Candidate> measured_;
    std::map<Job, std::vector<std::pair<std::vector<double>, Candidate>>> compacted_;  // by the placement's x
    std::size_t costPerCandidate_ = 0;
    std::size_t spent_ = 0;
    std::vector<detail::LinkInfo> infos_;
    std::vector<std::tuple<double, double, double, int>> busRoom_;
    std::vector<int> busOf_;
    std::vector<std::tuple<int, int, double, double>> lines_;  // for `countStraightCrossings`
    std::vector<double> ends_, room_;
};

void Lookahead::help(Search& helper) {
    helped_ = true;
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
        if (closed_) break;
        busy_ = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        std::optional<Candidate> k;
        try {
            k = helper.measure(busy_->first, busy_->second);
        } catch (...) {
            // The helped search measures the order itself.
        }
        lock.lock();
        if (k) ready_.emplace(*busy_, std::move(*k));
        busy_.reset();
        changed_.notify_all();
        if (!k) break;
    }
    helped_ = false;
}

// Joins a thread when leaving the scope, however it is left.
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

// Runs `here` on this thread and `beside` on another at the same time when
// `parallel`, else one after the other; a failure of either is thrown here
// once both have ended.
template <typename Here, typename Beside>
void runBeside(bool parallel, Here&& here, Beside&& beside) {
    if (!parallel) {
        here();
        beside();
        return;
    }
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            beside();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    {
        const JoinOnExit joinOther{other};
        here();
    }
    if (failure) std::rethrow_exception(failure);
}

// The same order drawn compacted (rows held within their extent, rows free,
// parents over their children; all three unless told), each from its
// placement; the lowest-scoring drawing kept. The order does not change.
void tryCompacted(Search& search, Candidate& k,
                  std::initializer_list<Compaction> drawings = kCompacted) {
    const Candidate placed = k;
    for (const Compaction how : drawings) {
        if (search.exhausted()) break;
        Candidate narrow = search.compacted(placed, how);
        if (better(narrow, k)) k = std::move(narrow);
    }
}

// How far a layered crossing reduction goes: its sweeps (two found as good
// as four on generated families, for less time); whether every order
// it reaches is scored, or only the last of each kind of sweep; whether the
// best is also drawn with parents over their children; whether the second
// kind of sweep may run on another core.
struct Reduction {
    int sweeps = 2;
    bool everyOrder = true;
    bool overChildren = true;
    bool aside = true;
};

// The best of the orders a layered crossing reduction reaches from `start`,
// scored by `search`; nothing when it reaches none.
std::optional<Candidate> layeredCandidate(Search& search, const LayoutContext& c, const InitialOrder& base,
                                          const Order& start, Reduction how = {}) {
    const int sweeps = c.personCount <= 1000 ? how.sweeps : 1;
    std::optional<Candidate> best;
    if (search.exhausted()) return best;
    // Sweeps with and without chained families: either can win by far on
    // a family of ordinary size; on a large one chained families (sibling
    // rows kept whole) won, and the other sweeps are left out for time.
    // The two kinds are independent: the second is made on another core
    // when there is one (the other search is done by then, or nearly).
    // Each order with its placement when the sweeps made it.
    std::vector<Order> orders, unchained;
    std::vector<std::optional<Placement>> placements, unchainedPlacements;
    const bool both = c.personCount <= kBothSweepsUpTo;
    runBeside(
        both && how.aside && std::thread::hardware_concurrency() > 1,
        [&] { orders = crossingReductionOrders(c, base, start, sweeps, true, &placements); },
        [&] {
            if (both) unchained = crossingReductionOrders(c, base, start, sweeps, false, &unchainedPlacements);
        });
    if (!how.everyOrder) {
        // Each sweep mostly improves on the one before: the last stands for them.
        auto keepLast = [](auto& list) {
            if (list.size() > 1) list.erase(list.begin(), list.end() - 1);
        };
        keepLast(orders);
        keepLast(placements);
        keepLast(unchained);
        keepLast(unchainedPlacements);
    }
    for (std::size_t i = 0; i < unchained.size(); ++i) {
        if (std::find(orders.begin(), orders.end(), unchained[i]) != orders.end()) continue;
        orders.push_back(std::move(unchained[i]));
        placements.push_back(std::move(unchainedPlacements[i]));
    }
    // Their rows are often wide and their sibling rows stretched where the
    // search's own orders are not: each is drawn compacted, rows free (its
    // placement as it stands never scored lower, and holding rows within
    // their extent seldom wins for these), and the best of them also with
    // parents over their children. A helper measures them from the last
    // while this search takes them from the first, so the two meet in the
    // middle.
    std::vector<Job> jobs;
    for (auto o = orders.rbegin(); o != orders.rend(); ++o) jobs.emplace_back(*o, Drawn(Compaction::free));
    search.offerAhead(std::move(jobs));
    // The order `i` placed (kept for a second drawing).
    auto placed = [&](std::size_t i) {
        Candidate k;
        if (!placements[i]) placements[i] = placeFromOrder(c, base, orders[i]);
        k.at = *placements[i];
        k.order = orders[i];
        return k;
    };
    std::size_t bestAt = 0;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (search.exhausted()) break;
        Candidate k = search.compacted(placed(i), Compaction::free);
        if (!best || better(k, *best)) {
            best = std::move(k);
            bestAt = i;
        }
    }
    // The best of them also with its parents over their children.
    if (how.overChildren && best && !search.exhausted()) {
        Candidate over = search.compacted(placed(bestAt), Compaction::overChildren);
        if (better(over, *best)) best = std::move(over);
    }
    return best;
}

// Up to this many persons each search ends with restarts of the crossing
// reduction (below). They cost a few milliseconds at 50 persons and about
// 30 at 200, where they take a fifth of the straight crossings off; beyond,
// each restart costs as much as a whole search: up to `kRestartsUpTo` a
// large family has `kLargeRestarts` of them (four took about an eighth of
// the straight crossings off at 1,000 persons against two, for a tenth
// more time, the command still faster than dot there).
constexpr int kRestartsUpTo = 1000;
constexpr int kSmallRestartsUpTo = 250;
constexpr int kLargeRestarts = 4;

// Restarts the crossing reduction from the best order `best` of `search`, a
// few times in a chain: each time from the best order so far with some
// neighbouring family blocks exchanged at random, so that the sweeps leave
// the arrangement they settled in; one sweep, the last order of each kind
// scored, drawn compacted with rows free; kept when it scores lower. The
// blocks are drawn by a generator of fixed seed, whose numbers are the same
// on every machine: same input, same output.
void restartReduction(Search& search, const LayoutContext& c, const InitialOrder& base, Candidate& best,
                      std::uint32_t seed) {
    const int kRestarts = c.personCount > kSmallRestartsUpTo ? kLargeRestarts : 6;
    constexpr int kExchanges = 6;
    if (c.personCount > kRestartsUpTo) return;
    std::mt19937 draw(seed);
    const LayoutMoves moves(c, base);
    for (int r = 0; r < kRestarts && !search.exhausted(); ++r) {
        Order start = best.order;
        for (int k = 0; k < kExchanges; ++k) {
            const auto pairs = moves.adjacentBlockPairs(start);
            if (pairs.empty()) break;
            start = moves.swapBlocks(start, pairs[draw() % pairs.size()]);
        }
        // The two searches restart at the same time, each on its own core:
        // both kinds of sweep are made here, side by side on a large family
        // where there are cores to spare (on a small one starting a thread
        // costs what it saves).
        const Reduction quick{.sweeps = 1, .everyOrder = false, .overChildren = false,
                             .aside = c.personCount > kSmallRestartsUpTo && std::thread::hardware_concurrency() >= 4};
        if (auto k = layeredCandidate(search, c, base, start, quick); k && better(*k, best)) best = std::move(*k);
    }
}

// Up to this many persons a narrowed drawing is also tried settled.
constexpr int kSettledUpTo = 1000;

// Generation numbers as the stored object's keys: integer keys first in
// ascending order, then the negative ones in the order they were written.
std::vector<document::RowOrder> storedForm(const LayoutContext& c, const Order& order) {
    std::vector<document::RowOrder> out;
    auto emit = [&](int gen, const std::vector<int>& row) {
        std::vector<std::string> ids;
        ids.reserve(row.size());
        for (int i : row) ids.push_back(c.ids[static_cast<std::size_t>(i)]);
        out.emplace_back(std::to_string(gen), std::move(ids));
    };
    for (const auto& [gen, row] : order) {
        if (gen >= 0) emit(gen, row);
    }
    for (const auto& [gen, row] : order) {
        if (gen < 0) emit(gen, row);
    }
    return out;
}

}  // namespace

long straightCrossings(const LayoutContext& c, const Placement& at) {
    std::vector<std::tuple<int, int, double, double>> lines;
    std::vector<double> ends, room;
    return countStraightCrossings(c, at, lines, ends, room);
}

LayoutResult layoutDiagram(const std::vector<document::NodePtr>& nodes, const std::vector<document::LinkPtr>& rawLinks,
                           const std::optional<std::vector<document::RowOrder>>& stored, LayoutReach reach) {
    // Beyond the search of reorderings: the drawings compacted, the layered
    // crossing reductions and their restarts, the final narrowing.
    const bool beyond = reach == LayoutReach::full;
    LayoutResult result;
    if (nodes.empty()) {
        result.places = nodes;
        return result;
    }
    const std::size_t n = nodes.size();
    // The consanguinity and incest marks change how couple and relation lines
    // are drawn, never the places: on a large record they are found on
    // another thread while the context and the first orders are made.
    const auto unionLinks = document::applyUnionFields(rawLinks);
    std::vector<document::LinkPtr> links;
    std::exception_ptr marksFailure;
    std::thread marker;
    if (n >= 500 && std::thread::hardware_concurrency() > 1) {
        marker = std::thread([&] {
            try {
                links = document::withKinshipMarks(nodes, unionLinks);
            } catch (...) {
                marksFailure = std::current_exception();
            }
        });
    } else {
        links = document::withKinshipMarks(nodes, unionLinks);
    }
    const JoinOnExit joinMarks{marker};
    LayoutContext context = makeLayoutContext(nodes, unionLinks);
    const LayoutContext& c = context;
    const InitialOrder base = initialOrder(c);
    Previous prev{c.hadPosition, c.x0, c.y0};

    // The stored order: the initial one with each stored row's persons in
    // their stored places (persons not stored keep their order, after them).
    std::optional<Order> kept;
    if (stored) {
        Order order = base.order;
        bool changed = false;
        for (auto& [gen, row] : order) {
            const std::string key = std::to_string(gen);
            const auto it = std::find_if(stored->begin(), stored->end(), [&](const auto& r) { return r.first == key; });
            if (it == stored->end()) continue;
            std::unordered_map<std::string_view, std::size_t> rank;
            for (std::size_t i = 0; i < it->second.size(); ++i) rank.emplace(it->second[i], i);
            std::vector<int> sorted = row;
            std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
                const auto rx = rank.find(c.ids[static_cast<std::size_t>(x)]);
                const auto ry = rank.find(c.ids[static_cast<std::size_t>(y)]);
                const std::size_t vx = rx == rank.end() ? std::numeric_limits<std::size_t>::max() : rx->second;
                const std::size_t vy = ry == rank.end() ? std::numeric_limits<std::size_t>::max() : ry->second;
                return vx < vy;
            });
            if (sorted != row) {
                row = std::move(sorted);
                changed = true;
            }
        }
        if (changed) kept = std::move(order);
    }
    // The stored order is measured by whichever search ends first, while the
    // other still runs.
    std::atomic<bool> keptClaimed{!kept};
    std::optional<Candidate> keptMeasured;
    auto measureKept = [&](Search& s) {
        if (!keptClaimed.exchange(true)) {
            // Also drawn compacted, outside either search's budget and count
            // (whichever thread measures it, the answer is the same).
            const Candidate placed = s.measure(*kept);
            keptMeasured = placed;
            for (const Compaction drawing : kCompacted) {
                if (!placed.complete || !beyond) break;
                Candidate narrow = s.measure(placed.order, drawing, &placed.at);
                if (better(narrow, *keptMeasured)) keptMeasured = std::move(narrow);
            }
        }
    };

    // Two independent searches: from the initial order, and from the same
    // order with partners moved across. Each is sequential and deterministic;
    // the second runs on another thread when there is a core for it.
    // The first to end then measures ahead for the other.
    const Order flipped = LayoutMoves(c, base).flipCoupleAcross(base.order);
    if (marker.joinable()) marker.join();
    if (marksFailure) std::rethrow_exception(marksFailure);
    context.links = links;  // the same dates, with the marks
    Lookahead aheadOfMain, aheadOfWorker;
    std::optional<Candidate> b;
    int otherEvaluations = 0, otherSwaps = 0;
    auto searchFlipped = [&](bool parallel) {
        Search other(c, base, links, prev, parallel ? &aheadOfWorker : nullptr);
        Candidate k = other.evaluate(flipped);
        other.birthOrder(k);
        other.localImprovement(k);
        other.deepSearch(k);
        if (beyond) {
            tryCompacted(other, k);
            restartReduction(other, c, base, k, 0x5eed0002U);
        }
        aheadOfWorker.close();
        b = std::move(k);
        otherEvaluations = other.evaluations;
        otherSwaps = other.blockSwaps;
        measureKept(other);
        if (parallel) aheadOfMain.help(other);
    };
    std::thread worker;
    std::exception_ptr failure;
    const bool withFlip = flipped != base.order;
    if (withFlip && std::thread::hardware_concurrency() > 1 && c.personCount >= 40) {
        worker = std::thread([&] {
            try {
                searchFlipped(true);
            } catch (...) {
                failure = std::current_exception();
            }
            aheadOfWorker.close();
        });
    }
    // The worker is joined on every way out, a failure of this thread
    // included (the look-ahead it may help is closed first).
    const JoinOnExit joiner{worker};
    struct CloseOnExit {
        Lookahead& lookahead;
        ~CloseOnExit() { lookahead.close(); }
    } closer{aheadOfMain};
    // Made while the other search already runs.
    Search search(c, base, links, prev, worker.joinable() ? &aheadOfMain : nullptr);
    Candidate a = search.evaluate(base.order);
    search.birthOrder(a);
    search.localImprovement(a);
    search.deepSearch(a);
    if (beyond) {
        tryCompacted(search, a);
        // Then a layered crossing reduction from what it found (restarted up
        // to `kRestartsUpTo` persons), while the other search ends and comes
        // to help.
        if (auto layered = layeredCandidate(search, c, base, a.order); layered && better(*layered, a)) {
            a = std::move(*layered);
        }
        restartReduction(search, c, base, a, 0x5eed0001U);
    }
    aheadOfMain.close();
    measureKept(search);
    if (worker.joinable()) {
        aheadOfWorker.help(search);
        worker.join();
        if (failure) std::rethrow_exception(failure);
    } else if (withFlip) {
        searchFlipped(false);
    }
    search.evaluations += otherEvaluations;
    search.blockSwaps += otherSwaps;
    if (b && better(*b, a)) a = std::move(*b);

    // The stored order is kept unless the search is clearly better. It
    // counts as an evaluation unless the first search had measured it.
    if (kept) {
        if (!search.measured(*kept)) ++search.evaluations;
        if (keptMeasured->complete && beyond) search.evaluations += static_cast<int>(kCompacted.size());  // its compacted drawings
        // Nothing could be measured: the stored order stays.
        if (!a.complete || !(ranked(a) <= ranked(*keptMeasured) - 1)) a = std::move(*keptMeasured);
    }

    // The chosen drawing narrowed by cuts down the generations (the same
    // order, no line longer), either way; each narrowed drawing also with
    // its rows' units slid toward their parents and children within the
    // rows' new extents, and narrowed again (up to `kSettledUpTo` persons:
    // beyond, each measure costs as much as a few candidates of the search,
    // and the narrowing comes last, alone). The best kept when it scores no
    // worse.
    // The two ways are independent: the second is measured on another core
    // when there is one, by a search of its own (a measure depends on the
    // drawing alone).
    if (a.complete && beyond) {
        const Candidate chosen = a;
        auto narrowed = [&](Search& s, bool bands) {
            std::vector<Candidate> drawn;
            Placement narrow = chosen.at;
            if (!narrowByCuts(c, base, chosen.order, narrow, bands)) return drawn;
            drawn.push_back(s.measure(chosen.order, kPlaced, &narrow));
            if (c.personCount > kSettledUpTo) return drawn;
            Placement settled = compactPlacement(c, base, chosen.order, narrow, Compaction::held);
            narrowByCuts(c, base, chosen.order, settled, bands);
            drawn.push_back(s.measure(chosen.order, kPlaced, &settled));
            return drawn;
        };
        const bool aside = std::thread::hardware_concurrency() > 1 && c.personCount >= 40;
        std::vector<Candidate> drawn, withBands;
        runBeside(
            aside, [&] { drawn = narrowed(search, false); },
            [&] {
                std::optional<Search> helper;
                if (aside) helper.emplace(c, base, links, prev);
                withBands = narrowed(helper ? *helper : search, true);
            });
        for (Candidate& k : withBands) drawn.push_back(std::move(k));
        for (Candidate& k : drawn) {
            if (k.complete && !better(a, k)) a = std::move(k);
        }
    }

    // Each node copied with its new place (pinned persons stay): in two
    // halves at once on a large record, where the copies take milliseconds.
    result.places.resize(n);
    auto place = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto* p = nodes[i]->person();
            const bool pinned = p != nullptr && p->metadata.pinned;
            result.places[i] = pinned ? nodes[i] : document::withPosition(nodes[i], {a.at.x[i], a.at.y[i]});
        }
    };
    runBeside(
        n >= 500 && std::thread::hardware_concurrency() > 1, [&] { place(0, n / 2); }, [&] { place(n / 2, n); });
    result.ordre = storedForm(c, a.order);
    result.measures = a.measures;
    result.score = a.score;
    result.birthOrderBreaks = a.births;
    result.rank = ranked(a);
    result.evaluations = search.evaluations;
    result.blockSwaps = search.blockSwaps;
    return result;
}

}  // namespace genogram::notation
