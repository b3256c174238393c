// The vault and the record store at realistic sizes: one unlock against a
// bare PBKDF2 of the same parameters, the save of a 500-person record (seal
// and commit), the list of 500 and 5,000 records (from their sealed
// summaries), and the first list of a store without summaries (each record
// unsealed and summarised, the summaries written in one transaction).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "storage/record_store.h"
#include "storage/vault.h"

using namespace genogram;
using namespace genogram::storage;

namespace {

// One vault on disk with a known password, made anew for each benchmark. The record store and the
// vault are both built from the same session, which is therefore declared before them.
struct Store {
    std::filesystem::path dir;
    VaultSession session;
    std::unique_ptr<Database> db;
    std::unique_ptr<RecordStore> records;
    std::unique_ptr<Vault> vault;

    // The process id in the name keeps two running benchmarks apart, and leftovers under that name
    // are removed so the database starts empty. The order is fixed: the record store needs the
    // database, and the vault needs the record store.
    Store() {
        dir = std::filesystem::temp_directory_path() / ("duradozedi-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db = std::make_unique<Database>((dir / kDatabaseFileName).string());
        records = std::make_unique<RecordStore>(*db, session);
        vault = std::make_unique<Vault>(*records, session);
        (void)vault->readVaultConfig();
        (void)vault->createVault("correct horse battery staple", true);
    }
    // Takes the objects down in reverse order of construction, the database before its directory.
    // The members' own destructors run after this body, so without the resets the directory would
    // be deleted while the database was still held.
    ~Store() {
        vault.reset();
        records.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

// Makes persons - 1 passes, each adding a person, a union and two links and so using four numbers.
// For 500 persons that is 499 passes and 1,996 numbers: next runs from 2 to 1998. The additions
// exist only in the returned copy until the caller saves it.
PatientRecord bigRecord(RecordStore& store, int persons) {
    PatientRecord r = store.createRecord({"Camille", "Martin", "1985"}).value();
    std::int64_t next = 2;
    for (int i = 1; i < persons; ++i) {
        auto p = document::newPersonNode(document::makeId("node", next++), "Prénom", "Nom de famille",
                                         i % 2 ? "homme" : "femme", "vers 1950");
        p.metadata.clinicalNotes = "Notes cliniques de la personne, quelques lignes de texte libre.";
        p.metadata.timeline.push_back({"1980-05-02", "Déménagement", std::string("migration")});
        r.document.nodes.push_back(document::makeNode(std::move(p)));
        const std::string u = document::makeId("union", next++);
        r.document.nodes.push_back(document::makeNode(document::newUnionNode(u)));
        r.document.edges.push_back(document::makeLink(
            document::newCoupleLink(document::makeId("edge", next++), "patient", "right", u, "union-left")));
        r.document.edges.push_back(document::makeLink(document::newFiliationLink(
            document::makeId("edge", next++), u, "union-children", r.document.nodes.back()->id())));
    }
    // Hands the counter back to the document, so that a later identifier does not repeat one used
    // above.
    r.document.nextId = next;
    return r;
}

// The yardstick for the unlock: one 32-byte key from 600,000 rounds, with no vault around it. The
// literal 28 is the password's length in bytes and must change with it.
void BM_BarePbkdf2(benchmark::State& state) {
    unsigned char out[32];
    const unsigned char salt[16] = {1, 2, 3};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC("correct horse battery staple", 28, salt, 16, 600000, EVP_sha256(), 32, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BarePbkdf2)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UnlockWithPassword(benchmark::State& state) {
    Store s;
    for (auto _ : state) {
        // Closes the session again so that each pass measures a real unlock; the lock's own time
        // is counted too.
        s.vault->lockVault();
        benchmark::DoNotOptimize(s.vault->unlockWithPassword("correct horse battery staple").value());
    }
}
BENCHMARK(BM_UnlockWithPassword)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveRecord(benchmark::State& state) {
    Store s;
    PatientRecord r = bigRecord(*s.records, static_cast<int>(state.range(0)));
    r.revision.reset();  // the same copy saved again and again: no revision to expect
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.records->saveRecord(r).ok());
    }
}
BENCHMARK(BM_SaveRecord)->Arg(500)->Unit(benchmark::kMillisecond);

// The library may call this function several times to settle the iteration count, and each call
// fills a new store, outside the timed loop.
void BM_ListRecords(benchmark::State& state) {
    Store s;
    for (int i = 0; i < state.range(0); ++i) {
        PatientRecord r = bigRecord(*s.records, 20);
        (void)s.records->saveRecord(r);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.records->listRecords().value().size());
    }
}
BENCHMARK(BM_ListRecords)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FirstListingGainsSummaries(benchmark::State& state) {
    Store s;
    for (int i = 0; i < state.range(0); ++i) {
        PatientRecord r = bigRecord(*s.records, 20);
        (void)s.records->saveRecord(r);
    }
    for (auto _ : state) {
        // A listing writes the summaries back, so they are deleted before every pass, with the
        // clock stopped.
        state.PauseTiming();
        s.db->exec("DELETE FROM summaries");
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.records->listRecords().value().size());
    }
}
BENCHMARK(BM_FirstListingGainsSummaries)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// A password change on a full store: only the password's key slot is made
// again (one derivation to open it, one to wrap it anew); no record is touched.
void BM_ChangePassword(benchmark::State& state) {
    Store s;
    for (int i = 0; i < state.range(0); ++i) {
        PatientRecord r = bigRecord(*s.records, 20);
        (void)s.records->saveRecord(r);
    }
    // Tells which password is current, and starts at the one the store was created with. Each pass
    // swaps the two, so the next pass can open what this one left.
    bool flip = false;
    for (auto _ : state) {
        const char* from = flip ? "another battery staple horse" : "correct horse battery staple";
        const char* to = flip ? "correct horse battery staple" : "another battery staple horse";
        benchmark::DoNotOptimize(s.vault->changePassword(from, to).value());
        flip = !flip;
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ChangePassword)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
