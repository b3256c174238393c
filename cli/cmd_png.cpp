// The PNG picture, painted by Qt from the same display list as the SVG.
// It is a program of its own (duradozedi-cli-png), which the command line
// runs in its place for `png`: the other subcommands then start without
// loading Qt's graphics libraries.
#include <QGuiApplication>
#include <cmath>
#include <iostream>

#include "cli_common.h"
#include "drawing_options.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"
#include "render/painter.h"

namespace genogram::cli {

namespace {

constexpr const char* kPngHelp =
    "Usage: duradozedi-cli png FILE [--legend] [--events] [--scale S] [--anonymize initiales|codes]\n"
    "         [--lang fr|en] -o OUT\n"
    "The same drawing as a PNG picture (S device pixels per unit, default 2).\n";

}  // namespace

int runPng(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--scale", "--anonymize", "--lang", "-o"},
                                          {"--legend", "--events"});
    if (args.help) {
        std::cout << kPngHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("png takes exactly one FILE");
    const auto out = args.get("-o");
    if (!out) throw UsageError("png needs -o OUT");
    double scale = 2;
    if (const auto s = args.get("--scale")) {
        try {
            scale = std::stod(*s);
        } catch (const std::exception&) {
            throw UsageError("--scale takes a number");
        }
        if (!(scale > 0 && scale <= 8)) throw UsageError("--scale takes a number from 0 to 8");
    }
    applyLanguage(args);
    const auto result = drawingOfFile(args);
    if (!result) return kRefused;
    // A picture larger than 100 megapixels, or wider or taller than 16,384
    // pixels (what PNG readers and the painter take), is drawn smaller.
    const double w = std::max(1.0, result->drawing.width);
    const double h = std::max(1.0, result->drawing.height);
    if (w * h * scale * scale > 1e8) scale *= std::sqrt(1e8 / (w * h * scale * scale));
    if (std::max(w, h) * scale > 16384) scale = 16384 / std::max(w, h);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    const QImage image = duradozedi::renderDrawing(result->drawing, scale);
    if (!image.save(QString::fromStdString(*out), "PNG")) return refuse(i18n::translate("canevas.err.image"));
    return kDone;
}

}  // namespace genogram::cli
