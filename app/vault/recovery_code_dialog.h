#pragma once
// The one-time display of a new recovery code, over the current screen: the
// code in large type, a copy button, the printable emergency sheet and the
// warning. Closing it ("J'ai noté ce code" or Escape) runs `onClose`.
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;
class QPrinter;

namespace duradozedi {

void showRecoveryCodeDialog(QWidget* host, const QString& code, std::function<void()> onClose);
// Clears the clipboard when it still holds a recovery code copied here.
void forgetCopiedRecoveryCode();

// Where the sheet put its code and the code's label, in device units.
struct SheetLayout {
    QRectF label;
    QRectF codeFrame;
    QRectF codeText;
};
// Paints the emergency sheet on a printer page (A4 portrait, 15 mm margins).
SheetLayout paintEmergencySheet(QPainter& painter, const QRectF& page, double dotsPerMm, const QString& code,
                                const QString& dateText);
// "15 décembre 2026" / "December 15, 2026" for today.
QString sheetDate();
// Opens the print dialog and prints the sheet when accepted.
void printEmergencySheet(QWidget* parent, const QString& code);

}  // namespace duradozedi
