#pragma once
// The largest backup the import into an open record takes: 1,000 persons
// with a union point each beside the index person (1,999 nodes, within the
// limit of 2,000), their links, and clinical notes as long as the sealed file
// allows within 8 MiB.
#include <string>

#include "document/document.h"
#include "storage/backup.h"
#include "storage/patient_record.h"
#include "storage/vault_session.h"

namespace bench {

inline constexpr std::size_t kImportCap = 8'388'608;
inline constexpr int kNotedPersons = 1000;

inline genogram::storage::PatientRecord familyWithNotes(std::size_t noteLength) {
    namespace d = genogram::document;
    genogram::storage::PatientRecord r;
    r.id = "patient-bench";
    r.document = d::newRecordDocument("Camille", "Martin", "1985");
    std::int64_t next = 2;
    std::string note;
    while (note.size() < noteLength)
        note += "Séance du mardi : relation distante avec la fratrie, deuil non élaboré. ";
    note.resize(noteLength);
    for (int i = 1; i < kNotedPersons; ++i) {
        auto p = d::newPersonNode(d::makeId("node", next++), "Prénom", "Nom de famille",
                                  i % 2 ? "homme" : "femme", "vers 1950");
        p.metadata.clinicalNotes = note;
        p.metadata.timeline.push_back({"1980-05-02", "Déménagement", std::string("migration")});
        r.document.nodes.push_back(d::makeNode(std::move(p)));
        const std::string u = d::makeId("union", next++);
        r.document.nodes.push_back(d::makeNode(d::newUnionNode(u)));
        r.document.edges.push_back(d::makeLink(
            d::newCoupleLink(d::makeId("edge", next++), "patient", "right", u, "union-left")));
        r.document.edges.push_back(d::makeLink(d::newFiliationLink(
            d::makeId("edge", next++), u, "union-children", r.document.nodes.back()->id())));
    }
    r.document.nextId = next;
    return r;
}

// The plain backup text whose sealed form, under `session`, is the largest within the cap.
inline std::string largestSealablePlainText(const genogram::storage::VaultSession& session) {
    using namespace genogram::storage;
    std::size_t low = 0, high = 20'000;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (sealBackupText(plainBackupText(familyWithNotes(mid), 0), session).value().size() <=
            kImportCap)
            low = mid;
        else
            high = mid - 1;
    }
    return plainBackupText(familyWithNotes(low), 0);
}

}  // namespace bench
