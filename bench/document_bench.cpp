// Reading and writing large records: the editor reads a record on opening and
// writes it after every change, so both must stay fast on the largest record
// an import allows (2,000 persons, 6,000 links).
#include <benchmark/benchmark.h>

#include "document/document_json.h"
#include "support/json_parse.h"
#include "support/json_text.h"

using namespace genogram;
using namespace genogram::document;

namespace {

// Builds a chain in which each new person forms a couple with the one before. Every turn uses five
// ids (person, union, three links), so 2,000 persons give 3 × 1,999 = 5,997 links and a final
// nextId of 2 + 5 × 1,999 = 9,997.
GenogramDocument makeFamily(int persons) {
    GenogramDocument doc = newRecordDocument("Camille", "Martin", "1990");
    std::int64_t next = 2;
    std::vector<std::string> people = {"patient"};
    for (int i = 1; i < persons; ++i) {
        PersonNode p = newPersonNode(makeId("node", next++), "Prénom", "Nom de famille",
                                     i % 2 ? "homme" : "femme", "vers 1950");
        // Spreads the persons over five rows: number 7 lands at x 630, y 460.
        p.position = {static_cast<double>(i * 90), static_cast<double>((i % 5) * 230)};
        p.metadata.timeline.push_back({"1980-05-02", "Déménagement", std::string("migration")});
        // The id is copied before p is moved from on the next line.
        people.push_back(p.id);
        doc.nodes.push_back(makeNode(std::move(p)));
        // One union and three links per new person keeps the 1:3 ratio of the import limits.
        const std::string u = makeId("union", next++);
        doc.nodes.push_back(makeNode(newUnionNode(u)));
        doc.edges.push_back(makeLink(
            newCoupleLink(makeId("edge", next++), people[i - 1], "right", u, "union-left")));
        doc.edges.push_back(
            makeLink(newCoupleLink(makeId("edge", next++), people[i], "left", u, "union-right")));
        // The child is an earlier person: for i = 5 it is people[2].
        doc.edges.push_back(
            makeLink(newFiliationLink(makeId("edge", next++), u, "union-children", people[i / 2])));
    }
    doc.nextId = next;
    return doc;
}

void BM_WriteDocumentText(benchmark::State& state) {
    const GenogramDocument doc = makeFamily(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Times both steps, building the JSON and turning it into text; DoNotOptimize keeps the
        // unused result from being dropped.
        benchmark::DoNotOptimize(support::toJsonText(writeDocument(doc)));
    }
}
BENCHMARK(BM_WriteDocumentText)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReadDocumentText(benchmark::State& state) {
    // Prepared once outside the loop, so only parsing and reading are timed.
    const std::string text =
        support::toJsonText(writeDocument(makeFamily(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        auto parsed = support::parseJson(text);
        benchmark::DoNotOptimize(readDocument(*parsed.value));
    }
    // Total bytes over all the iterations, from which the library reports a throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDocumentText)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CopyDocument(benchmark::State& state) {
    const GenogramDocument doc = makeFamily(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GenogramDocument copy = doc;  // an undo step
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyDocument)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
