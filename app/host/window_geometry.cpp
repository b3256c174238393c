/*
 * Writes a window place as one line of text, reads it back, and fits a kept place onto the current
 * screens. The text from windowPlaceText is what parseWindowPlace accepts, and its result, or
 * nothing, goes to placeWindow. There the place is matched to a screen, sized to it, then moved
 * inside it.
 */
#include "host/window_geometry.h"

#include <QStringList>

#include <algorithm>

namespace duradozedi {

QString windowPlaceText(const WindowPlace& place) {
    const QRect& g = place.geometry;
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(place.maximised ? 1 : 0);
}

std::optional<WindowPlace> parseWindowPlace(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 5) return std::nullopt;
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // x and y may be negative, since a screen left of or above the primary one has negative
    // coordinates; only the size must be positive.
    if (values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1)) return std::nullopt;
    return WindowPlace{QRect(values[0], values[1], values[2], values[3]), values[4] == 1};
}

namespace {

QRect centredIn(const QRect& area, QSize size) {
    size = size.boundedTo(area.size());
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

long long overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

}  // namespace

WindowPlace placeWindow(const std::optional<WindowPlace>& kept, const QList<QRect>& screens) {
    if (screens.isEmpty()) return {kept ? kept->geometry : QRect(QPoint(0, 0), kFirstWindowSize), kept && kept->maximised};
    if (!kept) return {centredIn(screens.first(), kFirstWindowSize), false};

    QRect screen = screens.first();
    long long best = 0;
    for (const QRect& candidate : screens) {
        // The strict comparison leaves a tie with the earlier screen, so the primary wins it.
        if (const long long area = overlap(kept->geometry, candidate); area > best) {
            best = area;
            screen = candidate;
        }
    }
    // Smaller than the minimum only when the screen itself is.
    const QSize size = kept->geometry.size().expandedTo(kMinimumWindowSize).boundedTo(screen.size());
    if (best == 0) return {centredIn(screen, size), kept->maximised};
    // size was bounded to the screen first, so the upper limit is never below the lower one, which
    // std::clamp requires. On a screen from 0, 1920 wide, a window 1280 wide kept at x = 900 moves
    // to 640.
    const int x = std::clamp(kept->geometry.x(), screen.left(), screen.left() + screen.width() - size.width());
    const int y = std::clamp(kept->geometry.y(), screen.top(), screen.top() + screen.height() - size.height());
    return {QRect(QPoint(x, y), size), kept->maximised};
}

}  // namespace duradozedi
