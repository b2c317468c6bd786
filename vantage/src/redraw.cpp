// The perspective redraw: the subject at its apparent size, centred, on the
// hidden surface; then the surfaces exchange visibility.
#include "form1.h"

using namespace forms;

namespace vantage {

void Form1::c(const Single& di)
{
    // The apparent size: the angle under which the subject is seen, divided
    // by a right angle (3.1415 stands for pi, as it always has here).
    const Double sizex = dimmenx * 4 * Atn(1 / Double(di)) / 3.1415;
    const Double sizey = dimmeny * 4 * Atn(1 / Double(di)) / 3.1415;

    PictureBox& hidden = isTrue(Picture1(0).Visible()) ? Picture1(1) : Picture1(0);
    hidden.Cls();
    hidden.PaintPicture(Image1.Picture(), dimmenx / 2 - sizex / 2, dimmeny / 2 - sizey / 2, sizex, sizey);

    bred = std::int16_t(Picture1(0).Visible());
    Picture1(0).setVisible(Picture1(1).Visible());
    Picture1(1).setVisible(Boolean{bred.value()});
}

}  // namespace vantage
