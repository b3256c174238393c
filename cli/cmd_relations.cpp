// The relationship operations from the command line: each reads a document,
// applies one change with the same rules as the editor and prints the result.
#include <iostream>

#include "cli_common.h"
#include "commands.h"
#include "document/relations.h"
#include "document_io.h"
#include "i18n/translate.h"
#include "support/utf16.h"

namespace genogram::cli {

namespace {

using namespace genogram::document;

constexpr const char* kAddHelp =
    "Usage: duradozedi-cli add FILE --from ID --relation KIND [--first-name T] [--last-name T]\n"
    "         [--gender G] [--birth-date D] [--life-symbol S] [--union ID] [--shared-parent ID]\n"
    "         [--lang fr|en] [-o OUT]\n"
    "Adds a relative of the person ID. KIND: pere, mere, frere, soeur, demi-frere, demi-soeur,\n"
    "conjoint, enfant. --union chooses the union of a child (nouvelle-union for a partner outside\n"
    "the genogram); --shared-parent the parent a half-sibling shares.\n";
constexpr const char* kLinkHelp =
    "Usage: duradozedi-cli link FILE --from A --to B [--quality Q] [--structural T] [--direction "
    "D]\n"
    "         [--lang fr|en] [-o OUT]\n"
    "Links two persons: an emotional link (structural type normal, the default, with quality Q),\n"
    "a sibling bond (germain) or twins (jumeaux, jumeaux-mono). --direction (aToB, bToA, "
    "mutuelle)\n"
    "tells who suffers an abuse quality.\n";
constexpr const char* kCoupleHelp =
    "Usage: duradozedi-cli couple FILE --from A --to B [--lang fr|en] [-o OUT]\n"
    "Makes A and B a couple (a marriage, A on the left).\n";
constexpr const char* kFiliationHelp =
    "Usage: duradozedi-cli filiation FILE --parent P --child C [--union U] [--lang fr|en] [-o "
    "OUT]\n"
    "Attaches the existing person C as a child of P (of P's union U when given), detaching C from\n"
    "former parents; union points left useless are removed.\n";
constexpr const char* kHalfHelp =
    "Usage: duradozedi-cli half-siblings FILE [--lang fr|en] [-o OUT]\n"
    "Draws one sibling connector per parent whose children come from different unions; plain\n"
    "sibling bonds between them are replaced, those carrying notes or dates are kept (listed on\n"
    "standard error).\n";

// An option given with an empty value counts as missing, so the operations below never receive an
// empty string from here.
std::string required(const Arguments& args, const char* name) {
    auto v = args.get(name);
    if (!v || v->empty())
        throw UsageError(std::string(name) + " is required");
    return *v;
}

// Translates the reason first, then places it in the context sentence as its motif parameter. With
// a null context the reason is shown alone. The result is the status of refuse, which operations
// hand back to runOnDocument.
int refuseFailure(const char* context, const Failure& f) {
    i18n::Params params;
    for (const auto& [k, v] : f.params)
        params.emplace_back(k, v);
    const std::string motif = i18n::translate(f.key, params);
    return refuse(context != nullptr ? i18n::translate(context, {{"motif", motif}}) : motif);
}

// Runs one operation on the FILE argument and prints the new document.
template <typename Operation>
int runOnDocument(int argc, char** argv, const char* help, const std::vector<std::string>& valued,
                  Operation operation) {
    // The language and output options are added here for every operation, so each command lists
    // only its own. The last, empty list passed to parseArguments means that none of these
    // commands declares a switch.
    std::vector<std::string> all = valued;
    all.insert(all.end(), {"--lang", "-o"});
    const Arguments args = parseArguments(argc, argv, 2, all, {});
    if (args.help) {
        std::cout << help;
        return kDone;
    }
    if (args.positional.size() != 1)
        throw UsageError("exactly one FILE is expected");
    applyLanguage(args);
    auto loaded = loadDocument(args.positional[0]);
    if (!loaded)
        return kRefused;
    // The operation edits the loaded document in place. On any status other than kDone, or when it
    // throws UsageError, the write below is not reached, so a half-made change is never printed.
    const int status = operation(args, loaded->doc);
    if (status != kDone)
        return status;
    writeOutput(args, documentText(*loaded));
    return kDone;
}

}  // namespace

int runAdd(int argc, char** argv) {
    return runOnDocument(
        argc, argv, kAddHelp,
        {"--from", "--relation", "--first-name", "--last-name", "--gender", "--birth-date",
         "--life-symbol", "--union", "--shared-parent"},
        [](const Arguments& args, GenogramDocument& doc) {
            const std::string from = required(args, "--from");
            const std::string kind = required(args, "--relation");
            RelationRequest r;
            // Typed text read as any outside text: ill-formed bytes become U+FFFD.
            r.firstName = support::sanitizeUtf8(args.get("--first-name").value_or(""));
            r.lastName = support::sanitizeUtf8(args.get("--last-name").value_or(""));
            r.gender = support::sanitizeUtf8(args.get("--gender").value_or(""));
            r.birthDate = support::sanitizeUtf8(args.get("--birth-date").value_or(""));
            r.lifeSymbol = support::sanitizeUtf8(args.get("--life-symbol").value_or(""));
            // The two ids are passed on as typed and stay optional. An option left out therefore
            // remains absent here, while the text fields above turn it into an empty string.
            r.unionId = args.get("--union");
            r.sharedParentId = args.get("--shared-parent");
            // The guard runs before anything is created. A refusal from it and a failure of
            // addRelation are reported under the same context, so the user sees one kind of
            // message for both.
            const GuardResult guard = relationGuard(kind, from, doc.nodes, doc.edges);
            if (guard.blocked)
                return refuseFailure("canevas.err.ajoutRelation", *guard.blocked);
            // Numbering starts from the document's own nextId, so new ids carry on from it. The
            // same counter must go to both addRelation and applyChange, since the second receives
            // the state the first left it in.
            IdCounter ids(doc.nextId);
            auto change = addRelation(kind, from, r, doc.nodes, doc.edges, ids);
            if (!change.ok())
                return refuseFailure("canevas.err.ajoutRelation", change.failure());
            applyChange(doc, change.value(), ids);
            return kDone;
        });
}

int runLink(int argc, char** argv) {
    return runOnDocument(
        argc, argv, kLinkHelp, {"--from", "--to", "--quality", "--structural", "--direction"},
        [](const Arguments& args, GenogramDocument& doc) {
            const std::string a = required(args, "--from");
            const std::string b = required(args, "--to");
            const std::string structural = args.get("--structural").value_or("normal");
            // The type is compared with a fixed list because it goes on to the document operations
            // as plain text; a misspelt one would otherwise travel further than this check.
            if (structural != "normal" && structural != "germain" && structural != "jumeaux" &&
                structural != "jumeaux-mono") {
                throw UsageError("--structural takes normal, germain, jumeaux or jumeaux-mono");
            }
            // Kept optional after the check: a direction is written on the link only when the
            // option was given.
            const auto direction = args.get("--direction");
            if (direction && *direction != "aToB" && *direction != "bToA" &&
                *direction != "mutuelle") {
                throw UsageError("--direction takes aToB, bToA or mutuelle");
            }
            IdCounter ids(doc.nextId);
            // A sibling bond is made like an emotional link, then given its type.
            const std::string made = structural == "germain" ? "normal" : structural;
            // The guard is given the type asked for, not the one used to make the link. For
            // --structural germain it judges "germain", although addTransversalRelation is then
            // called with "normal".
            if (auto refused =
                    transversalGuard(a, b, doc.edges, structural, args.get("--quality"))) {
                return refuseFailure("canevas.err.creerLien", *refused);
            }
            auto change = addTransversalRelation(a, b, args.get("--quality"), doc.nodes, doc.edges,
                                                 ids, made);
            if (!change.ok())
                return refuseFailure("canevas.err.creerLien", change.failure());
            // The change is moved out so that its link can be altered before it is applied; the
            // moved-from result is not used again.
            Change c = std::move(change).value();
            if (structural == "germain" || direction) {
                // The link is copied, altered and wrapped again by makeLink instead of being
                // edited through its pointer. With --structural germain --direction aToB, a link
                // made as "normal" gets the type "germain" and then the direction aToB. Only the
                // first new link is altered.
                Link l = *c.newEdges.front();
                if (structural == "germain")
                    l.data.structuralType = "germain";
                if (direction)
                    l.data.direction = *direction;
                c.newEdges.front() = makeLink(std::move(l));
            }
            // Applied after the retyping, so the document receives the finished link and never the
            // temporary "normal" one.
            applyChange(doc, c, ids);
            return kDone;
        });
}

int runCouple(int argc, char** argv) {
    return runOnDocument(argc, argv, kCoupleHelp, {"--from", "--to"},
                         [](const Arguments& args, GenogramDocument& doc) {
                             IdCounter ids(doc.nextId);
                             // There is no separate guard here: refusals come back in the result
                             // of linkAsCouple. The order of the two persons matters, as --from is
                             // the one placed on the left.
                             auto change =
                                 linkAsCouple(required(args, "--from"), required(args, "--to"),
                                              doc.nodes, doc.edges, ids);
                             if (!change.ok())
                                 return refuseFailure("canevas.err.creerCouple", change.failure());
                             applyChange(doc, change.value(), ids);
                             return kDone;
                         });
}

int runFiliation(int argc, char** argv) {
    return runOnDocument(argc, argv, kFiliationHelp, {"--parent", "--child", "--union"},
                         [](const Arguments& args, GenogramDocument& doc) {
                             IdCounter ids(doc.nextId);
                             // A missing --union is passed on as an absent value, leaving the
                             // choice of union to addFiliation.
                             auto change =
                                 addFiliation(required(args, "--parent"), required(args, "--child"),
                                              args.get("--union"), doc.nodes, doc.edges, ids);
                             if (!change.ok())
                                 return refuseFailure("canevas.err.rattacher", change.failure());
                             applyChange(doc, change.value(), ids);
                             // Pruning has to follow applyChange, because it is the detaching of
                             // the child from former parents that can leave a union point useless.
                             // It covers the whole document, so a point that was already useless
                             // before the command may go as well. Nodes and links are replaced
                             // together to keep the two lists matching.
                             auto pruned = pruneUnionPoints(doc.nodes, doc.edges);
                             doc.nodes = std::move(pruned.nodes);
                             doc.edges = std::move(pruned.links);
                             return kDone;
                         });
}

int runHalfSiblings(int argc, char** argv) {
    return runOnDocument(argc, argv, kHalfHelp, {}, [](const Arguments&, GenogramDocument& doc) {
        IdCounter ids(doc.nextId);
        const auto result = linkHalfSiblings(doc.nodes, doc.edges, ids);
        // Finding nothing to connect is not a refusal: the notice goes to standard error, the
        // document is still printed and the status is kDone.
        if (result.newEdges.empty()) {
            std::cerr << i18n::translate("canevas.info.aucuneDemiFratrie") << '\n';
        }
        // The new connectors and the removal of the bonds they replace go into a single change, so
        // the document is not left with both or with neither.
        Change change;
        change.newEdges = result.newEdges;
        change.removedEdgeIds = result.retirees;
        applyChange(doc, change, ids);
        // Kept bonds are listed as the link id and the reason. Standard error is used so that
        // standard output carries the document alone.
        for (const auto& kept : result.conservees) {
            std::cerr << kept.id << ": " << kept.motif << '\n';
        }
        return kDone;
    });
}

}  // namespace genogram::cli
