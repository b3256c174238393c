/*
 * Two subcommands that print JSON: one analyses a record read from a file, the other builds the
 * example record. Both parse the arguments, answer --help, check the number of FILEs, set the
 * language, produce the result and write it to -o or standard output. Wrong usage is thrown as
 * UsageError, whereas a failure to load or build returns the refused status.
 */
#include <iostream>

#include "analysis/analysis.h"
#include "cli_common.h"
#include "commands.h"
#include "document/document_json.h"
#include "document/example_record.h"
#include "document_io.h"
#include "support/json_text.h"

namespace genogram::cli {

namespace {

constexpr const char* kAnalyseHelp =
    "usage: duradozedi-cli analyse FILE [--lang fr|en] [-o OUT]\n"
    "Prints the analysis of the record as JSON: counters, patterns across\n"
    "generations, notable bonds, family timeline, missing data and\n"
    "inconsistencies, and the coincidences to raise in the interview (prompts,\n"
    "not findings). Names are read as entered.\n";

constexpr const char* kExampleHelp =
    "usage: duradozedi-cli example [--lang fr|en] [-o OUT]\n"
    "Prints the document of the example record, built by its script with the\n"
    "program's own relationship operations; notes and event descriptions are\n"
    "in the chosen language. The nodes are not laid out (see 'layout').\n";

}  // namespace

int runAnalyse(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "-o"}, {});
    // Answered before the FILE count is checked, so that --help works without a FILE.
    if (args.help) {
        std::cout << kAnalyseHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("analyse takes exactly one FILE");
    applyLanguage(args);
    const auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return kRefused;
    const auto result = analysis::analyseDocument(loaded->doc.nodes, loaded->doc.edges);
    writeOutput(args, support::toIndentedJsonText(analysis::analysisToJson(result)));
    return kDone;
}

int runExample(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "-o"}, {});
    if (args.help) {
        std::cout << kExampleHelp;
        return kDone;
    }
    if (!args.positional.empty()) throw UsageError("example takes no FILE");
    // Must come before the example is built, because its notes and event descriptions are in the
    // chosen language.
    applyLanguage(args);
    const auto built = document::buildExample();
    if (!built) return refuse(failureMessage(built.failure()));
    writeOutput(args, support::toIndentedJsonText(document::writeDocument(built.value())));
    return kDone;
}

}  // namespace genogram::cli
