// How a container shows an Image control: one rule for the form and for
// surfaces alike.
#pragma once

class QPainter;

namespace forms {

class Image;
class PictureCopies;

// Stretched, the whole picture fills the control's rectangle. Otherwise the
// picture is shown at its own size from the rectangle's top-left corner and
// clipped to the rectangle: only that part is ever read or drawn.
void paintImage(QPainter& painter, const Image& image, PictureCopies& copies);

}  // namespace forms
