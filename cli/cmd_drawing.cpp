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
#include "notation/summary.h"
#include "storage/anonymize.h"
#include "support/iso_time.h"
#include "support/text.h"
#include "support/utf16.h"

#include <algorithm>
#include <set>

namespace genogram::cli {

namespace {

constexpr const char* kSvgHelp =
    "Usage: duradozedi-cli svg FILE [--legend] [--events] [--mention TEXT]\n"
    "         [--anonymize initiales|codes] [--at YEAR] [--lang fr|en] [-o OUT]\n"
    "The standalone drawing of a genogram as an SVG document. With --at, the family\n"
    "as it stood that year, everyone where the full drawing has them; its title says\n"
    "the year and its description how many persons without a birth date are kept.\n";
constexpr const char* kSpeakHelp =
    "Usage: duradozedi-cli speak FILE [--lang fr|en]\n"
    "The spoken description of every person and link, one per line.\n";

constexpr const char* kSummaryHelp =
    "Usage: duradozedi-cli summary FILE [--anonymize initiales|codes] [--lang fr|en] [-o OUT]\n"
    "The chronological events file (vuvezoduzo-evenements version 2), every event ticked.\n";

// The year of --at: four digits, 1000 to 2999 (the years a date may name).
std::optional<notation::PartialDate> yearOf(const Arguments& args) {
    // The size and digit tests come on top of the parser so that no longer date gets in: "1985"
    // passes, while "1985-04" has seven characters and is refused however the parser reads it. The
    // digit test alone would accept "0999" or "3000", so the bounds of the range rest on
    // parsePartialDate.
    const auto text = args.get("--at");
    if (!text) return std::nullopt;
    const auto date = notation::parsePartialDate(*text);
    const bool digits = text->size() == 4 && std::all_of(text->begin(), text->end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digits || !date) throw UsageError("--at takes a year from 1000 to 2999");
    return date;
}

// Works on copies of the loaded nodes and links, in a fixed order: anonymise, choose the title,
// then cut the family to the year. Each step reads what the one before left in p. It ends with a
// value or by throwing UsageError, which is why drawingFor uses the result without testing it.
std::optional<PreparedDocument> prepare(const Arguments& args, const LoadedDocument& loaded) {
    PreparedDocument p{loaded.doc.nodes, loaded.doc.edges, support::sanitizeUtf8(args.get("--mention").value_or("")), {}, false, std::nullopt};
    const auto year = yearOf(args);
    if (const auto mode = args.get("--anonymize")) {
        const auto m = storage::anonymizeModeFrom(*mode);
        // The mode aucun is a value the parser knows but is refused here: names are kept by
        // leaving the option out.
        if (!m || *m == storage::AnonymizeMode::aucun) throw UsageError("--anonymize takes initiales or codes");
        auto copy = storage::anonymize(p.nodes, p.links, *m);
        p.nodes = std::move(copy.nodes);
        p.links = std::move(copy.edges);
        p.anonymised = true;
        // The standard mention only fills a gap, so a text given with --mention wins over it.
        if (p.mention.empty()) p.mention = i18n::translate("notation.mentionAnonyme");
    }
    // The record's title as the record bar shows it: the index person's names.
    for (const auto& n : p.nodes) {
        // Nodes that are not persons, such as union points, give null here. The search stops at
        // the first person marked isPatient, so a second one would not change the title.
        const auto* person = n->person();
        if (person == nullptr || !person->metadata.isPatient) continue;
        const auto& identity = person->metadata.identity;
        // Trimming removes the joining space when one of the names is empty: "A" and "" give "A ",
        // then "A". With both names empty the title is empty, which the fallback below tests for.
        p.title = support::jsTrim(identity.firstName + " " + identity.lastName);
        break;
    }
    if (p.title.empty() && p.anonymised) p.title = i18n::translate("canevas.dossier.anonyme");
    // The record keeps its title at a date its index person was not born at.
    if (year) {
        // familyAt needs a whole document, so the loaded one is copied and its nodes and links
        // replaced by the prepared ones. Passing loaded.doc itself would bring the real names back
        // into an anonymised drawing.
        document::GenogramDocument whole = loaded.doc;
        whole.nodes = p.nodes;
        whole.edges = p.links;
        p.atDate = notation::familyAt(whole, *year);
        // The dated family replaces the nodes and links, so callers draw p in the same way with or
        // without a year. p.atDate stays filled because the drawing options and the print sheet
        // also need it.
        p.nodes = p.atDate->document.nodes;
        p.links = p.atDate->document.edges;
    }
    return p;
}

// The standalone drawing with the options of the command line.
std::optional<notation::ExportResult> drawingFor(const Arguments& args, const LoadedDocument& loaded) {
    const auto p = prepare(args, loaded);
    notation::ExportOptions options;
    options.idsNeutres = p->anonymised;
    options.legende = args.has("--legend");
    options.evenements = args.has("--events");
    options.mention = p->mention;
    // Applied once the other options are filled in, and only when --at was given; otherwise atDate
    // is empty.
    if (p->atDate) notation::applyFamilyAtDate(options, *p->atDate);
    return notation::exportDrawing(p->nodes, p->links, options);
}

}  // namespace

// An empty result means there is nothing to write, and callers answer it with kRefused. The two
// refusals decided here, no drawing and unwritable positions, are reported through refuse before
// returning. A bad option value still leaves as a UsageError from prepare.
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

// Gives the prepared family without trying to draw it, so an empty family or unwritable positions
// are not refused here. A caller that needs those checks calls drawingOfFile as well, as runPdf
// does.
std::optional<PreparedDocument> preparedOfFile(const Arguments& args) {
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded) return std::nullopt;
    return prepare(args, *loaded);
}

