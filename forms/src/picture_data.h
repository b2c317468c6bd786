// The pixels behind a Picture: the decoded image and a pyramid of halved
// copies, built once at load, so that drawing it small costs as little as
// drawing it large and still averages every source pixel.
#pragma once

#include <QImage>
#include <QRectF>
#include <vector>

class QPainter;

namespace forms {

class PictureData {
public:
    explicit PictureData(QImage image);

    // The picture's own size, in pixels.
    QSize size() const { return size_; }
    bool isOpaque() const { return !levels_.front().hasAlphaChannel(); }
    // The largest copy kept: the picture itself, unless it is larger than
    // any screen (then its half, see the constructor).
    const QImage& image() const { return levels_.front(); }
    const std::vector<QImage>& levels() const { return levels_; }

    // The level to scale from for a target of the given size in device pixels:
    // the smallest that is at least as large in both directions.
    const QImage& levelFor(double targetWidth, double targetHeight) const;

    // Draws the whole picture stretched into `target` (the painter's logical
    // coordinates), filtered by area when shrinking and smoothly when enlarging.
    void draw(QPainter& painter, const QRectF& target) const;
    // Draws the picture at its own size from `box`'s top-left corner, only
    // the part inside `box`: the cost is that of the box, however large the
    // picture.
    void drawClipped(QPainter& painter, const QRectF& box) const;

private:
    // The last scaled copy: a redraw at the same size costs only a copy.
    const QImage& scaled(QSize size) const;
    const QImage& filtered(const QImage& level) const;

    QSize size_;
    std::vector<QImage> levels_;
    mutable QImage scaled_;
    mutable QSize scaledSize_;
    mutable QImage filtered_;
    mutable const QImage* filteredFrom_ = nullptr;
};

}  // namespace forms
