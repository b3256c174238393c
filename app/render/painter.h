#pragma once
// Paints the notation's display list with QPainter: the canvas, the PNG
// picture and the printed sheet all draw through here, so they agree with
// the SVG drawing.
#include <QImage>
#include <QPainter>

#include "notation/display_list.h"

namespace duradozedi {

// Paints the drawing's content in its own coordinates (the caller sets the
// transform from the view box to the device).
void paintPrimitives(QPainter& painter, const std::vector<genogram::notation::Primitive>& content);

// The whole drawing on a white picture, `scale` device pixels per unit.
QImage renderDrawing(const genogram::notation::Drawing& drawing, double scale);

}  // namespace duradozedi
