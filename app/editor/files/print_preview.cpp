/*
 * Shows a genogram as a printable sheet and sends that same sheet to a printer or a PDF file. The
 * constructor makes sheet_ once, and build lays it out from top to bottom: heading, date, mention,
 * drawing or empty text, legend, footer. The drawing widget keeps a reference into sheet_, and
 * printing and saving read it too, so sheet_ has to stay unchanged after build. Resizing rescales
 * the drawing and rearranges the legend's columns without touching the sheet's data.
 */
#include "editor/files/print_preview.h"

#include <QAccessible>
#include <QApplication>
#include <QDebug>
#include <QDate>
#include <QGridLayout>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>

#include "render/painter.h"
#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "support/iso_time.h"

namespace duradozedi::editor {

namespace {

// The drawing on screen: scaled down to the sheet's width, never below
// half size (a wide family then scrolls sideways), never blown up.
class DrawingView final : public QWidget {
public:
    DrawingView(const genogram::notation::Drawing& drawing, QWidget* parent) : QWidget(parent), drawing_(drawing) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Half the drawing's width matches the smallest scale: a drawing 2000 wide asks for at
        // least 1000 pixels.
        setMinimumWidth(static_cast<int>(std::ceil(drawing_.width * 0.5)));
        setAccessibleName(tx("apercu.titre"));
    }
    bool hasHeightForWidth() const override { return true; }
    // A drawing 1000 wide and 600 high shown in 700 pixels is scaled by 0.7 and needs 420 of
    // height; rounding up keeps the last row of pixels from being cut.
    int heightForWidth(int w) const override { return static_cast<int>(std::ceil(drawing_.height * scaleFor(w))); }
    QSize sizeHint() const override {
        return {static_cast<int>(drawing_.width), static_cast<int>(std::ceil(drawing_.height))};
    }

protected:
    // The height follows the width here. Fixing it can bring another resize, but with the width
    // unchanged the same height comes out, so it settles.
    void resizeEvent(QResizeEvent*) override { setFixedHeight(heightForWidth(width())); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = scaleFor(width());
        p.scale(s, s);
        // Points are translated before they are scaled, so the drawing's top left corner lands on
        // the widget's whatever its coordinates: with left at -120, x = -120 is drawn at 0.
        p.translate(-drawing_.left, -drawing_.top);
        paintPrimitives(p, drawing_.content);
    }

private:
    double scaleFor(int w) const {
        // Taking at least 1 for the width avoids a division by zero. For a drawing 1000 wide, 400
        // pixels give 0.5, 700 give 0.7 and 1500 give 1.
        return std::clamp(w / std::max(1.0, drawing_.width), 0.5, 1.0);
    }
    // Held by reference: the drawing must outlive this view's painting and stay in place.
    const genogram::notation::Drawing& drawing_;
};

// One legend icon in its box, 26 high.
class LegendIcon final : public QWidget {
public:
    LegendIcon(std::vector<genogram::notation::Primitive> icon, double width, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)) {
        // The icon is painted without scaling or moving, so its primitives must already lie within
        // this box; what goes past it is clipped.
        setFixedSize(static_cast<int>(std::ceil(width)), 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintPrimitives(p, icon_);
    }

private:
    std::vector<genogram::notation::Primitive> icon_;
};

}  // namespace

PrintPreview::PrintPreview(QWidget* host, const std::vector<genogram::document::NodePtr>& nodes,
                           const std::vector<genogram::document::LinkPtr>& links, const QString& title,
                           const QString& mention, bool withEvents, bool anonymised,
                           const genogram::notation::FamilyAtDate* atDate)
    : SheetFrame(host, true), anonymised_(anonymised) {
    setObjectName(QStringLiteral("apercuImpression"));
    setProperty("visite", QStringLiteral("apercu-impression"));
    // The date is taken once here, so the screen, the paper and the PDF are made from the same
    // one.
    sheet_ = makePrintSheet(nodes, links, title, mention, withEvents, QDate::currentDate(), anonymised, atDate);
    build();
}

