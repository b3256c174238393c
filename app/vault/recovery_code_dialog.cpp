/*
 * Shows a new recovery code once in a modal card, lets it be copied or printed, and paints the
 * printed emergency sheet. The dialog's buttons lead either to the clipboard or through
 * printEmergencySheet to paintEmergencySheet, which draws on whatever painter it is given and
 * reports where the code landed. A copied code is also remembered in one static string, shared by
 * the delayed clearing and by forgetCopiedRecoveryCode, so that both recognise the clipboard's
 * content as this program's own. That string has to be set before the clearing is scheduled, and
 * the clipboard checked before it is wiped.
 */
#include "vault/recovery_code_dialog.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>

#include "i18n/language.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "ui/ui.h"

namespace duradozedi {

namespace {

// A read-only field whose whole text is selected by one click.
class CodeField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QLineEdit::mousePressEvent(event);
        // Selected after the base handler, which places the cursor at the click and would
        // otherwise drop the selection.
        selectAll();
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // Put off to the next turn of the event loop, so that the selection comes after whatever
        // the rest of the focus change does to the cursor. With the field as context, the call is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

// The code last put on the clipboard, until it is cleared from there.
QString& copiedCode() {
    // Empty means that no copied code is waiting to be cleared.
    static QString code;
    return code;
}

// A copied code does not stay on the clipboard: it is cleared after a minute,
// at the next lock and when the program quits, if the clipboard still holds it.
void clearClipboardLater(const QString& code) {
    copiedCode() = code;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Holds its own copy of the code, so it still works once the dialog is gone.
    auto clearIfStill = [code] {
        QClipboard* c = QGuiApplication::clipboard();
        if (c && c->text() == code) c->clear();
        // Compared first because a different code may have been copied since: the earlier timer
        // must not make the program forget the later one.
        if (copiedCode() == code) copiedCode().clear();
    };
    QTimer::singleShot(60000, clipboard, clearIfStill);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, clipboard, clearIfStill,
                     Qt::SingleShotConnection);
}

}  // namespace

// Does at once what the timer would do later. A timer still pending then finds neither the
// clipboard nor the remembered string equal to its code, and changes nothing.
void forgetCopiedRecoveryCode() {
    if (copiedCode().isEmpty()) return;
    QClipboard* c = QGuiApplication::clipboard();
    if (c && c->text() == copiedCode()) c->clear();
    copiedCode().clear();
}

// Builds the card with empty labels, lets one lambda fill in every text, then wires the buttons.
// The handlers capture the code by value and do not read it back from the field, which is emptied
// on closing.
void showRecoveryCodeDialog(QWidget* host, const QString& code, std::function<void()> onClose) {
    auto* overlay = new ModalOverlay(host, 420, QColor(17, 24, 39, 128));
    overlay->setObjectName(QStringLiteral("codeRecuperation"));
    QFrame* card = overlay->card();
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto* title = plainLabel(card, QStringLiteral("font-size: 18px; font-weight: 700; color: #1f2937;"));
    auto* intro = plainLabel(card, QStringLiteral("font-size: 14px;"));
    auto* field = new CodeField(card);
    field->setObjectName(QStringLiteral("code"));
    field->setReadOnly(true);
    field->setText(code);
    field->setAlignment(Qt::AlignCenter);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { font-family: monospace; font-size: 16px; background: #f3f4f6;"
        " border: 1px dashed #9ca3af; border-radius: 6px; padding: 12px 4px; }"));
    auto* copyFailed = plainLabel(card, QStringLiteral("font-size: 13px; color: #b45309;"));
    copyFailed->hide();
    auto* row = new QHBoxLayout();
    auto* copy = makeButton(card, ButtonKind::secondary);
    copy->setObjectName(QStringLiteral("copier"));
    auto* noted = makeButton(card, ButtonKind::primary);
    noted->setObjectName(QStringLiteral("note"));
    row->addWidget(copy);
    row->addWidget(noted, 1);
    auto* print = makeButton(card, ButtonKind::secondary);
    auto* warning = plainLabel(card, QStringLiteral(
        "font-size: 12px; color: #92400e; background: #fffbeb; border: 1px solid #fde68a;"
        " border-radius: 6px; padding: 8px;"));
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addWidget(field);
    layout->addWidget(copyFailed);
    layout->addLayout(row);
    layout->addWidget(print);
    layout->addWidget(warning);

    // Shared on the heap because each lambda captures by copy: the click handler, the timer and
    // the redraw must see the same flag. A language change during the two seconds of "copied" thus
    // keeps that wording, in the new language.
    auto copied = std::make_shared<bool>(false);
    auto retranslate = [=] {
        title->setText(QStringLiteral("🔑 ") + tx("code.titre"));
        intro->setText(tx("code.intro"));
        field->setAccessibleName(tx("code.aria", {{"code", code.toStdString()}}));
        copyFailed->setText(tx("code.copieEchouee"));
        copy->setText(*copied ? tx("code.copie") : tx("code.copier"));
        noted->setText(tx("code.note"));
        print->setText(tx("fiche.imprimer"));
        warning->setText(QStringLiteral("⚠️ ") + tx("code.avertissement"));
    };
    retranslate();
    // Tied to the overlay, because the lambda holds bare pointers to widgets inside its card.
    onLanguageChange(overlay, retranslate);

    QObject::connect(copy, &QPushButton::clicked, overlay, [=] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QString error;
        if (!clipboard) {
            error = QStringLiteral("presse-papiers indisponible");
        } else {
            // Marked as a secret: clipboard managers that honour the mark
            // keep it out of their history.
            auto* data = new QMimeData();
            data->setText(code);
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
            // The clipboard takes ownership of the mime data, so it is not deleted here.
            clipboard->setMimeData(data);
            // Setting the clipboard reports no failure, so the text is read back and compared; a
            // mismatch takes the same path as a missing clipboard.
            if (clipboard->text() != code) error = QStringLiteral("le presse-papiers n'a pas gardé le code");
        }
        if (!error.isEmpty()) {
            copyFailed->show();
            journal::report(QStringLiteral("erreur"), QStringLiteral("copie-code: ") + error);
            return;
        }
        clearClipboardLater(code);
        *copied = true;
        copy->setText(tx("code.copie"));
        QPointer<QPushButton> button(copy);
        QTimer::singleShot(2000, copy, [button, copied] {
            *copied = false;
            if (button) button->setText(tx("code.copier"));
        });
    });
    QObject::connect(print, &QPushButton::clicked, overlay, [overlay, code] { printEmergencySheet(overlay, code); });
    // The one way out, shared by the button and Escape. The field is emptied while it still
    // exists, and `onClose`, which may be empty, runs last, once the overlay has given the focus
    // back.
    auto close = [overlay, field, onClose] {
        field->clear();
        overlay->dismiss();
        if (onClose) onClose();
    };
    QObject::connect(noted, &QPushButton::clicked, overlay, close);
    // setBackdropCloses is not called, so a press on the backdrop leaves the code on screen.
    overlay->setCloseAction(close);
    // One stray key press must not lose the code: the focus starts on the
    // button that says it was noted, not on anything Escape-prone.
    overlay->open(noted);
}

