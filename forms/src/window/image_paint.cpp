/*
 * Draws nothing for a hidden Image or one without a picture; a stretched one goes through the
 * caller's copies, so a redraw at the same size can reuse the scaled copy.
 */
#include "window/image_paint.h"

#include "forms/controls.h"
#include "pictures/picture_data.h"
#include "window/picture_copies.h"
#include "window/twips_to_pixels.h"

namespace forms {

void paintImage(QPainter& painter, const Image& image, PictureCopies& copies)
{
    const PictureData* picture = image.Picture().data();
    if (!image.isVisible() || !picture)
        return;
    const QRectF rect = logicalRect(image.Left(), image.Top(), image.Width(), image.Height());
    if (image.Stretch())
        copies.draw(*picture, painter, rect);
    else
        picture->drawClipped(painter, rect);
}

}  // namespace forms
