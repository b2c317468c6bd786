// The settings of a form and its controls as a layout declares them: each
// control's settings in one place, so a layout reads like a table.
//
// There is no AutoRedraw: a surface always keeps what is drawn on it, hidden
// or covered, and the form keeps what it printed until its next Cls, so an
// expose never loses a frame or the printed index. Nothing fills shapes, so
// there is no FillColor either.
#pragma once

#include <cstdint>
#include <string>

#include "forms/units.h"

namespace forms {

enum class WindowStates { Normal, Maximized };
enum class BorderStyles { None, FixedSingle };

struct FormSettings {
    std::string Caption;
    Color BackColor = Color::system(SystemColor::ButtonFace);
    WindowStates WindowState = WindowStates::Normal;
    bool MaxButton = true;
    // The inner area in the normal state, relative to the screen.
    Twips Left = 0, Top = 0, Width = 4800, Height = 3600;
    bool KeyPreview = false;
};

struct PictureBoxSettings {
    std::int16_t Index = -1;  // element of a control array; -1 for none
    Twips Left = 0, Top = 0, Width = 1215, Height = 1215;
    bool Visible = true;
    Color BackColor = Color::system(SystemColor::ButtonFace);
    BorderStyles BorderStyle = BorderStyles::FixedSingle;
    int TabIndex = 0;
};

struct ImageSettings {
    Twips Left = 0, Top = 0, Width = 975, Height = 975;
    bool Visible = true;
    bool Stretch = false;
};

}  // namespace forms
