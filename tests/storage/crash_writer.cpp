// Saves one record again and again, printing the number of each save once it
// has committed. The crash test kills it at random moments.
#include <cstdio>
#include <filesystem>
#include <string>

#include "storage/record_store.h"

using namespace genogram;
using namespace genogram::storage;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    VaultSession session;
    Database db((std::filesystem::path(argv[1]) / kDatabaseFileName).string());
    RecordStore store(db, session);
    session.noteConfigRead(false);
    auto list = store.listRecords();
    if (!list.ok()) return 1;
    PatientRecord record;
    if (list.value().empty()) {
        record = store.createRecord({"save-0", "", ""}).value();
        std::printf("0\n");
        std::fflush(stdout);
    } else {
        record = *store.getRecord(list.value()[0].id).value();
    }
    // Sixty more persons so that every save spans several pages.
    if (record.document.nodes.size() == 1) {
        for (int i = 0; i < 60; ++i) {
            record.document.nodes.push_back(document::makeNode(
                document::newPersonNode(document::makeId("node", i + 2), "Prénom " + std::to_string(i),
                                        "Nom de famille assez long pour remplir les pages", "femme", "vers 1950")));
        }
    }
    for (long i = std::stol(record.firstName.substr(5)) + 1;; ++i) {
        record.firstName = "save-" + std::to_string(i);
        auto node = *record.document.nodes[0]->person();
        node.metadata.clinicalNotes = std::string(static_cast<std::size_t>(i % 4000), 'n');
        record.document.nodes[0] = document::makeNode(node);
        auto saved = store.saveRecord(record);
        if (!saved.ok()) return 1;
        record.revision = saved.value().revision;
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
}
