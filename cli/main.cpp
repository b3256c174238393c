// duradozedi-cli: the core's file operations from the command line.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "cli_common.h"
#include "commands.h"
#include "support/core_dumps.h"

namespace {

// Kept by hand in step with main: a new subcommand needs its lines here and a branch or table
// entry there, as nothing ties the two together. The exit statuses named at the end are what
// scripts rely on.
constexpr const char* kUsageText =
    "Usage: duradozedi-cli <subcommand> [options]\n"
    "\n"
    "Subcommands:\n"
    "  translate KEY [--lang fr|en|pseudo] [--param NAME=VALUE]...\n"
    "                       the catalogue text of KEY\n"
    "  normalize FILE [--lang fr|en] [-o OUT]\n"
    "                       the document read back through normalisation\n"
    "  add FILE --from ID --relation KIND [...]\n"
    "                       adds a relative; KIND: pere, mere, frere, soeur, demi-frere,\n"
    "                       demi-soeur, conjoint, enfant\n"
    "  link FILE --from A --to B [--quality Q] [--structural T] [--direction D]\n"
    "                       adds an emotional, sibling or twins link\n"
    "  couple FILE --from A --to B\n"
    "  filiation FILE --parent P --child C [--union U]\n"
    "  half-siblings FILE   draws the half-sibling connectors\n"
    "  check FILE [--password-file P]\n"
    "                       checks a backup file as an import does\n"
    "  seal FILE --password-file P / open FILE --password-file P\n"
    "                       encrypts a plain backup / writes an encrypted one's plain text\n"
    "  svg FILE [--legend] [--events] [--mention TEXT] [--anonymize initiales|codes] [--at YEAR]\n"
    "                       the standalone drawing (with --at, the family as it stood that year)\n"
    "  png FILE [--legend] [--scale S] [--at YEAR] -o OUT\n"
    "                       the same drawing as a PNG picture\n"
    "  pdf FILE [--legend] [--events] [--anonymize initiales|codes] [--at YEAR] -o OUT\n"
    "                       the A4 sheet of the print preview as a PDF\n"
    "  summary FILE [--anonymize initiales|codes]\n"
    "                       the chronological events file\n"
    "  speak FILE           the spoken description of every person and link\n"
    "  layout FILE [--measures]\n"
    "                       the automatic layout: placed document, or its measures\n"
    "  analyse FILE [--lang fr|en]\n"
    "                       the analysis of the record as JSON\n"
    "  example [--lang fr|en]\n"
    "                       the example record's document, built by its script\n"
    "  records --data-dir DIR [--password-file P] list|export ID|import FILE\n"
    "                       the record store of a data folder\n"
    "\n"
    "FILE may be - for standard input. Messages are in the language of --lang, else of\n"
    "LC_ALL, LC_MESSAGES or LANG (English or French; French otherwise).\n"
    "Exit status: 0 done, 1 refused, 2 wrong usage.\n"
    "Run 'duradozedi-cli --version' for the version.\n"
    "Run 'duradozedi-cli <subcommand> --help' for the options of one subcommand.\n";

// Some subcommands are served by a program beside this one, which replaces
// this process with the same arguments: `png` by duradozedi-cli-png, which
// links Qt's painter, and those of the backups and the record store by
// duradozedi-cli-vault, which links the cryptography and database libraries.
// This one loads neither, so the document commands start quickly.
int runProgramBeside(const char* program, const char* what, char** argv) {
    // The error_code form reports a failed read instead of throwing, so a system without /proc
    // ends in the refusal below. Reading the link gives the real executable, whatever PATH,
    // argv[0] or the working directory say.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Beside this program in the build folder; in libexec once installed.
        const auto bin = self.parent_path();
        // For a program at /usr/bin/duradozedi-cli this tries /usr/bin first, then
        // /usr/libexec/duradozedi.
        for (const auto& place : {bin, bin.parent_path() / "libexec" / "duradozedi"}) {
            // execv returns only when it fails, so going on to the next place is the error
            // handling. The arguments are passed whole: the other program's main reads the
            // subcommand from argv[1] again.
            const auto path = (place / program).string();
            ::execv(path.c_str(), argv);
        }
    }
    // Reached when the link could not be read or neither place held a program that would start.
    // argv[1] exists here, since main has checked argc before calling.
    return genogram::cli::refuse(std::string(argv[1]) + ": " + program + ", which " + what + ", was not found");
}

}  // namespace

// Dispatches on argv[1] alone, in order: help, version, the programs beside this one, then the
// table of commands run in this process.
int main(int argc, char** argv) {
    using namespace genogram::cli;
    // Comes first so that it covers the reading of arguments and files. The programs started
    // through execv call it again in their own main.
    genogram::support::disableCoreDumps();
    // Also guards the reading of argv[1] just below.
    if (argc < 2) return usageError("no subcommand given", "");
    const std::string sub = argv[1];
    // Only the first argument is tested: in "svg --help" the option is left to the subcommand,
    // which gets the whole argument list.
    if (sub == "--help" || sub == "-h" || sub == "help") {
        std::cout << kUsageText;
        return kDone;
    }
    if (sub == "--version" || sub == "-V") {
        std::cout << kProgramName << ' ' << DURADOZEDI_VERSION << '\n';
        return kDone;
    }
    // When the other program starts, this process is replaced and the call does not come back; a
    // returned value is the refusal.
    if (sub == "png" || sub == "pdf") {
        return runProgramBeside("duradozedi-cli-png", "paints the picture and the printed sheet", argv);
    }
    // The same four names stand in the table of the vault program's main. A name added only here
    // would start that program just to get its usage error.
    for (const char* vault : {"check", "seal", "open", "records"}) {
        if (sub == vault) return runProgramBeside("duradozedi-cli-vault", "reads and writes backups and records", argv);
    }
    // All entries share one signature so that they can go through runGuarded. The first matching
    // name is run, so names must be unique.
    static const std::pair<const char*, int (*)(int, char**)> kCommands[] = {
        {"translate", runTranslate}, {"normalize", runNormalize},
        {"add", runAdd},             {"link", runLink},
        {"couple", runCouple},       {"filiation", runFiliation},
        {"half-siblings", runHalfSiblings},
        {"svg", runSvg},             {"speak", runSpeak},
        {"summary", runSummary},
        {"layout", runLayout},
        {"analyse", runAnalyse},     {"example", runExample},
    };
    for (const auto& [name, run] : kCommands) {
        if (sub == name) return runGuarded(run, argc, argv);
    }
    // The comparison is exact and case-sensitive: "SVG" ends here.
    return usageError("unknown subcommand " + sub, "");
}
