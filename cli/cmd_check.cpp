/*
 * Puts one genogram file through the shared loader and reports the outcome on standard output,
 * writing no document back. A refused load ends the run first, so the success line appears only
 * once loadDocument has returned a document.
 */
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "document/validation.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "support/js_number.h"
#include "support/json_parse.h"

namespace genogram::cli {

namespace {
constexpr const char* kHelp =
    "Usage: duradozedi-cli check FILE [--lang fr|en]\n"
    "Checks a genogram file as an import does: size, limits, the shape of every member and\n"
    "relation. Prints 'version: N' when the file comes from a newer version of the program,\n"
    "then 'validation: ok'. A refused file prints the reason on standard error and exits 1.\n";
}  // namespace

int runCheck(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang"}, {});
    if (args.help) {
        std::cout << kHelp;
        return kDone;
    }
    if (args.positional.size() != 1)
        throw UsageError("check takes exactly one FILE");
    applyLanguage(args);
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded)
        return kRefused;
    // The version is looked up in the raw member of the loaded value. A newer one is only
    // announced: the run still goes on to the success line and exits with kDone.
    if (auto newer = document::newerVersion(loaded->raw)) {
        std::cout << "version: " << support::jsNumberToString(*newer) << '\n';
    }
    std::cout << "validation: ok\n";
    return kDone;
}

}  // namespace genogram::cli
