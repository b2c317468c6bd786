// The perspective redraw: the subject at its apparent size, centred, on the
// hidden surface; then the surfaces exchange visibility.
#include "form1.h"

#include <cmath>

#include <forms/values.h>

using namespace forms;

namespace vantage {

void Form1::c(const float& di)
{
    // The apparent size: the angle under which the subject is seen, divided
    // by a right angle (3.1415 stands for pi, as it always has here).
    const double sizex = checkedFloat("sizex", [&] {
        const double angle = std::atan(checkedFloat("1 / di", [&] { return 1.0 / double(di); }));
        return double(dimmenx) * 4 * angle / 3.1415;
    });
    const double sizey = checkedFloat("sizey", [&] {
        const double angle = std::atan(checkedFloat("1 / di", [&] { return 1.0 / double(di); }));
        return double(dimmeny) * 4 * angle / 3.1415;
    });

    PictureBox& hidden = isTrue(Picture1(0).Visible()) ? Picture1(1) : Picture1(0);
    hidden.Cls();
    const float left = checkedFloat("left edge", [&] { return float(double(dimmenx / 2) - sizex / 2); });
    const float top = checkedFloat("top edge", [&] { return float(double(dimmeny / 2) - sizey / 2); });
    hidden.PaintPicture(Image1.Picture(), left, top, float(sizex), float(sizey));

    bred = static_cast<std::int16_t>(Picture1(0).Visible());
    Picture1(0).setVisible(Picture1(1).Visible());
    Picture1(1).setVisible(Boolean{bred});
}

}  // namespace vantage
