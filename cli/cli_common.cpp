/*
 * Carries a subcommand from its arguments to its exit status. parseArguments sorts argv into an
 * Arguments value, from which the language and the output target are looked up later. Wrong usage
 * and failed reads or file writes are thrown, and runGuarded turns them into a message on standard
 * error and a status. Catalogue messages follow the language set by applyLanguage, so that call
 * has to come before they are built.
 */
#include "cli_common.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "document/validation.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "storage/import_size.h"

namespace genogram::cli {

// Suits options given once: multimap::find does not say which of several equal keys it returns.
// all() gives every value in command-line order.
std::optional<std::string> Arguments::get(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Arguments::all(const std::string& name) const {
    std::vector<std::string> out;
    auto [a, b] = options.equal_range(name);
    for (auto it = a; it != b; ++it)
        out.push_back(it->second);
    return out;
}

bool Arguments::has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& valued,
                         const std::vector<std::string>& flagNames) {
    Arguments args;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            args.help = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::string name = a;
            std::optional<std::string> inlineValue;
            // Only long options take an inline value, split at the first equals sign: --lang=en
            // gives the name --lang and the value en, while -o=x stays whole and is refused as
            // unknown.
            if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
            if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
                if (inlineValue) {
                    args.options.emplace(name, *inlineValue);
                } else if (i + 1 < argc) {
                    // The next argument is the value even if it starts with a dash; advancing i
                    // keeps it from being read again as an option.
                    args.options.emplace(name, argv[++i]);
                } else {
                    throw UsageError("option " + name + " needs a value");
                }
            } else if (!inlineValue &&
                       std::find(flagNames.begin(), flagNames.end(), name) != flagNames.end()) {
                args.flags.push_back(name);
            } else {
                throw UsageError("unknown option " + a);
            }
        } else {
            args.positional.push_back(a);
        }
    }
    return args;
}

// The first variable that is set and not empty decides alone: LC_ALL=C with LANG=en_US gives fr.
// The code must end after en or go on with a separator, so en_GB.UTF-8 is English and eng is not.
std::string languageFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value == nullptr || *value == '\0') continue;
        const std::string_view v(value);
        return v.substr(0, 2) == "en" && (v.size() == 2 || v[2] == '_' || v[2] == '.' || v[2] == '@') ? "en" : "fr";
    }
    return "fr";
}

void applyLanguage(const Arguments& args, bool allowPseudo) {
    const std::string lang = args.get("--lang").value_or(
        languageFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
    if (lang != "fr" && lang != "en" && !(allowPseudo && lang == "pseudo")) {
        throw UsageError("unknown language " + lang);
    }
    i18n::setLanguage(lang);
}

std::string readInput(const std::string& path, std::size_t limit) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        in = &file;
    }
    // Never more than one byte past the limit, whatever the input's length
    // (a device or a pipe may never end).
    std::string text;
    char buffer[65536];
    // With a limit of 100,000 the first pass asks for 65,536 bytes and the second for 34,465,
    // which makes 100,001 and ends the loop. The extra byte lets a caller tell an input over the
    // limit from one exactly at it.
    while (text.size() <= limit && *in) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
        in->read(buffer, static_cast<std::streamsize>(want));
        text.append(buffer, static_cast<std::size_t>(in->gcount()));
        if (in->gcount() == 0) break;
    }
    // A short last read sets the fail and end-of-file bits as well, so only the bad bit marks a
    // real read error.
    if (in->bad()) throw std::runtime_error("cannot read " + path);
    return text;
}

namespace {

// Writes the whole file, or says why it could not: the system's reason.
void writeFile(const std::string& path, const std::string& text) {
    const auto failed = [&path] { return std::runtime_error("cannot write " + path + ": " + std::strerror(errno)); };
    // Cleared so that a reason left by an earlier call is not reported.
    errno = 0;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw failed();
    f << text;
    // Closing flushes what is still buffered, so a full disk may show only here; hence the second
    // test after it.
    f.close();
    if (!f) throw failed();
}

}  // namespace

void writeOutput(const Arguments& args, const std::string& text) {
    if (const auto out = args.get("-o")) {
        writeFile(*out, text + '\n');
        return;
    }
    std::cout << text << '\n';
}

void writeOutputExact(const Arguments& args, const std::string& text) {
    if (const auto out = args.get("-o")) {
        writeFile(*out, text);
        return;
    }
    std::cout << text;
}

std::optional<std::string> sizeRefusal(std::size_t bytes) {
    const auto refusal = storage::importSizeRefusal(bytes, document::kMaxImportBytes);
    if (!refusal) return std::nullopt;
    return failureMessage(*refusal);
}

std::string failureMessage(const Failure& failure) {
    i18n::Params params;
    for (const auto& [name, value] : failure.params) params.emplace_back(name, value);
    return i18n::translate(failure.key, params);
}

// A regular file of 5,000 bytes read with a limit of 100 arrives with bytesRead 101, and the
// answer is 5,000.
std::size_t inputSize(const std::string& path, std::size_t bytesRead) {
    if (path == "-") return bytesRead;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return bytesRead;
    return std::max(bytesRead, static_cast<std::size_t>(st.st_size));
}

int refuse(const std::string& message) {
    std::cerr << kProgramName << ": " << message << '\n';
    return kRefused;
}

int usageError(const std::string& message, const std::string& subcommand) {
    std::cerr << kProgramName << ": " << message << '\n'
              << "Try '" << kProgramName << (subcommand.empty() ? "" : " ") << subcommand << " --help'.\n";
    return kUsage;
}

// UsageError derives from std::runtime_error, so its handler must come first, or the general one
// would take it and return the refused status.
int runGuarded(int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        return usageError(e.what(), argc > 1 ? argv[1] : "");
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}

}  // namespace genogram::cli
