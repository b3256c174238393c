/*
 * Builds the values a genogram document is made of and numbers their ids. Nodes and links are
 * filled in as plain values, then frozen behind shared pointers to const by makeNode and makeLink;
 * a later change, as in withPosition, copies the value and wraps the copy. The new... functions
 * set the defaults that the JSON writer relies on for elements that were never read from a file.
 * Ids of nodes, unions and links draw on one number sequence, and counterAboveIds finds where it
 * can continue.
 */
#include "document/document.h"

#include "i18n/translate.h"

namespace genogram::document {

namespace {
// Up to this value a double holds each whole number exactly, which matters because the stored
// counter is read back as a double.
constexpr std::int64_t kMaxCounter = 9007199254740991;  // 2^53 - 1
}

// Each alternative of the variant must have an id member, or this does not compile. The reference
// points into the node, so it lasts only as long as the node does.
const std::string& Node::id() const {
    return std::visit([](const auto& n) -> const std::string& { return n.id; }, value);
}

// Borrows the const overload so that the list of names exists once; the cast only gives back the
// write access this non-const object already had.
std::optional<std::string>* LinkData::textField(std::string_view name) {
    return const_cast<std::optional<std::string>*>(std::as_const(*this).textField(name));
}

// Names match exactly, and null means "not a text field": that includes timeline, which is a list.
// The JSON reader and writer both find fields through this function, so a new text field needs a
// line here as well as a place in the writer's canonical list.
const std::optional<std::string>* LinkData::textField(std::string_view name) const {
    if (name == "structuralType")
        return &structuralType;
    if (name == "emotionalType")
        return &emotionalType;
    if (name == "direction")
        return &direction;
    if (name == "eventLabel")
        return &eventLabel;
    if (name == "clinicalNotes")
        return &clinicalNotes;
    if (name == "consanguinity")
        return &consanguinity;
    if (name == "filiationKind")
        return &filiationKind;
    if (name == "dateUnion")
        return &dateUnion;
    if (name == "dateSeparation")
        return &dateSeparation;
    if (name == "dateDivorce")
        return &dateDivorce;
    if (name == "dateDebut")
        return &dateDebut;
    if (name == "dateFin")
        return &dateFin;
    if (name == "siblingClass")
        return &siblingClass;
    return nullptr;
}

NodePtr makeNode(PersonNode person) {
    return std::make_shared<const Node>(Node{std::move(person)});
}
NodePtr makeNode(UnionNode unionNode) {
    return std::make_shared<const Node>(Node{std::move(unionNode)});
}
LinkPtr makeLink(Link link) {
    return std::make_shared<const Link>(std::move(link));
}

Position nodePosition(const Node& node) {
    if (const auto* p = node.person())
        return p->position;
    if (const auto* u = node.unionPoint())
        return u->position;
    return {};
}

// Nodes are const and may be shared with other copies of the document, so a move is made on a
// copy. When the coordinates are exactly equal the same pointer comes back, and the sharing is
// kept.
NodePtr withPosition(const NodePtr& node, Position position) {
    if (const auto* p = node->person()) {
        if (p->position == position)
            return node;
        PersonNode copy = *p;
        copy.position = position;
        return makeNode(std::move(copy));
    }
    if (const auto* u = node->unionPoint()) {
        if (u->position == position)
            return node;
        UnionNode copy = *u;
        copy.position = position;
        return makeNode(std::move(copy));
    }
    return node;
}

// What is not passed keeps its default: position (0, 0), not the patient, an empty timeline. The
// empty member order makes the writer use its canonical order.
PersonNode newPersonNode(std::string id, std::string firstName, std::string lastName,
                         std::string gender, std::string birthDate, std::string lifeSymbol) {
    PersonNode p;
    p.id = std::move(id);
    p.metadata.identity.firstName = std::move(firstName);
    p.metadata.identity.lastName = std::move(lastName);
    p.metadata.identity.gender = std::move(gender);
    p.metadata.identity.birthDate = std::move(birthDate);
    p.metadata.identity.lifeSymbol = std::move(lifeSymbol);
    return p;
}

UnionNode newUnionNode(std::string id) {
    UnionNode u;
    u.id = std::move(id);
    // The JSON writer supplies only a union's id and position itself; type, data and draggable
    // come from these extras. Without them a new union would be stored with no type, the member
    // readNode uses to recognise it.
    u.node.extras = Json{{"type", "union"}, {"data", Json::object()}, {"draggable", true}};
    u.node.order = {"id", "type", "position", "data", "draggable"};
    return u;
}

// Fields set to an empty string or empty list are written to the file as such, while those left
// unset, such as the dates, are not written at all.
LinkData linkDataFor(std::string structuralType) {
    LinkData d;
    d.structuralType = std::move(structuralType);
    d.emotionalType = "normale";
    d.direction = "";
    d.eventLabel = "";
    d.clinicalNotes = "";
    d.timeline = std::vector<TimelineEvent>{};
    return d;
}

// The person is the source and the union point the target; swapping them would turn the stored
// link round.
Link newCoupleLink(std::string id, std::string personId, std::string personHandle,
                   std::string unionId, std::string unionHandle) {
    Link l;
    l.id = std::move(id);
    l.source = std::move(personId);
    l.sourceHandle = std::move(personHandle);
    l.target = std::move(unionId);
    l.targetHandle = std::move(unionHandle);
    l.data = linkDataFor("mariage");
    return l;
}

Link newFiliationLink(std::string id, std::string sourceId, std::string sourceHandle,
                      std::string childId) {
    Link l;
    l.id = std::move(id);
    l.source = std::move(sourceId);
    l.sourceHandle = std::move(sourceHandle);
    l.target = std::move(childId);
    l.targetHandle = "top";
    l.data = linkDataFor("filiation");
    return l;
}

// The description is translated once, here, and then stored as ordinary text in the event.
TimelineEvent newPersonEvent(std::string todayIso) {
    return TimelineEvent{std::move(todayIso), i18n::translate("evenement.nouveau"),
                         std::string("autre")};
}

GenogramDocument newRecordDocument(std::string firstName, std::string lastName,
                                   std::string birthDate) {
    PersonNode patient = newPersonNode("patient", std::move(firstName), std::move(lastName), "",
                                       std::move(birthDate), "");
    patient.metadata.isPatient = true;
    GenogramDocument doc;
    doc.nodes.push_back(makeNode(std::move(patient)));
    // The id "patient" carries no number, so counterAboveIds does not count it and the counter
    // starts from this fixed value.
    doc.nextId = 2;
    return doc;
}

// The hyphen is added here, so the prefix comes without it: "node" and 12 give "node-12".
std::string makeId(std::string_view prefix, std::int64_t number) {
    return std::string(prefix) + "-" + std::to_string(number);
}

std::optional<std::int64_t> idNumber(std::string_view id) {
    std::string_view rest;
    for (std::string_view prefix : {"node-", "union-", "edge-"}) {
        if (id.substr(0, prefix.size()) == prefix) {
            rest = id.substr(prefix.size());
            break;
        }
    }
    // The limit has 16 digits, so longer text is refused before the loop; even sixteen nines fit
    // in 64 bits, and the sum below cannot overflow. An id such as "patient" matches no prefix,
    // leaves rest empty and ends here too.
    if (rest.empty() || rest.size() > 16) {
        return std::nullopt;
    }
    std::int64_t n = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Sixteen digits can still exceed the limit: 9999999999999999 passes the length test and is
    // refused here.
    if (n > kMaxCounter) {
        return std::nullopt;
    }
    return n;
}

// With node-3, union-7 and edge-5 the result is 8; with no numbered id it is 0. The result is
// capped at kMaxCounter.
std::int64_t counterAboveIds(const GenogramDocument& doc) {
    std::int64_t above = 0;
    auto consider = [&](const std::string& id) {
        if (auto n = idNumber(id); n && *n + 1 > above) {
            above = std::min(*n + 1, kMaxCounter);
        }
    };
    for (const auto& n : doc.nodes)
        consider(n->id());
    for (const auto& l : doc.edges)
        consider(l->id);
    return above;
}

}  // namespace genogram::document