void PrintPreview::build() {
    barTitle()->setText(tx("apercu.titre"));
    print_ = makeButton(card(), ButtonKind::green);
    print_->setObjectName(QStringLiteral("apercuImprimer"));
    print_->setText(tx("apercu.imprimer"));
    pdf_ = makeButton(card(), ButtonKind::secondary);
    pdf_->setObjectName(QStringLiteral("apercuPdf"));
    pdf_->setText(tx("apercu.pdf"));
    pdf_->setAccessibleName(tx("apercu.pdfAria"));
    close_ = makeButton(card(), ButtonKind::secondary);
    close_->setObjectName(QStringLiteral("apercuFermer"));
    close_->setText(tx("apercu.fermer"));
    barButtons()->addWidget(print_);
    barButtons()->addWidget(pdf_);
    barButtons()->addWidget(close_);
    // A sheet that cannot be drawn is not offered to the printer or a file.
    print_->setEnabled(sheet_.drawable);
    pdf_->setEnabled(sheet_.drawable);
    connect(print_, &QPushButton::clicked, this, [this] { printSheetNow(); });
    connect(pdf_, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });

    QWidget* page = sheet();
    auto* layout = sheetLayout();
    auto* heading = plainLabel(page, QStringLiteral("font-size: 20px; font-weight: 700; color: #1f2937;"));
    heading->setObjectName(QStringLiteral("apercuEntete"));
    heading->setText(sheet_.heading);
    auto* date = plainLabel(page, QStringLiteral("font-size: 13px; color: #64748b;"));
    date->setObjectName(QStringLiteral("apercuDate"));
    date->setText(sheet_.established);
    layout->addWidget(heading);
    layout->addWidget(date);
    if (!sheet_.mention.isEmpty()) {
        auto* mention = plainLabel(page, QStringLiteral("font-size: 13px; font-style: italic; color: #64748b;"));
        mention->setObjectName(QStringLiteral("apercuMention"));
        mention->setText(sheet_.mention);
        layout->addWidget(mention);
    }
    auto* rule = new QFrame(page);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: #1f2937;"));
    layout->addWidget(rule);
    layout->addSpacing(2);

    if (sheet_.drawing) {
        layout->addWidget(new DrawingView(*sheet_.drawing, page));
    } else {
        auto* empty = plainLabel(page, QStringLiteral("font-size: 15px; color: #64748b;"));
        empty->setObjectName(QStringLiteral("apercuVide"));
        empty->setText(sheet_.emptyText);
        layout->addWidget(empty);
    }

    layout->addSpacing(10);
    auto* legendRule = new QFrame(page);
    legendRule->setFixedHeight(1);
    legendRule->setStyleSheet(QStringLiteral("background: #e5e7eb;"));
    layout->addWidget(legendRule);
    auto* legendTitle = plainLabel(page, QStringLiteral("font-size: 12px; font-weight: 600; color: #64748b;"), false);
    QFont f = legendTitle->font();
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.96);
    legendTitle->setFont(f);
    legendTitle->setText(sheet_.legendTitle);
    layout->addWidget(legendTitle);
    legendGrid_ = new QGridLayout();
    legendGrid_->setHorizontalSpacing(20);
    legendGrid_->setVerticalSpacing(6);
    for (const auto& item : sheet_.legend) {
        auto* cell = new QWidget(page);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new LegendIcon(item.icon, item.width, cell), 0, Qt::AlignTop);
        auto* label = plainLabel(cell, QStringLiteral("font-size: 13px; color: #182737;"));
        label->setText(item.label);
        row->addWidget(label, 1);
        legendItems_.push_back(cell);
    }
    // Zero matches no computed column count, which is at least 1, so the first layout is not
    // skipped.
    legendColumns_ = 0;
    layoutLegend();
    layout->addLayout(legendGrid_);
    if (sheet_.legend.empty()) {
        legendRule->hide();
        legendTitle->hide();
    }

    auto* footer = plainLabel(page, QStringLiteral("font-size: 11px; color: #64748b;"));
    footer->setObjectName(QStringLiteral("apercuPied"));
    footer->setText(sheet_.footer);
    layout->addSpacing(16);
    layout->addWidget(footer);
    layout->addStretch(1);
}

