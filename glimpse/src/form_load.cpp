// Start-up: the grid file read item by item in row order, the backdrop, the
// distance, the surface width and the subject. Nothing is placed yet.
#include "form1.h"

#include <forms/picture.h>
#include <forms/textinput.h>

using namespace forms;

namespace glimpse {

void Form1::Form_Load()
{
    Open("x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic", 1);
    for (std::int16_t row = 0; row <= 39; ++row)
        for (std::int16_t col = 0; col <= 39; ++col)
            Input(1, grid[row][col]);
    Close(1);
    Picture1.setPicture(LoadPicture("x:\\p.bmp"));
    x = 10;
    dimmen = toInt16(Picture1.ScaleWidth());
    Image1.setPicture(LoadPicture("x:\\b.bmp"));
}

}  // namespace glimpse
