/*
 * Finds where matching pixels lie in a screen image and puts boxes and colours into words for
 * failure messages.
 */
#include "scene.h"

#include <algorithm>

namespace e2e {

QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    const QRect a = area.intersected(image.rect());
    // The edges start inside out, so the first match sets all four: in a 10x10 area at (0, 0),
    // left goes 10 to 3 for a pixel at x = 3. With no match right stays below left, which gives
    // the null box.
    int left = a.right() + 1, right = a.left() - 1, top = a.bottom() + 1, bottom = a.top() - 1;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            if (!match(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QString describe(const QRect& r)
{
    if (r.isNull())
        return "nothing";
    return QString("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString describe(QRgb p)
{
    return QString("rgb(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

}  // namespace e2e
