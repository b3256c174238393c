/*
 * Builds the printed sheet of a record and paints it on a paged device. makePrintSheet turns nodes
 * and links into finished texts, a drawing and legend entries, so the painting code works from the
 * PrintSheet alone. paintSheet lays these out from top to bottom with one running height in CSS
 * pixels, and opens a page when the next block does not fit. Its page size comes from the device's
 * layout, so prepareA4 has to run first. sheetPdf sends the same painting to a PDF writer over a
 * memory buffer. A result of 0 pages means failure throughout, and sheetPdf turns it into empty
 * bytes.
 */
#include "render/print_sheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "document/kinship.h"
#include "document/union_fields.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"
#include "render/painter.h"
#include "support/text.h"

namespace duradozedi {

using genogram::notation::Drawing;

namespace {

QString qtx(std::string_view key, const genogram::i18n::Params& params = {}) {
    return QString::fromStdString(genogram::i18n::translate(key, params));
}

// Print metrics, in CSS pixels.
constexpr double kHeadingSize = 18;
constexpr double kSmallSize = 12;
constexpr double kLegendLabelSize = 10.5;
constexpr double kFooterSize = 11;
// The least width of a legend column while more than one fits; layoutLegend then stretches the
// columns to fill the page width.
constexpr double kLegendColumn = 140;
constexpr double kLegendColumnGap = 8;
constexpr double kLegendRowGap = 3;
// Fonts take whole pixel sizes: texts are set in a font this many times
// larger under a painter scaled down as much, so 10.5 px stays 10.5 px.
constexpr double kFine = 16;

const QColor kInk("#1f2937");
const QColor kMuted("#64748b");
const QColor kLegendText("#182737");
const QColor kRule("#e5e7eb");

// The font comes out 16 times too large: 10.5 px becomes 168. Use it only where the painter is
// scaled by 1 / kFine, or where the measure is divided by kFine as in textHeight. The floor of 1
// is there because Qt refuses a pixel size of 0.
QFont fontOf(double px, int weight = 400, bool italic = false) {
    QFont f(QStringLiteral("sans-serif"));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px * kFine))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    return f;
}

// The height a text takes in `width`, wrapped at words.
double textHeight(const QFont& font, double width, const QString& text) {
    const QFontMetricsF m(font);
    // The rectangle is in enlarged font pixels, hence the width times kFine and the result divided
    // by it. Its height of 1e7 leaves the wrapped text free to run as long as it needs.
    return m.boundingRect(QRectF(0, 0, width * kFine, 1e7), Qt::TextWordWrap, text).height() / kFine;
}

