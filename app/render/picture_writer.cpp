#include "render/picture_writer.h"

#include <QPainter>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <exception>
#include <vector>

#include "render/painter.h"

namespace duradozedi {

using genogram::notation::Drawing;
using genogram::notation::Primitive;

namespace {

// About 16 MB of strip whatever the width.
constexpr qint64 kStripBytes = 16 << 20;

// The drawing's top-level items with the rows (in units) each covers once
// painted, so that a strip paints only what reaches it: a tall family is
// then painted once overall, not once per strip.
class StripPainter {
public:
    StripPainter(const Drawing& drawing, double scale) : drawing_(drawing), scale_(scale) {
        spans_.reserve(drawing.content.size());
        for (const auto& item : drawing.content) {
            const QRectF r = primitiveBounds(item);
            spans_.push_back({r.top(), r.bottom()});
        }
    }

    void paint(QImage& strip, int firstRow) const {
        strip.fill(Qt::white);
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(0, -firstRow);
        painter.scale(scale_, scale_);
        painter.translate(-drawing_.left, -drawing_.top);
        // A margin of two pixels for antialiasing at the strip's edges.
        const double from = drawing_.top + (firstRow - 2) / scale_;
        const double to = drawing_.top + (firstRow + strip.height() + 2) / scale_;
        for (std::size_t i = 0; i < drawing_.content.size(); ++i) {
            if (spans_[i].second < from || spans_[i].first > to) continue;
            paintPrimitive(painter, drawing_.content[i]);
        }
    }

private:
    const Drawing& drawing_;
    double scale_;
    std::vector<std::pair<double, double>> spans_;
};

struct PngSink {
    QIODevice* out = nullptr;
    QString error;
    bool writing = false;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->error.isEmpty()) sink->error = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink->out->write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) !=
        static_cast<qint64>(length)) {
        sink->error = sink->out->errorString();
        sink->writing = true;
        png_error(png, "write");
    }
}

void onPngFlush(png_structp) {}

// Hands out the picture's rows in order, painting the next strip when the
// previous one is used up.
class Rows {
public:
    Rows(const StripPainter& painter, int width, int stripRows)
        : painter_(painter), strip_(width, stripRows, QImage::Format_RGB32) {}
    bool ready() const { return !strip_.isNull(); }
    const png_byte* row(int y) {
        if (first_ < 0 || y >= first_ + strip_.height()) {
            first_ = y;
            painter_.paint(strip_, first_);
        }
        return strip_.constScanLine(y - first_);
    }

private:
    const StripPainter& painter_;
    QImage strip_;
    int first_ = -1;
};

// libpng reports its errors by a long jump back here: nothing in this frame
// needs a destructor, and the rows are painted in calls that have returned
// before libpng runs again.
bool encode(png_structp png, png_infop info, const PictureSize& size, Rows& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Mostly white drawings compress nearly as well at a low level, much faster.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(png, info);
    // A QImage RGB32 pixel is B, G, R, 0xff in memory on little-endian machines
    // and 0xff, R, G, B on big-endian ones.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < size.height; ++y) png_write_row(png, rows.row(y));
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<PictureSize> pictureSize(const Drawing& drawing, double scale) {
    if (!(scale > 0) || !std::isfinite(drawing.width) || !std::isfinite(drawing.height)) return std::nullopt;
    const double longest = std::max({drawing.width, drawing.height, 1.0});
    double fitted = scale;
    if (longest * fitted > kPictureSideLimit) fitted = kPictureSideLimit / longest;
    if (fitted < scale && fitted < kSmallestLegibleScale) return std::nullopt;
    const auto side = [&](double units) {
        return static_cast<int>(std::clamp(std::lround(units * fitted), 1L, static_cast<long>(kPictureSideLimit)));
    };
    return PictureSize{side(drawing.width), side(drawing.height), fitted};
}

void paintStrip(QImage& strip, const Drawing& drawing, double scale, int firstRow) {
    StripPainter(drawing, scale).paint(strip, firstRow);
}

std::optional<PictureFailure> writePicture(const Drawing& drawing, const PictureSize& size, QIODevice& out,
                                           int stripRows) {
    if (size.width <= 0 || size.height <= 0) return PictureFailure{false, QStringLiteral("image vide")};
    if (stripRows <= 0) {
        stripRows = static_cast<int>(std::clamp<qint64>(kStripBytes / (4 * qint64(size.width)), 16, 1024));
    }
    stripRows = std::min(stripRows, size.height);
    PngSink sink{&out, {}, false};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (png == nullptr) return PictureFailure{false, QStringLiteral("encodeur PNG indisponible")};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return PictureFailure{false, QStringLiteral("encodeur PNG indisponible")};
    }
    png_set_write_fn(png, &sink, onPngWrite, onPngFlush);
    bool done = false;
    try {
        const StripPainter painter(drawing, size.scale);
        Rows rows(painter, size.width, stripRows);
        if (!rows.ready()) {
            sink.error = QStringLiteral("mémoire insuffisante pour une bande de l'image");
        } else {
            done = encode(png, info, size, rows);
        }
    } catch (const std::exception& e) {
        sink.error = QString::fromUtf8(e.what());
    }
    png_destroy_write_struct(&png, &info);
    if (done) return std::nullopt;
    return PictureFailure{sink.writing, sink.error.isEmpty() ? QStringLiteral("encodage PNG impossible") : sink.error};
}

}  // namespace duradozedi
