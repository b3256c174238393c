#pragma once
// The standalone drawing with the drawing options of the command line
// (--legend, --events, --mention, --anonymize), shared by svg and png.
#include <optional>

#include "cli_common.h"
#include "document_io.h"
#include "notation/export_drawing.h"

namespace genogram::cli {

// Empty when the document has nothing to draw.
std::optional<notation::ExportResult> drawingFor(const Arguments& args, const LoadedDocument& loaded);

}  // namespace genogram::cli
