/*
 * Builds a sample family by replaying a fixed script of relationship steps on a starting document.
 * Each step finds people by first name, asks a relation operation for a change, and applies that
 * change before the next step runs, so later steps can name people added earlier. The builder
 * holds the growing document and its id counter. Structure comes first, then personal details,
 * couple details and descent kinds, which are edited by replacing the shared nodes and links with
 * altered copies. A step that is refused throws an internal exception, which the public function
 * turns into a failed result.
 */
#include "document/example_record.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/queries.h"
#include "document/relations.h"
#include "i18n/translate.h"

namespace genogram::document {

namespace {

// Carries a refusal out of nested script steps without each one having to return a result. It
// stays inside this code: buildExample catches it and hands back the failure it holds.
struct ScriptFailure {
    Failure failure;
};

// Owns the document while the script runs. Node and link ids are looked up afresh in each call,
// since steps replace elements and add new ones.
class ExampleBuilder {
public:
    // The counter reads nextId from doc_, not from start, which has already been moved from. This
    // relies on doc_ being declared before ids_, because members are initialised in declaration
    // order.
    explicit ExampleBuilder(GenogramDocument start) : doc_(std::move(start)), ids_(doc_.nextId) {}

    // Persons are named by first name: the first person who bears it.
    std::string id(std::string_view firstName) const {
        // The comparison is byte for byte, so accents must be spelled alike everywhere in the
        // script. The first match in node order wins, which is why the script gives each named
        // person a different first name.
        for (const auto& n : doc_.nodes) {
            if (const auto* p = n->person(); p != nullptr && p->metadata.identity.firstName == firstName)
                return p->id;
        }
        throw ScriptFailure{Failure{"relation.err.personneIntrouvable", {}}};
    }

    void relative(std::string_view kind, std::string_view of, std::string firstName, std::string gender,
                  std::string birthDate, std::string lifeSymbol = {}) {
        RelationRequest r;
        r.firstName = std::move(firstName);
        // A person without a first name gets no last name either, so the unnamed pregnancies and
        // losses stay blank. Everyone else receives the example's last name, including those who
        // join by marriage.
        r.lastName = r.firstName.empty() ? std::string() : std::string(kExampleLastName);
        r.gender = std::move(gender);
        r.birthDate = std::move(birthDate);
        r.lifeSymbol = std::move(lifeSymbol);
        apply(addRelation(kind, id(of), r, doc_.nodes, doc_.edges, ids_));
    }

    void child(std::string_view a, std::string_view b, std::string firstName, std::string gender,
               std::string birthDate, std::string lifeSymbol = {}) {
        RelationRequest r;
        r.firstName = std::move(firstName);
        r.lastName = r.firstName.empty() ? std::string() : std::string(kExampleLastName);
        r.gender = std::move(gender);
        r.birthDate = std::move(birthDate);
        r.lifeSymbol = std::move(lifeSymbol);
        // Naming the union says which couple the child belongs to. Jean has one union with Marie
        // and another with Sylvie, so Jean's id alone would not settle where Éric goes. The couple
        // must already exist, or sharedUnion throws.
        r.unionId = sharedUnion(a, b);
        apply(addRelation("enfant", id(a), r, doc_.nodes, doc_.edges, ids_));
    }

    void couple(std::string_view a, std::string_view b) {
        // Joins two people who are both in the document already, whereas a "conjoint" step
        // supplies the details of a new person.
        apply(linkAsCouple(id(a), id(b), doc_.nodes, doc_.edges, ids_));
    }

    void cross(std::string_view a, std::string_view b, std::string_view structural,
               const std::optional<std::string>& quality = {}, std::optional<std::string> direction = {}) {
        const auto change = addTransversalRelation(id(a), id(b), quality, doc_.nodes, doc_.edges, ids_, structural);
        if (!change) throw ScriptFailure{change.failure()};
        // The change is copied so its links can be given a direction before they reach the
        // document. Links are shared as const, so each one is replaced by an edited copy.
        Change c = change.value();
        if (direction) {
            for (auto& l : c.newEdges) {
                Link copy = *l;
                copy.data.direction = *direction;
                l = makeLink(std::move(copy));
            }
        }
        applyChange(doc_, c, ids_);
    }

