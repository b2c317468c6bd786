#include "pictures/picture_data.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/room_for_the_box.h"
#include "core/second_core.h"
#include "core/translation.h"
#include "forms/error.h"
#include "pictures/average_rows.h"
#include "pictures/huge_page_image.h"
#include "pictures/smooth_scale.h"

namespace forms {

std::string pixelsNeeded(QSize size, int bitsPerPixel)
{
    const long long bytes = (long long)size.width() * size.height() * bitsPerPixel / 8;
    return translatedText(QT_TRANSLATE_NOOP("forms", "%1 x %2 pixels, %3 MiB"), size.width(), size.height(),
                          (bytes + (1 << 20) - 1) >> 20);
}

QImage requirePixels(QImage image, QSize size, const std::string& what)
{
    if (image.isNull() || !roomLeftForQt())
        raise(ErrorCode::OutOfMemory, what + ": " + pixelsNeeded(size));
    return image;
}

namespace {

// Each pixel of the half-size copy is the mean of a 2 x 2 block, which is
// an exact area filter for a factor of two. The last row or column of an
// odd size is left out; a side one pixel long is averaged with itself.
QImage halve(const QImage& source, const std::string& what)
{
    const int w = std::max(1, source.width() / 2);
    const int h = std::max(1, source.height() / 2);
    QImage half = requirePixels(newImage(QSize(w, h), source.format()), QSize(w, h), what);
    const int next = source.width() > 1 ? 1 : 0;
    for (int y = 0; y < h; ++y) {
        const auto* row0 = reinterpret_cast<const std::uint32_t*>(source.constScanLine(std::min(2 * y, source.height() - 1)));
        const auto* row1 = reinterpret_cast<const std::uint32_t*>(source.constScanLine(std::min(2 * y + 1, source.height() - 1)));
        averageRows32(row0, row1, reinterpret_cast<std::uint32_t*>(half.scanLine(y)), w, next, 0);
    }
    return half;
}
}  // namespace

// It takes out exactly the finest detail a picture can hold (one-pixel
// stripes), which no shrinking by less than two can show without turning
// it into false patterns.
QImage filteredForShrinking(const QImage& source, const std::string& what)
{
    const int w = source.width(), h = source.height();
    // Two channels at a time: 0x00RR00BB and 0x00AA00GG leave room for the sums.
    const auto lo = [](QRgb p) { return p & 0x00ff00ffu; };
    const auto hi = [](QRgb p) { return (p >> 8) & 0x00ff00ffu; };
    const auto pack = [](quint32 l, quint32 h4) {
        return ((l + 0x00020002u) >> 2 & 0x00ff00ffu) | (((h4 + 0x00020002u) >> 2 & 0x00ff00ffu) << 8);
    };
    // Across each row first, three rows kept at a time: the filter costs the
    // copy it makes, not a second one for the rows across.
    std::vector<QRgb> rows(std::size_t(w) * 3);
    const auto across = [&](int y) {
        QRgb* out = rows.data() + std::size_t(w) * std::size_t(y % 3);
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb a = in[std::max(x - 1, 0)], b = in[x], c = in[std::min(x + 1, w - 1)];
            out[x] = pack(lo(a) + 2 * lo(b) + lo(c), hi(a) + 2 * hi(b) + hi(c));
        }
    };
    const auto rowAcross = [&](int y) { return rows.data() + std::size_t(w) * std::size_t(y % 3); };
    QImage result = requirePixels(QImage(w, h, source.format()), source.size(), what);
    across(0);
    if (h > 1)
        across(1);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h && y >= 1)
            across(y + 1);
        const QRgb* above = rowAcross(std::max(y - 1, 0));
        const QRgb* row = rowAcross(y);
        const QRgb* below = rowAcross(std::min(y + 1, h - 1));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = pack(lo(above[x]) + 2 * lo(row[x]) + lo(below[x]),
                          hi(above[x]) + 2 * hi(row[x]) + hi(below[x]));
    }
    return result;
}

QImage::Format keptFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

PictureData::PictureData(QImage image, std::string description)
    : description_(std::move(description)), size_(image.size())
{
    // Converted in place where the depth allows, so a picture costs its
    // pixels once (and its halves a third more), not twice on the way.
    const QImage::Format format = keptFormat(image);
    first_ = requirePixels(std::move(image).convertToFormat(format), size_, description_);
    levels_ = halvesOf(first_, description_);
}

PictureData::PictureData(QSize size, QImage reduced, std::string description)
    : description_(std::move(description)), size_(size)
{
    const QImage::Format format = keptFormat(reduced);
    const QSize reducedSize = reduced.size();
    first_ = requirePixels(std::move(reduced).convertToFormat(format), reducedSize, description_);
    levels_ = halvesOf(first_, description_);
}

std::shared_future<std::vector<QImage>> PictureData::halvesOf(const QImage& first, const std::string& description)
{
    // The thread reads its own reference to the first level's pixels, which
    // nothing writes to; running out of memory there is raised where the
    // levels are first needed.
    auto work = [first, description] {
        std::vector<QImage> levels{first};
        while (levels.back().width() > 1 || levels.back().height() > 1)
            levels.push_back(halve(levels.back(), description));
        return levels;
    };
    // Halving a picture of a few megabytes takes less than a millisecond:
    // that is done when first drawn smaller, so that a thread does not
    // take the second core from the display server while the first window
    // opens. A larger picture's halves take longer than a key press may
    // wait: they are made on the second core at once.
    constexpr qint64 halvedWhenNeeded = qint64(4) << 20;
    if (qint64(first.sizeInBytes()) <= halvedWhenNeeded)
        return std::async(std::launch::deferred, std::move(work)).share();
    return startOnSecondCore(std::move(work)).share();
}

const QImage& PictureData::levelFor(double targetWidth, double targetHeight) const
{
    const std::vector<QImage>& all = levels();
    const QImage* chosen = &all.front();
    for (const QImage& level : all) {
        if (level.width() < targetWidth || level.height() < targetHeight)
            break;
        chosen = &level;
    }
    return *chosen;
}

void PictureData::drawClipped(QPainter& painter, const QRectF& box) const
{
    const QRectF target = QRectF(box.topLeft(), QSizeF(size_)) & box;
    if (target.isEmpty())
        return;
    // The largest copy kept may be reduced.
    const QImage& full = first_;
    const double kx = double(full.width()) / size_.width();
    const double ky = double(full.height()) / size_.height();
    const QRectF part = target.translated(-box.topLeft());
    const QRectF source(part.x() * kx, part.y() * ky, part.width() * kx, part.height() * ky);
    painter.drawImage(target, full, source);
}

}  // namespace forms
