#pragma once
// The genogram document: persons, union points and the links between them.
// Elements are plain values held through shared pointers to const, so a copy
// of a document (an undo step) shares every element it did not change.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/json.h"

namespace genogram::document {

struct Position {
    double x = 0;
    double y = 0;
    bool operator==(const Position&) const = default;
};

// Members of a stored object that the program does not interpret, kept with
// the order in which every member was read so a read-write cycle keeps them.
struct Preserved {
    Json extras = Json::object();    // unknown members, in order
    std::vector<std::string> order;  // names of every member as read; empty for new objects
};

inline constexpr std::string_view kClinicalKeys[] = {"addiction", "illnessPhysical",
                                                     "illnessMental", "recovery"};
inline constexpr std::string_view kEventTypes[] = {
    "deuil", "sante", "psy", "migration", "travail", "scolarite", "justice", "violence", "autre"};
inline constexpr std::string_view kLifeSymbols[] = {"grossesse", "fausse-couche", "ivg", "mort-ne"};

struct Identity {
    std::string firstName;
    std::string lastName;
    std::string birthDate;
    std::string deathDate;
    std::string manualAge;
    std::string gender;         // "", homme, femme, non-binaire
    std::string genderHistory;  // "", assignee-femme, assigne-homme
    bool isDeceased = false;
    std::string lifeSymbol;  // "", grossesse, fausse-couche, ivg, mort-ne
    std::vector<std::string> clinical;
    bool operator==(const Identity&) const = default;
};

struct TimelineEvent {
    std::string date;
    std::string description;
    std::optional<std::string> type;  // persons only
    bool operator==(const TimelineEvent&) const = default;
};

struct PersonMetadata {
    Identity identity;
    bool isPatient = false;
    bool pinned = false;
    std::string household;
    std::string clinicalNotes;
    std::vector<TimelineEvent> timeline;
    bool operator==(const PersonMetadata&) const = default;
};

struct PersonNode {
    std::string id;
    Position position;
    PersonMetadata metadata;
    std::optional<double> width;
    std::optional<double> height;
    Preserved node;  // node-level members (selected, dragging, …)
    Preserved data;  // members of data other than metadata
};

// Everything about a couple is held by its partner links; the union point's
// own members (type, an empty data, draggable) are kept as read.
struct UnionNode {
    std::string id;
    Position position;
    Preserved node;
};

// A node of a kind the program does not know, kept exactly as read.
struct OtherNode {
    std::string id;
    Json raw;
};

struct Node {
    std::variant<PersonNode, UnionNode, OtherNode> value;

    const std::string& id() const;
    const PersonNode* person() const { return std::get_if<PersonNode>(&value); }
    const UnionNode* unionPoint() const { return std::get_if<UnionNode>(&value); }
};

struct LinkData {
    std::optional<std::string> structuralType;
    std::optional<std::string> emotionalType;
    std::optional<std::string> direction;
    std::optional<std::string> eventLabel;
    std::optional<std::string> clinicalNotes;
    std::optional<std::vector<TimelineEvent>> timeline;
    std::optional<std::string> consanguinity;
    std::optional<std::string> filiationKind;
    std::optional<std::string> dateUnion;
    std::optional<std::string> dateSeparation;
    std::optional<std::string> dateDivorce;
    std::optional<std::string> dateDebut;
    std::optional<std::string> dateFin;
    std::optional<std::string> siblingClass;
    Preserved members;  // unknown fields, or known ones stored with another type

    // A missing structural type reads as "normal", a missing quality as "normale".
    std::string_view structural() const {
        return structuralType ? std::string_view(*structuralType) : std::string_view("normal");
    }
    std::string emotional() const { return emotionalType.value_or("normale"); }

    // The known text fields by stored name, for code that walks them.
    std::optional<std::string>* textField(std::string_view name);
    const std::optional<std::string>* textField(std::string_view name) const;
};

struct Link {
    std::string id;
    std::string source;
    std::string target;
    std::string sourceHandle;
    std::string targetHandle;
    LinkData data;
    Preserved members;  // link-level members other than the known ones
};

using NodePtr = std::shared_ptr<const Node>;
using LinkPtr = std::shared_ptr<const Link>;

// One generation row of the stored layout order: the generation number as
// text ("-1", "0", "2") and the node ids from left to right.
using RowOrder = std::pair<std::string, std::vector<std::string>>;

struct GenogramDocument {
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> edges;
    std::int64_t nextId = 2;
    std::optional<std::vector<RowOrder>> ordreDisposition;
};

NodePtr makeNode(PersonNode person);
NodePtr makeNode(UnionNode unionNode);
LinkPtr makeLink(Link link);

// The position of a person or union point; (0, 0) for a node of another kind.
Position nodePosition(const Node& node);
// The node at another position: the same node when it already stands there,
// or when it is of a kind without a position.
NodePtr withPosition(const NodePtr& node, Position position);

// --- Creation -------------------------------------------------------------

PersonNode newPersonNode(std::string id, std::string firstName, std::string lastName,
                         std::string gender = {}, std::string birthDate = {},
                         std::string lifeSymbol = {});
UnionNode newUnionNode(std::string id);
LinkData linkDataFor(std::string structuralType);
Link newCoupleLink(std::string id, std::string personId, std::string personHandle,
                   std::string unionId, std::string unionHandle);
Link newFiliationLink(std::string id, std::string sourceId, std::string sourceHandle,
                      std::string childId);
TimelineEvent newPersonEvent(std::string todayIso);

// The document of a new record: the index person "patient" alone.
GenogramDocument newRecordDocument(std::string firstName, std::string lastName,
                                   std::string birthDate);

// --- Identifiers ----------------------------------------------------------

// "node-", "union-" or "edge-" followed by the counter's number.
std::string makeId(std::string_view prefix, std::int64_t number);
// The number N of an id "node-N", "union-N" or "edge-N", if it has that form.
std::optional<std::int64_t> idNumber(std::string_view id);
// The smallest counter above every number already used by an id of the document.
std::int64_t counterAboveIds(const GenogramDocument& doc);

}  // namespace genogram::document
