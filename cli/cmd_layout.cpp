/*
 * Runs the automatic layout on one document and writes either the rearranged document or, with
 * --measures, a JSON report on the chosen layout. Both come from a single layoutDiagram call,
 * which receives the nodes, the links and the stored order. The report leaves the loaded document
 * as it was.
 */
#include <cmath>
#include <cstdint>
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "document_io.h"
#include "notation/layout_search.h"

namespace genogram::cli {

namespace {

constexpr const char* kLayoutHelp =
    "usage: duradozedi-cli layout FILE [--measures] [--lang fr|en] [-o OUT]\n"
    "Runs the automatic layout and prints the document with the new positions\n"
    "and its ordreDisposition; with --measures, prints the seven quality\n"
    "measures and the score of the chosen layout as JSON instead.\n";

}  // namespace

int runLayout(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "-o"}, {"--measures"});
    if (args.help) {
        std::cout << kLayoutHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("layout takes exactly one FILE");
    applyLanguage(args);
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return kRefused;
    auto& doc = loaded->doc;
    const auto result = notation::layoutDiagram(doc.nodes, doc.edges, doc.ordreDisposition);
    if (args.has("--measures")) {
        const auto& m = result.measures;
        // Whole numbers are written without a decimal part, as in the stored files.
        auto number = [](double v) -> Json {
            // 12.0 is written as 12 and 12.5 stays as it is. The bound keeps the cast well inside
            // the 64-bit range, since casting a larger double would be undefined. Infinity fails
            // the bound and NaN fails the equality, so both skip the cast.
            if (std::trunc(v) == v && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
            return v;
        };
        Json out = Json::object();
        out["fil"] = number(m.fil);
        out["conj"] = number(m.conj);
        out["enj"] = number(m.enj);
        out["fra"] = number(m.fra);
        out["etr"] = number(m.etr);
        out["larg"] = number(m.larg);
        out["inv"] = number(m.inv);
        out["ecart"] = number(m.ecart);  // children far from their union point, in the score too
        out["score"] = number(result.score);
        writeOutput(args, out.dump(2));
        return kDone;
    }
    // doc is a reference into loaded, so these two assignments are what documentText prints.
    // Positions and order come from the same result and are replaced together.
    doc.nodes = result.places;
    doc.ordreDisposition = result.ordre;
    writeOutput(args, documentText(*loaded));
    return kDone;
}

}  // namespace genogram::cli
