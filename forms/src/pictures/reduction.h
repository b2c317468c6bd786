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
    // A side shorter than its block is reduced only as far as it goes.
    Reduction within(QSize size) const
    {
        Reduction r = *this;
        while (r.shiftX > 0 && (size.width() >> r.shiftX) == 0)
            --r.shiftX;
        while (r.shiftY > 0 && (size.height() >> r.shiftY) == 0)
            --r.shiftY;
        return r;
    }
    QSize of(QSize size) const
    {
        const Reduction r = within(size);
        return {size.width() >> r.shiftX, size.height() >> r.shiftY};
    }
    bool operator==(const Reduction&) const = default;
};

// The widest and the tallest any screen is, in device pixels (so a screen
// at scale 2 stays sharp); an empty size where there is no screen.
QSize largestScreen();

// The reduction for a picture of `size` (as shown) on screens at most
// `screen` large: each side halved for as long as it stays at least as long
// as the screen's. None for an empty `screen`.
Reduction reductionFor(QSize size, QSize screen = largestScreen());

}  // namespace forms
