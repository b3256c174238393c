#pragma once
// Inside the layout search: the measures of a placed candidate, with the
// drawings of its structural lines kept from one candidate to the next.
#include <map>
#include <optional>
#include <vector>

#include "notation/geometry.h"
#include "notation/layout.h"
#include "notation/layout_crossings.h"
#include "notation/layout_search.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"

namespace genogram::notation::detail {

// The structural segments of every candidate. A link is drawn again only when
// something its drawing depends on changed: its two ends, its decoration and,
// for a couple line, the union's partners; otherwise segments drawn for the
// same ends and decoration are reused.
class SegmentSource {
public:
    // The source draws from this geometry, whose nodes move between calls.
    SegmentSource(const Geometry& geometry, const std::vector<document::LinkPtr>& links)
        : geometry_(geometry), links_(links), partners_(links), infos_(linkInfos(links)), plan_(geometry, links), memo_(links.size()) {
        auto indexOf = [&](std::string_view id) { return geometry.indexOf(geometry.find(id)); };
        for (std::size_t i = 0; i < links.size(); ++i) {
            const auto& l = *links[i];
            auto& m = memo_[i];
            m.structural = isPartnerLink(l) || isDescentLink(l) || l.data.structural() == "germain" ||
                           l.data.structural() == "jumeaux" || l.data.structural() == "jumeaux-mono";
            if (m.structural) m.style = resolveLinkStyle(l.data);
            m.consanguineous = l.data.members.extras.value("consanguineous", false);
            m.ends = {indexOf(l.source), indexOf(l.target)};
            if (isDescentLink(l)) {
                // A children's line may start under a partner's symbol, and
                // meets a twin's on the bar.
                for (const document::Link* other : partners_.of(l.source)) {
                    m.ends.push_back(geometry.indexOf(geometry.find(other->source)));
                }
                for (const document::Link* t : partners_.twinsOf(l.target)) {
                    m.ends.push_back(geometry.indexOf(geometry.find(t->source == l.target ? t->target : t->source)));
                }
            }
            if (l.data.structural() == "jumeaux" || l.data.structural() == "jumeaux-mono") {
                // The caret meets the bar of the twins' union.
                const std::string_view u = partners_.parentUnionOf(l.source);
                if (!u.empty()) m.ends.push_back(geometry.indexOf(geometry.find(u)));
            }
            if (isPartnerLink(l)) {
                for (const document::Link* other : partners_.of(l.target)) {
                    const GeoNode* end = geometry.find(other->source);
                    m.ends.push_back(geometry.indexOf(end));
                    m.unionPartners.push_back({other, end != nullptr && end->isPerson ? end : nullptr});
                }
            }
        }
    }

    // The segments of every structural link, link after link.
    // The number of segments last returned.
    std::size_t size() const { return flat_.size(); }
    // The segments last returned, as they were.
    const std::vector<LinkSegment>& drawn() const { return flat_; }

    const std::vector<LinkSegment>& segments() {
        const Geometry& geometry = geometry_;
        const std::vector<LinkDecoration> decorations = plan_.decorate(geometry, false, &busCache_);
        // Changes add up until the next count of crossings, and the places
        // of the segments that count last saw are kept.
        if (!sinceSweep_) {
            previousOffset_.swap(offset_);
            changed_.assign(links_.size(), 0);
        }
        sinceSweep_ = true;
        offset_.assign(links_.size() + 1, 0);
        flat_.clear();
        std::vector<double> key;
        for (std::size_t i = 0; i < links_.size(); ++i) {
            auto& m = memo_[i];
            offset_[i] = flat_.size();
            if (!m.structural) continue;  // direct relations are not structure
            const auto& l = *links_[i];
            const LinkDecoration& deco = decorations[i];
            key.clear();
            for (int e : m.ends) {
                if (e < 0) {
                    key.insert(key.end(), {NAN, NAN});
                } else {
                    key.push_back(geometry.nodes()[static_cast<std::size_t>(e)].x);
                    key.push_back(geometry.nodes()[static_cast<std::size_t>(e)].y);
                }
            }
            key.insert(key.end(), {deco.siblingStagger, deco.filiationStagger, deco.deportParallele,
                                   deco.marqueCouple ? deco.marqueCouple->x : NAN,
                                   deco.marqueCouple ? deco.marqueCouple->y : NAN});
            // Two drawings are kept per link: the search mostly alternates
            // between variants of one current order, so a link often returns
            // to the place it had one candidate ago.
            auto sameKey = [&](const Slot& slot) {
                return slot.drawn && key.size() == slot.key.size() &&
                       std::equal(key.begin(), key.end(), slot.key.begin(), [](double a, double b) {
                           return a == b || (std::isnan(a) && std::isnan(b));
                       });
            };
            if (sameKey(m.slots[m.last])) {
                // drawn as for the last candidate
            } else if (sameKey(m.slots[1 - m.last])) {
                m.last = 1 - m.last;
                changed_[i] = 1;
            } else {
                m.last = 1 - m.last;
                changed_[i] = 1;
                Slot& slot = m.slots[m.last];
                slot.key = key;
                slot.drawn = true;
                slot.segments.clear();
                LinkDrawAids aids{.partners = &partners_, .style = &m.style, .unionPartners = &m.unionPartners,
                                  .consanguineous = m.consanguineous, .texts = false};
                if (m.ends[0] >= 0 && m.ends[1] >= 0) {
                    aids.source = &geometry.nodes()[static_cast<std::size_t>(m.ends[0])];
                    aids.target = &geometry.nodes()[static_cast<std::size_t>(m.ends[1])];
                }
                const auto drawn = drawLink(l, deco, geometry, links_, DrawTarget::exportDrawing, aids);
                if (drawn && drawn->kind != "direct") {
                    for (const auto& p : drawn->body) collectSegments(p, {}, static_cast<int>(i), slot.segments);
                    for (const auto& p : drawn->decor) collectSegments(p, {}, static_cast<int>(i), slot.segments);
                }
            }
            const auto& segs = m.slots[m.last].segments;
            flat_.insert(flat_.end(), segs.begin(), segs.end());
        }
        offset_[links_.size()] = flat_.size();
        return flat_;
    }

