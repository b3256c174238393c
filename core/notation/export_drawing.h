#pragma once
// The standalone drawing: one self-contained SVG document built from the
// nodes and links alone, with the legend of exactly the signs it uses and an
// optional mention at the bottom.
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "notation/dates.h"
#include "notation/display_list.h"

namespace genogram::notation {

struct ExportOptions {
    bool legende = false;
    std::string mention{};
    bool evenements = false;
    bool squeletteSeul = false;  // links only, for the layout search
    // For a drawing that leaves the practice: the record's ids (which may be
    // of any form, such as "dupont-jean") are replaced by neutral ones in
    // the markup's link and clip ids.
    bool idsNeutres = false;
    // The family at a date: ages are those reached that day (today when none),
    // the persons without a birth date get a light "?" where the year would
    // stand, and the markup carries a title and a description.
    std::optional<CalendarDay> agesAt{};
    std::vector<std::string> sansDate{};
    std::vector<std::string> couplesSansDate{};  // partner links whose missing dates read «?»
    std::string titre{};
    std::string description{};
};

struct ExportResult {
    std::string markup;
    int width = 0;
    int height = 0;
    Drawing drawing;  // the same drawing as a display list, for pictures and print
};

// Nothing when the record holds no person.
std::optional<ExportResult> exportDrawing(const std::vector<document::NodePtr>& nodes,
                                          const std::vector<document::LinkPtr>& links,
                                          const ExportOptions& options = {});

// Legend entries that apply, in legend order (keys such as "homme",
// "evt:sante", "proche").
std::vector<std::string> legendEntries(const std::vector<document::NodePtr>& nodes,
                                       const std::vector<document::LinkPtr>& links, bool withEvents);
std::string legendLabel(const std::string& entry);
// The icon of an entry in its box (26 high) and the box width.
std::vector<Primitive> legendIcon(const std::string& entry, double& width);

// The width of the legend's columns for these entries: the longest label
// plus a gap, never less than 250.
double legendColumnWidth(const std::vector<std::string>& entries);
// Every entry the legend can show, in legend order.
const std::vector<std::string>& legendOrder();

struct LegendBlock {
    Primitive group;
    double hauteur = 0;
    double largeur = 0;  // how far its widest row reaches
};
LegendBlock legendBlock(const std::vector<document::NodePtr>& nodes,
                        const std::vector<document::LinkPtr>& links, double availableWidth,
                        bool withEvents);
LegendBlock legendBlock(const std::vector<std::string>& entries, double availableWidth);

}  // namespace genogram::notation
