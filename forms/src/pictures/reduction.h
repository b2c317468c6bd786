// How far a large picture is reduced as it is read: no screen shows more of
// it than the screen's own pixels, so it keeps no more than that.
#pragma once

#include <QSize>

#include <algorithm>

namespace forms {

// Each side divided by a power of two, each kept pixel the mean of its
// 2^shiftX x 2^shiftY block. The last columns and rows that do not fill a
// block are left out, as halving leaves out an odd last row.
struct Reduction {
    int shiftX = 0, shiftY = 0;
    bool none() const { return shiftX == 0 && shiftY == 0; }
    QSize of(QSize size) const
    {
        return {std::max(1, size.width() >> shiftX), std::max(1, size.height() >> shiftY)};
    }
    bool operator==(const Reduction&) const = default;
};

// The largest size any screen shows, side by side, in device pixels (so a
// screen at scale 2 stays sharp); an empty size where there is no screen.
QSize largestScreen();

// The reduction for a picture of `size` (as shown) on screens at most
// `screen` large: each side halved for as long as it stays at least as long
// as the screen's. None for an empty `screen`.
Reduction reductionFor(QSize size, QSize screen = largestScreen());

}  // namespace forms
