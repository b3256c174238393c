/*
 * Compares two states of a document by element id and turns each difference into a `RecordChange`,
 * which can then be rendered as text or as canvas ids. `changesBetween` walks persons, then links,
 * and hands each element found in both states to a field comparison and to `diffEvents`, which
 * pairs timeline entries by content. Links first pass through `applyUnionFields`, so that one
 * partner link can speak for the couple's union fields. `describeChange` and `highlightedIds` need
 * the documents as well as the records, since a record holds only ids, field names and an event.
 */
#include "document/record_changes.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "document/queries.h"
#include "document/union_fields.h"
#include "i18n/translate.h"
#include "support/text.h"

namespace genogram::document {

namespace {

using Kind = RecordChange::Kind;

// --- Persons ------------------------------------------------------------------

std::vector<std::string> personFields(const PersonMetadata& a, const PersonMetadata& b) {
    // The order of the checks below is the order of the names in the result, and so of the labels
    // in the change's text.
    std::vector<std::string> out;
    const auto& x = a.identity;
    const auto& y = b.identity;
    const auto text = [&](const char* name, const std::string& u, const std::string& v) {
        if (u != v)
            out.emplace_back(name);
    };
    text("firstName", x.firstName, y.firstName);
    text("lastName", x.lastName, y.lastName);
    text("birthDate", x.birthDate, y.birthDate);
    text("deathDate", x.deathDate, y.deathDate);
    if (x.isDeceased != y.isDeceased)
        out.emplace_back("isDeceased");
    text("manualAge", x.manualAge, y.manualAge);
    text("gender", x.gender, y.gender);
    text("genderHistory", x.genderHistory, y.genderHistory);
    text("lifeSymbol", x.lifeSymbol, y.lifeSymbol);
    // The clinical data is compared as a whole: however many of its parts differ, the result holds
    // the one name "clinical".
    if (x.clinical != y.clinical)
        out.emplace_back("clinical");
    if (a.isPatient != b.isPatient)
        out.emplace_back("isPatient");
    // Labels equal once trimmed are one household.
    text("household", support::jsTrim(a.household), support::jsTrim(b.household));
    text("clinicalNotes", a.clinicalNotes, b.clinicalNotes);
    return out;
}

// --- Events -------------------------------------------------------------------

std::string eventType(const TimelineEvent& e, bool onLink) {
    // An event on a link reads as having no type, so a type stored there never counts as a change.
    // On a person, a missing type and "autre" are the same.
    return onLink ? std::string() : e.type.value_or("autre");
}

std::vector<std::string> eventFields(const TimelineEvent& a, const TimelineEvent& b, bool onLink) {
    std::vector<std::string> out;
    if (a.date != b.date)
        out.emplace_back("date");
    if (a.description != b.description)
        out.emplace_back("description");
    if (eventType(a, onLink) != eventType(b, onLink))
        out.emplace_back("type");
    return out;
}

// Timelines have no ids: events equal in every field pair first, then an
// event keeps its identity through a change of date or type (same
// description) or of its text (same date and category).
void diffEvents(const std::vector<TimelineEvent>& before, const std::vector<TimelineEvent>& after,
                const std::string& owner, bool onLink, std::vector<RecordChange>& out) {
    // The largest `std::size_t` serves as "no partner", since 0 is a valid index.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // `partner[i]` is the index in `before` of the event paired with `after[i]`, and `taken` marks
    // the same pairs from the other side, so no earlier event is used twice.
    std::vector<std::size_t> partner(after.size(), none);
    std::vector<bool> taken(before.size(), false);
    // Each pass looks only at events still unpaired on both sides and takes the first match in
    // list order, so the passes must run from the strictest test to the loosest.
    const auto pass = [&](auto&& same) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (partner[i] != none)
                continue;
            for (std::size_t j = 0; j < before.size(); ++j) {
                if (!taken[j] && same(before[j], after[i])) {
                    partner[i] = j;
                    taken[j] = true;
                    break;
                }
            }
        }
    };
    // Exact pairs go first so that a looser test cannot take their event. With 2001 "Move" and
    // 2005 "Move" before and only 2005 "Move" after, matching on description alone would pick the
    // 2001 entry and report a changed date; here 2005 pairs with itself and 2001 is reported as
    // removed.
    pass([&](const TimelineEvent& b, const TimelineEvent& a) { return eventFields(b, a, onLink).empty(); });
    pass([](const TimelineEvent& b, const TimelineEvent& a) { return b.description == a.description; });
    // On a link both types read as empty, so an equal date is enough to pair two events in this
    // pass.
    pass([&](const TimelineEvent& b, const TimelineEvent& a) {
        return b.date == a.date && eventType(b, onLink) == eventType(a, onLink);
    });
    for (std::size_t i = 0; i < after.size(); ++i) {
        RecordChange c;
        c.nodeId = owner;
        c.onLink = onLink;
        c.event = after[i];
        c.eventIndex = i;
        if (partner[i] == none) {
            c.kind = Kind::EventAdded;
        } else {
            c.fields = eventFields(before[partner[i]], after[i], onLink);
            // An exact pair has nothing to report, even when its place in the timeline has moved.
            if (c.fields.empty())
                continue;
            c.kind = Kind::EventChanged;
        }
        out.push_back(std::move(c));
    }
    // Earlier events left without a partner were removed; their `eventIndex` counts in the earlier
    // timeline, not the later one.
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (taken[j])
            continue;
        RecordChange c;
        c.kind = Kind::EventRemoved;
        c.nodeId = owner;
        c.onLink = onLink;
        c.event = before[j];
        c.eventIndex = j;
        out.push_back(std::move(c));
    }
}

