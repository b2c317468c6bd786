/*
 * Keeps a picture as a chain of halved copies and draws from the smallest that still covers the
 * target. The constructor fills the chain down to 1 x 1; draw measures its target in device
 * pixels, takes a copy from levelFor and leaves the remaining scaling to the painter.
 */
#include "picture_data.h"

#include <QPainter>

namespace forms {

namespace {

// Each pixel of the half-size copy is the mean of a 2 x 2 block (the last
// row or column of an odd size is averaged with itself), which is an exact
// area filter for a factor of two.
QImage halve(const QImage& source)
{
    // An odd last column is dropped: 5 give 2, read from columns 0 to 3. A side of 1 stays 1, its
    // index clamped to pair it with itself.
    const int w = std::max(1, source.width() / 2);
    const int h = std::max(1, source.height() / 2);
    QImage half(w, h, source.format());
    for (int y = 0; y < h; ++y) {
        const auto* row0 = reinterpret_cast<const QRgb*>(source.constScanLine(std::min(2 * y, source.height() - 1)));
        const auto* row1 = reinterpret_cast<const QRgb*>(source.constScanLine(std::min(2 * y + 1, source.height() - 1)));
        auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, source.width() - 1);
            const int x1 = std::min(2 * x + 1, source.width() - 1);
            const QRgb a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
            out[x] = qRgba((qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4,
                           (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4,
                           (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4,
                           (qAlpha(a) + qAlpha(b) + qAlpha(c) + qAlpha(d) + 2) / 4);
        }
    }
    return half;
}

}  // namespace

PictureData::PictureData(QImage image)
{
    // Premultiplied, so that transparent pixels lend no colour to a mean.
    levels_.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    while (levels_.back().width() > 1 || levels_.back().height() > 1)
        levels_.push_back(halve(levels_.back()));
}

const QImage& PictureData::levelFor(double targetWidth, double targetHeight) const
{
    const QImage* chosen = &levels_.front();
    for (const QImage& level : levels_) {
        // Sides never grow along the chain, so the first copy too small ends the search: from 100
        // x 80, 50 x 40 and 25 x 20, a 30 x 20 target takes 50 x 40.
        if (level.width() < targetWidth || level.height() < targetHeight)
            break;
        chosen = &level;
    }
    return *chosen;
}

void PictureData::draw(QPainter& painter, const QRectF& target) const
{
    if (target.isEmpty())
        return;
    const QRectF device = painter.transform().mapRect(target);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage& level = levelFor(device.width() * ratio, device.height() * ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, level, QRectF(level.rect()));
    painter.restore();
}

}  // namespace forms