QString sheetDate() { return longDate(QDate::currentDate()); }

namespace {

// Letter spacing laid out here, from the device's own metrics: a font's own
// spacing is not kept in proportion on a high-resolution printer.
double spacedWidth(const QPainter& p, const QString& text, const QFont& font, double spacing) {
    const QFontMetricsF metrics(font, p.device());
    double width = 0;
    // Spacing goes between characters only: four characters 10 units wide with a spacing of 2
    // measure 4 × 10 + 3 × 2 = 46.
    for (qsizetype i = 0; i < text.size(); ++i) width += metrics.horizontalAdvance(text.at(i)) + (i > 0 ? spacing : 0);
    return width;
}

// Draws `text` one character after the other, `spacing` device units apart,
// from `left` with its top at `top`; returns the box it covers.
QRectF drawSpaced(QPainter& p, const QString& text, const QFont& font, double spacing, double left, double top) {
    const QFontMetricsF metrics(font, p.device());
    p.setFont(font);
    double x = left;
    for (const QChar c : text) {
        // drawText takes a point on the baseline, so the ascent is added to turn `top` into one.
        p.drawText(QPointF(x, top + metrics.ascent()), QString(c));
        x += metrics.horizontalAdvance(c) + spacing;
    }
    // `x` has by now gone one spacing too far, so the width is measured again without the trailing
    // gap.
    return QRectF(left, top, spacedWidth(p, text, font, spacing), metrics.height());
}

}  // namespace

