#include "window/surface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "pictures/huge_page_image.h"
#include "pictures/picture_data.h"
#include "window/picture_copies.h"

namespace forms {

Surface::Surface(QColor backColor, PictureCopies& copies) : backColor_(backColor), copies_(&copies) {}

void Surface::setSize(QSize logical, qreal devicePixelRatio)
{
    if (logical == size_ && qFuzzyCompare(devicePixelRatio, ratio_))
        return;
    size_ = logical;
    ratio_ = devicePixelRatio;
    stale_ = true;
}

void Surface::setBackdrop(const PictureData* backdrop)
{
    backdrop_ = backdrop;
    image_ = QImage();  // a new backdrop erases what was drawn
    stale_ = true;
}

const QImage& Surface::image()
{
    ensureImage();
    settleClean();
    return image_;
}

bool Surface::sharesCleanState(const Surface& other) const
{
    // A surface whose image is still to be built may hold anything. The
    // back colour shows only where the backdrop leaves room.
    const bool backdropCovers = backdrop_ && backdrop_->isOpaque() && backdrop_->size().width() >= size_.width()
                                && backdrop_->size().height() >= size_.height();
    return !stale_ && !other.stale_ && size_ == other.size_ && qFuzzyCompare(ratio_, other.ratio_)
           && backdrop_ == other.backdrop_ && (backColor_ == other.backColor_ || backdropCovers);
}

QRegion Surface::notClean() const
{
    QRegion region;
    for (const QRectF& rect : drawn_)
        region += changedBy(rect);
    for (const QRect& rect : pendingClean_)
        region += QRectF(rect.x() / ratio_, rect.y() / ratio_, rect.width() / ratio_, rect.height() / ratio_)
                      .toAlignedRect();
    return region & QRect(QPoint(0, 0), size_);
}

void Surface::ensureImage()
{
    // Built when first needed, so that a layout that sets the size, the
    // place and the backdrop one after another builds it once.
    if (stale_)
        rebuild();
}

void Surface::rebuild()
{
    stale_ = false;
    const QSize device(int(std::ceil(size_.width() * ratio_)), int(std::ceil(size_.height() * ratio_)));
    const QImage old = image_;
    // Opaque, so that showing it is a plain copy rather than a blend.
    image_ = requirePixels(newImage(device.expandedTo(QSize(1, 1)), QImage::Format_RGB32),
                           device.expandedTo(QSize(1, 1)), "a drawing surface");
    image_.setDevicePixelRatio(ratio_);
    pendingClean_ = QRegion();
    paintClean(image_.rect());
    if (!old.isNull()) {
        // What was drawn stays where it was, at the new resolution.
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, old.width() / old.devicePixelRatio(), old.height() / old.devicePixelRatio()),
                          old);
        drawn_ = {QRectF(QPointF(0, 0), QSizeF(size_))};
    } else {
        drawn_.clear();
    }
}

QRect Surface::toDevice(const QRectF& logical) const
{
    return QRectF(logical.x() * ratio_, logical.y() * ratio_, logical.width() * ratio_, logical.height() * ratio_)
        .toAlignedRect();
}

QRectF Surface::onAndNear(const QRectF& logical) const
{
    return logical & QRectF(QPointF(-4, -4), QSizeF(size_) + QSizeF(8, 8));
}

QRegion Surface::changedBy(const QRectF& logical) const
{
    // A picture's edges are blended into the pixels around them.
    return QRegion(onAndNear(logical).toAlignedRect().adjusted(-1, -1, 1, 1)) & QRect(QPoint(0, 0), size_);
}

void Surface::paintClean(const QRect& area)
{
    // The back colour and the backdrop at its own size (one picture pixel to
    // one logical pixel), redrawn rather than kept in a second image: a
    // surface costs one image, and this costs what a copy of the area would.
    QRegion uncovered(area);
    if (backdrop_ && backdrop_->isOpaque())
        uncovered -= QRect(0, 0, int(backdrop_->size().width() * ratio_), int(backdrop_->size().height() * ratio_));
    const auto toLogical = [this](const QRect& r) {
        return QRectF(r.x() / ratio_, r.y() / ratio_, r.width() / ratio_, r.height() / ratio_);
    };
    QPainter painter(&image_);
    for (const QRect& rect : uncovered)
        painter.fillRect(toLogical(rect), backColor_);
    if (backdrop_) {
        painter.setClipRect(toLogical(area));
        if (backdrop_->isOpaque())
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        copies_->drawAtOwnSize(*backdrop_, painter, QPointF(0, 0));
    }
}

void Surface::settleClean(const QRect& covered)
{
    const QRegion region = pendingClean_ - covered;
    pendingClean_ = QRegion();
    for (const QRect& rect : region)
        paintClean(rect);
}

QRegion Surface::cls()
{
    ensureImage();
    // Only what was drawn since the last Cls goes back to the clean surface
    // (at the next drawing, see paintPicture): a small subject costs a small
    // copy.
    QRegion changed;
    for (const QRectF& rect : drawn_) {
        pendingClean_ += toDevice(onAndNear(rect)).adjusted(-1, -1, 1, 1) & image_.rect();
        changed += changedBy(rect);
    }
    drawn_.clear();
    return changed;
}

QRegion Surface::paintPicture(const PictureData& picture, const QRectF& target)
{
    ensureImage();
    // What Cls erased is put back only now, and not where an opaque picture
    // is about to cover it: a subject that fills the surface is not drawn
    // over a freshly restored backdrop. In xbench, vantage on the 6000 x
    // 6000 subject at 761 x 521 took 0.20-0.22 ms of CPU a press this way
    // against 0.26-0.31 ms putting all back at Cls, and 0.36 ms from key to
    // frame against 0.53 ms.
    settleClean(copies_->coveredBy(picture, image_, target));
    // Nothing on a surface's own image clips, turns or blends: an opaque
    // picture is scaled straight onto it.
    if (!copies_->drawOver(picture, image_, target)) {
        QPainter painter(&image_);
        copies_->draw(picture, painter, target);
    }
    // Drawing without Cls in between keeps one rectangle around it all.
    if (drawn_.size() >= 16) {
        QRectF all = target;
        for (const QRectF& rect : drawn_)
            all |= rect;
        drawn_.assign(1, all);
    } else {
        drawn_.push_back(target);
    }
    return changedBy(target);
}

}  // namespace forms
