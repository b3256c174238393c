#pragma once
// Line icons of the editor's buttons, drawn from path data in a 24-unit box
// (no fill, round ends), so they stay sharp at any screen density.
#include <QColor>
#include <QIcon>
#include <QPainterPath>

#include <string_view>
#include <vector>

namespace duradozedi::editor {

// Reads path data (M, L, H, V, A, Z and their relative forms).
QPainterPath iconPath(std::string_view data);

struct IconStroke {
    std::string_view data;
    std::vector<double> dash{};
};

// `size` pixels square.
QIcon lineIcon(const std::vector<IconStroke>& strokes, const QColor& colour, double strokeWidth, int size = 15);

}  // namespace duradozedi::editor
