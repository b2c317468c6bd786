// Memory for the large images that live long: pictures, their halves and
// the drawing surfaces.
#pragma once

#include <QImage>

namespace forms {

// A new image of `size` and `format`, its pixels not yet set; null when
// they do not fit in memory. A large one is given its memory in 2 MiB
// pages where the system offers them: drawing it the first time then
// takes one page fault for each 2 MiB instead of one for each 4 KiB, which
// is most of what reading a screen-sized picture costs at start-up. Only
// where it fills at least three quarters of those pages: the rest of the
// last one is memory held for nothing. Qt converts such an image to
// another format by copying it, not in place: it is for images that keep
// their format.
QImage newImage(QSize size, QImage::Format format);

}  // namespace forms
