// Drawings from the command line: the standalone SVG and the spoken
// description (the PNG picture, which needs Qt's painter, is in cmd_png.cpp).
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "drawing_options.h"
#include "document/kinship.h"
#include "document/queries.h"
#include "document/union_fields.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"
#include "notation/life_notation.h"
#include "notation/spoken.h"
#include "storage/anonymize.h"
#include "support/utf16.h"


namespace genogram::cli {

namespace {

constexpr const char* kSvgHelp =
    "Usage: duradozedi-cli svg FILE [--legend] [--events] [--mention TEXT]\n"
    "         [--anonymize initiales|codes] [--lang fr|en] [-o OUT]\n"
    "The standalone drawing of a genogram as an SVG document.\n";
constexpr const char* kSpeakHelp =
    "Usage: duradozedi-cli speak FILE [--lang fr|en]\n"
    "The spoken description of every person and link, one per line.\n";

struct Prepared {
    std::vector<document::NodePtr> nodes;
    std::vector<document::LinkPtr> links;
    std::string mention;
};

std::optional<Prepared> prepare(const Arguments& args, const LoadedDocument& loaded) {
    Prepared p{loaded.doc.nodes, loaded.doc.edges, support::sanitizeUtf8(args.get("--mention").value_or(""))};
    if (const auto mode = args.get("--anonymize")) {
        const auto m = storage::anonymizeModeFrom(*mode);
        if (!m || *m == storage::AnonymizeMode::aucun) throw UsageError("--anonymize takes initiales or codes");
        auto copy = storage::anonymize(p.nodes, p.links, *m);
        p.nodes = std::move(copy.nodes);
        p.links = std::move(copy.edges);
        if (p.mention.empty()) p.mention = i18n::translate("notation.mentionAnonyme");
    }
    return p;
}

// The standalone drawing with the options of the command line.
std::optional<notation::ExportResult> drawingFor(const Arguments& args, const LoadedDocument& loaded) {
    const auto p = prepare(args, loaded);
    notation::ExportOptions options;
    options.legende = args.has("--legend");
    options.evenements = args.has("--events");
    options.mention = p->mention;
    return notation::exportDrawing(p->nodes, p->links, options);
}

}  // namespace

std::optional<notation::ExportResult> drawingOfFile(const Arguments& args) {
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return std::nullopt;
    auto result = drawingFor(args, *loaded);
    if (!result) {
        refuse(i18n::translate("apercu.vide"));
        return std::nullopt;
    }
    // Positions too far apart to be written are refused, never drawn blank.
    if (!notation::writableDrawing(result->drawing)) {
        refuse(i18n::translate("canevas.err.image"));
        return std::nullopt;
    }
    return result;
}

int runSvg(int argc, char** argv) {
    const Arguments args =
        parseArguments(argc, argv, 2, {"--mention", "--anonymize", "--lang", "-o"}, {"--legend", "--events"});
    if (args.help) {
        std::cout << kSvgHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("svg takes exactly one FILE");
    applyLanguage(args);
    const auto result = drawingOfFile(args);
    if (!result) return kRefused;
    writeOutput(args, result->markup);
    return kDone;
}

int runSpeak(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--lang", "-o"}, {});
    if (args.help) {
        std::cout << kSpeakHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("speak takes exactly one FILE");
    applyLanguage(args);
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return kRefused;
    const auto& doc = loaded->doc;
    std::string text;
    for (const auto& n : doc.nodes) {
        if (const auto* p = n->person()) text += notation::personSpokenName(*p) + "\n";
    }
    for (const auto& n : doc.nodes) {
        if (n->unionPoint() != nullptr) text += notation::unionPointSpokenName() + "\n";
    }
    const document::NodeIndex index(doc.nodes);
    const auto links = document::applyUnionFields(doc.edges);
    for (const auto& l : links) {
        if (notation::skippedInKeyboardOrder(*l, links)) continue;
        text += notation::linkSpokenName(document::describeLink(*l, index, links), notation::unionLabelText(l->data)) +
                "\n";
    }
    if (!text.empty()) text.pop_back();
    writeOutput(args, text);
    return kDone;
}

}  // namespace genogram::cli
