#pragma once
// Shared pieces of the command-line program: argument reading, input and
// output files, the exit statuses (0 done, 1 refused, 2 wrong usage).
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "document/validation.h"
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace genogram::cli {

inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Options of one subcommand: "--name value" pairs (repeatable ones keep every
// value), flags, and the positional arguments.
struct Arguments {
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;
    std::vector<std::string> flags;
    bool help = false;

    std::optional<std::string> get(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
    bool has(const std::string& flag) const;
};

// Reads argv[first..]; `valued` names the options that take a value and
// `flagNames` the ones that do not. Anything else is a usage error.
Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& valued,
                         const std::vector<std::string>& flagNames);

// The program's name, which begins every error message.
inline constexpr const char* kProgramName = "duradozedi-cli";

// The language of the messages when --lang is not given, from the locale
// variables as gettext reads them (LC_ALL, then LC_MESSAGES, then LANG):
// English when the first one set names English, French otherwise.
std::string languageFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang);

// The --lang option applied to the catalogue (the environment's language by default).
void applyLanguage(const Arguments& args, bool allowPseudo = false);

// The content of FILE, "-" meaning standard input, read up to one byte past
// `limit`: a longer input comes back `limit` + 1 bytes long, never whole.
std::string readInput(const std::string& path, std::size_t limit);
// Writes to -o OUT or standard output.
void writeOutput(const Arguments& args, const std::string& text);

// Writes the text exactly, with no line feed added.
void writeOutputExact(const Arguments& args, const std::string& text);

// The refusal message for content larger than an import allows, if it is.
std::optional<std::string> sizeRefusal(std::size_t bytes);
// The size of what `path` names, for the refusal of a file read only up to
// its limit: the file's own size where it has one (a regular file), else the
// bytes read.
std::size_t inputSize(const std::string& path, std::size_t bytesRead);

// A failure's catalogue text with its parameters, in the current language.
std::string failureMessage(const Failure& failure);

// Prints one line on standard error, after the program's name, and returns
// the "refused" status.
int refuse(const std::string& message);

// A usage error: its message after the program's name, then one line that
// points to the --help of `subcommand` (of the program when empty).
int usageError(const std::string& message, const std::string& subcommand);

// Runs one subcommand (argv[1]), turning a usage error into the usage status
// and any other error into the refused status.
int runGuarded(int (*run)(int, char**), int argc, char** argv);

}  // namespace genogram::cli