// --- Links --------------------------------------------------------------------

// Fields a couple writes on both partner links: compared once per union.
bool isCoupleField(std::string_view name) {
    for (const auto& f : kUnionFields) {
        if (f.name == name)
            return true;
    }
    // These two dates are not in `kUnionFields`, yet for a couple they are also compared once
    // only.
    return name == "dateDebut" || name == "dateFin";
}

struct LinkField {
    const char* name;
    const char* absent;  // what a missing value reads as
};
// The order here is the order in which changed fields are reported. For a partner link, the absent
// values of the fields in `kUnionFields` are not used; `linkValue` takes them from
// `unionFieldValue`.
constexpr LinkField kLinkFields[] = {
    {"structuralType", "normal"}, {"emotionalType", "normale"}, {"direction", ""},
    {"eventLabel", ""},           {"clinicalNotes", ""},        {"consanguinity", "auto"},
    {"filiationKind", "biologique"}, {"dateUnion", ""},         {"dateSeparation", ""},
    {"dateDivorce", ""},          {"dateDebut", ""},            {"dateFin", ""}};

std::string linkValue(const Link& link, const LinkField& field) {
    const auto name = std::string_view(field.name);
    // A union field has its own default: a partner link without a `structuralType` reads as
    // "mariage", where another link reads as "normal". `dateDebut` and `dateFin` are left out
    // because `kUnionFields` has no entry for them.
    if (isPartnerLink(link) && isCoupleField(name) && name != "dateDebut" && name != "dateFin")
        return unionFieldValue(link.data, name);
    const auto* v = link.data.textField(name);
    return v != nullptr && v->has_value() ? **v : std::string(field.absent);
}

// For a partner link, `coupleFields` selects which part of the table is compared: true for the
// shared fields, false for the rest, which are `direction` and `filiationKind`. Other links ignore
// the flag and have the whole table compared.
std::vector<std::string> linkFields(const Link& a, const Link& b, bool coupleFields) {
    std::vector<std::string> out;
    // A move of either end is reported under the single name "source", so a link with both ends
    // changed still gives one entry.
    if (a.source != b.source || a.target != b.target)
        out.emplace_back("source");
    for (const auto& f : kLinkFields) {
        if (isPartnerLink(b) && isCoupleField(f.name) != coupleFields)
            continue;
        if (linkValue(a, f) != linkValue(b, f))
            out.emplace_back(f.name);
    }
    return out;
}

// The key under which a link is reported: a couple once, by its union point.
std::string reportKey(const Link& link) {
    // The prefixes keep a union point and a link that happen to share an id from being taken for
    // the same thing.
    return isPartnerLink(link) ? "union:" + link.target : "link:" + link.id;
}

const std::vector<TimelineEvent>& timelineOf(const Link& link) {
    // The function returns a reference, so the empty list has to outlive the call; hence the
    // static.
    static const std::vector<TimelineEvent> empty;
    return link.data.timeline ? *link.data.timeline : empty;
}

}  // namespace

