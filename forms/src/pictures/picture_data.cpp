#include "pictures/picture_data.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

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
    if (image.isNull())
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

// A [1 2 1] / 4 filter across rows and columns. It takes out exactly the
// finest detail a picture can hold (one-pixel stripes), which no shrinking
// by less than two can show without turning it into false patterns.
QImage blur121(const QImage& source, const std::string& what)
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

}  // namespace

namespace {

// Restored however a drawing ends: no memory for a scaled copy leaves
// through an exception, and the painter goes on.
struct SavedPainter {
    explicit SavedPainter(QPainter& p) : painter(p) { painter.save(); }
    ~SavedPainter() { painter.restore(); }
    SavedPainter(const SavedPainter&) = delete;
    SavedPainter& operator=(const SavedPainter&) = delete;
    QPainter& painter;
};

QImage::Format keptFormat(const QImage& image)
{
    // Opaque pictures stay opaque: drawing them is then a copy, not a blend.
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

}  // namespace

PictureData::PictureData(QImage image, std::string description)
    : description_(std::move(description)), size_(image.size())
{
    // Converted in place where the depth allows, so a picture costs its
    // pixels once (and its halves a third more), not twice on the way.
    const QImage::Format format = keptFormat(image);
    levels_.reserve(64);
    levels_.push_back(requirePixels(std::move(image).convertToFormat(format), size_, description_));
    addHalves();
}

PictureData::PictureData(QSize size, QImage reduced, std::string description)
    : description_(std::move(description)), size_(size)
{
    const QImage::Format format = keptFormat(reduced);
    const QSize reducedSize = reduced.size();
    levels_.reserve(64);
    levels_.push_back(requirePixels(std::move(reduced).convertToFormat(format), reducedSize, description_));
    addHalves();
}

void PictureData::addHalves()
{
    // The thread reads its own reference to the first level's pixels, which
    // nothing writes to; running out of memory there is raised where the
    // levels are first needed.
    auto work = [first = levels_.front(), description = description_] {
        std::vector<QImage> smaller;
        const QImage* last = &first;
        while (last->width() > 1 || last->height() > 1) {
            smaller.push_back(halve(*last, description));
            last = &smaller.back();
        }
        return smaller;
    };
    // Halving a picture of a few megabytes takes less than a millisecond:
    // that is done when first drawn smaller, so that a thread does not
    // take the second core from the display server while the first window
    // opens. A larger picture's halves take longer than a key press may
    // wait: they are made on the second core at once.
    constexpr qint64 halvedWhenNeeded = qint64(4) << 20;
    if (qint64(levels_.front().sizeInBytes()) <= halvedWhenNeeded)
        smaller_ = std::async(std::launch::deferred, std::move(work));
    else
        smaller_ = startOnSecondCore(std::move(work));
}

const std::vector<QImage>& PictureData::levels() const
{
    if (smaller_.valid())
        for (QImage& level : smaller_.get())
            levels_.push_back(std::move(level));
    return levels_;
}

void PictureData::prepareToShrinkTo(QSize largest) const
{
    takeFiltered();
    const std::vector<QImage>& all = levels();
    if (filtered_.size() < all.size())
        filtered_.resize(all.size());
    // Every level from the one the largest size is scaled from down can be
    // shrunk from: together a third more than that level. They are filtered
    // on the second core; a press that needs one first waits for the rest.
    // A level far larger than the largest size (a picture of another shape
    // than the surface: a panorama drawn into it) is left until drawn from.
    const QImage& top = levelFor(largest.width(), largest.height());
    const qint64 ahead = 8 * qint64(largest.width()) * largest.height();
    std::vector<std::pair<std::size_t, QImage>> wanted;  // by level
    for (std::size_t i = std::size_t(&top - all.data()); i < all.size(); ++i)
        if ((all[i].width() > 1 || all[i].height() > 1) && filtered_[i].isNull()
            && qint64(all[i].width()) * all[i].height() <= ahead)
            wanted.emplace_back(i, all[i]);
    if (wanted.empty())
        return;
    filtering_ = startOnSecondCore([wanted = std::move(wanted), description = description_] {
        std::vector<std::pair<std::size_t, QImage>> done;
        for (const auto& [index, level] : wanted)
            done.emplace_back(index, blur121(level, description));
        return done;
    });
}

void PictureData::takeFiltered() const
{
    if (!filtering_.valid())
        return;
    for (auto& [index, copy] : filtering_.get())
        filtered_[index] = std::move(copy);
}

const QImage& PictureData::levelFor(double targetWidth, double targetHeight) const
{
    const QImage* chosen = &levels_.front();
    for (const QImage& level : levels()) {
        if (level.width() < targetWidth || level.height() < targetHeight)
            break;
        chosen = &level;
    }
    return *chosen;
}

const QImage& PictureData::sourceFor(QSize size) const
{
    const QImage& level = levelFor(size.width(), size.height());
    // Shrinking, the level is at most twice the size: once the filter has
    // taken out the detail that cannot show, interpolating between its
    // pixels comes within a level or so of averaging by area, at a
    // fraction of the cost. Enlarging, it is the smooth interpolation.
    const bool shrinking = level.width() > size.width() || level.height() > size.height();
    return shrinking ? filtered(level) : level;
}

bool PictureData::drawnWhole(QSize size, QSize surface) const
{
    // At its own size, or enlarged past what the surface can show: drawn
    // straight from the picture, not from a scaled copy.
    const QImage& full = levels_.front();
    const bool enlarging = size.width() >= full.width() && size.height() >= full.height();
    return enlarging
           && (size == full.size() || qint64(size.width()) * size.height() > qint64(surface.width()) * surface.height());
}

const QImage& PictureData::scaled(QSize size) const
{
    if (scaledSize_ != size) {
        const QImage& source = sourceFor(size);
        makeRoom(size);
        // A view of the room: its rows are already in memory (a fresh image's
        // first touch is what a large scaled copy costs most).
        scaled_ = QImage(scaledRoom_.bits(), size.width(), size.height(), scaledRoom_.bytesPerLine(),
                         scaledRoom_.format());
        smoothScale(source, scaled_);
        scaledSize_ = size;
    }
    return scaled_;
}

void PictureData::makeRoom(QSize size) const
{
    // The view goes before the room it shows.
    scaled_ = QImage();
    scaledSize_ = QSize();
    const QImage::Format format = levels_.front().format();
    const bool holds = scaledRoom_.width() >= size.width() && scaledRoom_.height() >= size.height();
    // A room larger than the reserve is kept only for the size it was made
    // for: one drawing far larger than the surface holds no memory after.
    const bool oversized = scaledRoom_.width() > reserved_.width() || scaledRoom_.height() > reserved_.height();
    if (holds && scaledRoom_.format() == format && (!oversized || scaledRoom_.size() == size))
        return;
    const QSize room = size.expandedTo(reserved_);
    scaledRoom_ = QImage();  // the old room goes before the new one is made
    scaledRoom_ = requirePixels(QImage(room, format), room, description_);
}

void PictureData::reserveScaledCopy(QSize largest) const
{
    reserved_ = largest;
    makeRoom(largest);
    scaledRoom_.fill(0);  // touched now, not at the key press that needs it
}

const QImage& PictureData::filtered(const QImage& level) const
{
    // Each level is filtered once, when first shrunk from: walking to and
    // fro across a level's edge must not filter a level on every step.
    takeFiltered();
    const std::size_t index = std::size_t(&level - levels_.data());
    if (filtered_.size() < levels_.size())
        filtered_.resize(levels_.size());
    if (filtered_[index].isNull())
        filtered_[index] = blur121(level, description_);
    return filtered_[index];
}

namespace {

// Whole device pixels, within what a QRect can hold however large a
// program asks a picture to be.
int wholePixels(double value) { return int(std::clamp(std::round(value), -double(1 << 30), double(1 << 30))); }

QSize deviceSize(const QRectF& device)
{
    return {std::max(1, wholePixels(device.width())), std::max(1, wholePixels(device.height()))};
}

// A paint device's size in device pixels: an image counts its pixels, a
// widget its logical ones.
QSize devicePixels(const QPaintDevice* device)
{
    if (!device)
        return {};
    if (device->devType() == QInternal::Image)
        return {device->width(), device->height()};
    return (QSizeF(device->width(), device->height()) * device->devicePixelRatioF()).toSize();
}

}  // namespace

void PictureData::draw(QPainter& painter, const QRectF& target) const
{
    if (target.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF logical = painter.transform().mapRect(target);
    const QRectF device(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
                        logical.height() * ratio);
    const QImage& full = levels_.front();
    const QSize size = deviceSize(device);
    const SavedPainter saved(painter);
    if (drawnWhole(size, devicePixels(painter.device()))) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, full, QRectF(full.rect()));
    } else {
        // Scaled once at device resolution (a redraw at the same size costs
        // a copy) and placed on whole device pixels, the nearest, so the
        // centre stays within half a pixel.
        const QImage& copy = scaled(size);
        // Set on the copy kept, not on a second handle to it: that would
        // copy its pixels on every draw.
        scaled_.setDevicePixelRatio(ratio);
        const QPointF snapped(wholePixels(device.x()) / ratio, wholePixels(device.y()) / ratio);
        painter.setTransform(QTransform());
        painter.drawImage(snapped, copy);
    }
}

