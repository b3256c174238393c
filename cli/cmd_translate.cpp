/*
 * Prints the catalogue text of one key, with or without parameters. Each NAME=VALUE pair is split
 * in runTranslate and its value typed by paramValue, since a count must arrive as a number to
 * select a plural form.
 */
#include <charconv>
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "i18n/translate.h"

namespace genogram::cli {

namespace {
constexpr const char* kHelp =
    "Usage: duradozedi-cli translate KEY [--lang fr|en|pseudo] [--param NAME=VALUE]...\n"
    "Prints the catalogue text of KEY with its placeholders filled. A numeric\n"
    "parameter n selects the plural form. An unknown key prints the key itself.\n";

// A parameter value that reads whole as a number is passed as a number.
i18n::ParamValue paramValue(const std::string& text) {
    double v = 0;
    const auto* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, v);
    // The whole text must be consumed: "3" becomes a number, while "3 ans" stops at the space and
    // stays text. So do "1,5" and "+3", as from_chars ignores the locale and takes no plus sign,
    // and "1e999", which is out of range.
    if (!text.empty() && res.ec == std::errc() && res.ptr == end) {
        return v;
    }
    return text;
}
}  // namespace

int runTranslate(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "--param"}, {});
    if (args.help) {
        std::cout << kHelp;
        return kDone;
    }
    if (args.positional.size() != 1) {
        throw UsageError("translate takes exactly one KEY");
    }
    applyLanguage(args, true);
    const auto values = args.all("--param");
    if (values.empty()) {
        std::cout << i18n::translate(args.positional[0]) << '\n';
        return kDone;
    }
    i18n::Params params;
    for (const auto& p : values) {
        // Only the first equals sign splits, so "a=b=c" names a with the value "b=c". "a=" is
        // accepted with an empty value, but "=x" has no name and is refused.
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw UsageError("--param takes NAME=VALUE");
        }
        params.emplace_back(p.substr(0, eq), paramValue(p.substr(eq + 1)));
    }
    std::cout << i18n::translate(args.positional[0], params) << '\n';
    return kDone;
}

}  // namespace genogram::cli
