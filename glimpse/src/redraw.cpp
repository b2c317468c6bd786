// The perspective redraw: the subject, square and centred, moved and
// resized to the size at which it is seen from distance `di`.
#include "form1.h"

using namespace forms;

namespace glimpse {

void Form1::c(const Integer& di)
{
    Picture1.Cls();
    const Double angle = Atn(1 / di);
    const Double size = 4 * dimmen * angle / 3.1415;
    Image1.setLeft(Single(dimmen) / 2 - size / 2);
    Image1.setTop(Single(dimmen) / 2 - size / 2);
    Image1.setHeight(size);
    Image1.setWidth(size);
}

}  // namespace glimpse
