// duradozedi-cli-png: the `png` and `pdf` subcommands of duradozedi-cli, in a program
// of its own so that only it loads Qt. duradozedi-cli runs it in its place
// with the same arguments (argv[1] is "png" or "pdf").
#include <string>

#include "cli_common.h"
#include "commands.h"
#include "support/core_dumps.h"

int main(int argc, char** argv) {
    using namespace genogram::cli;
    genogram::support::disableCoreDumps();
    if (argc >= 2 && std::string(argv[1]) == "pdf") {
        return runGuarded(runPdf, argc, argv);
    }
    if (argc < 2 || std::string(argv[1]) != "png") {
        return usageError("this program paints the pictures and sheets of duradozedi-cli png and pdf", "png");
    }
    return runGuarded(runPng, argc, argv);
}
