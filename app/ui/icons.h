#pragma once
// Line icons of the editor's buttons, drawn from path data in a 24-unit box
// (no fill, round ends), so they stay sharp at any screen density.
#include <QColor>
#include <QIcon>
#include <QPainterPath>

#include <string_view>
#include <vector>

namespace duradozedi {

// Reads path data (M, L, H, V, A, Z and their relative forms).
QPainterPath iconPath(std::string_view data);

struct IconStroke {
    std::string_view data;
    std::vector<double> dash{};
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
}  // namespace icon

// A closed or open padlock.
QIcon padlockIcon(bool closed, const QColor& colour, int size = 15);

// `size` pixels square.
QIcon lineIcon(const std::vector<IconStroke>& strokes, const QColor& colour, double strokeWidth, int size = 15);

}  // namespace duradozedi
