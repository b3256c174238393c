#pragma once
// Line icons of the editor's buttons, drawn from path data in a 24-unit box
// (no fill, round ends), so they stay sharp at any screen density.
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <string_view>
#include <vector>

namespace duradozedi {

// Reads path data (M, L, H, V, A, Z and their relative forms).
QPainterPath iconPath(std::string_view data);

struct IconStroke {
    std::string_view data;
    std::vector<double> dash{};
    bool filled = false;  // painted as a solid shape instead of a line
};

// Path data of the program's icons.
namespace icon {
inline constexpr std::string_view kPlus = "M12 5v14M5 12h14";
inline constexpr std::string_view kChain = "M9 12a3 3 0 0 1 3-3h1a3 3 0 0 1 0 6M15 12a3 3 0 0 1-3 3h-1a3 3 0 0 1 0-6";
inline constexpr std::string_view kPencil = "M12 20h9M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4z";
inline constexpr std::string_view kShackleClosed = "M8 11V7.5a4 4 0 0 1 8 0V11";
inline constexpr std::string_view kShackleOpen = "M8 11V7.5a4 4 0 0 1 7.7-1.4";
inline constexpr std::string_view kLockBody = "M7 11h10a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2v-5a2 2 0 0 1 2-2z";
inline constexpr std::string_view kList = "M4 5h9M4 12h16M4 19h9";
inline constexpr std::string_view kTrash = "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13";
inline constexpr std::string_view kCross = "M6 6L18 18M18 6L6 18";
inline constexpr std::string_view kEye = "M2 12A11 8 0 0 1 22 12A11 8 0 0 1 2 12ZM12 9A3 3 0 1 1 12 15A3 3 0 1 1 12 9Z";
inline constexpr std::string_view kEyeOff = "M2 12A11 8 0 0 1 22 12A11 8 0 0 1 2 12ZM4 4L20 20";
// The record bar's actions menu (rectangles and circles written as paths).
inline constexpr std::string_view kEllipsis =
    "M3.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0-3.6 0ZM10.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0-3.6 0Z"
    "M17.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0-3.6 0Z";
inline constexpr std::string_view kReorganise = "M4 4v6h6M20 20v-6h-6M20 8a8 8 0 0 0-14-3M4 16a8 8 0 0 0 14 3";
inline constexpr std::string_view kHalfSiblings = "M4 12h16M8 7l-4 5 4 5M16 7l4 5-4 5";
inline constexpr std::string_view kEventsCard = "M5 5h14a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2Z";
inline constexpr std::string_view kEventsLines = "M7 10h4M7 14h7";
inline constexpr std::string_view kExport = "M12 3v12M8 11l4 4 4-4M4 21h16";
inline constexpr std::string_view kDuplicateBack = "M6 4h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2Z";
inline constexpr std::string_view kDuplicateFront = "M9 16v2a2 2 0 0 0 2 2h7a2 2 0 0 0 2-2v-7a2 2 0 0 0-2-2h-2";
inline constexpr std::string_view kImport = "M12 21V9M8 13l4-4 4 4M4 3h16";
inline constexpr std::string_view kImageScreen = "M6 4h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2Z";
inline constexpr std::string_view kImageStand = "M8 20h8";
inline constexpr std::string_view kTimeline =
    "M4 12h16M6.4 12a1.6 1.6 0 1 0 3.2 0a1.6 1.6 0 1 0-3.2 0ZM12.4 12a1.6 1.6 0 1 0 3.2 0a1.6 1.6 0 1 0-3.2 0Z"
    "M8 12V7M14 12v5";
inline constexpr std::string_view kPrint = "M6 9V3h12v6M6 18H4v-6h16v6h-2M8 14h8v7H8z";
}  // namespace icon

// Paints the strokes in a 24-unit box scaled to `box` (the shared drawing of
// every line icon, for widgets that paint their icon themselves).
void paintLineIcon(QPainter& painter, const std::vector<IconStroke>& strokes, const QRectF& box, const QColor& colour,
                   double strokeWidth);

// A closed or open padlock.
QIcon padlockIcon(bool closed, const QColor& colour, int size = 15);

// `size` pixels square.
QIcon lineIcon(const std::vector<IconStroke>& strokes, const QColor& colour, double strokeWidth, int size = 15);

}  // namespace duradozedi