    // The crossings of the segments last returned. The sorted sweep events of
    // the previous call are kept for the links whose segments did not change
    // (renumbered to their new places) and merged with the sorted events of
    // the others: no full sort per candidate.
    std::pair<long, long> crossings() {
        sinceSweep_ = false;
        work_ = CountWork{workLimit_, 0};
        if (!swept_) {
            swept_ = true;
            return crossingsWith(flat_, infos_, events_, work_, &room_);
        }
        SweepEvents& fresh = fresh_;
        fresh.byX.clear();
        fresh.byY.clear();
        for (std::size_t l = 0; l < links_.size(); ++l) {
            if (changed_[l] == 0) continue;
            for (std::size_t k = offset_[l]; k < offset_[l + 1]; ++k) {
                addSweepEvents(flat_[k], static_cast<int>(k), fresh.byX, fresh.byY);
            }
        }
        auto refresh = [&](std::vector<SweepEvent>& kept, std::vector<SweepEvent>& added) {
            std::size_t n = 0;
            for (const SweepEvent& e : kept) {
                const auto l = static_cast<std::size_t>(e.link());
                if (changed_[l] != 0) continue;
                SweepEvent moved = e;
                moved.segment = static_cast<int>(static_cast<std::size_t>(e.segment) - previousOffset_[l] + offset_[l]);
                kept[n++] = moved;
            }
            kept.resize(n);
            std::sort(added.begin(), added.end(), sweepsBefore);
            std::vector<SweepEvent>& merged = merged_;
            merged.clear();
            merged.reserve(kept.size() + added.size());
            std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged), sweepsBefore);
            kept.swap(merged);
        };
        refresh(events_.byX, fresh.byX);
        refresh(events_.byY, fresh.byY);
        return countSorted(flat_, infos_, events_, work_, &room_);
    }

    // A limit on the work of each count (none by default), and the work of
    // the last one: a count that passed its limit stopped, its figures short.
    void setWorkLimit(long long limit) { workLimit_ = limit; }
    const CountWork& lastWork() const { return work_; }

private:
    struct Slot {
        bool drawn = false;
        std::vector<double> key;
        std::vector<LinkSegment> segments;
    };
    struct Memo {
        bool structural = false;
        std::vector<int> ends;  // geometry indices the drawing reads
        LinkStyle style;        // resolved once
        bool consanguineous = false;
        std::vector<UnionPartner> unionPartners;  // a couple line's: its union's couple links
        Slot slots[2];
        int last = 0;  // the slot used by the last candidate
    };
    const Geometry& geometry_;
    const std::vector<document::LinkPtr>& links_;
    PartnerLinks partners_;
    std::vector<LinkInfo> infos_;
    DecorationPlan plan_;
    BusLaneCache busCache_;
    std::vector<Memo> memo_;
    std::vector<LinkSegment> flat_;
    std::vector<std::size_t> offset_, previousOffset_;  // first segment of each link in `flat_`
    std::vector<char> changed_;                           // segments not those the last sweep saw
    SweepEvents events_;
    SweepEvents fresh_;                  // the events of the segments drawn again, kept for their room
    std::vector<SweepEvent> merged_;     // room for a merge
    CountRoom room_;                     // and for the counts
    long long workLimit_ = std::numeric_limits<long long>::max();
    CountWork work_;
    bool swept_ = false;    // events_ hold a sweep
    bool sinceSweep_ = false;  // segments returned since the last sweep
};


// The measures, given the relationship maps of a context and positions by index.
struct Previous {
    std::vector<char> has;
    std::vector<double> x, y;
};

// The persons with a previous place in the order the side-swap count reads
// them (by row, previous row, previous x), kept from one measure to the next.
struct SwapOrder {
    bool made = false;
    std::vector<double> rows;          // the row of each node when the order was made
    std::vector<int> persons;
    std::vector<std::size_t> groups;   // where each (row, previous row) starts in `persons`, and the end
};

LayoutMeasures measureWith(const LayoutContext& c, Geometry& geometry, SegmentSource& source, const Placement& at,
                           const Previous& prev, SwapOrder& swaps);

}  // namespace genogram::notation::detail
