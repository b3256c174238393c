// The A4 sheet of the print preview as a PDF, painted by Qt from the same
// display list as the drawing. It runs in duradozedi-cli-png, the program
// that links Qt's painter.
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "drawing_options.h"
#include "i18n/translate.h"
#include "render/print_sheet.h"

namespace genogram::cli {

namespace {

constexpr const char* kPdfHelp =
    "Usage: duradozedi-cli pdf FILE [--legend] [--events] [--anonymize initiales|codes]\n"
    "         [--at YEAR] [--lang fr|en] -o OUT\n"
    "The A4 sheet of the print preview (heading, date, mention, drawing, legend with\n"
    "--legend, footer) as a PDF. A family too large to be read on one page is cut\n"
    "into several pages, the legend on the last. With --at, the family as it stood\n"
    "that year, headed with the year, the persons without a birth date counted.\n";

}  // namespace

int runPdf(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--anonymize", "--at", "--lang", "-o"}, {"--legend", "--events"});
    if (args.help) {
        std::cout << kPdfHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("pdf takes exactly one FILE");
    // Checked before the file is loaded, so a missing -o costs no work.
    const auto out = args.get("-o");
    if (!out) throw UsageError("pdf needs -o OUT");
    applyLanguage(args);
    // Refuses what svg and png refuse (no person, positions past writing).
    if (!drawingOfFile(args)) return kRefused;
    // The file is loaded a second time because drawingOfFile returns only a drawing, while the
    // sheet needs the nodes, links, title and mention.
    const auto p = preparedOfFile(args);
    if (!p) return kRefused;
    // Qt picks its platform plugin when QGuiApplication is built, so this must come first. The
    // offscreen plugin needs no display; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication holds a reference to the count and uses the array, so both must outlive app.
    // Passing only the program name keeps Qt from reading the options of this command.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    auto sheet = duradozedi::makePrintSheet(p->nodes, p->links, QString::fromStdString(p->title),
                                            QString::fromStdString(p->mention), args.has("--events"),
                                            QDate::currentDate(), p->anonymised,
                                            p->atDate ? &*p->atDate : nullptr);
    // The sheet is built with its legend, so it has to be emptied before sheetPdf lays out the
    // pages.
    if (!args.has("--legend")) sheet.legend.clear();
    const QByteArray pdf = duradozedi::sheetPdf(sheet, sheet.heading);
    if (pdf.isEmpty()) return refuse(i18n::translate("canevas.err.image"));
    // OUT is opened only once the PDF bytes exist, so a failed painting leaves an existing file
    // untouched. The size test catches a short write, and flush brings out errors still held in
    // the buffer.
    QFile file(QString::fromStdString(*out));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.flush()) {
        return refuse(i18n::translate("canevas.err.enregistrement"));
    }
    return kDone;
}

}  // namespace genogram::cli
