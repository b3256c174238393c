// The family at a date on a large record: each step of the year slider
// computes it, and the drawing of it, so both must fit well inside a frame.
#include <benchmark/benchmark.h>

#include <random>

#include "document/record_changes.h"
#include "generated_family.h"
#include "notation/export_drawing.h"
#include "notation/family_at_date.h"
#include "notation/layout_search.h"

using namespace genogram;

namespace {

// A laid-out generated family with what a real record carries besides
// births: deaths, dated life events, couples' dates.
document::GenogramDocument datedFamily(std::size_t persons) {
    auto doc = generated::family(persons, 7);
    doc.nodes = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt).places;
    std::mt19937 rng(3);
    for (auto& n : doc.nodes) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        document::PersonNode copy = *p;
        const int born = std::atoi(copy.metadata.identity.birthDate.c_str());
        if (rng() % 4 == 0) {
            copy.metadata.identity.isDeceased = true;
            copy.metadata.identity.deathDate = std::to_string(born + 20 + static_cast<int>(rng() % 70));
        }
        for (int e = 0; e < 2; ++e) {
            copy.metadata.timeline.push_back(
                {std::to_string(born + static_cast<int>(rng() % 60)), "Événement", std::string("sante")});
        }
        n = document::makeNode(std::move(copy));
    }
    for (auto& l : doc.edges) {
        if (l->targetHandle != "union-left" && l->targetHandle != "union-right") continue;
        document::Link copy = *l;
        copy.data.dateUnion = "1960";
        if (rng() % 3 == 0) {
            copy.data.structuralType = "divorce";
            copy.data.dateDivorce = "1985";
        }
        l = document::makeLink(std::move(copy));
    }
    return doc;
}

notation::PartialDate year(int y) {
    notation::PartialDate d;
    d.annee = y;
    return d;
}

void BM_FamilyAt(benchmark::State& state) {
    const auto doc = datedFamily(static_cast<std::size_t>(state.range(0)));
    int y = 1900;
    for (auto _ : state) {
        benchmark::DoNotOptimize(notation::familyAt(doc, year(y)));
        y = y >= 2025 ? 1900 : y + 1;  // the slider walked across the years
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
}

// One slider step as the screen takes it: the family at the year and the
// display list the canvas paints from.
void BM_FamilyAtDrawn(benchmark::State& state) {
    const auto doc = datedFamily(static_cast<std::size_t>(state.range(0)));
    int y = 1900;
    for (auto _ : state) {
        const auto at = notation::familyAt(doc, year(y));
        notation::ExportOptions options;
        notation::applyFamilyAtDate(options, at);
        benchmark::DoNotOptimize(notation::exportDrawing(at.document.nodes, at.document.edges, options));
        y = y >= 2025 ? 1900 : y + 1;
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
}

// What changed since the last consultation: the record against the family
// as it stood twenty years ago stands in for a record with many changes.
void BM_ChangesBetween(benchmark::State& state) {
    const auto doc = datedFamily(static_cast<std::size_t>(state.range(0)));
    const auto before = notation::familyAt(doc, year(2000)).document;
    for (auto _ : state) benchmark::DoNotOptimize(document::changesBetween(before, doc));
}

}  // namespace

BENCHMARK(BM_FamilyAt)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FamilyAtDrawn)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangesBetween)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