bool PictureData::drawOver(QImage& image, const QRectF& target) const
{
    if (!isOpaque() || target.isEmpty() || image.format() != levels_.front().format())
        return false;
    const double ratio = image.devicePixelRatio();
    const QRectF device(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio);
    // Placed as draw() places its scaled copy, on the nearest whole device
    // pixels; only what lands on the image is computed, so even a picture
    // enlarged far past it costs what shows.
    const QSize size = deviceSize(device);
    smoothScale(sourceFor(size), image, QRect(QPoint(wholePixels(device.x()), wholePixels(device.y())), size));
    return true;
}

void PictureData::drawAtOwnSize(QPainter& painter, QPointF topLeft) const
{
    const QRectF target(topLeft, QSizeF(size_));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (keepsReduced() || ratio != std::round(ratio) || painter.transform().type() > QTransform::TxTranslate) {
        draw(painter, target);
        return;
    }
    // Each picture pixel repeated, not interpolated: a fine pattern stays
    // as sharp as at scale 1.
    const SavedPainter saved(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, levels_.front());
}

void PictureData::drawClipped(QPainter& painter, const QRectF& box) const
{
    const QRectF target = QRectF(box.topLeft(), QSizeF(size_)) & box;
    if (target.isEmpty())
        return;
    // The largest copy kept may be reduced.
    const QImage& full = levels_.front();
    const double kx = double(full.width()) / size_.width();
    const double ky = double(full.height()) / size_.height();
    const QRectF part = target.translated(-box.topLeft());
    const QRectF source(part.x() * kx, part.y() * ky, part.width() * kx, part.height() * ky);
    painter.drawImage(target, full, source);
}

}  // namespace forms
