// glimpse: the first viewer. A white form with one square drawing surface;
// the subject is an Image control on it that is moved and resized to its
// apparent size. At start-up it reads a 40 x 40 grid of items from a file.
#pragma once

#include <array>
#include <cstdint>

#include <forms/form.h>
#include <forms/numbers.h>
#include <forms/values.h>

namespace glimpse {

class Form1 : public forms::Form {
public:
    Form1();

    forms::Integer x;       // the viewer's distance from the subject
    forms::Integer dimmen;  // inner width of Picture1, in twips

    // Places the subject as seen from distance `di`.
    void c(const forms::Integer& di);

    forms::PictureBox Picture1;
    forms::Image Image1;

    // Indexed 0..40 in both directions; the items fill 0..39.
    using Grid = std::array<std::array<forms::Variant, 41>, 41>;
    Grid grid;  // read at start-up and kept; nothing else uses it

private:
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
    void Form_Load();
    void Picture1_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
};

}  // namespace glimpse
