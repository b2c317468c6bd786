// A 32-bit picture scaled to another size by bilinear interpolation, on the
// calling thread. Qt's own smooth drawing hands a frame-sized scaling to a
// pool of threads, and waking them costs more than the scaling itself at
// the sizes a key press draws.
#pragma once

#include <QImage>

namespace forms {

// `to` is filled whole from the whole of `from`; both are 32-bit images of
// one format (RGB32 or premultiplied ARGB32), each pixel sampled at its
// centre.
void smoothScale(const QImage& from, QImage& to);

}  // namespace forms
