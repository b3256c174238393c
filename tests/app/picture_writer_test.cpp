// The picture painted and encoded in strips: the same pixels as a picture
// painted whole, its full scale kept for large families up to the side
// limit, and no unreadable picture.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include <fstream>
#include <sstream>

#include "document/document_json.h"
#include "document/validation.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "render/painter.h"
#include "render/picture_writer.h"

using namespace genogram;
using duradozedi::PictureSize;

namespace {

// Draws the shared sample record with the legend, events and notice options switched on, so strips
// are compared on a full drawing. Both results are dereferenced directly, so the sample has to
// stay a valid record that gives a drawing.
notation::Drawing sampleDrawing() {
    std::ifstream in(std::string(DURADOZEDI_TEST_DATA) + "/notation_sample.json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = document::parseAndValidateGenogram(text.str());
    const auto doc = document::readDocument(*parsed.content);
    notation::ExportOptions options;
    options.legende = true;
    options.evenements = true;
    options.mention = "Document anonymisé — noms remplacés.";
    return notation::exportDrawing(doc.nodes, doc.edges, options)->drawing;
}

// A drawing `width` × `height` units with a black square near each corner.
notation::Drawing boxes(double width, double height) {
    // The first square covers 10 to 30 on both axes; the second ends 10 units short of the right
    // and bottom edges, so a picture cut short or wrongly scaled loses or moves it.
    notation::Drawing d;
    d.width = width;
    d.height = height;
    notation::Style black;
    black.fill = "#000000";
    d.content.push_back(notation::rect(10, 10, 20, 20, 0, black));
    d.content.push_back(notation::rect(width - 30, height - 30, 20, 20, 0, black));
    return d;
}

// Gives the PNG bytes, or an empty array after logging the error. An empty array decodes to no
// picture, so the size checks in the callers fail on it.
QByteArray encoded(const notation::Drawing& d, const PictureSize& size, int stripRows = 0) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto error = duradozedi::writePicture(d, size, buffer, stripRows);
    if (error) qWarning() << error->text;
    return error ? QByteArray() : buffer.data();
}

// Asks the reader for the size alone, without decoding the pixels. The reader opens the buffer
// itself when it is still closed.
QSize pngSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "png");
    return reader.size();
}

// A device whose writes fail after `room` bytes, as a full disk does.
class FullDevice final : public QIODevice {
public:
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes a write whole or refuses it whole. With room for 100 bytes, a write of 60 leaves 40; a
    // write of 50 then fails and the 40 stay.
    qint64 writeData(const char*, qint64 len) override {
        if (room_ < len) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= len;
        return len;
    }

private:
    qint64 room_;
};

}  // namespace

class PictureWriterTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { i18n::setLanguage("fr"); }

    void stripsGiveTheSamePixelsAsOnePainting_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("stripRows");
        // Strips of 7 rows make many seams, a scale of 1.5 puts edges between pixels, and strips
        // of 1 row put a seam at every row.
        QTest::newRow("2x, strips of 7 rows") << 2.0 << 7;
        QTest::newRow("2x, strips of 64 rows") << 2.0 << 64;
        QTest::newRow("1.5x, strips of 1 row") << 1.5 << 1;
        QTest::newRow("1x, one strip") << 1.0 << 0;
    }
    void stripsGiveTheSamePixelsAsOnePainting() {
        QFETCH(double, scale);
        QFETCH(int, stripRows);
        const auto d = sampleDrawing();
        const auto size = duradozedi::pictureSize(d, scale);
        QVERIFY(size);
        QCOMPARE(size->width, int(std::lround(d.width * scale)));
        QImage whole(size->width, size->height, QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // The later call acts first on a point: it is moved to the drawing's origin in drawing
            // units, then scaled. With left at -50 and a scale of 2, x = -30 lands on pixel 40.
            p.scale(scale, scale);
            p.translate(-d.left, -d.top);
            duradozedi::paintPrimitives(p, d.content);
        }
        QImage decoded = QImage::fromData(encoded(d, *size, stripRows), "PNG").convertToFormat(QImage::Format_RGB32);
        // Equal sizes also keep the loops below inside both images; a failed encoding gives an
        // empty image and stops here.
        QCOMPARE(decoded.size(), whole.size());
        // Antialiased edges may round a few levels apart, as the painter
        // places edges to 1/64 of a pixel from each strip's own origin;
        // anything missing or misplaced at a seam differs by far more.
        int differing = 0;
        int slight = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                // The channel that differs most decides. A gap of 6 counts as slight only; a gap
                // of 7 counts in both totals.
                const int apart = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                            std::abs(qBlue(a[x]) - qBlue(b[x]))});
                                if (apart > 6) ++differing;
                if (apart > 0) ++slight;
            }
        }
        QCOMPARE(differing, 0);
        // Slight differences must stay under one pixel in a hundred: fewer than 5,000 in a picture
        // of 1,000 × 500.
        QVERIFY(slight < whole.width() * whole.height() / 100);
        // White behind the drawing, ink on it.
        QCOMPARE(decoded.pixel(0, 0), qRgb(255, 255, 255));
    }

    void largeDrawingKeepsItsScale() {
        // 9,000 units: 18,000 pixels at twice its size, past the old 16,384.
        const auto d = boxes(9000, 120);
        const auto size = duradozedi::pictureSize(d, 2);
        QVERIFY(size);
        QCOMPARE(size->scale, 2.0);
        QCOMPARE(size->width, 18000);
        QCOMPARE(size->height, 240);
        const QByteArray png = encoded(d, *size);
        QCOMPARE(pngSize(png), QSize(18000, 240));
        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.pixel(40, 40), qRgb(0, 0, 0));          // first square, at 2×
        // At twice its size the second square covers 17,940 to 17,980 across and 180 to 220 down,
        // so this is its centre. The next point lies in the white margin beyond it.
        QCOMPARE(image.pixel(17960, 200), qRgb(0, 0, 0));      // last square, far right
        QCOMPARE(image.pixel(17990, 230), qRgb(255, 255, 255));
    }

    void sideLimit_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("pixelsWide");
        QTest::addColumn<int>("pixelsHigh");
        QTest::newRow("exactly at the limit") << 16384.0 << 100.0 << 2.0 << 32768 << 200;
        // Twice the size would need 40,000 pixels, so the scale drops to 32768 / 20000 = 1.6384
        // and the height becomes 163.84, rounded to 164.
        QTest::newRow("past it, fitted") << 20000.0 << 100.0 << 2.0 << 32768 << 164;
        QTest::newRow("tall") << 100.0 << 40000.0 << 2.0 << 82 << 32768;
        // Fitting gives 32768 / 131072 = 0.25, which is still accepted; 140,000 units would need
        // about 0.234 and is refused. The 0.1 in the next row passes because the caller asked for
        // it.
        QTest::newRow("largest legible") << 131072.0 << 400.0 << 2.0 << 32768 << 100;
        QTest::newRow("small scale asked for is kept") << 600.0 << 400.0 << 0.1 << 60 << 40;
        QTest::newRow("too wide to read") << 140000.0 << 400.0 << 2.0 << 0 << 0;
        QTest::newRow("a billion units") << 1e9 << 400.0 << 2.0 << 0 << 0;
        QTest::newRow("not a number") << qQNaN() << 400.0 << 2.0 << 0 << 0;
    }
    void sideLimit() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, scale);
        QFETCH(int, pixelsWide);
        QFETCH(int, pixelsHigh);
        const auto size = duradozedi::pictureSize(boxes(width, height), scale);
        // An expected width of 0 stands for a refusal: no size at all, not a size of zero.
        if (pixelsWide == 0) {
            QVERIFY(!size);
            return;
        }
        QVERIFY(size);
        QCOMPARE(size->width, pixelsWide);
        QCOMPARE(size->height, pixelsHigh);
        QVERIFY(size->scale <= scale);
    }

    void pictureAtTheLimitIsWritten() {
        const auto d = boxes(20000, 60);
        const auto size = duradozedi::pictureSize(d, 2);
        QVERIFY(size);
        const QByteArray png = encoded(d, *size);
        QCOMPARE(pngSize(png), QSize(32768, 98));
        const QImage image = QImage::fromData(png, "PNG");
        // With the fitted scale of 1.6384 the second square covers about 32,719 to 32,751 across
        // and 49 to 81 down, so the point (32748, 78) is just inside its far corner.
        QCOMPARE(image.pixel(32768 - 20, 98 - 20), qRgb(0, 0, 0));
    }

    void failedWriteIsReported() {
        const auto d = sampleDrawing();
        const auto size = duradozedi::pictureSize(d, 2);
        QVERIFY(size);
        // The three amounts stop the writing at its first byte, early on, and further in. The
        // encoded sample must stay larger than 5,000 bytes, or the last case would meet no
        // failure.
        for (qint64 room : {0, 100, 5000}) {
            FullDevice device(room);
            const auto error = duradozedi::writePicture(d, *size, device);
            QVERIFY2(error.has_value(), qPrintable(QString::number(room)));
            QVERIFY(error->writing);
            QCOMPARE(error->text, QStringLiteral("No space left on device"));
        }
    }
};

int main(int argc, char** argv) {
    // Painting text needs a live QGuiApplication, so it is made before the tests run; no widget is
    // used here.
    QGuiApplication app(argc, argv);
    PictureWriterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "picture_writer_test.moc"
