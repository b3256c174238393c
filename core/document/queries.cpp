/*
 * Read-only lookups that tell how persons, union points and links belong together, by scanning the
 * link list at each call. NodeIndex turns ids into nodes, and the partner and descent tests sort
 * links into kinds; the other functions build on these two. Since a couple is two links meeting at
 * a union point, describeLink and linkEndpoints go through unionPartners to get from a link to the
 * people behind it. unrepresentableFields instead looks at a single link's data and names what
 * would be lost if the link were replaced.
 */
#include "document/queries.h"

#include <algorithm>

#include "i18n/translate.h"
#include "support/text.h"

namespace genogram::document {

// The map holds raw pointers and string views, so the nodes must outlive the index. emplace leaves
// an existing entry alone, which is what makes the first node win.
NodeIndex::NodeIndex(const std::vector<NodePtr>& nodes) {
    byId_.reserve(nodes.size());
    for (const auto& n : nodes)
        byId_.emplace(n->id(), n.get());
}

const Node* NodeIndex::find(std::string_view id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

const PersonNode* NodeIndex::person(std::string_view id) const {
    const Node* n = find(id);
    return n != nullptr ? n->person() : nullptr;
}

const UnionNode* NodeIndex::unionPoint(std::string_view id) const {
    const Node* n = find(id);
    return n != nullptr ? n->unionPoint() : nullptr;
}

bool isPartnerLink(const Link& link) {
    return link.targetHandle == "union-left" || link.targetHandle == "union-right";
}

bool isDescentLink(const Link& link) {
    // The handle is tested first, so a partner link whose data says "filiation" is still no
    // descent link.
    return !isPartnerLink(link) && link.data.structural() == "filiation";
}

const Link* descentLink(std::string_view personId, const std::vector<LinkPtr>& links) {
    for (const auto& l : links) {
        if (l->target == personId && isDescentLink(*l))
            return l.get();
    }
    return nullptr;
}

std::vector<std::string> unionPartners(std::string_view unionId, const NodeIndex& nodes,
                                       const std::vector<LinkPtr>& links) {
    std::vector<std::string> out;
    for (const auto& l : links) {
        // There is no check for repeats: a person with two partner links to this union is listed
        // twice, and callers that use the size count links.
        if (l->target == unionId && isPartnerLink(*l) && nodes.person(l->source) != nullptr) {
            out.push_back(l->source);
        }
    }
    return out;
}

std::vector<std::string> unionsOf(std::string_view personId, const NodeIndex& nodes,
                                  const std::vector<LinkPtr>& links) {
    std::vector<std::string> out;
    for (const auto& l : links) {
        if (l->source == personId && isPartnerLink(*l) && nodes.unionPoint(l->target) != nullptr &&
            std::find(out.begin(), out.end(), l->target) == out.end()) {
            out.push_back(l->target);
        }
    }
    return out;
}

std::string personName(const PersonNode& p) {
    // Trimming removes the joining space when one of the names is empty, and two empty names leave
    // nothing, which selects the catalogue text.
    std::string name =
        support::jsTrim(p.metadata.identity.firstName + " " + p.metadata.identity.lastName);
    return name.empty() ? i18n::translate("notation.sansNom") : name;
}

LinkDescription describeLink(const Link& link, const NodeIndex& nodes,
                             const std::vector<LinkPtr>& links) {
    LinkDescription d;
    // Ids that are not persons are skipped, so people may hold fewer names than the link has ends.
    auto addIfPerson = [&](const std::string& id) {
        if (const auto* p = nodes.person(id))
            d.people.push_back(personName(*p));
    };
    if (isPartnerLink(link)) {
        d.kind = LinkDescription::Kind::couple;
        for (const auto& id : unionPartners(link.target, nodes, links))
            addIfPerson(id);
    } else if (isDescentLink(link)) {
        d.kind = LinkDescription::Kind::filiation;
        // A descent from a union point names its partners, while one straight from a person names
        // that person.
        if (nodes.unionPoint(link.source) != nullptr) {
            for (const auto& id : unionPartners(link.source, nodes, links))
                addIfPerson(id);
        } else {
            addIfPerson(link.source);
        }
        if (const auto* c = nodes.person(link.target))
            d.child = personName(*c);
    } else {
        d.kind = LinkDescription::Kind::direct;
        addIfPerson(link.source);
        addIfPerson(link.target);
    }
    return d;
}

std::optional<LinkEnds> linkEndpoints(const Link& link, const NodeIndex& nodes,
                                      const std::vector<LinkPtr>& links) {
    // A couple has two ends only when its union has exactly two partner entries; with one or three
    // there is no pair to give.
    if (isPartnerLink(link)) {
        const auto partners = unionPartners(link.target, nodes, links);
        if (partners.size() == 2)
            return LinkEnds{partners[0], partners[1]};
        return std::nullopt;
    }
    if (isDescentLink(link)) {
        if (nodes.person(link.target) == nullptr)
            return std::nullopt;
        if (nodes.person(link.source) != nullptr)
            return LinkEnds{link.source, link.target};
        if (nodes.unionPoint(link.source) != nullptr) {
            const auto parents = unionPartners(link.source, nodes, links);
            // With two parents the line has no single upper end, so only a union with one partner
            // yields a pair. Direct links fall through to no result.
            if (parents.size() == 1)
                return LinkEnds{parents[0], link.target};
        }
    }
    return std::nullopt;
}

std::optional<std::string> unrepresentableFields(const Link& link) {
    const LinkData& d = link.data;
    std::vector<std::string> counted;
    // Fields in their stored order; fields set since reading come after.
    std::vector<std::string> names = d.members.order;
    for (const char* known :
         {"structuralType", "emotionalType", "direction", "eventLabel", "clinicalNotes", "timeline",
          "consanguinity", "filiationKind", "dateUnion", "dateSeparation", "dateDivorce",
          "dateDebut", "dateFin", "siblingClass"}) {
        // timeline is a list and is tested apart. The result of textField is dereferenced
        // unchecked, so each other name in this list must be one textField knows.
        const bool present = std::string_view(known) == "timeline"
                                 ? d.timeline.has_value()
                                 : d.textField(known)->has_value();
        if (present && std::find(names.begin(), names.end(), known) == names.end()) {
            names.emplace_back(known);
        }
    }
    for (auto it = d.members.extras.begin(); it != d.members.extras.end(); ++it) {
        if (std::find(names.begin(), names.end(), it.key()) == names.end()) {
            names.push_back(it.key());
        }
    }
    for (const auto& name : names) {
        if (name == "structuralType")
            continue;
        // Names from storage may be unknown to textField, hence the null test here.
        const auto* text = d.textField(name);
        const bool typed =
            name == "timeline" ? d.timeline.has_value() : (text != nullptr && text->has_value());
        // A name can remain in the stored order after its field was cleared; it has nothing to
        // report.
        if (!typed && !d.members.extras.contains(name))
            continue;  // absent
        if (name == "emotionalType" || name == "direction" || name == "eventLabel" ||
            name == "clinicalNotes" || name == "timeline" || name == "consanguinity") {
            if (!typed) {
                counted.push_back(name);  // stored with an unexpected type: not a default
                continue;
            }
            // timeline comes first because text may be null for it. An emotionalType of "normale"
            // or a consanguinity of "auto" is left out, a filled eventLabel is counted.
            const bool isDefault = name == "timeline"        ? d.timeline->empty()
                                   : name == "emotionalType" ? **text == "normale"
                                   : name == "consanguinity" ? **text == "auto"
                                                             : (*text)->empty();
            if (!isDefault)
                counted.push_back(name);
            continue;
        }
        // Any other field counts whatever its value. A link with direction "aToB" and a dateDebut,
        // in that order, gives "direction, dateDebut (champ inconnu)".
        counted.push_back(name + " (champ inconnu)");
    }
    if (counted.empty())
        return std::nullopt;
    std::string out;
    for (const auto& c : counted) {
        if (!out.empty())
            out += ", ";
        out += c;
    }
    return out;
}

}  // namespace genogram::document
