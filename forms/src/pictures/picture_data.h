// The pixels behind a Picture: the decoded image and a pyramid of halved
// copies, built once, so that drawing it small costs as little as
// drawing it large and still averages every source pixel.
#pragma once

#include <QImage>
#include <QRectF>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "forms/picture.h"

class QPainter;

namespace forms {

// "16384 x 16384 pixels, 1024 MiB": what an image of that size needs.
std::string pixelsNeeded(QSize size, int bitsPerPixel = 32);

// An image that must exist: a null one (its pixels did not fit in memory)
// is the runtime error "out of memory" naming `what`.
QImage requirePixels(QImage image, QSize size, const std::string& what);

class PictureData {
public:
    // `description` names the picture in messages (its program and host path).
    explicit PictureData(QImage image, std::string description = "a picture");
    // A picture of `size` of which only a reduced copy is at hand, each
    // pixel the mean of a block as the pyramid's are: one larger than the
    // screens, reduced as it was read (see reductionFor).
    PictureData(QSize size, QImage reduced, std::string description);

    // The picture's own size, in pixels.
    QSize size() const { return size_; }
    bool isOpaque() const { return !levels_.front().hasAlphaChannel(); }
    // The largest copy kept: the picture itself, unless it is larger than
    // the screens (then reduced, see the constructor).
    const QImage& image() const { return levels_.front(); }
    bool keepsReduced() const { return levels_.front().size() != size_; }
    // Of a picture kept reduced: its top-left corner at full resolution,
    // read again once something shows it at its own size.
    const Picture& corner() const { return corner_; }
    void keepCorner(Picture corner) const { corner_ = std::move(corner); }
    // Every level, the largest first, down to one pixel.
    const std::vector<QImage>& levels() const;
    // Makes now all that drawing the picture at any size up to `largest`
    // (device pixels) starts from: the smaller levels and, on the second
    // core, the filtered copies of those it is shrunk from. Made at a key
    // press instead, the filtering of a large level takes longer than a
    // frame.
    void prepareToShrinkTo(QSize largest) const;
    // Room for the scaled copy draw() keeps, for any size up to `largest`
    // (device pixels), in memory now and kept.
    void reserveScaledCopy(QSize largest) const;

    // The level to scale from for a target of the given size in device pixels:
    // the smallest that is at least as large in both directions.
    const QImage& levelFor(double targetWidth, double targetHeight) const;

    // Draws the whole picture stretched into `target` (the painter's logical
    // coordinates), filtered by area when shrinking and smoothly when enlarging.
    void draw(QPainter& painter, const QRectF& target) const;
    // For an opaque picture, what draw() does on a painter of `image` that
    // has no transform, clip or blending of its own: the picture scaled
    // straight over its pixels, without the copy draw() keeps for a redraw
    // at the same size. False, having drawn nothing, for a translucent one.
    bool drawOver(QImage& image, const QRectF& target) const;
    // Draws the picture at its own size, one picture pixel to one logical
    // pixel, from `topLeft`: at a whole-number device pixel ratio each
    // becomes a crisp block of device pixels, at a fractional one it is
    // smoothed.
    void drawAtOwnSize(QPainter& painter, QPointF topLeft) const;
    // Draws the picture at its own size from `box`'s top-left corner, only
    // the part inside `box`: the cost is that of the box, however large the
    // picture.
    void drawClipped(QPainter& painter, const QRectF& box) const;

private:
    // Halves the last level down to one pixel, on the second core or, for
    // a small picture, when first asked for: the smaller levels are needed
    // only once the picture is drawn smaller.
    void addHalves();
    // The last scaled copy: a redraw at the same size costs only a copy.
    const QImage& scaled(QSize size) const;
    // Room in scaledRoom_ for a copy of `size`; the last copy is gone.
    void makeRoom(QSize size) const;
    // What a target of `size` device pixels is scaled from: the level, or
    // its filtered copy where shrinking.
    const QImage& sourceFor(QSize size) const;
    // Whether a target of `size` on a surface of `surface` device pixels is
    // drawn from the picture itself rather than from a scaled copy.
    bool drawnWhole(QSize size, QSize surface) const;
    const QImage& filtered(const QImage& level) const;
    // The copies filtered ahead, once made, among the others.
    void takeFiltered() const;

    std::string description_;
    QSize size_;
    // Room for every level from the start, so that adding the smaller ones
    // moves none: references to the first stay valid.
    mutable std::vector<QImage> levels_;
    mutable std::future<std::vector<QImage>> smaller_;
    mutable QImage scaledRoom_;
    mutable QSize reserved_{0, 0};  // the room kept however small the copy
    // The last scaled copy: a view of the room's pixels, never handed out
    // by value (it would outlive a room made anew).
    mutable QImage scaled_;
    mutable QSize scaledSize_;
    mutable std::vector<QImage> filtered_;  // by level, once shrunk from
    // Filtered copies being made ahead on the second core, by level.
    mutable std::future<std::vector<std::pair<std::size_t, QImage>>> filtering_;
    mutable Picture corner_;
};

}  // namespace forms