// Returns the height used, so that callers can move their running position down by it. The height
// of `rect` is ignored and measured here instead, which is why many callers pass 0.
double drawTextIn(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
                  const QString& text, int flags = Qt::TextWordWrap) {
    const double h = textHeight(font, rect.width(), text);
    painter.save();
    painter.scale(1 / kFine, 1 / kFine);
    painter.setFont(font);
    painter.setPen(colour);
    // The extra kFine in the height is one CSS pixel of slack below the measured text.
    painter.drawText(QRectF(rect.x() * kFine, rect.y() * kFine, rect.width() * kFine, h * kFine + kFine),
                     flags | Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
    return h;
}

QString upper(const QString& s) { return s.toUpper(); }

// Measured once by layoutLegend and handed to paintLegend, so that the page-break decision and the
// painting rest on the same figures. An empty legend keeps height 0.
struct LegendLayout {
    int columns = 1;
    double columnWidth = kLegendColumn;
    std::vector<double> rowHeights;
    double titleHeight = 0;
    double height = 0;
};

LegendLayout layoutLegend(const PrintSheet& sheet, double width) {
    LegendLayout l;
    if (sheet.legend.empty()) return l;
    // n columns need n * 140 + (n - 1) * 8 pixels, so one gap is added to the width before
    // dividing by 148. On A4 the width is about 680.3: 688.3 / 148 gives 4 columns, each then
    // widened to about 164. A very narrow page still gets one column.
    l.columns = std::max(1, static_cast<int>(std::floor((width + kLegendColumnGap) / (kLegendColumn + kLegendColumnGap))));
    l.columnWidth = (width - (l.columns - 1) * kLegendColumnGap) / l.columns;
    const QFont label = fontOf(kLegendLabelSize);
    // Division rounded up: 9 entries in 4 columns give (9 + 3) / 4 = 3 rows.
    const std::size_t rows = (sheet.legend.size() + l.columns - 1) / l.columns;
    l.rowHeights.assign(rows, 26);
    for (std::size_t i = 0; i < sheet.legend.size(); ++i) {
        const auto& item = sheet.legend[i];
        // What is left for the label beside the icon and a gap of 6. The floor of 20 keeps the
        // wrapping width positive next to a very wide icon. paintLegend computes the same value,
        // and the two must stay equal or labels would wrap differently from their measured rows.
        const double room = std::max(20.0, l.columnWidth - item.width - 6);
        auto& h = l.rowHeights[i / l.columns];
        // The tallest label sets the height of its whole row; 26 is the minimum.
        h = std::max(h, textHeight(label, room, item.label) + 4);
    }
    l.titleHeight = textHeight(fontOf(kSmallSize, 600), width, upper(sheet.legendTitle)) + 4;
    // The 10 above the rule and the 8 below it are the offsets paintLegend uses (y + 10, then y +
    // 18). Change them together.
    l.height = 10 + 8 + l.titleHeight;
    for (double h : l.rowHeights) l.height += h + kLegendRowGap;
    return l;
}

// `l` must come from layoutLegend with the same sheet and width, since the row heights are indexed
// by entry position.
void paintLegend(QPainter& painter, const PrintSheet& sheet, const LegendLayout& l, double y, double width) {
    painter.save();
    painter.setPen(QPen(kRule, 1));
    painter.drawLine(QPointF(0, y + 10), QPointF(width, y + 10));
    painter.restore();
    double top = y + 18;
    // No extra letter spacing on paper: PDF readers would then read the
    // title letter by letter.
    const QFont title = fontOf(kSmallSize, 600);
    drawTextIn(painter, QRectF(0, top, width, l.titleHeight), title, kMuted, upper(sheet.legendTitle));
    top += l.titleHeight;
    const QFont label = fontOf(kLegendLabelSize);
    for (std::size_t i = 0; i < sheet.legend.size(); ++i) {
        const auto& item = sheet.legend[i];
        const std::size_t row = i / l.columns;
        const std::size_t column = i % l.columns;
        double rowTop = top;
        // Rows differ in height, so an entry's top is the sum of the rows above it, not a multiple
        // of its row number.
        for (std::size_t r = 0; r < row; ++r) rowTop += l.rowHeights[r] + kLegendRowGap;
        const double x = static_cast<double>(column) * (l.columnWidth + kLegendColumnGap);
        painter.save();
        painter.translate(x, rowTop);
        paintPrimitivesAsText(painter, item.icon);
        painter.restore();
        const double room = std::max(20.0, l.columnWidth - item.width - 6);
        const double h = textHeight(label, room, item.label);
        // A short label is centred on the 26 pixel band of the icon: at a height of 14 it starts 6
        // lower. A label taller than the band starts at the top of its row.
        drawTextIn(painter, QRectF(x + item.width + 6, rowTop + std::max(0.0, (26 - h) / 2), room, h), label,
                   kLegendText, item.label);
    }
}

// `origin` is the drawing point (in units) shown at the target's top left.
// With `bounds` (one per element of the drawing) only the elements that
// reach into the part are painted: a page holds its own piece of a large
// family, not the whole family clipped.
void paintDrawingPart(QPainter& painter, const Drawing& drawing, double scale, const QRectF& target,
                      const QPointF& origin, const std::vector<QRectF>* bounds = nullptr) {
    painter.save();
    // The clip is set before the transforms because `target` is in page pixels. After them the
    // painter works in drawing units, with `origin` falling on the target's top left corner.
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.translate(-origin);
    if (bounds == nullptr) {
        paintPrimitivesAsText(painter, drawing.content);
    } else {
        // The same part expressed in drawing units, to compare with the bounds. An element lying
        // across a tile border passes the test for both tiles, and the clip cuts it on each page.
        const QRectF part(origin, target.size() / scale);
        for (std::size_t i = 0; i < drawing.content.size(); ++i) {
            if ((*bounds)[i].intersects(part)) paintPrimitiveAsText(painter, drawing.content[i]);
        }
    }
    painter.restore();
}

}  // namespace

// Every collation language other than "en" gets the French form.
QString longDayText(const QDate& day) {
    const bool english = genogram::i18n::collationLanguage() == "en";
    const QLocale locale(english ? QLocale::English : QLocale::French);
    return locale.toString(day, english ? QStringLiteral("MMMM dd, yyyy") : QStringLiteral("dd MMMM yyyy"));
}

