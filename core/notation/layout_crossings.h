#pragma once
// Inside the layout search: the straight pieces of the structural lines and
// the count of their proper crossings, by a sweep over the horizontal and
// vertical pieces (the others compared in a grid of buckets).
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "document/document.h"
#include "notation/display_list.h"
#include "notation/layout_search.h"

namespace genogram::notation::detail {

enum class LinkRole : std::uint8_t { other, couple, child };

struct LinkInfo {
    LinkRole role = LinkRole::other;
    int unionEnd = -1;  // couple: its union point; child: its source (a number per id)
};

struct SweepEvent {
    SweepEvent() = default;
    SweepEvent(double at, int kind, int segment, int link)
        : at(at), segment(segment), kindAndLink(static_cast<std::uint32_t>(kind) << 30 | static_cast<std::uint32_t>(link)) {}
    double at;
    int segment;                // place in the segment list
    std::uint32_t kindAndLink;  // the kind in the two high bits: 16 bytes an event
    int kind() const { return static_cast<int>(kindAndLink >> 30); }
    int link() const { return static_cast<int>(kindAndLink & 0x3fffffffU); }
};

// A function object, so sorts and merges inline the comparison.
struct SweepsBefore {
    bool operator()(const SweepEvent& a, const SweepEvent& b) const {
        return a.at < b.at || (a.at == b.at && (a.kindAndLink >> 30) < (b.kindAndLink >> 30));
    }
};

inline constexpr SweepsBefore sweepsBefore;

// The sweep events along x, and the horizontal segments by height (kind 0),
// each sorted by `sweepsBefore`.
struct SweepEvents {
    std::vector<SweepEvent> byX;
    std::vector<SweepEvent> byY;
};

// The straight pieces of one drawn primitive, added to `out` for `link`.
void collectSegments(const Primitive& p, Point offset, int link, std::vector<LinkSegment>& out);
std::vector<LinkInfo> linkInfos(const std::vector<document::LinkPtr>& links);
void addSweepEvents(const LinkSegment& s, int index, std::vector<SweepEvent>& byX, std::vector<SweepEvent>& byY);
// The work of one count, in pairs of segments compared (or their
// equivalent), and whether the count ended before its limit.
struct CountWork {
    long long limit = std::numeric_limits<long long>::max();
    long long spent = 0;
    bool complete() const { return spent <= limit; }
    // Adds `n`; false once the limit is passed (the count then stops).
    bool spend(long long n) {
        spent += n;
        return spent <= limit;
    }
};

// Room for a count's working lists, kept from one count to the next so a
// search does not allocate them per candidate.
struct CountRoom {
    std::vector<double> heights;
    std::vector<long> below[2];  // counts by height, per class
    std::vector<int> bySource, members, firstOfUnion, linksByUnion, fill, horizontal, vertical;
    std::vector<std::pair<std::size_t, std::size_t>> runOfLink;
    std::vector<long> own;
};

// Pairs i < j with values[i] > values[j], by a merge sort that leaves
// `values` sorted; `room` is working space, kept by the caller.
long inversions(std::vector<double>& values, std::vector<double>& room);

// The count over events already sorted; stopped, incomplete, past the
// work's limit.
std::pair<long, long> countSorted(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                  const SweepEvents& events, CountWork& work, CountRoom* room = nullptr);
// The count from scratch, handing back the sorted events.
std::pair<long, long> crossingsWith(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                    SweepEvents& events, CountWork& work, CountRoom* room = nullptr);
// The count from scratch; all pairs compared one by one when asked.
std::pair<long, long> crossingsWith(const std::vector<LinkSegment>& segments, const std::vector<LinkInfo>& infos,
                                    bool allPairs);

}  // namespace genogram::notation::detail
