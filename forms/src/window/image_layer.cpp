#include "window/image_layer.h"

#include <QWidget>

#include <algorithm>

#include "pictures/picture_data.h"
#include "window/image_paint.h"
#include "window/twips_to_pixels.h"

namespace forms {

ImageLayer::ImageLayer(QWidget& container, QPoint origin) : container_(container), origin_(origin) {}

void ImageLayer::paint(QPainter& painter) const
{
    for (const Image* image : images_)
        paintImage(painter, *image);
}

void ImageLayer::prepare(QSize largest) const
{
    for (const Image* image : images_)
        if (const PictureData* picture = image->Picture().data()) {
            picture->prepareToShrinkTo(largest);
            // Only a stretched Image is drawn from a scaled copy.
            if (image->Stretch())
                picture->reserveScaledCopy(largest);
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
