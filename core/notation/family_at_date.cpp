/*
 * Derives from a full genogram document a second one holding what had happened by the end of a
 * chosen period, and prepares the texts and marks for drawing it. A recorded date is placed by
 * comparing the first day it can mean with the last day of the period asked for. familyAt filters
 * persons first, then links, because a link's fate depends on which persons went, and prunes union
 * points last. Nodes and links that need no change are shared by pointer; changed ones are rebuilt
 * from a copy. Its result feeds applyFamilyAtDate for the drawing options and
 * withUndatedCouplesMarked for the couples' lines.
 */
#include "notation/family_at_date.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/queries.h"
#include "document/relations.h"
#include "document/union_fields.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"

namespace genogram::notation {

namespace {

using document::Link;
using document::LinkPtr;
using document::NodePtr;
using document::PersonNode;

// The month must be 1 to 12, since it indexes the table directly. By the century rule February has
// 28 days in 1900 and 29 in 2000.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Avant and après move a date by a year, as the sort order does.
int placedYear(const PartialDate& d) {
    if (d.qualificatif == Qualifier::avant)
        return d.annee - 1;
    if (d.qualificatif == Qualifier::apres)
        return d.annee + 1;
    return d.annee;
}

// Counterpart of periodEnd: missing parts fall back to the first month and day, so «1992» starts
// on 1992-01-01 and «après 1980» on 1981-01-01.
CalendarDay periodStart(const PartialDate& d) {
    return CalendarDay{placedYear(d), d.mois.value_or(1), d.jour.value_or(1)};
}

// Strict order: equal days are not before one another, which lets something dated on the last day
// of the period count as happened.
bool before(const CalendarDay& a, const CalendarDay& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

// The outcome of one optional date field: kept (happened, or unreadable),
// or to be cleared (after the date).
bool after(const std::optional<std::string>& field, const PartialDate& when) {
    if (!field || field->empty())
        return false;
    const auto by = happenedBy(*field, when);
    return by.has_value() && !*by;
}

// Sets changed when it drops an event but never resets it, so the caller can pass one flag through
// several steps and read it at the end.
std::vector<document::TimelineEvent> eventsBy(const std::vector<document::TimelineEvent>& events,
                                              const PartialDate& when, bool& changed) {
    std::vector<document::TimelineEvent> out;
    out.reserve(events.size());
    for (const auto& e : events) {
        // An event without a readable date cannot be placed: it stays.
        const auto by = happenedBy(e.date, when);
        if (by.has_value() && !*by) {
            changed = true;
            continue;
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace

// Uses the shifted year, so «avant 1980» ends on 1979-12-31. A month without a day ends on its
// real last day: February 1992 gives 1992-02-29.
CalendarDay periodEnd(const PartialDate& when) {
    const int year = placedYear(when);
    const int month = when.mois.value_or(12);
    return CalendarDay{year, month, when.jour.value_or(daysInMonth(year, month))};
}

std::optional<int> earliestBirthYear(const document::GenogramDocument& doc) {
    std::optional<int> out;
    for (const auto& n : doc.nodes) {
        const auto* p = n->person();
        if (p == nullptr)
            continue;
        // Unreadable births are skipped. value_or compares the first readable year with itself, so
        // it needs no case of its own.
        if (const auto d = parsePartialDate(p->metadata.identity.birthDate))
            out = std::min(out.value_or(placedYear(*d)), placedYear(*d));
    }
    return out;
}

std::optional<bool> happenedBy(std::string_view dateText, const PartialDate& when) {
    const auto date = parsePartialDate(dateText);
    if (!date)
        return std::nullopt;
    // Something dated loosely gets the benefit of the doubt: a birth in «1992» starts on
    // 1992-01-01, so it has happened by March 1992 (end 1992-03-31), while one in April 1992 has
    // not.
    return !before(periodEnd(when), periodStart(*date));
}

FamilyAtDate familyAt(const document::GenogramDocument& doc, const PartialDate& when,
                      const CalendarDay& today) {
    FamilyAtDate out;
    out.when = when;
    const CalendarDay end = periodEnd(when);
    // For a period ending today or later, ages stop at today. Events are still compared with the
    // period itself, so one dated between today and its end stays.
    const bool reachesToday = !before(end, today);
    out.ageDay = reachesToday ? today : end;

    // Persons: born after the date go; the others as they were then.
    std::unordered_set<std::string> gone;
    std::vector<NodePtr> nodes;
    nodes.reserve(doc.nodes.size());
    for (const auto& n : doc.nodes) {
        const PersonNode* p = n->person();
        if (p == nullptr) {
            nodes.push_back(n);
            continue;
        }
        const auto& identity = p->metadata.identity;
        const auto born = happenedBy(identity.birthDate, when);
        // No value means the birth date cannot be read: the person is listed for marking and goes
        // on through the steps below like a dated one.
        if (!born) {
            out.undatedPersons.push_back(p->id);
        } else if (!*born) {
            // The link pass below reads this set, both to drop links and to decide which children
            // count.
            gone.insert(p->id);
            ++out.hiddenPersons;
            continue;
        }
        bool changed = false;
        PersonNode then = *p;
        auto& id = then.metadata.identity;
        // Clearing the date alone would leave the person drawn as dead, so the flag goes with it.
        // Only a readable death date after the period gets here.
        if (after(id.deathDate, when)) {
            id.deathDate.clear();
            id.isDeceased = false;
            changed = true;
        }
        if (!reachesToday && !id.manualAge.empty()) {
            id.manualAge.clear();
            changed = true;
        }
        then.metadata.timeline = eventsBy(p->metadata.timeline, when, changed);
        nodes.push_back(changed ? document::makeNode(std::move(then)) : n);
    }

    // Links: the couple's fields read as one first, so both partner links of
    // a union come to the same state.
    const auto links = document::applyUnionFields(doc.edges);
    // Unions that still have a child at the date: a couple with a child
    // stands even when its union date is later.
    std::unordered_set<std::string> withChild;
    for (const auto& l : links) {
        // A child without a readable birth date was not put in gone, so it counts as present and
        // holds its parents' couple together.
        if (document::isDescentLink(*l) && gone.count(l->target) == 0)
            withChild.insert(l->source);
    }
    std::vector<LinkPtr> kept;
    kept.reserve(links.size());
    for (const auto& l : links) {
        if (gone.count(l->source) != 0 || gone.count(l->target) != 0)
            continue;
        bool changed = false;
        Link then = *l;
        auto& data = then.data;
        if (document::isPartnerLink(*l)) {
            if (after(data.dateUnion, when)) {
                // With a child by the date, the couple stays and only the later union date is
                // removed. Otherwise the link is dropped here, and its union point is left to the
                // pruning below.
                if (withChild.count(l->target) == 0)
                    continue;  // the couple had not formed yet
                data.dateUnion.reset();
                changed = true;
            }
            // Both flags are read before either field is reset, because the fallback from divorce
            // needs to know whether the separation also lies ahead. Take a separation in 1985 and
            // a divorce in 1990: asked for 1987, the type becomes "separation"; asked for 1980, it
            // becomes "mariage".
            const bool divorceAfter = after(data.dateDivorce, when);
            const bool separationAfter = after(data.dateSeparation, when);
            std::string type = document::unionFieldValue(data, "structuralType");
            if (divorceAfter) {
                data.dateDivorce.reset();
                if (type == "divorce")
                    type = separationAfter || !data.dateSeparation || data.dateSeparation->empty()
                               ? "mariage"
                               : "separation";
                changed = true;
            }
            if (separationAfter) {
                data.dateSeparation.reset();
                if (type == "separation")
                    type = "mariage";
                changed = true;
            }
            if (changed)
                data.structuralType = type;
            // The type tested below is the corrected one, so a divorce just taken back as later
            // than the date does not count as a divorce lacking its date.
            const auto readable = [&](const std::optional<std::string>& f) {
                return f && parsePartialDate(*f).has_value();
            };
            // A couple with a child by the date stood then, dated or not.
            const bool undated = (!readable(data.dateUnion) && withChild.count(l->target) == 0) ||
                                 (type == "divorce" && !readable(data.dateDivorce)) ||
                                 (type == "separation" && !readable(data.dateSeparation));
            if (undated)
                out.undatedLinks.push_back(l->id);
        } else if (!document::isDescentLink(*l)) {
            // A relation that began after the date did not exist yet; one
            // that ended after it was still going on.
            if (after(data.dateDebut, when))
                continue;
            if (after(data.dateFin, when)) {
                data.dateFin.reset();
                changed = true;
            }
        }
        // Reached by descent links too, which have no other field adjusted here.
        if (data.timeline) {
            auto events = eventsBy(*data.timeline, when, changed);
            if (changed)
                data.timeline = std::move(events);
        }
        kept.push_back(changed ? document::makeLink(std::move(then)) : l);
    }

    // Must follow both filters: only the remaining nodes and links show which union points have
    // lost their couple or child.
    auto pruned = document::pruneUnionPoints(nodes, kept);
    out.document.nodes = std::move(pruned.nodes);
    out.document.edges = std::move(pruned.links);
    out.document.nextId = doc.nextId;
    if (doc.ordreDisposition) {
        std::unordered_set<std::string_view> present;
        for (const auto& n : out.document.nodes)
            present.insert(n->id());
        auto rows = *doc.ordreDisposition;
        // Ids no longer present leave their row, the rest keep their order, and a row emptied this
        // way stays as an empty row.
        for (auto& row : rows) {
            auto& ids = row.second;
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](const std::string& id) { return present.count(id) == 0; }),
                      ids.end());
        }
        out.document.ordreDisposition = std::move(rows);
    }
    if (!out.undatedLinks.empty()) {
        // A link removed with a pruned union point is no longer there to mark.
        std::unordered_set<std::string_view> linkIds;
        for (const auto& l : out.document.edges)
            linkIds.insert(l->id);
        std::erase_if(out.undatedLinks, [&](const std::string& id) { return linkIds.count(id) == 0; });
    }
    return out;
}

// Passes only the year as typed, without month, day or qualifier.
std::string familyAtHeading(const PartialDate& when) {
    return i18n::translate("dates.familleEn", {{"annee", when.annee}});
}

std::string undatedPersonsNote(const FamilyAtDate& at) {
    if (at.undatedPersons.empty())
        return {};
    return i18n::translate("dates.sansDate", {{"n", static_cast<int>(at.undatedPersons.size())}});
}

std::vector<document::LinkPtr> withUndatedCouplesMarked(const std::vector<document::LinkPtr>& links,
                                                      const std::vector<std::string>& undatedLinks) {
    if (undatedLinks.empty())
        return links;
    const std::unordered_set<std::string_view> marked(undatedLinks.begin(), undatedLinks.end());
    std::vector<document::LinkPtr> out;
    out.reserve(links.size());
    for (const auto& l : links) {
        if (marked.count(l->id) == 0) {
            out.push_back(l);
            continue;
        }
        // Only empty fields get the mark; a date typed in an unreadable form keeps its text.
        // Separation and divorce are marked only when the couple's type is that one: a divorce
        // with union date 1975 and no other date gets "?" for the divorce alone.
        Link copy = *l;
        auto& d = copy.data;
        const auto empty = [](const std::optional<std::string>& f) { return !f || f->empty(); };
        const std::string type = document::unionFieldValue(d, "structuralType");
        if (empty(d.dateUnion))
            d.dateUnion = "?";
        if (type == "separation" && empty(d.dateSeparation))
            d.dateSeparation = "?";
        if (type == "divorce" && empty(d.dateDivorce))
            d.dateDivorce = "?";
        out.push_back(document::makeLink(std::move(copy)));
    }
    return out;
}

// Sets these five options and leaves the others, such as the legend, as the caller had them. The
// ids in couplesSansDate do not alter the links themselves; that is done by
// withUndatedCouplesMarked.
void applyFamilyAtDate(ExportOptions& options, const FamilyAtDate& at) {
    options.agesAt = at.ageDay;
    options.sansDate = at.undatedPersons;
    options.couplesSansDate = at.undatedLinks;
    options.titre = familyAtHeading(at.when);
    options.description = undatedPersonsNote(at);
}

}  // namespace genogram::notation