std::vector<RecordChange> changesBetween(const GenogramDocument& before, const GenogramDocument& after) {
    std::vector<RecordChange> out;
    const NodeIndex was(before.nodes);
    const NodeIndex now(after.nodes);

    for (const auto& n : after.nodes) {
        const PersonNode* p = n->person();
        if (p == nullptr)
            continue;
        const PersonNode* old = was.person(p->id);
        if (old == nullptr) {
            out.push_back({Kind::PersonAdded, p->id, {}, false, std::nullopt, 0});
            // A new person is a single change: the events that came with it are not listed as
            // added.
            continue;
        }
        auto fields = personFields(old->metadata, p->metadata);
        if (!fields.empty())
            out.push_back({Kind::PersonChanged, p->id, std::move(fields), false, std::nullopt, 0});
        diffEvents(old->metadata.timeline, p->metadata.timeline, p->id, false, out);
    }
    for (const auto& n : before.nodes) {
        const PersonNode* p = n->person();
        if (p != nullptr && now.person(p->id) == nullptr)
            out.push_back({Kind::PersonRemoved, p->id, {}, false, std::nullopt, 0});
    }

    // Links are compared with each couple's fields read as one.
    const auto linksBefore = applyUnionFields(before.edges);
    // Both lists must live until the end of the function, because the maps and sets below hold
    // pointers and string views into their links.
    const auto linksAfter = applyUnionFields(after.edges);
    std::unordered_map<std::string_view, const Link*> oldLinks;
    // `emplace` keeps the first link when an id is repeated.
    for (const auto& l : linksBefore)
        oldLinks.emplace(l->id, l.get());
    std::unordered_set<std::string_view> newIds;
    for (const auto& l : linksAfter)
        newIds.insert(l->id);

    std::unordered_set<std::string> addedKeys;    // a couple added is reported once
    std::unordered_set<std::string> comparedKeys; // a couple's fields compared once
    for (const auto& l : linksAfter) {
        const auto it = oldLinks.find(l->id);
        const std::string key = reportKey(*l);
        if (it == oldLinks.end()) {
            // When both partner links of a couple are new they share the key "union:" plus the
            // union point's id, so only the first is reported, under its own link id.
            if (addedKeys.insert(key).second)
                out.push_back({Kind::LinkAdded, l->id, {}, true, std::nullopt, 0});
            continue;
        }
        const Link& old = *it->second;
        auto fields = linkFields(old, *l, false);
        // The key is used up only when the link was a partner link in both states. If the first
        // link of a union has just become one, the comparison of the couple's fields is left to
        // the next link of that union.
        const bool firstOfCouple = isPartnerLink(*l) && isPartnerLink(old) && comparedKeys.insert(key).second;
        if (firstOfCouple) {
            auto couple = linkFields(old, *l, true);
            // The couple's fields keep their order in the table.
            std::vector<std::string> merged;
            for (const auto& f : kLinkFields) {
                const std::string name = f.name;
                if (std::find(fields.begin(), fields.end(), name) != fields.end() ||
                    std::find(couple.begin(), couple.end(), name) != couple.end())
                    merged.push_back(name);
            }
            // "source" has no row in the table, so the loop above drops it; it goes back in front,
            // where `linkFields` puts it. The couple comparison finds the same move, but it is
            // added only once.
            if (std::find(fields.begin(), fields.end(), "source") != fields.end())
                merged.insert(merged.begin(), "source");
            fields = std::move(merged);
        }
        if (!fields.empty())
            out.push_back({Kind::LinkChanged, l->id, std::move(fields), true, std::nullopt, 0});
        // For a couple, only the link that carried the field comparison has its timeline compared;
        // an event held on both partner links would otherwise be reported twice.
        if (!isPartnerLink(*l) || firstOfCouple)
            diffEvents(timelineOf(old), timelineOf(*l), l->id, true, out);
    }
    // Union points that still have at least one partner link in the later document.
    std::unordered_set<std::string_view> couplesAfter;
    for (const auto& l : linksAfter) {
        if (isPartnerLink(*l))
            couplesAfter.insert(l->target);
    }
    std::unordered_set<std::string> removedKeys;
    for (const auto& l : linksBefore) {
        if (newIds.count(l->id) != 0)
            continue;
        // A couple is gone when none of its partner links is left.
        if (isPartnerLink(*l) && couplesAfter.count(l->target) != 0)
            continue;
        // When both partner links of a couple are gone, the shared key leaves one entry, with the
        // id of the link that came first in the earlier list.
        if (removedKeys.insert(reportKey(*l)).second)
            out.push_back({Kind::LinkRemoved, l->id, {}, true, std::nullopt, 0});
    }
    return out;
}

std::vector<std::string> highlightedIds(const std::vector<RecordChange>& changes, const GenogramDocument& after) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    // A person with a changed field and two added events appears in three changes but gives its id
    // once, at the place of the first.
    const auto add = [&](const std::string& id) {
        if (seen.insert(id).second)
            out.push_back(id);
    };
    std::unordered_map<std::string_view, const Link*> links;
    for (const auto& l : after.edges)
        links.emplace(l->id, l.get());
    const NodeIndex nodes(after.nodes);
    for (const auto& c : changes) {
        // Removed events are skipped too, although their person or link is still on the canvas.
        if (c.kind == Kind::PersonRemoved || c.kind == Kind::LinkRemoved || c.kind == Kind::EventRemoved)
            continue;
        // `onLink` is set on link changes as well as on link events, so it tells whether `nodeId`
        // names a link or a person.
        if (!c.onLink) {
            if (nodes.person(c.nodeId) != nullptr)
                add(c.nodeId);
            continue;
        }
        const auto it = links.find(c.nodeId);
        if (it == links.end())
            continue;
        const Link& l = *it->second;
        if (!isPartnerLink(l)) {
            add(l.id);
            continue;
        }
        if (nodes.unionPoint(l.target) != nullptr)
            add(l.target);
        // A couple's change carries the id of one partner link, so the others are found through
        // the shared union point.
        for (const auto& m : after.edges) {
            if (isPartnerLink(*m) && m->target == l.target)
                add(m->id);
        }
    }
    return out;
}

