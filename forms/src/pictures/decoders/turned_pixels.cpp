#include "pictures/decoders/turned_pixels.h"

#include <QTransform>

namespace forms {

QImage turnedPixels(QImage stored, Orientation how)
{
    if (how.mirror || how.flip)
        stored = std::move(stored).mirrored(how.mirror, how.flip);
    // Qt turns a quarter by moving tiles of pixels, not through its painter.
    if (how.quarter && !stored.isNull())
        stored = stored.transformed(QTransform().rotate(90));
    return stored;
}

QRect storedPartOf(QSize stored, QSize corner, Orientation how)
{
    // Before the quarter turn, the shown top-left corner is the bottom-left
    // part, its sides swapped.
    QRect part = how.quarter ? QRect(0, stored.height() - corner.width(), corner.height(), corner.width())
                             : QRect(QPoint(0, 0), corner);
    if (how.mirror)
        part.moveLeft(stored.width() - part.right() - 1);
    if (how.flip)
        part.moveTop(stored.height() - part.bottom() - 1);
    return part;
}

}  // namespace forms
