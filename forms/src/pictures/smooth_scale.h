// A 32-bit picture scaled to another size by bilinear interpolation, on the
// calling thread. Qt's own smooth drawing hands a frame-sized scaling to a
// pool of threads, and waking them costs more than the scaling itself at
// the sizes a key press draws.
#pragma once

#include <QImage>

namespace forms {

// The whole of `from` scaled to the size of `target`, a rectangle of `to`,
// and written over the part of it that lies inside `to`; both are 32-bit
// images of one format (RGB32 or premultiplied ARGB32), each pixel sampled
// at its centre.
void smoothScale(const QImage& from, QImage& to, const QRect& target);
// `to` filled whole from the whole of `from`.
inline void smoothScale(const QImage& from, QImage& to) { smoothScale(from, to, to.rect()); }

}  // namespace forms
