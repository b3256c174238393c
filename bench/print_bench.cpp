// The printed sheet and the events summary of a large record: the PDF of a
// 1,440-person family (time, size, pages), and the summary sheet of the
// same family with 5,000 timeline events (opening it, changing a filter).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <unordered_map>

#include "editor/files/print_preview.h"
#include "editor/files/summary_sheet.h"
#include "generated_family.h"
#include "notation/summary.h"
#include "i18n/language.h"
#include "notation/layout_search.h"
#include "render/print_sheet.h"
#include "support/json_text.h"

using namespace genogram;

namespace {

// The family laid out as the editor would show it.
document::GenogramDocument laidOut(std::size_t persons) {
    auto doc = generated::family(persons, 7);
    const auto result = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    std::unordered_map<std::string, document::NodePtr> placed;
    for (const auto& n : result.places) placed.emplace(n->id(), n);
    for (auto& n : doc.nodes) {
        const auto it = placed.find(n->id());
        if (it != placed.end()) n = it->second;
    }
    return doc;
}

// Timeline entries spread over the persons until the record holds `events`
// events in all.
document::GenogramDocument withTimelines(document::GenogramDocument doc, std::size_t events) {
    std::size_t have = notation::collectEvents(doc.nodes, doc.edges).size();
    static const char* kTypes[] = {"sante", "deuil", "travail", "migration", "psy", "justice"};
    for (std::size_t round = 0; have < events; ++round) {
        for (auto& n : doc.nodes) {
            const auto* p = n->person();
            if (p == nullptr || have >= events) continue;
            document::PersonNode copy = *p;
            copy.metadata.timeline.push_back({std::to_string(1950 + (have * 7) % 70), "Événement " + std::to_string(have),
                                              std::string(kTypes[have % 6])});
            n = document::makeNode(copy);
            ++have;
        }
    }
    return doc;
}

void BM_SheetPdf(benchmark::State& state) {
    const auto doc = laidOut(static_cast<std::size_t>(state.range(0)));
    QByteArray pdf;
    int tiles = 0;
    for (auto _ : state) {
        const auto sheet = duradozedi::makePrintSheet(doc.nodes, doc.edges, QStringLiteral("Camille Martin"), QString(),
                                                      true, QDate(2027, 1, 2), false);
        tiles = duradozedi::placeDrawing(*sheet.drawing, (210 - 30) * duradozedi::kPxPerMm).tiles();
        pdf = duradozedi::sheetPdf(sheet, sheet.heading);
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["persons"] = static_cast<double>(generated::personCount(doc));
    state.counters["pdfMB"] = pdf.size() / 1e6;
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_SheetPdf)->Arg(1440)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SummaryOpen(benchmark::State& state) {
    const auto doc = withTimelines(laidOut(1440), static_cast<std::size_t>(state.range(0)));
    QWidget host;
    host.resize(1280, 800);
    host.show();
    std::size_t events = 0;
    for (auto _ : state) {
        auto* sheet = new duradozedi::editor::SummarySheet(&host, doc.nodes, doc.edges, QStringLiteral("Camille Martin"),
                                                           false);
        sheet->present();
        QCoreApplication::processEvents();  // laid out and painted once
        events = sheet->events().size();
        state.PauseTiming();
        delete sheet;
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_SummaryOpen)->Arg(5000)->Unit(benchmark::kMillisecond);

// The print preview of the same family: built, laid out and painted once.
void BM_PreviewOpen(benchmark::State& state) {
    const auto doc = laidOut(static_cast<std::size_t>(state.range(0)));
    QWidget host;
    host.resize(1280, 800);
    host.show();
    for (auto _ : state) {
        auto* preview = new duradozedi::editor::PrintPreview(&host, doc.nodes, doc.edges, QStringLiteral("Camille Martin"),
                                                             QString(), true, false);
        preview->present();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(preview->grab());
        state.PauseTiming();
        delete preview;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewOpen)->Arg(1440)->Iterations(3)->Unit(benchmark::kMillisecond);

// One filter change: a category chip, then the sort by person (first use
// computes that order), then a year bound typed.
void BM_SummaryFilterChange(benchmark::State& state) {
    const auto doc = withTimelines(laidOut(1440), 5000);
    QWidget host;
    host.resize(1280, 800);
    host.show();
    auto* sheet = new duradozedi::editor::SummarySheet(&host, doc.nodes, doc.edges, QStringLiteral("Camille Martin"),
                                                       false);
    sheet->present();
    QCoreApplication::processEvents();
    const int kind = static_cast<int>(state.range(0));
    int step = 0;
    for (auto _ : state) {
        if (kind == 0) sheet->chip("chronologie")->click();
        if (kind == 1) sheet->sortChoice()->setCurrentIndex(step % 2 == 0 ? 1 : 0);
        if (kind == 2) sheet->fromYear()->setText(step % 2 == 0 ? QStringLiteral("1990") : QString());
        QCoreApplication::processEvents();
        ++step;
    }
    state.counters["shown"] = static_cast<double>(sheet->shown().size());
    delete sheet;
}
BENCHMARK(BM_SummaryFilterChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::setLanguage("fr");
    // For a whole-process comparison from outside: the laid-out family of
    // BM_SheetPdf as a document file the command line reads.
    if (const QByteArray path = qgetenv("DURADOZEDI_BENCH_FAMILY"); !path.isEmpty()) {
        QFile out(QString::fromLocal8Bit(path));
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(QByteArray::fromStdString(support::toIndentedJsonText(document::writeDocument(laidOut(1440)))));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
