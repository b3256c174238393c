// The example record built by its script and laid out, as the program does the
// first time it is opened; and the analysis of a large record, which runs
// after every change while the analysis panel is open.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/analysis.h"
#include "document/example_record.h"
#include "document/queries.h"
#include "generated_family.h"
#include "i18n/language.h"
#include "notation/layout_search.h"
#include "notation/link_style.h"

using namespace genogram;

namespace {

// A generated family with what a clinician records: conditions, deaths,
// dated events on persons and couples, breakups and emotional bonds, and a
// few gaps, so that every list of the analysis has work to do.
document::GenogramDocument recordedFamily(std::size_t persons, unsigned seed) {
    using namespace document;
    auto doc = generated::family(persons, seed);
    std::mt19937 rng(seed);
    int i = 0;
    std::vector<std::string> ids;
    for (auto& node : doc.nodes) {
        const auto* p = node->person();
        if (p == nullptr) continue;
        ids.push_back(p->id);
        PersonNode copy = *p;
        auto& m = copy.metadata;
        if (i % 5 == 0) m.identity.clinical.emplace_back(kClinicalKeys[rng() % 4]);
        if (i % 7 == 0) {
            m.identity.isDeceased = true;
            if (i % 3 != 0) m.identity.deathDate = std::to_string(1950 + static_cast<int>(rng() % 70));
        }
        if (i % 11 == 0) m.identity.birthDate.clear();
        for (unsigned k = rng() % 3; k > 0; --k) {
            m.timeline.push_back({std::to_string(1940 + static_cast<int>(rng() % 80)) + "-06-01", "Événement", "autre"});
        }
        node = makeNode(std::move(copy));
        ++i;
    }
    int u = 0;
    for (auto& link : doc.edges) {
        if (!isPartnerLink(*link)) continue;
        Link copy = *link;
        if (u % 9 == 0) copy.data.structuralType = "divorce";
        if (u % 13 == 0) copy.data.emotionalType = "rompue";
        if (u % 4 == 0) copy.data.dateUnion = "1970";
        if (u % 17 == 0) copy.data.timeline = std::vector<TimelineEvent>{{"1980", "Déménagement", std::nullopt}};
        link = makeLink(std::move(copy));
        ++u;
    }
    IdCounter counter(doc.nextId);
    for (std::size_t k = 0; k + 1 < ids.size(); k += 23) {
        const auto quality = std::string(notation::kQualities[rng() % std::size(notation::kQualities)]);
        auto change = addTransversalRelation(ids[k], ids[k + 1], quality, doc.nodes, doc.edges, counter);
        if (change.ok()) applyChange(doc, change.value(), counter);
    }
    return doc;
}

void BM_ExampleBuildAndLayout(benchmark::State& state) {
    i18n::setLanguage("fr");
    for (auto _ : state) {
        auto built = document::buildExample();
        if (!built.ok()) {
            state.SkipWithError("the example script was refused");
            return;
        }
        const auto& doc = built.value();
        auto laid = notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
        benchmark::DoNotOptimize(laid);
    }
}

void BM_AnalyseLargeRecord(benchmark::State& state) {
    i18n::setLanguage("fr");
    const auto doc = recordedFamily(static_cast<std::size_t>(state.range(0)), 5);
    std::size_t items = 0;
    for (auto _ : state) {
        auto a = analysis::analyseDocument(doc.nodes, doc.edges);
        items = a.compteurs.size() + a.schemas.size() + a.liensMarquants.size() + a.chronologie.size() +
                a.manques.size() + a.incoherences.size() + a.coincidences.size();
        benchmark::DoNotOptimize(a);
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
    state.counters["links"] = static_cast<double>(doc.edges.size());
    state.counters["items"] = static_cast<double>(items);
}

}  // namespace

BENCHMARK(BM_ExampleBuildAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseLargeRecord)->Arg(180)->Arg(1440)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
