// The perspective redraw: the subject, square and centred, moved and
// resized to the size at which it is seen from distance `di`.
#include "form1.h"

#include <cmath>

using namespace forms;

namespace glimpse {

void Form1::c(const std::int16_t& di)
{
    Picture1.Cls();
    const double angle = checkedFloat("arctangent", [&] {
        return std::atan(checkedFloat("1 / di", [&] { return 1.0 / double(di); }));
    });
    const double size = checkedFloat("size", [&] { return mul16(4, dimmen) * angle / 3.1415; });
    Image1.setLeft(checkedFloat("Left", [&] { return float(double(float(dimmen) / 2) - size / 2); }));
    Image1.setTop(checkedFloat("Top", [&] { return float(double(float(dimmen) / 2) - size / 2); }));
    Image1.setHeight(float(size));
    Image1.setWidth(float(size));
}

}  // namespace glimpse
