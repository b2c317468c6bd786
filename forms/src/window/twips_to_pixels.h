// Twips to logical pixels. The one rounding rule: each edge of a control goes
// to the nearest pixel edge (halves away from zero), so controls that abut in
// twips abut on the screen. Drawing inside a surface keeps fractions.
#pragma once

#include <QRect>
#include <QRectF>
#include <cmath>

#include "forms/units.h"

namespace forms {

inline int pixelEdge(Twips t) { return int(std::lround(double(t) / twipsPerPixel)); }

inline QRect pixelRect(Twips left, Twips top, Twips width, Twips height)
{
    const int x = pixelEdge(left), y = pixelEdge(top);
    return QRect(x, y, pixelEdge(left + width) - x, pixelEdge(top + height) - y);
}

inline QRectF logicalRect(Twips left, Twips top, Twips width, Twips height)
{
    return QRectF(double(left) / twipsPerPixel, double(top) / twipsPerPixel,
                  double(width) / twipsPerPixel, double(height) / twipsPerPixel);
}

}  // namespace forms
