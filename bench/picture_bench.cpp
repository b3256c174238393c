// The PNG picture of a generated family, painted and encoded in strips,
// side by side with librsvg's rsvg-convert drawing the program's own SVG of
// the same family at the same pixel size (started as a program, so its
// figure includes its start-up: a few milliseconds).
//
// Arguments: persons, and 2 for twice the drawing's size or 0 for the size
// the program gives the picture (twice, then fitted to 32,768 pixels a side;
// librsvg stops at 32,767, which is what it is given then).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

#include "generated_family.h"
#include "notation/export_drawing.h"
#include "notation/layout_search.h"
#include "render/picture_writer.h"

using namespace genogram;

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The family of `persons`, laid out, and its drawing with the legend.
const notation::ExportResult& drawingOf(std::size_t persons) {
    static std::map<std::size_t, notation::ExportResult> made;
    auto it = made.find(persons);
    if (it != made.end()) return it->second;
    auto doc = generated::family(persons, 7);
    auto laid = notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    notation::ExportOptions options;
    options.legende = true;
    return made.emplace(persons, *notation::exportDrawing(laid.places, doc.edges, options)).first->second;
}

duradozedi::PictureSize sizeFor(const notation::Drawing& d, int mode) {
    if (mode == 2) {
        return {static_cast<int>(std::lround(d.width * 2)), static_cast<int>(std::lround(d.height * 2)), 2.0};
    }
    return *duradozedi::pictureSize(d, 2);
}

void setCounters(benchmark::State& state, std::size_t persons, const duradozedi::PictureSize& size) {
    state.counters["persons"] = static_cast<double>(persons);
    state.counters["width"] = size.width;
    state.counters["height"] = size.height;
    state.counters["scale"] = size.scale;
}

void BM_Picture(benchmark::State& state) {
    const auto persons = static_cast<std::size_t>(state.range(0));
    const auto& result = drawingOf(persons);
    const auto size = sizeFor(result.drawing, static_cast<int>(state.range(1)));
    const QString path = scratch().filePath(QStringLiteral("picture.png"));
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || duradozedi::writePicture(result.drawing, size, file)) {
            state.SkipWithError("picture not written");
            break;
        }
        bytes = file.size();
    }
    setCounters(state, persons, size);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_RsvgConvert(benchmark::State& state) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) {
        state.SkipWithError("rsvg-convert not found");
        return;
    }
    const auto persons = static_cast<std::size_t>(state.range(0));
    const auto& result = drawingOf(persons);
    auto size = sizeFor(result.drawing, static_cast<int>(state.range(1)));
    if (size.width > 32767 || size.height > 32767) {
        size.width = std::min(size.width, 32767);
        size.height = std::min(size.height, 32767);
    }
    const QString svg = scratch().filePath(QStringLiteral("drawing.svg"));
    {
        QFile file(svg);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(result.markup));
    }
    const QStringList args{QStringLiteral("-w"), QString::number(size.width), QStringLiteral("-h"),
                           QString::number(size.height), svg, QStringLiteral("-o"),
                           scratch().filePath(QStringLiteral("rsvg.png"))};
    for (auto _ : state) {
        if (QProcess::execute(rsvg, args) != 0) {
            state.SkipWithError("rsvg-convert failed");
            break;
        }
    }
    setCounters(state, persons, size);
    state.counters["bytes"] = static_cast<double>(QFile(scratch().filePath(QStringLiteral("rsvg.png"))).size());
}

}  // namespace

BENCHMARK(BM_Picture)->Args({300, 2})->Args({1440, 0})->Args({1440, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RsvgConvert)->Args({300, 2})->Args({1440, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
