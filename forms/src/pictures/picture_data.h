// The pixels behind a Picture: the decoded image and a pyramid of halved
// copies, built once, so that drawing it small costs as little as
// drawing it large and still averages every source pixel.
#pragma once

#include <QImage>
#include <QRectF>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/picture.h"

class QPainter;

namespace forms {

// "16384 x 16384 pixels, 1024 MiB": what an image of that size needs.
std::string pixelsNeeded(QSize size, int bitsPerPixel = 32);

// An image that must exist: a null one (its pixels did not fit in memory),
// or one that left Qt no room under an address-space limit, is the runtime
// error "out of memory" naming `what`.
QImage requirePixels(QImage image, QSize size, const std::string& what);

// The format a picture's pixels are kept in: premultiplied ARGB32 where it
// has alpha, RGB32 otherwise, so that drawing an opaque one is a copy, not
// a blend.
QImage::Format keptFormat(const QImage& image);

// A [1 2 1] / 4 filter across rows and columns of `level`, which is what a
// level is scaled from when it is shrunk; `what` names it if memory runs out.
QImage filteredForShrinking(const QImage& level, const std::string& what);

// Immutable once made: the copies made to draw it (filtered, scaled, a
// backdrop's corner) belong to whoever draws it (see window/picture_copies.h).
class PictureData : public std::enable_shared_from_this<PictureData> {
public:
    // `description` names the picture in messages (its program and host path).
    explicit PictureData(QImage image, std::string description = "a picture");
    // A picture of `size` of which only a reduced copy is at hand, each
    // pixel the mean of a block as the pyramid's are: one larger than the
    // screens, reduced as it was read (see reductionFor).
    PictureData(QSize size, QImage reduced, std::string description);

    const std::string& description() const { return description_; }
    // The picture's own size, in pixels.
    QSize size() const { return size_; }
    bool isOpaque() const { return !first_.hasAlphaChannel(); }
    // The largest copy kept: the picture itself, unless it is larger than
    // the screens (then reduced, see the constructor).
    const QImage& image() const { return first_; }
    bool keepsReduced() const { return first_.size() != size_; }
    // Every level, the largest first, down to one pixel; the first call may
    // wait for the halves to be made.
    const std::vector<QImage>& levels() const { return levels_.get(); }

    // The level to scale from for a target of the given size in device pixels:
    // the smallest that is at least as large in both directions.
    const QImage& levelFor(double targetWidth, double targetHeight) const;

    // Draws the picture at its own size from `box`'s top-left corner, only
    // the part inside `box`: the cost is that of the box, however large the
    // picture.
    void drawClipped(QPainter& painter, const QRectF& box) const;

private:
    // The halves of the first level down to one pixel, made on the second
    // core or, for a small picture, when first asked for: the smaller levels
    // are needed only once the picture is drawn smaller.
    static std::shared_future<std::vector<QImage>> halvesOf(const QImage& first, const std::string& description);

    std::string description_;
    QSize size_;
    QImage first_;
    std::shared_future<std::vector<QImage>> levels_;  // the first among them
};

}  // namespace forms
