#pragma once
// The PNG picture of a drawing, painted and encoded in strips: a strip the
// picture's width and a few hundred rows high is painted, its rows go to the
// PNG encoder, and the next strip reuses the same memory. A family of a
// thousand persons keeps its full resolution without holding the whole
// picture in memory.
#include <QIODevice>
#include <QImage>
#include <QString>

#include <optional>

#include "notation/display_list.h"

namespace duradozedi {

// No side of a picture is longer: what common image readers still open.
inline constexpr int kPictureSideLimit = 32768;
// Below this scale a person's symbol (60 units) would be under 15 pixels and
// its name a smudge: such a picture is refused rather than drawn unreadable.
inline constexpr double kSmallestLegibleScale = 0.25;

struct PictureSize {
    int width = 0;
    int height = 0;
    double scale = 0;  // device pixels per unit
};

// The picture's size at `scale`, or at the largest scale that keeps both
// sides within the limit; nothing when that scale is both smaller than the
// one asked for and under the legible scale.
std::optional<PictureSize> pictureSize(const genogram::notation::Drawing& drawing, double scale);

// Paints the rows from `firstRow` of the picture into `strip` (already of the
// picture's width), on white.
void paintStrip(QImage& strip, const genogram::notation::Drawing& drawing, double scale, int firstRow);

struct PictureFailure {
    bool writing = false;  // the device refused the bytes (else painting or encoding failed)
    QString text;
};

// Paints the drawing strip by strip and writes it as PNG to `out`. Nothing
// on success. `stripRows` 0 chooses the strip height. Callable from any
// thread (QImage and QPainter only).
[[nodiscard]] std::optional<PictureFailure> writePicture(const genogram::notation::Drawing& drawing,
                                                         const PictureSize& size, QIODevice& out,
                                                         int stripRows = 0);

}  // namespace duradozedi
