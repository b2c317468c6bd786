#include "pictures/reduction.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace forms {

QSize largestScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize device = screen->size() * screen->devicePixelRatio();
        largest = largest.isValid() ? largest.expandedTo(device) : device;
    }
    return largest;
}

namespace {

int shiftFor(int side, int screen)
{
    int shift = 0;
    while (screen > 0 && shift < 30 && (side >> (shift + 1)) >= screen)
        ++shift;
    return shift;
}

}  // namespace

Reduction reductionFor(QSize size, QSize screen)
{
    if (screen.isEmpty())
        return {};
    Reduction reduction{shiftFor(size.width(), screen.width()), shiftFor(size.height(), screen.height())};
    // Blocks of at most 2^23 pixels, so that their sums fit in 32 bits; only
    // a screen of a few pixels would ask for more.
    while (reduction.shiftX + reduction.shiftY > 23)
        --(reduction.shiftX > reduction.shiftY ? reduction.shiftX : reduction.shiftY);
    return reduction;
}

}  // namespace forms
