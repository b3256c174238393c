// The PNG picture, painted by Qt from the same display list as the SVG.
// It is a program of its own (duradozedi-cli-png), which the command line
// runs in its place for `png`: the other subcommands then start without
// loading Qt's graphics libraries.
#include <QGuiApplication>
#include <QSaveFile>
#include <cmath>
#include <iostream>

#include "cli_common.h"
#include "drawing_options.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"
#include "render/picture_writer.h"

namespace genogram::cli {

namespace {

constexpr const char* kPngHelp =
    "Usage: duradozedi-cli png FILE [--legend] [--events] [--scale S] [--anonymize initiales|codes]\n"
    "         [--at YEAR] [--lang fr|en] -o OUT\n"
    "The same drawing as a PNG picture (S device pixels per unit, default 2; a side\n"
    "longer than 32768 pixels is drawn at the largest scale that fits). With --at,\n"
    "the family as it stood that year.\n";

}  // namespace

int runPng(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--scale", "--anonymize", "--at", "--lang", "-o"},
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
    // Kept at the scale asked for up to 32,768 pixels a side, the largest
    // scale that fits past it; a family so wide that its symbols would shrink
    // to a few pixels is refused rather than drawn as an unreadable strip.
    const auto size = duradozedi::pictureSize(result->drawing, scale);
    if (!size) return refuse(i18n::translate("canevas.err.image"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QSaveFile file(QString::fromStdString(*out));
    if (!file.open(QIODevice::WriteOnly)) return refuse(i18n::translate("canevas.err.image"));
    if (duradozedi::writePicture(result->drawing, *size, file)) {
        file.cancelWriting();
        return refuse(i18n::translate("canevas.err.image"));
    }
    if (!file.commit()) return refuse(i18n::translate("canevas.err.image"));
    return kDone;
}

}  // namespace genogram::cli
