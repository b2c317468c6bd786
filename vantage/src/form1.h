// vantage: the later viewer. One maximized yellow form with two drawing
// surfaces on top of each other; each frame is painted on the hidden one,
// which then becomes the visible one.
#pragma once

#include <cstdint>

#include <forms/form.h>
#include <forms/numbers.h>

namespace vantage {

class Form1 : public forms::Form {
public:
    Form1();

    forms::Single x;        // the viewer's distance from the subject
    forms::Single dimmenx;  // inner width of the surfaces, in twips
    forms::Single dimmeny;  // inner height of the surfaces, in twips
    forms::Integer bred;    // scratch for the exchange of visibility

    // Paints the subject as seen from distance `di` on the hidden surface
    // and flips the surfaces.
    void c(const forms::Single& di);

    forms::ControlArray Picture1;
    forms::Image Image1;

private:
    void Form_Load();
    void Picture1_KeyDown(std::int16_t& Index, std::int16_t& KeyCode, std::int16_t& Shift);
};

}  // namespace vantage
