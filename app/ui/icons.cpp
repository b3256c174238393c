/*
 * Turns short path strings into painted line icons. A small cursor over the text feeds a loop that
 * tracks the current point and the start of the subpath, gathers absolute steps and hands them on
 * to be built into a QPainterPath. Painting maps a 24-unit box onto the target rectangle and
 * strokes or fills the paths in list order. The icon builders run that same painting into pixmaps
 * for normal and double density.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPixmap>

#include <cctype>
#include <cstdlib>
#include <string>

#include "notation/display_list.h"
#include "render/painter.h"

namespace duradozedi {

using genogram::notation::PathStep;
using genogram::notation::Point;

namespace {

// A forward-only cursor. Each read skips blanks and commas first, so "3-3", "3 -3" and "3,-3" give
// the same two numbers. It keeps only a view, so the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    void skip() {
        while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
    }
    bool atNumber() {
        skip();
        return i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                                  s_[i_] == '+' || s_[i_] == '.');
    }
    double number() {
        skip();
        // strtod needs a terminated string, which a view does not promise, so a piece of at most
        // 32 characters is copied. Parsing stops where the number ends: "1.8-2" yields 1.8 and
        // leaves "-2".
        const std::string rest(s_.substr(i_, std::min<std::size_t>(32, s_.size() - i_)));
        char* end = nullptr;
        const double v = std::strtod(rest.c_str(), &end);
        i_ += static_cast<std::size_t>(end - rest.c_str());
        return v;
    }
    // Arc flags are single digits that may be written without separators.
    bool flag() {
        skip();
        // Takes exactly one character, so "012" reads as the flags 0 and 1 and leaves the
        // coordinate 2.
        return i_ < s_.size() && s_[i_++] == '1';
    }
    bool command(char& c) {
        skip();
        if (i_ >= s_.size()) return false;
        if (std::isalpha(static_cast<unsigned char>(s_[i_]))) {
            c = s_[i_++];
            return true;
        }
        return false;
    }
    bool done() {
        skip();
        return i_ >= s_.size();
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

QPainterPath iconPath(std::string_view data) {
    std::vector<PathStep> steps;
    Reader r(data);
    Point current{};
    Point start{};
    // Data that opens with a number is read as a move.
    char cmd = 'M';
    while (!r.done()) {
        char c = 0;
        if (r.command(c)) {
            cmd = c;
        } else if (!r.atNumber()) {
            break;
        }
        const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
        // Reads current at the moment of the call, so it must be called before current is
        // reassigned.
        auto at = [&](double x, double y) { return rel ? Point{current.x + x, current.y + y} : Point{x, y}; };
        switch (up) {
            case 'M': {
                // Separate declarators fix the order, x before y; two reads as arguments of one
                // call would have none.
                const double x = r.number(), y = r.number();
                current = at(x, y);
                start = current;
                steps.push_back({PathStep::Op::move, current, 0, false, false, {}});
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                const double x = r.number(), y = r.number();
                current = at(x, y);
                steps.push_back({PathStep::Op::line, current, 0, false, false, {}});
                break;
            }
            case 'H': {
                const double x = r.number();
                // Only x changes here; at(x, 0) would reset y in the absolute form.
                current = rel ? Point{current.x + x, current.y} : Point{x, current.y};
                steps.push_back({PathStep::Op::line, current, 0, false, false, {}});
                break;
            }
            case 'V': {
                const double y = r.number();
                current = rel ? Point{current.x, current.y + y} : Point{current.x, y};
                steps.push_back({PathStep::Op::line, current, 0, false, false, {}});
                break;
            }
            case 'A': {
                const double rx = r.number();
                (void)r.number();  // ry: the icons use circular arcs
                (void)r.number();  // rotation
                const bool large = r.flag();
                const bool sweep = r.flag();
                const double x = r.number(), y = r.number();
                current = at(x, y);
                steps.push_back({PathStep::Op::arc, current, rx, large, sweep, {}});
                break;
            }
            case 'Z':
                steps.push_back({PathStep::Op::close, start, 0, false, false, {}});
                // A relative command after the close counts from the subpath's start, not from the
                // last point drawn.
                current = start;
                break;
            default: return primitiveOutline(genogram::notation::path(steps, {}));
        }
    }
    return primitiveOutline(genogram::notation::path(steps, {}));
}

void paintLineIcon(QPainter& p, const std::vector<IconStroke>& strokes, const QRectF& box, const QColor& colour,
                   double strokeWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The pen is scaled along with the path: a width of 1.8 in a 15-pixel box comes out as 1.125
    // pixels.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    for (const auto& s : strokes) {
        const QPainterPath path = iconPath(s.data);
        if (s.filled) {
            p.fillPath(path, colour);
            continue;
        }
        QPen pen(colour, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (!s.dash.empty()) {
            QList<qreal> pattern;
            // Qt counts dash lengths in pen widths, so a dash of 3 units with a width of 1.5
            // becomes 2.
            for (double d : s.dash) pattern << d / strokeWidth;
            pen.setDashPattern(pattern);
            // Round caps would lengthen each dash by half a pen width at both ends and eat into
            // the gaps.
            pen.setCapStyle(Qt::FlatCap);
        }
        p.strokePath(path, pen);
    }
    p.restore();
}

QIcon lineIcon(const std::vector<IconStroke>& strokes, const QColor& colour, double strokeWidth, int size) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // With the ratio set, the painter works in logical units: size 15 at scale 2 is a 30-pixel
        // pixmap still drawn in a 15-unit box.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintLineIcon(p, strokes, QRectF(0, 0, size, size), colour, strokeWidth);
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon padlockIcon(bool closed, const QColor& colour, int size) {
    return lineIcon({{icon::kLockBody}, {closed ? icon::kShackleClosed : icon::kShackleOpen}}, colour, 1.8, size);
}

}  // namespace duradozedi