    void halfSiblings() {
        // Works from the children and unions present at the moment of the call, so the script runs
        // it after its last child. The outcome lists links to retire as well as links to add, and
        // both go into one change so they are applied together.
        const auto found = linkHalfSiblings(doc_.nodes, doc_.edges, ids_);
        Change c;
        c.removedEdgeIds = found.retirees;
        c.newEdges = found.newEdges;
        applyChange(doc_, c, ids_);
    }

    void person(std::string_view firstName, const std::function<void(PersonMetadata&)>& edit) {
        // An unknown name throws here, before the loop, so a misspelled name in the script fails
        // the build instead of being passed over.
        const std::string pid = id(firstName);
        for (auto& n : doc_.nodes) {
            const auto* p = n->person();
            if (p == nullptr || p->id != pid) continue;
            // Nodes may be shared with other copies of the document, so the edit is made on a copy
            // and the pointer is then swapped. Only this slot of the node list changes, and the
            // node keeps its id and place.
            PersonNode copy = *p;
            edit(copy.metadata);
            n = makeNode(std::move(copy));
            return;
        }
    }

    void unionOf(std::string_view a, std::string_view b, const std::function<void(LinkData&)>& edit) {
        const std::string u = sharedUnion(a, b);
        for (auto& l : doc_.edges) {
            // A partner link points at its union, so matching the target finds the links of both
            // partners. The edit runs once per link and must give the same result each time, since
            // the couple's details have to agree on all of them.
            if (!isPartnerLink(*l) || l->target != u) continue;
            Link copy = *l;
            edit(copy.data);
            l = makeLink(std::move(copy));
        }
    }

    void descentKind(std::string_view childName, std::string kind) {
        const std::string cid = id(childName);
        const Link* d = descentLink(cid, doc_.edges);
        if (d == nullptr) throw ScriptFailure{Failure{"relation.err.personneIntrouvable", {}}};
        // The id is copied because d points into a link owned by the list. Replacing that list
        // entry below may destroy the link, which would leave d dangling during the rest of the
        // loop.
        const std::string linkId = d->id;
        for (auto& l : doc_.edges) {
            if (l->id != linkId) continue;
            Link copy = *l;
            copy.data.filiationKind = kind;
            l = makeLink(std::move(copy));
        }
    }

    GenogramDocument result() {
        // While the script runs, the current number lives in ids_ and doc_.nextId is out of date,
        // so it is written back before the document leaves. The document is moved out, so this
        // must be the last call on the builder.
        doc_.nextId = ids_.next();
        return std::move(doc_);
    }

private:
    void apply(const Result<Change>& change) {
        // The check comes before anything is applied, so a refused step leaves the document as the
        // previous step left it.
        if (!change) throw ScriptFailure{change.failure()};
        applyChange(doc_, change.value(), ids_);
    }

    std::string sharedUnion(std::string_view a, std::string_view b) const {
        // Built anew on each call, because the steps between calls change the node list.
        const NodeIndex index(doc_.nodes);
        const std::string ida = id(a);
        const std::string idb = id(b);
        // Goes through the first person's unions until one also has the second as a partner. For
        // Jean and Sylvie, the union with Marie is passed over since Sylvie is not among its
        // partners. Two people without a common union make the step fail.
        for (const auto& u : unionsOf(ida, index, doc_.edges)) {
            const auto partners = unionPartners(u, index, doc_.edges);
            if (std::find(partners.begin(), partners.end(), idb) != partners.end()) return u;
        }
        throw ScriptFailure{Failure{"relation.err.personneIntrouvable", {}}};
    }

