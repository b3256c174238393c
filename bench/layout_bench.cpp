// The whole automatic layout on generated families of growing size: the first
// layout of an imported record (no positions yet) and the layout the editor
// runs after each structural change (positions and stored order from the
// previous layout, a few pinned persons).
#include <benchmark/benchmark.h>

#include "generated_family.h"
#include "notation/layout_search.h"

using namespace genogram;

namespace {

void BM_FirstLayout(benchmark::State& state) {
    const auto doc = generated::family(static_cast<std::size_t>(state.range(0)), 7);
    int evaluations = 0;
    for (auto _ : state) {
        auto result = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result);
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
    state.counters["links"] = static_cast<double>(doc.edges.size());
    state.counters["candidates"] = evaluations;
}

void BM_Relayout(benchmark::State& state) {
    auto doc = generated::family(static_cast<std::size_t>(state.range(0)), 7);
    auto first = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    doc.nodes = first.places;
    doc.ordreDisposition = first.ordre;
    generated::pinSome(doc, 11);
    int evaluations = 0;
    for (auto _ : state) {
        auto result = notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result);
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
    state.counters["candidates"] = evaluations;
}

// The dense documents: the bound on any document the import accepts.
void BM_DenseLayout(benchmark::State& state) {
    const auto doc = generated::denseDocument(state.range(0) == 1, 1);
    int evaluations = 0;
    for (auto _ : state) {
        auto result = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(state.range(0) == 1 ? "mostly couple lines" : "couples, children, relations");
    state.counters["candidates"] = evaluations;
}

// One candidate's two halves: placing an order, and measuring the placed nodes.
void BM_PlaceOnce(benchmark::State& state) {
    const auto doc = generated::family(static_cast<std::size_t>(state.range(0)), 7);
    const auto c = notation::makeLayoutContext(doc.nodes, doc.edges);
    const auto base = notation::initialOrder(c);
    for (auto _ : state) benchmark::DoNotOptimize(notation::placeFromOrder(c, base, base.order));
}

void BM_MeasureOnce(benchmark::State& state) {
    const auto doc = generated::family(static_cast<std::size_t>(state.range(0)), 7);
    const auto placed = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt).places;
    const auto previous = notation::previousPositions(doc.nodes);
    for (auto _ : state) benchmark::DoNotOptimize(notation::layoutMeasures(placed, doc.edges, previous));
}

}  // namespace

BENCHMARK(BM_PlaceOnce)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureOnce)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLayout)->Arg(50)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relayout)->Arg(50)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseLayout)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
