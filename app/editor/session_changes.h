#pragma once
// The record compared with its snapshot of the previous opening day: the
// rows of "Depuis la dernière séance" and the marks they put on the canvas.
#include <vector>

#include "document/document.h"
#include "editor/canvas/canvas.h"
#include "editor/panels/changes_panel.h"
#include "storage/anonymize.h"

namespace duradozedi::editor {

struct SessionComparison {
    ChangeMarks marks;  // what is new in green, what was edited in amber
    std::vector<ChangeRow> rows;
};

// Names in the rows are shown as the drawing shows them (`mode`).
SessionComparison compareWithSession(const genogram::document::GenogramDocument& before,
                                     const genogram::document::GenogramDocument& after,
                                     genogram::storage::AnonymizeMode mode);

}  // namespace duradozedi::editor