    GenogramDocument doc_;
    IdCounter ids_;
};

// The description is translated now and stored as plain text, so a later change of language does
// not alter an example already built.
TimelineEvent event(std::string date, std::string type, std::string_view key) {
    return TimelineEvent{std::move(date), i18n::translate(key), std::move(type)};
}

// Order matters: a person must be added before a line names them, and a couple must exist before
// its children or its details. For example, Léa joins Marc first, and only then can Théo be their
// child.
void runScript(ExampleBuilder& b) {
    b.relative("pere", "Camille", "Jean", "homme", "1958-03-02");
    b.relative("mere", "Camille", "Marie", "femme", "1960-07-19");
    b.relative("pere", "Jean", "Henri", "homme", "1930-02-14");
    // Birth dates are free text here: the script also uses "avant 1958", a bare year, and an empty
    // string for an unknown date.
    b.relative("mere", "Jean", "Renée", "femme", "vers 1933");
    b.relative("pere", "Marie", "Paul", "homme", "1928-04-12");
    b.relative("mere", "Marie", "Alice", "femme", "");
    b.relative("frere", "Jean", "Marc", "homme", "1962-05-08");
    b.relative("soeur", "Jean", "Anne", "femme", "1965-09-21");
    b.relative("soeur", "Marie", "Nadine", "femme", "1963-12-03");
    b.relative("conjoint", "Marc", "Léa", "femme", "1965-04-17");
    b.relative("conjoint", "Nadine", "Bruno", "homme", "1960-10-11");
    b.relative("conjoint", "Anne", "Yann", "homme", "1964-06-30");
    b.relative("soeur", "Camille", "Sophie", "femme", "1985-11-30");
    b.relative("conjoint", "Jean", "Sylvie", "femme", "avant 1958");
    b.child("Jean", "Sylvie", "Éric", "homme", "1978-02-09");
    b.child("Marc", "Léa", "Théo", "homme", "1990-01-15");
    b.child("Marc", "Léa", "Hugo", "homme", "1990-01-15");
    b.child("Anne", "Yann", "Zoé", "femme", "1992-03-28");
    b.child("Anne", "Yann", "Louis", "homme", "1992-03-28");
    b.child("Nadine", "Bruno", "Sasha", "non-binaire", "1995-07-04");
    b.child("Nadine", "Bruno", "Malo", "homme", "2013-04-08");
    // These children have no first name, so no later step refers to them. Their life symbol tells
    // them apart.
    b.child("Marc", "Léa", "", "", "1988", "fausse-couche");
    b.child("Marc", "Léa", "", "", "1996", "ivg");
    b.child("Nadine", "Bruno", "", "", "1998", "mort-ne");
    b.relative("conjoint", "Camille", "Alex", "homme", "1986-01-22");
    b.child("Camille", "Alex", "Noa", "homme", "2015-09-05");
    b.child("Camille", "Alex", "Iris", "femme", "2019-06-12");
    b.child("Camille", "Alex", "", "", "", "grossesse");
    b.relative("pere", "Alex", "Robert", "homme", "1958-11-02");
    b.relative("mere", "Alex", "Chantal", "femme", "1961-01-30");
    // Théo is Marc's son and Zoé is Anne's daughter, and Marc and Anne were both added as siblings
    // of Jean. The couple are therefore cousins, and Emma descends from Henri and Renée on both
    // sides.
    b.couple("Théo", "Zoé");
    b.child("Théo", "Zoé", "Emma", "femme", "2018-05-19");
    // Twins are linked by structural type alone, with no quality given. Each pair was added with
    // one shared birth date: 1990-01-15 for Théo and Hugo, 1992-03-28 for Zoé and Louis.
    b.cross("Théo", "Hugo", "jumeaux-mono");
    b.cross("Zoé", "Louis", "jumeaux");

    // One emotional link between two people. A null direction leaves the created link as the
    // operation made it; otherwise the text is stored on it.
    struct Bond {
        const char* a;
        const char* b;
        const char* quality;
        const char* direction;
    };
    static constexpr Bond kBonds[] = {
        {"Camille", "Marie", "fusionnelle", nullptr},
        {"Camille", "Sophie", "proche", nullptr},
        {"Camille", "Jean", "distante", nullptr},
        {"Sophie", "Marie", "conflictuelle", nullptr},
        {"Sophie", "Jean", "proche-conflictuelle", nullptr},
        {"Éric", "Jean", "rompue", nullptr},
        {"Éric", "Marie", "rompue-reparee", nullptr},
        {"Marc", "Anne", "distante-conflictuelle", nullptr},
        {"Léa", "Anne", "fusionnelle-conflictuelle", nullptr},
        {"Sophie", "Noa", "normale", nullptr},
        {"Paul", "Marie", "violence-physique", "aToB"},
        {"Renée", "Jean", "violence-psychologique", "aToB"},
        {"Bruno", "Sasha", "negligence", "aToB"},
        {"Yann", "Zoé", "violence-sexuelle", "aToB"},
        {"Hugo", "Sasha", "violence-physique", "mutuelle"},
    };
    for (const auto& bond : kBonds) {
        b.cross(bond.a, bond.b, "normal", std::string(bond.quality),
                bond.direction != nullptr ? std::optional<std::string>(bond.direction) : std::nullopt);
    }

    b.halfSiblings();

    // Sets the flag and the date together so that neither is forgotten. Where a timeline also
    // records the death, its date is repeated by hand and must be kept equal, as with Henri's
    // 2012-01-08.
    auto deceased = [](PersonMetadata& m, std::string date) {
        m.identity.isDeceased = true;
        m.identity.deathDate = std::move(date);
    };
    b.person("Henri", [&](PersonMetadata& m) {
        deceased(m, "2012-01-08");
        m.identity.clinical = {"illnessPhysical"};
        m.clinicalNotes = i18n::translate("exemple.note.Henri");
        m.timeline = {event("1954-06-01", "migration", "exemple.evt.Henri1"),
                      event("2012-01-08", "deuil", "exemple.evt.Henri2")};
    });
    b.person("Renée", [&](PersonMetadata& m) {
        deceased(m, "2018-03-22");
        m.identity.clinical = {"illnessMental"};
        m.timeline = {event("1975-01-01", "psy", "exemple.evt.Renee1")};
    });
    b.person("Paul", [&](PersonMetadata& m) {
        deceased(m, "2005-09-14");
        m.identity.clinical = {"addiction"};
        m.clinicalNotes = i18n::translate("exemple.note.Paul");
        m.timeline = {event("1988-04-02", "justice", "exemple.evt.Paul1")};
    });
    b.person("Alice", [&](PersonMetadata& m) {
        // Alice was added with an empty birth date, so her age is given directly as text.
        m.identity.manualAge = "89";
        m.clinicalNotes = i18n::translate("exemple.note.Alice");
    });
    b.person("Jean", [&](PersonMetadata& m) {
        deceased(m, "2020-04-15");
        m.identity.clinical = {"addiction"};
        m.household = "Foyer parental";
        m.clinicalNotes = i18n::translate("exemple.note.Jean");
        m.timeline = {event("1980-06-01", "autre", "exemple.evt.Jean1"),
                      event("2019-11-03", "sante", "exemple.evt.Jean2"),
                      event("2020-04-15", "deuil", "exemple.evt.Jean3")};
    });
    b.person("Marie", [&](PersonMetadata& m) {
        m.household = "Foyer parental";
        m.clinicalNotes = i18n::translate("exemple.note.Marie");
        m.timeline = {event("2020-04-15", "deuil", "exemple.evt.Marie1")};
    });
    b.person("Sylvie", [&](PersonMetadata& m) { m.timeline = {event("1980-01-01", "autre", "exemple.evt.Sylvie1")}; });
    b.person("Marc", [&](PersonMetadata& m) { m.identity.clinical = {"addiction"}; });
    b.person("Léa", [&](PersonMetadata& m) { m.identity.clinical = {"illnessPhysical"}; });
    b.person("Anne", [&](PersonMetadata& m) { m.timeline = {event("2001-09-01", "scolarite", "exemple.evt.Anne1")}; });
    b.person("Nadine",
             [&](PersonMetadata& m) { m.timeline = {event("1996-03-01", "migration", "exemple.evt.Nadine1")}; });
    b.person("Camille", [&](PersonMetadata& m) {
        m.household = "Foyer de Camille";
        m.clinicalNotes = i18n::translate("exemple.note.Camille");
        m.timeline = {event("2003-09-01", "scolarite", "exemple.evt.Camille1"),
                      event("2020-04-15", "deuil", "exemple.evt.Camille2"),
                      event("2021-01-10", "psy", "exemple.evt.Camille3")};
    });
    b.person("Sophie", [&](PersonMetadata& m) {
        m.identity.clinical = {"recovery"};
        m.clinicalNotes = i18n::translate("exemple.note.Sophie");
        m.timeline = {event("2019-02-01", "psy", "exemple.evt.Sophie1")};
    });
    b.person("Éric", [&](PersonMetadata& m) {
        m.identity.clinical = {"illnessMental"};
        m.clinicalNotes = i18n::translate("exemple.note.Eric");
        m.timeline = {event("1998-01-01", "autre", "exemple.evt.Eric1"),
                      event("2010-05-01", "travail", "exemple.evt.Eric2")};
    });
    b.person("Alex", [&](PersonMetadata& m) { m.household = "Foyer de Camille"; });
    b.person("Noa", [&](PersonMetadata& m) {
        m.household = "Foyer de Camille";
        m.timeline = {event("2021-09-01", "scolarite", "exemple.evt.Noa1")};
    });
    b.person("Iris", [&](PersonMetadata& m) { m.household = "Foyer de Camille"; });
    b.person("Sasha", [&](PersonMetadata& m) {
        m.identity.genderHistory = "assignee-femme";
        m.clinicalNotes = i18n::translate("exemple.note.Sasha");
        m.timeline = {event("2013-06-01", "violence", "exemple.evt.Sasha1")};
    });
    b.person("Zoé", [&](PersonMetadata& m) { m.timeline = {event("2005-01-01", "violence", "exemple.evt.Zoe1")}; });
    b.person("Théo", [&](PersonMetadata& m) { m.timeline = {event("2016-03-01", "travail", "exemple.evt.Theo1")}; });
    b.person("Robert", [&](PersonMetadata& m) {
        deceased(m, "2022-07-30");
        m.timeline = {event("2022-07-30", "deuil", "exemple.evt.Robert1")};
    });

    // Returns an edit for couples that need only a marriage and its date. The date pointer is
    // captured by value because the inner function outlives this call, and it stays valid because
    // the callers pass string literals.
    auto married = [](const char* date) {
        return [date](LinkData& d) {
            d.structuralType = "mariage";
            d.dateUnion = date;
        };
    };
    b.unionOf("Henri", "Renée", married("1955-05-21"));
    b.unionOf("Paul", "Alice", married("1956-09-08"));
    b.unionOf("Jean", "Marie", [](LinkData& d) {
        d.structuralType = "mariage";
        d.dateUnion = "1983-06-11";
        d.clinicalNotes = i18n::translate("exemple.note.JeanMarie");
    });
    // The dates follow one another: union in 1976, separation in 1979, divorce in 1980. Éric, born
    // in 1978, falls within the union.
    b.unionOf("Jean", "Sylvie", [](LinkData& d) {
        d.structuralType = "divorce";
        d.dateUnion = "1976-04-03";
        d.dateSeparation = "1979-06-01";
        d.dateDivorce = "1980-11-20";
    });
    b.unionOf("Marc", "Léa", [](LinkData& d) {
        d.structuralType = "union-libre";
        d.dateUnion = "1987-01-01";
    });
    b.unionOf("Nadine", "Bruno", [](LinkData& d) {
        d.structuralType = "fiancailles";
        d.dateUnion = "1994-05-15";
    });
    b.unionOf("Anne", "Yann", [](LinkData& d) {
        d.structuralType = "separation";
        d.dateUnion = "1989-07-22";
        d.dateSeparation = "2008-02-14";
        // The quality of this couple's bond is stored on its partner links, not as a separate link
        // like those in kBonds.
        d.emotionalType = "conflictuelle";
    });
    b.unionOf("Camille", "Alex", [](LinkData& d) {
        d.structuralType = "mariage";
        d.dateUnion = "2012-09-15";
        d.eventLabel = "PACS puis mariage";
    });
    b.unionOf("Théo", "Zoé", [](LinkData& d) {
        d.structuralType = "mariage";
        d.dateUnion = "2016-08-27";
        d.consanguinity = "force";
    });
    b.unionOf("Robert", "Chantal", married("1984-03-17"));

    // Changes only the child's own descent link, so Noa, born to the same couple as Iris, keeps
    // the kind already recorded.
    b.descentKind("Iris", "adoption");
    b.descentKind("Malo", "placement");
}

}  // namespace

// The start document must hold a person whose first name is "Camille", since the first step looks
// her up; without her the result is a failure. The document is taken by value, so a failed run
// discards the partly built family with the builder. Only script refusals are caught, and other
// exceptions pass through to the caller.
Result<GenogramDocument> buildExample(GenogramDocument start) {
    try {
        ExampleBuilder builder(std::move(start));
        runScript(builder);
        return builder.result();
    } catch (const ScriptFailure& f) {
        return f.failure;
    }
}

// The first name constant must stay equal to the "Camille" written in the script, or the very
// first lookup fails.
Result<GenogramDocument> buildExample() {
    return buildExample(newRecordDocument(std::string(kExampleFirstName), std::string(kExampleLastName),
                                          std::string(kExampleBirthDate)));
}

}  // namespace genogram::document