PrintSheet makePrintSheet(const std::vector<genogram::document::NodePtr>& nodes,
                          const std::vector<genogram::document::LinkPtr>& links, const QString& title,
                          const QString& mention, bool withEvents, const QDate& today, bool neutralIds,
                          const genogram::notation::FamilyAtDate* atDate) {
    PrintSheet sheet;
    const QString name = title.trimmed();
    const std::string shownName = (name.isEmpty() ? qtx("notation.sansNom") : name).toStdString();
    sheet.heading = atDate != nullptr
                        ? qtx("dates.familleEnDe", {{"annee", atDate->when.annee}, {"nom", shownName}})
                        : qtx("apercu.entete", {{"nom", shownName}});
    sheet.established = qtx("apercu.etabliLe", {{"date", longDayText(today).toStdString()}});
    sheet.mention = mention;
    genogram::notation::ExportOptions options;
    if (atDate != nullptr) {
        // This fills the options as a whole, so the caller's events and neutral ids are set after
        // it and win over whatever it put there.
        genogram::notation::applyFamilyAtDate(options, *atDate);
        const QString note = QString::fromStdString(options.description);
        if (!note.isEmpty()) sheet.mention = sheet.mention.isEmpty() ? note : sheet.mention + QLatin1Char(' ') + note;
    }
    options.evenements = withEvents;
    options.idsNeutres = neutralIds;
    // When no drawing comes back, the sheet stays drawable and the empty text is printed in its
    // place. That differs from the refusal below, which makes paintSheet return 0.
    if (auto drawn = genogram::notation::exportDrawing(nodes, links, options)) sheet.drawing = std::move(drawn->drawing);
    sheet.emptyText = qtx("apercu.vide");
    if (sheet.drawing && !genogram::notation::writableDrawing(*sheet.drawing)) {
        sheet.drawing.reset();
        sheet.drawable = false;
        sheet.emptyText = qtx("canevas.err.image");
    }
    sheet.legendTitle = qtx("apercu.legende");
    // Union fields are applied to the links first and the kinship marks are computed from that
    // result; the legend entries are read from these marked links.
    const auto marked =
        genogram::document::withKinshipMarks(nodes, genogram::document::applyUnionFields(links));
    for (const auto& entry : genogram::notation::legendEntries(nodes, marked, withEvents)) {
        PrintSheet::LegendItem item;
        item.icon = genogram::notation::legendIcon(entry, item.width);
        item.label = QString::fromStdString(genogram::notation::legendLabel(entry));
        sheet.legend.push_back(std::move(item));
    }
    int persons = 0;
    // Nodes that carry no person are left out of the footer's count.
    for (const auto& n : nodes) persons += n->person() != nullptr ? 1 : 0;
    sheet.footer = qtx("apercu.pied", {{"n", persons}});
    return sheet;
}

DrawingPlacement placeDrawing(const Drawing& drawing, double pageWidth) {
    DrawingPlacement p;
    const double maxHeight = kDrawingMaxHeightMm * kPxPerMm;
    // The floor of 1 avoids dividing by zero for a drawing without extent.
    const double w = std::max(1.0, drawing.width);
    const double h = std::max(1.0, drawing.height);
    // A small family is not blown up past half again its screen size.
    const double fit = std::min({pageWidth / w, maxHeight / h, 1.5});
    const double smallest = kSmallestSymbolMm * kPxPerMm / 60;
    // The smallest scale is about 0.252. On a width of 680.3, a drawing of 2000 by 800 fits at
    // 0.34 and stays whole. One of 6000 by 1500 would need 0.113, so it is cut into tiles at
    // 0.252.
    if (fit >= smallest) {
        p.scale = fit;
        return p;
    }
    p.scale = smallest;
    // For that 6000 by 1500 drawing, 2.22 page widths round up to 3 columns and 0.63 of the height
    // to 1 row. The 1e-9 keeps a rounding error from adding a column or row when the drawing fills
    // its tiles exactly.
    p.columns = static_cast<int>(std::ceil(w * smallest / pageWidth - 1e-9));
    p.rows = static_cast<int>(std::ceil(h * smallest / maxHeight - 1e-9));
    return p;
}

void prepareA4(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kSheetMarginMm, kSheetMarginMm, kSheetMarginMm, kSheetMarginMm),
                                     QPageLayout::Millimeter));
}

int paintSheet(QPagedPaintDevice& device, const PrintSheet& sheet) {
    // Tested before the painter opens, so a refused sheet leaves the device untouched.
    if (!sheet.drawable) return 0;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const int pages = paintSheet(painter, device, sheet);
    // Closing the painter can fail too, and the pages already painted then do not count as
    // success.
    return painter.end() ? pages : 0;
}