int runSummary(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--anonymize", "--lang", "-o"}, {});
    if (args.help) {
        std::cout << kSummaryHelp;
        return kDone;
    }
    if (args.positional.size() != 1) throw UsageError("summary takes exactly one FILE");
    applyLanguage(args);
    const auto p = preparedOfFile(args);
    if (!p) return kRefused;
    const auto events = notation::collectEvents(p->nodes, p->links);
    // The export takes the set of ticked event keys; putting every key in it ticks them all.
    // Events sharing a key take one entry.
    std::set<std::string> all;
    for (const auto& e : events) all.insert(e.cle);
    // The first ten characters of an ISO time are its date, in the form YYYY-MM-DD.
    const std::string day = support::formatIsoTime(support::nowMillis()).substr(0, 10);
    writeOutput(args, notation::eventsExportText(events, all, day, p->title, p->anonymised));
    return kDone;
}

int runSvg(int argc, char** argv) {
    const Arguments args =
        parseArguments(argc, argv, 2, {"--mention", "--anonymize", "--at", "--lang", "-o"}, {"--legend", "--events"});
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
    // Persons and union points are read in two passes, so all persons come first even when the
    // file mixes the two kinds of node.
    for (const auto& n : doc.nodes) {
        if (const auto* p = n->person()) text += notation::personSpokenName(*p) + "\n";
    }
    for (const auto& n : doc.nodes) {
        if (n->unionPoint() != nullptr) text += notation::unionPointSpokenName() + "\n";
    }
    const document::NodeIndex index(doc.nodes);
    // The skip test and the description below both read this adjusted list rather than doc.edges,
    // so they agree on the state of each union.
    const auto links = document::applyUnionFields(doc.edges);
    for (const auto& l : links) {
        if (notation::skippedInKeyboardOrder(*l, links)) continue;
        text += notation::linkSpokenName(document::describeLink(*l, index, links), notation::unionLabelText(l->data)) +
                "\n";
    }
    // Each entry adds its own line break, and the last one is dropped: "A\nB\n" becomes "A\nB".
    // The test is needed because pop_back on an empty string is undefined, as with a document that
    // has no nodes or links.
    if (!text.empty()) text.pop_back();
    writeOutput(args, text);
    return kDone;
}

}  // namespace genogram::cli
