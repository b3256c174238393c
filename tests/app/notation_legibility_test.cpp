// Each pair of signs that must stay apart, painted at half size (a drawing
// printed on an A4 sheet) through the same painter as the canvas and the
// pictures, and measured on the pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/document.h"
#include "i18n/language.h"
#include "notation/link_drawing.h"
#include "notation/link_style.h"
#include "notation/person_symbol.h"
#include "render/painter.h"
#include "render/picture_writer.h"

using namespace genogram;
using namespace genogram::notation;

namespace {

constexpr double kScale = 0.5;

LinkStyle styleOf(const char* structural, const char* quality, const char* kind = nullptr) {
    document::LinkData d = document::linkDataFor(structural);
    d.emotionalType = quality;
    if (kind != nullptr) d.filiationKind = std::string(kind);
    return resolveLinkStyle(d);
}

// A horizontal link 200 long at height `y`, painted at half size on a
// 120 × 40 picture; the darkness (0 white, 1 ink) of each pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<double> dark;
    double at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

Picture paint(const std::vector<Primitive>& content, double top = 0) {
    Drawing d;
    d.left = -20;
    d.top = top;
    d.width = 240;
    d.height = 80;
    d.content = content;
    // Painted as the picture export paints it: one strip the whole height.
    const auto size = duradozedi::pictureSize(d, kScale);
    QImage strip(size ? size->width : 1, size ? size->height : 1, QImage::Format_RGB32);
    if (size) duradozedi::paintStrip(strip, d, size->scale, 0);
    const QImage image = strip.convertToFormat(QImage::Format_Grayscale8);
    Picture p{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) p.dark.push_back(1 - qGray(image.pixel(x, y)) / 255.0);
    }
    return p;
}

Picture paintLink(const LinkStyle& style, double y) {
    return paint(styledSegment({0, y}, {200, y}, style, DrawTarget::exportDrawing));
}

// The runs of dark pixels (darker than the threshold) along a row or a column.
std::vector<std::pair<int, int>> runs(const std::vector<double>& profile, double threshold) {
    std::vector<std::pair<int, int>> out;  // start, length
    for (std::size_t i = 0; i < profile.size(); ++i) {
        if (profile[i] < threshold) continue;
        if (!out.empty() && out.back().first + out.back().second == static_cast<int>(i)) {
            ++out.back().second;
        } else {
            out.emplace_back(static_cast<int>(i), 1);
        }
    }
    return out;
}

// How many marks a profile shows that the eye tells apart: its peaks of at
// least `minimum` darkness, two neighbours counting as one unless the light
// between them is under 60 % of the lesser peak.
int resolvedPeaks(const std::vector<double>& profile, double minimum = 0.15) {
    std::vector<double> peaks;
    double valley = 1;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const double v = profile[i];
        const double before = i > 0 ? profile[i - 1] : 0, after = i + 1 < profile.size() ? profile[i + 1] : 0;
        valley = std::min(valley, v);
        if (v < minimum || v < before || v < after) continue;
        if (!peaks.empty() && valley > 0.6 * std::min(peaks.back(), v)) {
            peaks.back() = std::max(peaks.back(), v);
        } else {
            peaks.push_back(v);
        }
        valley = v;
    }
    return static_cast<int>(peaks.size());
}

std::vector<double> column(const Picture& p, int x) {
    std::vector<double> c;
    for (int y = 0; y < p.height; ++y) c.push_back(p.at(x, y));
    return c;
}

std::vector<double> row(const Picture& p, int y, int from, int to) {
    std::vector<double> r;
    for (int x = from; x < to; ++x) r.push_back(p.at(x, y));
    return r;
}

// The row the line is painted on: the darkest row.
int lineRow(const Picture& p) {
    int best = 0;
    double most = -1;
    for (int y = 0; y < p.height; ++y) {
        double sum = 0;
        for (int x = 0; x < p.width; ++x) sum += p.at(x, y);
        if (sum > most) {
            most = sum;
            best = y;
        }
    }
    return best;
}

// Lengths of the dark and light runs along the line, between the ends.
struct DashRuns {
    int longestOn = 0, shortestOn = 1 << 20, longestOff = 0;
};
DashRuns dashRuns(const Picture& p) {
    const int y = lineRow(p);
    std::vector<double> r = row(p, y, 20, 100);  // units 20 to 180, clear of the ends
    const auto on = runs(r, 0.2);
    DashRuns out;
    for (std::size_t i = 0; i < on.size(); ++i) {
        out.longestOn = std::max(out.longestOn, on[i].second);
        if (i > 0 && i + 1 < on.size()) out.shortestOn = std::min(out.shortestOn, on[i].second);
        if (i > 0) out.longestOff = std::max(out.longestOff, on[i].first - on[i - 1].first - on[i - 1].second);
    }
    return out;
}

}  // namespace

class NotationLegibility : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("fr"); }
};

TEST_F(NotationLegibility, ParallelStrokesStaySeparateAtHalfSize) {
    // At every position of the line on the pixel grid, across the line a
    // close bond shows two strokes and a fused one three, with white between.
    for (const double y : {20.0, 20.5, 21.0, 21.5}) {
        for (const auto& [quality, strokes] : {std::pair{"proche", 2}, std::pair{"fusionnelle", 3}}) {
            const Picture p = paintLink(styleOf("normal", quality), y);
            EXPECT_EQ(resolvedPeaks(column(p, 60)), strokes) << quality << " at " << y;
        }
    }
}

