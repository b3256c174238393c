/*
 * Loads a document and prints it straight back, with no edit of its own: the normalizing comes
 * from loadDocument and documentText, so a change to either one changes what this command prints.
 * A refused load returns before any output is written.
 */
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "support/json_text.h"

namespace genogram::cli {

namespace {
constexpr const char* kHelp =
    "Usage: duradozedi-cli normalize FILE [--lang fr|en] [-o OUT]\n"
    "Reads a genogram document (or a stored record or backup document), checked\n"
    "as an import is, and\n"
    "prints it as the program reads it back: persons with exactly the known\n"
    "fields, links of older formats brought up to date, computed fields dropped\n"
    "and the id counter above every id in use. Other top-level members stay.\n";
}  // namespace

int runNormalize(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "-o"}, {});
    if (args.help) {
        std::cout << kHelp;
        return kDone;
    }
    if (args.positional.size() != 1) {
        throw UsageError("normalize takes exactly one FILE");
    }
    applyLanguage(args);
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return kRefused;
    // The whole loaded value is passed on, not just its doc, as the help promises that other
    // top-level members stay.
    writeOutput(args, documentText(*loaded));
    return kDone;
}

}  // namespace genogram::cli
