// Start-up: both surfaces enlarged onto the same rectangle, each with its
// own copy of the backdrop; the distance and the surface size recorded; the
// subject loaded. Nothing is drawn until the first key press.
#include "form1.h"

#include <forms/picture.h>

using namespace forms;

namespace vantage {

void Form1::Form_Load()
{
    for (std::int16_t i = 0; i <= 1; ++i) {
        Picture1(i).setWidth(11415);
        Picture1(i).setHeight(7815);
        Picture1(i).setLeft(240);
        Picture1(i).setTop(240);
        Picture1(i).setPicture(LoadPicture("x:\\p2.bmp"));
    }
    x = 10;
    dimmenx = Picture1(0).ScaleWidth();
    dimmeny = Picture1(0).ScaleHeight();
    Image1.setPicture(LoadPicture("x:\\b.bmp"));
}

}  // namespace vantage
