// A photo's stored pixels turned to stand as its orientation tag says, and
// the part of them that a corner of the photo as shown comes from.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "pictures/decoders/exif_orientation.h"

namespace forms {

// `stored` mirrored, flipped and turned as `how` says; null for want of memory.
QImage turnedPixels(QImage stored, Orientation how);

// The part of a picture as stored that becomes the top-left `corner` (no
// larger than the picture as shown) once turned as `how` says.
QRect storedPartOf(QSize stored, QSize corner, Orientation how);

}  // namespace forms
