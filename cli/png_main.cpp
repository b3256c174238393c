// duradozedi-cli-png: the `png` subcommand of duradozedi-cli, in a program
// of its own so that only it loads Qt. duradozedi-cli runs it in its place
// with the same arguments (argv[1] is "png").
#include <iostream>
#include <string>

#include "cli_common.h"
#include "commands.h"

int main(int argc, char** argv) {
    using namespace genogram::cli;
    if (argc < 2 || std::string(argv[1]) != "png") {
        return usageError("this program paints the pictures of duradozedi-cli png", "png");
    }
    return runGuarded(runPng, argc, argv);
}