TEST_F(NotationLegibility, ConflictualFormsKeepTheirStrokesApartAtHalfSize) {
    // Under the zigzag, where it swings out farthest, the strokes still count
    // apart: one more mark for the fused form than for the close one.
    for (const double y : {20.0, 20.5, 21.0, 21.5}) {
        int close = 0, fused = 0;
        const Picture a = paintLink(styleOf("normal", "proche-conflictuelle"), y);
        const Picture b = paintLink(styleOf("normal", "fusionnelle-conflictuelle"), y);
        for (int x = 20; x < 100; ++x) {
            close = std::max(close, resolvedPeaks(column(a, x)));
            fused = std::max(fused, resolvedPeaks(column(b, x)));
        }
        EXPECT_EQ(close, 3) << y;
        EXPECT_EQ(fused, 4) << y;
    }
}

TEST_F(NotationLegibility, CutOffBarsBridgeAndNeglectDotsShowAtHalfSize) {
    for (const double y : {20.0, 20.5}) {
        // The cut: a gap of at least 4 pixels in the line, and two bars apart
        // that reach 3 pixels over it.
        const Picture cut = paintLink(styleOf("normal", "rompue"), y);
        const int line = lineRow(cut);
        EXPECT_EQ(resolvedPeaks(row(cut, line - 3, 0, cut.width), 0.3), 2) << y;
        int longestGap = 0, gap = 0;
        for (const double v : row(cut, line, 20, 100)) {
            gap = v < 0.1 ? gap + 1 : 0;
            longestGap = std::max(longestGap, gap);
        }
        EXPECT_GE(longestGap, 4) << y;
        // The bridge of a repaired cut rises clear of the bars: ink 5 pixels up.
        const Picture repaired = paintLink(styleOf("normal", "rompue-reparee"), y);
        EXPECT_GE(resolvedPeaks(row(repaired, lineRow(repaired) - 5, 0, repaired.width), 0.3), 1) << y;
        // Neglect: a row of dots, each one a real dot.
        const Picture neglect = paintLink(styleOf("normal", "negligence"), y);
        // Each dot is enough ink: counted over the rows around the line.
        std::vector<double> ink(80, 0);
        const int at = lineRow(neglect);
        for (int r = at - 2; r <= at + 2; ++r) {
            const auto one = row(neglect, r, 20, 100);
            for (std::size_t i = 0; i < ink.size(); ++i) ink[i] += one[i];
        }
        EXPECT_GE(resolvedPeaks(ink, 0.6), 10) << y;
    }
}

TEST_F(NotationLegibility, DashedKindsOfUnionAndDescentStayApartAtHalfSize) {
    // Engagement against a foster placement, free union against adoption:
    // the dash patterns differ by whole pixels.
    struct Pair {
        LinkStyle a, b;
        const char* name;
    };
    const Pair pairs[] = {
        {styleOf("fiancailles", "normale"), styleOf("filiation", "normale", "placement"), "engagement / placement"},
        {styleOf("union-libre", "normale"), styleOf("filiation", "normale", "adoption"), "free union / adoption"},
        {styleOf("fiancailles", "normale"), styleOf("union-libre", "normale"), "engagement / free union"},
        {styleOf("filiation", "normale", "placement"), styleOf("filiation", "normale", "adoption"),
         "placement / adoption"},
    };
    for (const Pair& pair : pairs) {
        const DashRuns a = dashRuns(paintLink(pair.a, 20)), b = dashRuns(paintLink(pair.b, 20));
        const int apart = std::max({std::abs(a.longestOn - b.longestOn), std::abs(a.longestOff - b.longestOff),
                                    std::abs(a.shortestOn - b.shortestOn)});
        EXPECT_GE(apart, 2) << pair.name << ": on " << a.longestOn << "/" << b.longestOn << ", off " << a.longestOff
                            << "/" << b.longestOff;
    }
}

TEST_F(NotationLegibility, YearsAndAgeStayReadableAtHalfSize) {
    document::PersonNode p = document::newPersonNode("p", "P", "", "homme");
    p.metadata.identity.birthDate = "vers 1920";
    p.metadata.identity.deathDate = "1990";
    p.metadata.identity.isDeceased = true;
    p.metadata.identity.clinical = {{"illnessMental", true}};
    const Primitive visual = personCanvasVisual(p, {});
    bool plate = false;
    for (const auto& c : visual.children) {
        if (c.kind == Primitive::Kind::text && c.style.anchor != Style::Anchor::middle) {
            // A year at least 6 pixels high on the sheet.
            EXPECT_GE(c.style.fontSize * kScale, 6) << c.text;
        }
        if (c.kind == Primitive::Kind::rect && c.style.fill == std::optional<std::string>(kWhite) && c.y > 15) {
            plate = true;
        }
    }
    EXPECT_TRUE(plate);
    // Painted, the age's plate keeps the cross and the tint out from behind
    // its letters: the middle of the symbol is white around them.
    Primitive placed = visual;
    placed.translate = Point{0, 0};
    const Picture picture = paint({placed}, -20);
    // Pixels of the plate's rim (left and right of the letters, at mid height).
    const int midY = static_cast<int>((30.5 + 20) * kScale);
    for (const int x : {static_cast<int>((30 - 14 + 20) * kScale), static_cast<int>((30 + 14 + 20) * kScale)}) {
        EXPECT_LT(picture.at(x, midY), 0.2) << x;
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
