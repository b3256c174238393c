// duradozedi-cli-vault: the backup and record store subcommands of
// duradozedi-cli (check, seal, open, records), in a program of their own so
// that only it loads the cryptography and database libraries: the document
// commands start without them. duradozedi-cli runs it in its place with the
// same arguments (argv[1] is the subcommand).
#include <iostream>
#include <string>
#include <utility>

#include "cli_common.h"
#include "commands.h"
#include "support/core_dumps.h"

int main(int argc, char** argv) {
    using namespace genogram::cli;
    genogram::support::disableCoreDumps();
    static const std::pair<const char*, int (*)(int, char**)> kCommands[] = {
        {"check", runCheck}, {"seal", runSeal}, {"open", runOpen}, {"records", runRecords}};
    const std::string sub = argc >= 2 ? argv[1] : "";
    for (const auto& [name, run] : kCommands) {
        if (sub == name) return runGuarded(run, argc, argv);
    }
    return usageError("this program serves duradozedi-cli check, seal, open and records", "");
}
