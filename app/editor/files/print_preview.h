#pragma once
// "Aperçu avant impression": the record's A4 sheet on screen (heading, date,
// anonymisation mention, the drawing, its legend, footer), sent to the
// system print dialog or saved straight to a PDF file. The sheet on paper
// and in the PDF is painted by render/print_sheet from the same display
// list as the canvas.
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "editor/files/sheet_frame.h"
#include "render/print_sheet.h"

class QGridLayout;

namespace duradozedi::editor {

class PrintPreview final : public SheetFrame {
    Q_OBJECT
public:
    // `nodes` and `links` as the canvas shows them (anonymised already when
    // the record is, the family at a year when one is chosen); `anonymised`
    // keeps the record's ids out of the sheet.
    PrintPreview(QWidget* host, const std::vector<genogram::document::NodePtr>& nodes,
                 const std::vector<genogram::document::LinkPtr>& links, const QString& title,
                 const QString& mention, bool withEvents, bool anonymised,
                 const genogram::notation::FamilyAtDate* atDate = nullptr);

    void present();
    const PrintSheet& printSheet() const { return sheet_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* closeButton() const { return close_; }
    // The PDF file's suggested name.
    QString pdfFileName() const;

    // Prints through the system print dialog; false when cancelled or failed.
    bool printSheetNow();
    // Saves the sheet as a PDF through the save dialog; false when
    // cancelled or failed (the failure is told).
    bool savePdf();

private:
    void build();
    void layoutLegend();
    void resizeEvent(QResizeEvent* event) override;

    PrintSheet sheet_;
    bool anonymised_ = false;
    QPushButton* print_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* close_ = nullptr;
    QGridLayout* legendGrid_ = nullptr;
    std::vector<QWidget*> legendItems_;
    int legendColumns_ = 0;
};

}  // namespace duradozedi::editor
