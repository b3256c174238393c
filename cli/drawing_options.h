#pragma once
// The standalone drawing with the drawing options of the command line
// (--legend, --events, --mention, --anonymize), shared by svg and png.
#include <optional>
#include <string>
#include <vector>

#include "cli_common.h"
#include "document_io.h"
#include "notation/export_drawing.h"
#include "notation/family_at_date.h"

namespace genogram::cli {

// The document FILE as it is drawn: at the year of --at, anonymised with
// --anonymize (the mention then given), with the record's title as the
// record bar shows it.
struct PreparedDocument {
    std::vector<document::NodePtr> nodes;
    std::vector<document::LinkPtr> links;
    std::string mention;
    std::string title;
    bool anonymised = false;
    // With --at YEAR: the family as it stood that year (its nodes and links
    // are the ones above, anonymised when asked).
    std::optional<notation::FamilyAtDate> atDate;
};
std::optional<PreparedDocument> preparedOfFile(const Arguments& args);

// The drawing of the document FILE (the one positional argument) with the
// options; empty, the refusal printed, when the document cannot be read,
// has nothing to draw or stands too far apart to be written.
std::optional<notation::ExportResult> drawingOfFile(const Arguments& args);

}  // namespace genogram::cli