namespace {

std::string joinNames(const std::vector<std::string>& names) {
    if (names.empty())
        return i18n::translate("notation.sansNom");
    // Collects every name but the last, which the catalogue text joins in its own way: for A, B
    // and C, `head` is "A, B" and `fin` is C.
    std::string head;
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        head += (i == 0 ? "" : ", ") + names[i];
    if (names.size() == 1)
        return names.front();
    return i18n::translate("changements.liste", {{"debut", head}, {"fin", names.back()}});
}

std::string linkText(const std::string& id, const GenogramDocument& doc) {
    const NodeIndex nodes(doc.nodes);
    for (const auto& l : doc.edges) {
        if (l->id != id)
            continue;
        const auto d = describeLink(*l, nodes, doc.edges);
        switch (d.kind) {
        case LinkDescription::Kind::couple:
            return i18n::translate("changements.lien.couple", {{"personnes", joinNames(d.people)}});
        case LinkDescription::Kind::filiation:
            return i18n::translate("changements.lien.filiation",
                                   {{"enfant", d.child.value_or(i18n::translate("notation.sansNom"))},
                                    {"parents", joinNames(d.people)}});
        case LinkDescription::Kind::direct:
            return i18n::translate("changements.lien.direct", {{"personnes", joinNames(d.people)}});
        }
    }
    // Reached when no link in this document has the id.
    return i18n::translate("notation.sansNom");
}

std::string ownerText(const RecordChange& c, const GenogramDocument& doc) {
    if (c.onLink)
        return linkText(c.nodeId, doc);
    if (const auto* p = NodeIndex(doc.nodes).person(c.nodeId))
        return personName(*p);
    return i18n::translate("notation.sansNom");
}

std::string fieldsText(const std::vector<std::string>& fields) {
    std::string out;
    std::vector<std::string> labels;
    for (const auto& f : fields) {
        // The catalogue key is built from the field name, so a name newly emitted by
        // `personFields`, `eventFields` or `linkFields` needs its own "changements.champ." entry.
        std::string label = i18n::translate("changements.champ." + f);
        // Duplicates are judged by label, not by field name, so two fields that share a
        // translation are listed once.
        if (std::find(labels.begin(), labels.end(), label) != labels.end())
            continue;
        out += (labels.empty() ? "" : ", ") + label;
        labels.push_back(std::move(label));
    }
    return out;
}

std::string eventText(const RecordChange& c) {
    if (!c.event)
        return {};
    // Trimming removes the joining space when the date or the description is empty; when both are,
    // the placeholder text is used.
    const std::string text = support::jsTrim(c.event->date + " " + c.event->description);
    return text.empty() ? i18n::translate("changements.evenementSansTexte") : text;
}

}  // namespace

std::string describeChange(const RecordChange& c, const GenogramDocument& before, const GenogramDocument& after) {
    // A removed event does not count as gone: events are compared only for owners present in both
    // states, so the owner's name can be read from the later document.
    const bool gone = c.kind == Kind::PersonRemoved || c.kind == Kind::LinkRemoved;
    const std::string owner = ownerText(c, gone ? before : after);
    switch (c.kind) {
    case Kind::PersonAdded:
        return i18n::translate("changements.personneAjoutee", {{"nom", owner}});
    case Kind::PersonChanged:
        return i18n::translate("changements.personneModifiee", {{"nom", owner}, {"champs", fieldsText(c.fields)}});
    case Kind::PersonRemoved:
        return i18n::translate("changements.personneRetiree", {{"nom", owner}});
    case Kind::LinkAdded:
        return i18n::translate("changements.lienAjoute", {{"lien", owner}});
    case Kind::LinkChanged:
        return i18n::translate("changements.lienModifie", {{"lien", owner}, {"champs", fieldsText(c.fields)}});
    case Kind::LinkRemoved:
        return i18n::translate("changements.lienRetire", {{"lien", owner}});
    case Kind::EventAdded:
        return i18n::translate("changements.evenementAjoute", {{"nom", owner}, {"evenement", eventText(c)}});
    case Kind::EventChanged:
        return i18n::translate("changements.evenementModifie",
                               {{"nom", owner}, {"evenement", eventText(c)}, {"champs", fieldsText(c.fields)}});
    case Kind::EventRemoved:
        return i18n::translate("changements.evenementRetire", {{"nom", owner}, {"evenement", eventText(c)}});
    }
    return {};
}

}  // namespace genogram::document
