// duradozedi-cli-png: the `png` and `pdf` subcommands of duradozedi-cli, in a program
// of its own so that only it loads Qt. duradozedi-cli runs it in its place
// with the same arguments (argv[1] is "png" or "pdf").
#include <iostream>
#include <string>

#include "cli_common.h"
#include "commands.h"
#include "support/core_dumps.h"

int main(int argc, char** argv) {
    using namespace genogram::cli;
    genogram::support::disableCoreDumps();
    if (argc >= 2 && std::string(argv[1]) == "pdf") {
        return runGuarded(runPdf, argc, argv, "Run 'duradozedi-cli pdf --help' for the options.\n");
    }
    if (argc < 2 || std::string(argv[1]) != "png") {
        std::cerr << "Usage: duradozedi-cli png|pdf FILE [options] -o OUT\n";
        return kUsage;
    }
    return runGuarded(runPng, argc, argv, "Run 'duradozedi-cli png --help' for the options.\n");
}
