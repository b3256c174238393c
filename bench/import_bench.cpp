// Reading back the largest backup the import into an open record takes: a
// sealed file just under 8 MiB (1,000 persons, their unions and links, long
// clinical notes), through the one backup reader as the program runs it on its
// storage thread. Opened with the open vault's key, then with the password of
// another vault (one key derivation, measured alone beside it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sealed_family.h"
#include "storage/backup.h"
#include "storage/backup_import.h"
#include "storage/crypto.h"
#include "storage/vault_config.h"

using namespace genogram;
using namespace genogram::storage;

namespace {

constexpr int kPersons = bench::kNotedPersons;

struct Fixture {
    VaultSession here;
    VaultSession elsewhere;
    std::string sealedHere;
    std::string sealedElsewhere;
    std::filesystem::path file;

    Fixture() {
        NewVault a = makeVault("mot de passe d'ici", false);
        here.start(std::move(a.masterKey), a.config);
        NewVault b = makeVault("mot de passe d'ailleurs", false);
        elsewhere.start(std::move(b.masterKey), b.config);
        const std::string plain = bench::largestSealablePlainText(here);
        sealedHere = sealBackupText(plain, here).value();
        sealedElsewhere = sealBackupText(plain, elsewhere).value();
        file = std::filesystem::temp_directory_path() /
               ("duradozedi-import-bench-" + std::to_string(getpid()) + ".json");
        std::ofstream(file, std::ios::binary) << sealedHere;
    }
    ~Fixture() { std::filesystem::remove(file); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, const BackupRead& r, std::size_t bytes) {
    if (!r.content || !r.steps.empty())
        state.SkipWithError("the backup was not read");
    state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["persons"] = kPersons;
}

// From the file on disk to the checked content and its document, this vault's key.
void BM_ImportSealedFileWithTheVaultKey(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        BackupImport reading;
        if (!reading.loadFile(f.file.string()))
            state.SkipWithError("not loaded");
        report(state, reading.read(f.here), f.sealedHere.size());
    }
}
BENCHMARK(BM_ImportSealedFileWithTheVaultKey)->Unit(benchmark::kMillisecond)->Iterations(10);

// Another vault's file: the typed password's key derivation comes on top.
void BM_ImportSealedTextWithAPassword(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        report(state,
               readBackup(f.sealedElsewhere, {}, f.here, std::string("mot de passe d'ailleurs")),
               f.sealedElsewhere.size());
    }
}
BENCHMARK(BM_ImportSealedTextWithAPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

// The key derivation alone, with the file's own parameters.
void BM_KeyDerivationOfTheFile(benchmark::State& state) {
    const std::vector<std::uint8_t> salt(16, 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveKey("mot de passe d'ailleurs", salt, kIterations).size());
    }
}
BENCHMARK(BM_KeyDerivationOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
