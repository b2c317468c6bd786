#include "window/picture_copies.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/second_core.h"
#include "pictures/picture_data.h"
#include "pictures/picture_load.h"
#include "pictures/smooth_scale.h"

namespace forms {

struct PictureCopies::Copies {
    // Which picture, and whether it still lives: an address is another
    // picture's once this one is gone.
    const PictureData* picture;
    std::weak_ptr<const PictureData> alive;
    std::vector<QImage> filtered;  // by level, once shrunk from
    // Filtered copies being made ahead on the second core, by level.
    std::future<std::vector<std::pair<std::size_t, QImage>>> filtering;
    QImage scaledRoom;
    QSize reserved{0, 0};  // the room kept however small the copy
    // The last scaled copy: a view of the room's pixels, never handed out
    // by value (it would outlive a room made anew).
    QImage scaled;
    QSize scaledSize;
    Picture corner;  // of a picture kept reduced, read at full resolution

    // The copies filtered ahead, once made, among the others.
    void takeFiltered(std::size_t levels)
    {
        if (filtered.size() < levels)
            filtered.resize(levels);
        if (!filtering.valid())
            return;
        for (auto& [index, copy] : filtering.get())
            filtered[index] = std::move(copy);
    }
};

PictureCopies::PictureCopies() = default;
PictureCopies::~PictureCopies() = default;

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

// Whether a target of `size` on a surface of `surface` device pixels is
// drawn from the picture itself rather than from a scaled copy: at its own
// size, or enlarged past what the surface can show.
bool drawnWhole(const QImage& full, QSize size, QSize surface)
{
    const bool enlarging = size.width() >= full.width() && size.height() >= full.height();
    return enlarging
           && (size == full.size() || qint64(size.width()) * size.height() > qint64(surface.width()) * surface.height());
}

}  // namespace

PictureCopies::Copies& PictureCopies::of(const PictureData& picture)
{
    std::erase_if(copies_, [](const auto& copies) { return copies->alive.expired(); });
    for (const auto& copies : copies_)
        if (copies->picture == &picture)
            return *copies;
    // Of a picture no shared pointer holds (a test's own), until the next
    // look-up.
    auto& made = copies_.emplace_back(std::make_unique<Copies>());
    made->picture = &picture;
    made->alive = picture.weak_from_this();
    return *made;
}

void PictureCopies::prepareToShrinkTo(const PictureData& picture, QSize largest)
{
    Copies& copies = of(picture);
    const std::vector<QImage>& all = picture.levels();
    copies.takeFiltered(all.size());
    // Every level from the one the largest size is scaled from down can be
    // shrunk from: together a third more than that level. They are filtered
    // on the second core; a press that needs one first waits for the rest.
    // A level far larger than the largest size (a picture of another shape
    // than the surface: a panorama drawn into it) is left until drawn from.
    const QImage& top = picture.levelFor(largest.width(), largest.height());
    const qint64 ahead = 8 * qint64(largest.width()) * largest.height();
    std::vector<std::pair<std::size_t, QImage>> wanted;  // by level
    for (std::size_t i = std::size_t(&top - all.data()); i < all.size(); ++i)
        if ((all[i].width() > 1 || all[i].height() > 1) && copies.filtered[i].isNull()
            && qint64(all[i].width()) * all[i].height() <= ahead)
            wanted.emplace_back(i, all[i]);
    if (wanted.empty())
        return;
    copies.filtering = startOnSecondCore([wanted = std::move(wanted), description = picture.description()] {
        std::vector<std::pair<std::size_t, QImage>> done;
        for (const auto& [index, level] : wanted)
            done.emplace_back(index, filteredForShrinking(level, description));
        return done;
    });
}

const QImage& PictureCopies::filtered(const PictureData& picture, Copies& copies, const QImage& level)
{
    // Each level is filtered once, when first shrunk from: walking to and
    // fro across a level's edge must not filter a level on every step.
    const std::vector<QImage>& all = picture.levels();
    copies.takeFiltered(all.size());
    QImage& copy = copies.filtered[std::size_t(&level - all.data())];
    if (copy.isNull())
        copy = filteredForShrinking(level, picture.description());
    return copy;
}

const QImage& PictureCopies::sourceFor(const PictureData& picture, Copies& copies, QSize size)
{
    const QImage& level = picture.levelFor(size.width(), size.height());
    // Shrinking, the level is at most twice the size: once the filter has
    // taken out the detail that cannot show, interpolating between its
    // pixels comes within a level or so of averaging by area, at a
    // fraction of the cost. Enlarging, it is the smooth interpolation.
    const bool shrinking = level.width() > size.width() || level.height() > size.height();
    return shrinking ? filtered(picture, copies, level) : level;
}

