#pragma once
// Paints the notation's display list with QPainter: the canvas, the PNG
// picture and the printed sheet all draw through here, so they agree with
// the SVG drawing.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "notation/display_list.h"

namespace duradozedi {

// Paints the drawing's content in its own coordinates (the caller sets the
// transform from the view box to the device).
void paintPrimitives(QPainter& painter, const std::vector<genogram::notation::Primitive>& content);

// The same, leaving out texts smaller than `minimumTextPixels` on the device
// (a far zoom of a large family, where names cannot be read anyway).
void paintPrimitives(QPainter& painter, const std::vector<genogram::notation::Primitive>& content,
                     double minimumTextPixels);
// One primitive (with a group's children).
void paintPrimitive(QPainter& painter, const genogram::notation::Primitive& primitive);
// The same with the letters written as text, not outlines: what a PDF
// needs for its text to be selectable, its fonts embedded.
void paintPrimitivesAsText(QPainter& painter, const std::vector<genogram::notation::Primitive>& content);
void paintPrimitiveAsText(QPainter& painter, const genogram::notation::Primitive& primitive);
// The geometry of a primitive (a group's children together), for hit areas.
QPainterPath primitiveOutline(const genogram::notation::Primitive& primitive);
// What the primitives cover once painted, strokes and halos included.
QRectF primitivesBounds(const std::vector<genogram::notation::Primitive>& content);
QRectF primitiveBounds(const genogram::notation::Primitive& primitive);

}  // namespace duradozedi