// Places the legend cells in rows for the current width. A card 900 wide leaves 840, and (840 +
// 20) / 210 gives 4 columns: they take 820 with their three gaps, while a fifth would need 1030.
// The added 20 makes up for the gap the last column does not have.
void PrintPreview::layoutLegend() {
    // Columns of at least 190 with gaps of 20.
    // The sheet's width once the card is sized (its own may not be laid out yet).
    const int width = std::max(190, card()->width() - 60);
    const int columns = std::max(1, (width + 20) / (190 + 20));
    if (columns == legendColumns_) return;
    legendColumns_ = columns;
    // removeWidget takes a cell out of the grid without deleting it, so the same cells are placed
    // again. With 4 columns the cell at index 5 goes to row 1, column 1.
    for (auto* item : legendItems_) legendGrid_->removeWidget(item);
    for (std::size_t i = 0; i < legendItems_.size(); ++i) {
        legendGrid_->addWidget(legendItems_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    for (int c = 0; c < columns; ++c) legendGrid_->setColumnStretch(c, 1);
}

void PrintPreview::resizeEvent(QResizeEvent* event) {
    // The frame handles the resize first, because layoutLegend reads the card's width.
    SheetFrame::resizeEvent(event);
    layoutLegend();
}

void PrintPreview::present() { open(print_); }

QString PrintPreview::pdfFileName() const {
    // The first ten characters of the ISO text are the day, YYYY-MM-DD. The time is dropped, and
    // with it the colons that some file systems refuse.
    const QString day = QString::fromStdString(genogram::support::formatIsoTime(genogram::support::nowMillis()).substr(0, 10));
    // No name in the file's name: it shows in folders and in mail.
    return (anonymised_ ? QStringLiteral("vuvezoduzo-anonyme-") : QStringLiteral("vuvezoduzo-apercu-")) + day +
           QStringLiteral(".pdf");
}

bool PrintPreview::printSheetNow() {
    QPrinter printer(QPrinter::HighResolution);
    prepareA4(printer);
    printer.setDocName(sheet_.heading);
    QPointer<PrintPreview> self(this);
    QWidget* parent = window();
    if (!askPrint(parent, printer)) return false;
    // The preview may have gone with its editor while the dialog was open.
    if (!self) return false;
    // A result of zero is treated as a failed painting and told to the user; leaving the print
    // dialog returns false without an alert.
    if (paintSheet(printer, sheet_) == 0) {
        showAlert(window(), tx("canevas.err.image"));
        return false;
    }
    return true;
}

bool PrintPreview::savePdf() {
    QPointer<PrintPreview> self(this);
    const QString path = askSavePath(window(), tx("apercu.pdfAria"), pdfFileName(), QStringLiteral("PDF (*.pdf)"));
    if (!self || path.isEmpty()) return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The whole PDF is made in memory before the write starts, so a failed painting leaves an
    // existing file at path untouched. The wait cursor is restored before an alert can open.
    const QByteArray pdf = sheetPdf(sheet_, sheet_.heading);
    QApplication::restoreOverrideCursor();
    if (pdf.isEmpty()) {
        showAlert(window(), tx("canevas.err.image"));
        return false;
    }
    if (const auto error = ecrireFichierBinaire(path, pdf)) {
        qWarning().noquote() << "Enregistrement du PDF impossible :" << *error;
        showAlert(window(), tx("canevas.err.enregistrement"));
        return false;
    }
    return true;
}

}  // namespace duradozedi::editor