QImage& PictureCopies::scaled(const PictureData& picture, Copies& copies, QSize size)
{
    if (copies.scaledSize != size) {
        const QImage& source = sourceFor(picture, copies, size);
        makeRoom(picture, copies, size);
        // A view of the room: its rows are already in memory (a fresh image's
        // first touch is what a large scaled copy costs most).
        copies.scaled = QImage(copies.scaledRoom.bits(), size.width(), size.height(),
                               copies.scaledRoom.bytesPerLine(), copies.scaledRoom.format());
        smoothScale(source, copies.scaled);
        copies.scaledSize = size;
    }
    return copies.scaled;
}

void PictureCopies::makeRoom(const PictureData& picture, Copies& copies, QSize size)
{
    // The view goes before the room it shows.
    copies.scaled = QImage();
    copies.scaledSize = QSize();
    const QImage::Format format = picture.image().format();
    const QImage& room = copies.scaledRoom;
    const bool holds = room.width() >= size.width() && room.height() >= size.height();
    // A room larger than the reserve is kept only for the size it was made
    // for: one drawing far larger than the surface holds no memory after.
    const bool oversized = room.width() > copies.reserved.width() || room.height() > copies.reserved.height();
    if (holds && room.format() == format && (!oversized || room.size() == size))
        return;
    const QSize made = size.expandedTo(copies.reserved);
    copies.scaledRoom = QImage();  // the old room goes before the new one is made
    copies.scaledRoom = requirePixels(QImage(made, format), made, picture.description());
}

void PictureCopies::reserveScaledCopy(const PictureData& picture, QSize largest)
{
    Copies& copies = of(picture);
    copies.reserved = largest;
    makeRoom(picture, copies, largest);
    copies.scaledRoom.fill(0);  // touched now, not at the key press that needs it
}

void PictureCopies::draw(const PictureData& picture, QPainter& painter, const QRectF& target)
{
    if (target.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF logical = painter.transform().mapRect(target);
    const QRectF device(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
                        logical.height() * ratio);
    const QImage& full = picture.image();
    const QSize size = deviceSize(device);
    const SavedPainter saved(painter);
    if (drawnWhole(full, size, devicePixels(painter.device()))) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, full, QRectF(full.rect()));
        return;
    }
    // Scaled once at device resolution (a redraw at the same size costs a
    // copy) and placed on whole device pixels, the nearest, so the centre
    // stays within half a pixel.
    Copies& copies = of(picture);
    QImage& copy = scaled(picture, copies, size);
    // Set on the copy kept, not on a second handle to it: that would copy
    // its pixels on every draw.
    copy.setDevicePixelRatio(ratio);
    const QPointF snapped(wholePixels(device.x()) / ratio, wholePixels(device.y()) / ratio);
    painter.setTransform(QTransform());
    painter.drawImage(snapped, copy);
}

namespace {

bool drawnOver(const PictureData& picture, const QImage& image, const QRectF& target)
{
    return picture.isOpaque() && !target.isEmpty() && image.format() == picture.image().format();
}

// Where drawOver places a picture: as draw() places its scaled copy, on the
// nearest whole device pixels.
QRect placedOn(const QImage& image, const QRectF& target)
{
    const double ratio = image.devicePixelRatio();
    const QRectF device(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio);
    return QRect(QPoint(wholePixels(device.x()), wholePixels(device.y())), deviceSize(device));
}

}  // namespace

bool PictureCopies::drawOver(const PictureData& picture, QImage& image, const QRectF& target)
{
    if (!drawnOver(picture, image, target))
        return false;
    // Only what lands on the image is computed, so even a picture enlarged
    // far past it costs what shows.
    const QRect placed = placedOn(image, target);
    smoothScale(sourceFor(picture, of(picture), placed.size()), image, placed);
    return true;
}

QRect PictureCopies::coveredBy(const PictureData& picture, const QImage& image, const QRectF& target)
{
    return drawnOver(picture, image, target) ? placedOn(image, target) & image.rect() : QRect();
}

void PictureCopies::drawAtOwnSize(const PictureData& picture, QPainter& painter, QPointF topLeft)
{
    const QRectF target(topLeft, QSizeF(picture.size()));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (picture.keepsReduced() || ratio != std::round(ratio)
        || painter.transform().type() > QTransform::TxTranslate) {
        draw(picture, painter, target);
        return;
    }
    // Each picture pixel repeated, not interpolated: a fine pattern stays
    // as sharp as at scale 1.
    const SavedPainter saved(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture.image());
}

const PictureData* PictureCopies::backdropOf(const Picture& picture, QSize corner)
{
    const PictureData* data = picture.data();
    if (!data || !data->keepsReduced())
        return data;
    Copies& copies = of(*data);
    if (copies.corner.isEmpty())
        copies.corner = loadPictureCorner(picture.source(), corner);
    return copies.corner.data();
}

}  // namespace forms
