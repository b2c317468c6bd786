#include "window/image_layer.h"

#include <QWidget>

#include <algorithm>

#include "pictures/picture_data.h"
#include "window/image_paint.h"
#include "window/picture_copies.h"
#include "window/twips_to_pixels.h"

namespace forms {

ImageLayer::ImageLayer(QWidget& container, PictureCopies& copies, QPoint origin)
    : container_(container), copies_(copies), origin_(origin)
{
}

void ImageLayer::paint(QPainter& painter) const
{
    for (const Image* image : images_)
        paintImage(painter, *image, copies_);
}

void ImageLayer::prepare(QSize largestSurface) const
{
    // A stretched Image is drawn as large as its container, and any picture
    // may be painted on a surface as large as the largest: ready for both,
    // and no larger (a level filtered ahead for a size never drawn is
    // memory held for nothing).
    const QSize inner = (QSizeF(container_.size() - QSize(2 * origin_.x(), 2 * origin_.y()))
                         * container_.devicePixelRatioF())
                            .toSize();
    for (const Image* image : images_)
        if (const PictureData* picture = image->Picture().data()) {
            if (image->Stretch()) {
                copies_.prepareToShrinkTo(*picture, inner.expandedTo(largestSurface));
                copies_.reserveScaledCopy(*picture, inner);
            } else {
                copies_.prepareToShrinkTo(*picture, largestSurface);
            }
        }
}

void ImageLayer::imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                            Twips oldHeight)
{
    const QRectF old = logicalRect(oldLeft, oldTop, oldWidth, oldHeight);
    const QRectF now = logicalRect(image.Left(), image.Top(), image.Width(), image.Height());
    container_.update((old | now).translated(origin_).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ImageLayer::addImage(const Image& image)
{
    images_.push_back(&image);
    container_.update();
}

void ImageLayer::removeImage(const Image& image)
{
    std::erase(images_, &image);
    container_.update();
}

}  // namespace forms
