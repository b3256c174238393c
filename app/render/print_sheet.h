#pragma once
// The printed A4 sheet of a record: heading, date, anonymisation mention, the
// drawing, its legend and a footer. The same painting goes to the system
// printer and to a PDF file, from the same display list as the canvas, so
// the sheet stays vector and its text selectable.
//
// Units are CSS pixels (96 per inch); the painter is scaled to the device's
// resolution, so a 1200 dpi printer gets its own resolution, never a
// screen-sized picture blown up.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "document/document.h"
#include "notation/display_list.h"
#include "notation/family_at_date.h"

class QPagedPaintDevice;
class QPainter;

namespace duradozedi {

struct PrintSheet {
    QString heading;      // "Duradozedi — {nom}"
    QString established;  // "Établi le 02 janvier 2027"
    QString mention;      // empty when none
    std::optional<genogram::notation::Drawing> drawing;  // none: no person
    QString emptyText;    // said instead of the drawing
    // False when the drawing cannot be drawn (positions too far apart to be
    // written): the sheet is then refused, never printed blank.
    bool drawable = true;
    QString legendTitle;
    struct LegendItem {
        std::vector<genogram::notation::Primitive> icon;
        double width = 30;
        QString label;
    };
    std::vector<LegendItem> legend;
    QString footer;
};

// The sheet of these nodes and links (already anonymised when the record is
// shown so; `neutralIds` then keeps the record's ids out of it too). With
// `atDate` (whose document the nodes and links are), the sheet is the family
// at that date: «La famille en 1992 — {nom}» for heading, the ages of then,
// the persons without a birth date marked and counted under the heading.
PrintSheet makePrintSheet(const std::vector<genogram::document::NodePtr>& nodes,
                          const std::vector<genogram::document::LinkPtr>& links, const QString& title,
                          const QString& mention, bool withEvents, const QDate& today, bool neutralIds,
                          const genogram::notation::FamilyAtDate* atDate = nullptr);

// A day written out in the interface language: "05 mars 2027", "March 05, 2027".
QString longDayText(const QDate& day);

// Page geometry, in CSS pixels.
inline constexpr double kPxPerMm = 96.0 / 25.4;
inline constexpr double kSheetMarginMm = 15;
inline constexpr double kDrawingMaxHeightMm = 160;
// Below this a person's symbol (60 units) cannot be read on paper.
inline constexpr double kSmallestSymbolMm = 4;

// How the drawing goes on paper: one piece scaled into the page (at most
// 160 mm high), or, when that would make a symbol smaller than 4 mm, at the
// scale of a 4 mm symbol cut into tiles of the page's width × 160 mm, read
// row by row, one tile per page (a tile with nothing drawn in it is left out).
struct DrawingPlacement {
    double scale = 1;  // page pixels per drawing unit
    int columns = 1;
    int rows = 1;
    int tiles() const { return columns * rows; }
};
DrawingPlacement placeDrawing(const genogram::notation::Drawing& drawing, double pageWidth);

// Sets A4 portrait with 15 mm margins on the device.
void prepareA4(QPagedPaintDevice& device);
// Paints the sheet on a device prepared by `prepareA4`; the number of pages
// painted, 0 when the device could not be painted on.
int paintSheet(QPagedPaintDevice& device, const PrintSheet& sheet);
// The same on a painter already open on such a device.
int paintSheet(QPainter& painter, QPagedPaintDevice& device, const PrintSheet& sheet);

// The sheet as a PDF file's bytes; empty when it could not be drawn.
QByteArray sheetPdf(const PrintSheet& sheet, const QString& title);

}  // namespace duradozedi