int paintSheet(QPainter& painter, QPagedPaintDevice& device, const PrintSheet& sheet) {
    if (!sheet.drawable) return 0;
    const QRectF paintMm = device.pageLayout().paintRect(QPageLayout::Millimeter);
    const double width = paintMm.width() * kPxPerMm;
    const double height = paintMm.height() * kPxPerMm;
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(width > 0 && height > 0)) return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // CSS pixels to the device's own: 96 per inch.
    const double k = device.logicalDpiX() / 96.0;
    // At 1200 dpi one CSS pixel is 12.5 device pixels. The scale stays on the painter across new
    // pages, so it is set only once.
    painter.scale(k, device.logicalDpiY() / 96.0);
    int pages = 1;
    // Only opens the page and counts it; the caller must put `y` back to 0.
    auto newPage = [&] {
        device.newPage();
        ++pages;
    };

    double y = 0;
    y += drawTextIn(painter, QRectF(0, y, width, 0), fontOf(kHeadingSize, 700), kInk, sheet.heading);
    y += 2;
    y += drawTextIn(painter, QRectF(0, y, width, 0), fontOf(kSmallSize), kMuted, sheet.established);
    if (!sheet.mention.isEmpty()) {
        y += 2;
        y += drawTextIn(painter, QRectF(0, y, width, 0), fontOf(kSmallSize, 400, true), kMuted, sheet.mention);
    }
    y += 6;
    painter.fillRect(QRectF(0, y, width, 2), kInk);
    y += 2 + 10;

    if (!sheet.drawing) {
        y += drawTextIn(painter, QRectF(0, y, width, 0), fontOf(13), kMuted, sheet.emptyText);
    } else {
        const Drawing& d = *sheet.drawing;
        const DrawingPlacement place = placeDrawing(d, width);
        // At the smallest scale a tile on A4 covers 2700 by 2400 drawing units.
        const double tileWidth = width / place.scale;  // in drawing units
        const double tileHeight = kDrawingMaxHeightMm * kPxPerMm / place.scale;
        if (place.tiles() == 1) {
            const double h = d.height * place.scale;
            paintDrawingPart(painter, d, place.scale, QRectF(0, y, d.width * place.scale, h), QPointF(d.left, d.top));
            y += h;
        } else {
            // Computed once because every tile tests the elements against its own area. The order
            // must match `d.content`, as paintDrawingPart pairs them by index.
            std::vector<QRectF> bounds;
            bounds.reserve(d.content.size());
            for (const auto& p : d.content) bounds.push_back(primitiveBounds(p));
            int painted = 0;
            for (int r = 0; r < place.rows; ++r) {
                for (int c = 0; c < place.columns; ++c) {
                    const double tilePixels = kDrawingMaxHeightMm * kPxPerMm;
                    const QRectF tile(d.left + c * tileWidth, d.top + r * tileHeight, tileWidth, tileHeight);
                    // A piece with nothing drawn in it takes no paper.
                    if (std::none_of(bounds.begin(), bounds.end(), [&](const QRectF& b) { return b.intersects(tile); })) {
                        continue;
                    }
                    // The first painted tile shares the page with the heading if a full tile
                    // height still fits; each later one starts a page. Skipped tiles are not
                    // counted, so the first painted one need not be the top left.
                    if (++painted > 1 || y + tilePixels > height) {
                        newPage();
                        y = 0;
                    }
                    // The last column and row hold only the remainder: for a width of 6000 the
                    // third tile is 600 units wide, about 151 pixels.
                    const double partWidth = std::min(tileWidth, d.width - c * tileWidth);
                    const double partHeight = std::min(tileHeight, d.height - r * tileHeight);
                    paintDrawingPart(painter, d, place.scale,
                                     QRectF(0, y, partWidth * place.scale, partHeight * place.scale),
                                     QPointF(d.left + c * tileWidth, d.top + r * tileHeight), &bounds);
                    // After the last tile this lets the legend follow on the same page when there
                    // is room.
                    y += partHeight * place.scale;
                }
            }
        }
    }

    const LegendLayout legend = layoutLegend(sheet, width);
    if (!sheet.legend.empty()) {
        // The legend is never split: it goes whole on the next page when
        // the rest of this one cannot hold it.
        if (y + legend.height > height && y > 0) {
            newPage();
            y = 0;
        }
        paintLegend(painter, sheet, legend, y, width);
        y += legend.height;
    }
    const QFont footer = fontOf(kFooterSize);
    const double footerHeight = textHeight(footer, width, sheet.footer);
    // The footer is kept whole as well, and may end up alone on a last page.
    if (y + 8 + footerHeight > height) {
        newPage();
        y = 0;
    }
    drawTextIn(painter, QRectF(0, y + 8, width, footerHeight), footer, kMuted, sheet.footer);
    return pages;
}

QByteArray sheetPdf(const PrintSheet& sheet, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        // The writer lives in an inner block so that it is gone before the buffer it writes to is
        // closed.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Duradozedi"));
        writer.setResolution(1200);
        prepareA4(writer);
        // Bytes may already be in the buffer by then; returning an empty array keeps a partial PDF
        // from reaching the caller.
        if (paintSheet(writer, sheet) == 0) return {};
    }
    buffer.close();
    return bytes;
}

}  // namespace duradozedi