// Works down the page with `y` as a cursor: each block is drawn at `y`, then moves it by its own
// height and a gap. Sizes derive from `mm`, the device units in a millimetre. The painter must
// already be active, and its state is restored at the end.
SheetLayout paintEmergencySheet(QPainter& p, const QRectF& page, double mm, const QString& code,
                                const QString& dateText) {
    SheetLayout layout;
    // At 1200 dots per inch `mm` is about 47.24, which gives 1200 / 72, or about 16.67 units to
    // the point.
    const double pt = mm * 25.4 / 72.0;  // one typographic point in device units
    auto font = [&](double size, bool bold = false, bool mono = false) {
        QFont f(mono ? QStringLiteral("monospace") : QStringLiteral("sans-serif"));
        f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
        // A size in pixels follows `mm` rather than the device's own idea of a point: 12 pt at
        // 16.67 units becomes 200. The minimum of 1 is there because Qt refuses a pixel size of
        // zero.
        f.setPixelSize(qMax(1, int(size * pt + 0.5)));
        f.setBold(bold);
        return f;
    };
    p.save();
    p.fillRect(page, Qt::white);
    p.setPen(Qt::black);
    double y = page.top();
    const double w = page.width();
    // Measures the wrapped text in what is left of the page, draws it in the same box with the
    // same flags, then moves `y` on by 1.1 times its height plus `after`. Text 200 units high with
    // a gap of 80 moves it by 300.
    auto paragraph = [&](const QString& text, const QFont& f, double after, Qt::Alignment align = Qt::AlignLeft) {
        p.setFont(f);
        const QRectF box(page.left(), y, w, page.bottom() - y);
        const QRectF used = p.boundingRect(box, int(align) | Qt::TextWordWrap, text);
        p.drawText(box, int(align) | Qt::TextWordWrap, text);
        y += used.height() * 1.1 + after;
    };
    paragraph(tx("fiche.titre"), font(16, true), 2 * mm);
    p.setPen(QPen(Qt::black, 1.5 * pt));
    p.drawLine(QPointF(page.left(), y), QPointF(page.right(), y));
    p.setPen(Qt::black);
    y += 10 * mm;
    paragraph(tx("fiche.intro"), font(12), 8 * mm);
    paragraph(tx("fiche.praticien") + QStringLiteral(" ") + QString(30, QLatin1Char('_')), font(12), 6 * mm);
    // The label: small capitals spaced 0.08 em.
    QFont label = font(10, true);
    label.setCapitalization(QFont::AllUppercase);
    const QString labelText = tx("fiche.codeLabel").toUpper();
    layout.label = drawSpaced(p, labelText, label, 0.08 * 10 * pt, page.left(), y);
    y += layout.label.height() * 1.1 + 2 * mm;
    // The code: 18 pt monospace, 2 pt between letters, centred in its dashed
    // frame; a smaller size only if the page could not hold it whole.
    double size = 18;
    QFont mono = font(size, false, true);
    // Keeps 4 mm clear on each side: on a 180 mm wide printable area the code may take 172 mm.
    const double inner = w - 8 * mm;
    // Goes down by half points and stops at 8 pt, so it ends whatever the length of the code. The
    // letter spacing stays at 2 pt throughout.
    while (spacedWidth(p, code, mono, 2 * pt) > inner && size > 8) {
        size -= 0.5;
        mono = font(size, false, true);
    }
    // Measured after the size is settled; the 12 mm leave 6 mm above and below the code.
    const double codeHeight = QFontMetricsF(mono, p.device()).height() + 12 * mm;
    layout.codeFrame = QRectF(page.left(), y, w, codeHeight);
    QPen dashed(Qt::black, 1.5 * pt, Qt::DashLine);
    p.setPen(dashed);
    p.drawRect(layout.codeFrame);
    p.setPen(Qt::black);
    const double codeTextWidth = spacedWidth(p, code, mono, 2 * pt);
    const double codeTextHeight = QFontMetricsF(mono, p.device()).height();
    layout.codeText = drawSpaced(p, code, mono, 2 * pt, layout.codeFrame.center().x() - codeTextWidth / 2,
                                 layout.codeFrame.center().y() - codeTextHeight / 2);
    y += codeHeight + 6 * mm;
    paragraph(tx("fiche.mode"), font(12), 6 * mm);
    p.setFont(font(11));
    const QRectF consigneBox(page.left(), y, w, page.bottom() - y);
    // Measured before drawing, because the frame's height depends on the wrapped text. The 4 mm
    // side insets must match those of the drawing below, or the lines would break elsewhere and no
    // longer fit the frame.
    const QRectF consigneText =
        p.boundingRect(consigneBox.adjusted(4 * mm, 4 * mm, -4 * mm, 0), Qt::TextWordWrap, tx("fiche.consigne"));
    const QRectF framed(page.left(), y, w, consigneText.height() + 8 * mm);
    p.setPen(QPen(Qt::black, 1 * pt));
    p.drawRect(framed);
    p.drawText(framed.adjusted(4 * mm, 4 * mm, -4 * mm, -4 * mm), Qt::TextWordWrap, tx("fiche.consigne"));
    y += framed.height() + 8 * mm;
    paragraph(tx("fiche.etabliLe", {{"date", dateText.toStdString()}}), font(12), 0);
    p.restore();
    return layout;
}

// Declining the dialog ends quietly; a printer that cannot be started is only recorded in the
// journal, without the code.
void printEmergencySheet(QWidget* parent, const QString& code) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // Through the one door for native dialogs: the inactivity lock waits
    // while it is open, so the code is never printed from a locked program.
    if (!askPrint(parent, printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        journal::report(QStringLiteral("erreur"), QStringLiteral("impression de la fiche de secours impossible"));
        return;
    }
    // Read after the dialog, so that choices made there count. Only the size is used: without
    // full-page mode the painter's origin is already the corner of the printable area, and keeping
    // the rectangle's own offset would apply the margins twice.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double mm = printer.resolution() / 25.4;
    paintEmergencySheet(painter, QRectF(0, 0, page.width(), page.height()), mm, code, sheetDate());
    painter.end();
}

}  // namespace duradozedi
