// Where the window opens: the first start's size, and the kept place brought
// back onto the screens that exist now.
#include <QTest>

#include "host/window_geometry.h"

using namespace duradozedi;

// Lets the QTest tables carry an optional WindowPlace as a column type; the macro has to stand
// outside any namespace and before the first use of the type in a table.
Q_DECLARE_METATYPE(std::optional<WindowPlace>)

class WindowGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void places_data();
    void places();
    void textRoundTrip();
    void badTextIsNoPlace_data();
    void badTextIsNoPlace();
};

namespace {
// Its 740 px height is less than the 800 a first start asks for, so this screen shows width and
// height being fitted separately.
const QRect kLaptop(0, 0, 1366, 740);          // available area under a panel
const QRect kSmall(0, 0, 1024, 600);
// Starts at x = 1366, just where the laptop ends, so a window can lie across both.
const QRect kRightMonitor(1366, 0, 1920, 1050);
const QRect kLeftMonitor(-1920, 0, 1920, 1080);
}  // namespace

// The order of the screens column matters: the first rectangle in the list counts as the primary
// screen.
void WindowGeometryTest::places_data() {
    QTest::addColumn<std::optional<WindowPlace>>("kept");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximised");

    const std::optional<WindowPlace> none;
    // Centring halves the room left over: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140.
    QTest::newRow("first start, large screen: 1280 x 800 centred")
        << none << QList<QRect>{QRect(0, 0, 1920, 1080)} << QRect(320, 140, 1280, 800) << false;
    QTest::newRow("first start, small screen: the screen's size")
        << none << QList<QRect>{kSmall} << kSmall << false;
    QTest::newRow("first start, laptop: as wide as asked, as tall as the screen")
        << none << QList<QRect>{kLaptop} << QRect(43, 0, 1280, 740) << false;
    // The right monitor is listed first here, so its own origin is added to the centring: 1366 +
    // 320 = 1686 across, (1050 - 800) / 2 = 125 down.
    QTest::newRow("first start goes to the primary screen")
        << none << QList<QRect>{kRightMonitor, kLaptop} << QRect(1686, 125, 1280, 800) << false;
    // The place lies on the second screen of the list; a kept window is not drawn to the primary
    // one.
    QTest::newRow("kept place inside the screen: unchanged")
        << std::optional<WindowPlace>({QRect(100, 50, 1000, 650), false}) << QList<QRect>{kRightMonitor, kLaptop}
        << QRect(100, 50, 1000, 650) << false;
    QTest::newRow("kept maximised stays maximised")
        << std::optional<WindowPlace>({QRect(100, 50, 1000, 650), true}) << QList<QRect>{kLaptop}
        << QRect(100, 50, 1000, 650) << true;
    // Both axes are corrected and the size is kept: 1366 - 1000 = 366 across, and 740 - 650 = 90
    // down, since 100 + 650 passes the bottom by 10.
    QTest::newRow("hanging off the right edge: pulled back in")
        << std::optional<WindowPlace>({QRect(1000, 100, 1000, 650), false}) << QList<QRect>{kLaptop}
        << QRect(366, 90, 1000, 650) << false;
    QTest::newRow("title bar above the screen: moved down")
        << std::optional<WindowPlace>({QRect(50, -300, 1000, 650), false}) << QList<QRect>{kLaptop}
        << QRect(50, 0, 1000, 650) << false;
    QTest::newRow("larger than the screen: shrunk to it")
        << std::optional<WindowPlace>({QRect(0, 0, 2500, 1400), false}) << QList<QRect>{kLaptop} << kLaptop
        << false;
    QTest::newRow("on the monitor it was left on")
        << std::optional<WindowPlace>({QRect(1500, 100, 1200, 800), false})
        << QList<QRect>{kLaptop, kRightMonitor} << QRect(1500, 100, 1200, 800) << false;
    QTest::newRow("monitor on the left, negative coordinates")
        << std::optional<WindowPlace>({QRect(-1800, 40, 1200, 800), false})
        << QList<QRect>{kLaptop, kLeftMonitor} << QRect(-1800, 40, 1200, 800) << false;
    // The window spans x 1000 to 2200: 366 px on the laptop, 834 on the right monitor, so it moves
    // to the latter's left edge.
    QTest::newRow("across two screens: to the one it covers most")
        << std::optional<WindowPlace>({QRect(1000, 100, 1200, 700), false})
        << QList<QRect>{kLaptop, kRightMonitor} << QRect(1366, 100, 1200, 700) << false;
    // At x = 1500 it touches no remaining screen, so it keeps its size and is centred: (1366 -
    // 1200) / 2 = 83, (740 - 700) / 2 = 20. The maximised flag survives the move.
    QTest::newRow("its monitor unplugged: centred on the primary")
        << std::optional<WindowPlace>({QRect(1500, 100, 1200, 700), true}) << QList<QRect>{kLaptop}
        << QRect(83, 20, 1200, 700) << true;
    // The minimum is 900 x 600; at (10, 10) the grown window still fits, so its corner stays.
    QTest::newRow("smaller than the minimum: grown to it")
        << std::optional<WindowPlace>({QRect(10, 10, 200, 100), false}) << QList<QRect>{kLaptop}
        << QRect(10, 10, 900, 600) << false;
    QTest::newRow("minimum larger than the screen: the screen wins")
        << std::optional<WindowPlace>({QRect(10, 10, 200, 100), false}) << QList<QRect>{QRect(0, 0, 800, 500)}
        << QRect(0, 0, 800, 500) << false;
}

void WindowGeometryTest::places() {
    QFETCH(std::optional<WindowPlace>, kept);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    const WindowPlace place = placeWindow(kept, screens);
    QCOMPARE(place.geometry, geometry);
    QCOMPARE(place.maximised, maximised);
}

// The literal text pins the stored form, x y width height flag; the round trip alone would still
// pass if writer and parser changed together.
void WindowGeometryTest::textRoundTrip() {
    const WindowPlace place{QRect(-1800, 40, 1200, 800), true};
    QCOMPARE(windowPlaceText(place), QStringLiteral("-1800 40 1200 800 1"));
    QCOMPARE(parseWindowPlace(windowPlaceText(place)), std::optional<WindowPlace>(place));
}

// Each row after the empty one breaks a single rule of the five-number form.
void WindowGeometryTest::badTextIsNoPlace_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("four numbers") << QStringLiteral("0 0 1280 800");
    QTest::newRow("six numbers") << QStringLiteral("0 0 1280 800 0 1");
    QTest::newRow("not a number") << QStringLiteral("0 0 wide 800 0");
    QTest::newRow("zero width") << QStringLiteral("0 0 0 800 0");
    QTest::newRow("negative height") << QStringLiteral("0 0 1280 -800 0");
    QTest::newRow("maximised neither 0 nor 1") << QStringLiteral("0 0 1280 800 2");
}

void WindowGeometryTest::badTextIsNoPlace() {
    QFETCH(QString, text);
    QVERIFY(!parseWindowPlace(text).has_value());
}

// Screens are passed in as plain rectangles, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "window_geometry_test.moc"
