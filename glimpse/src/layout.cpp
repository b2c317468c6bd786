// The layout of Form1: the form, the surface Picture1, and Image1 inside it.
#include "form1.h"

using namespace forms;

namespace glimpse {

// Positions and sizes are in twips, 15 to the pixel at the scale the tests use: the surface's 6015
// are 401 pixels, and its border leaves 5985 inside. Image1 is given Picture1 as its parent, so
// its position counts from the surface, not the form.
Form1::Form1()
    : Form({
          .Caption = "Form1",
          .BackColor = Color::rgb(255, 255, 255),
          .WindowState = WindowStates::Normal,
          .Left = 2445, .Top = 1485, .Width = 6255, .Height = 6285,
          .KeyPreview = false,
      })
    , Picture1(*this, {
          .Left = 120, .Top = 120, .Width = 6015, .Height = 6015,
          .Visible = true,
          .BorderStyle = BorderStyles::FixedSingle,
          .TabIndex = 0,
      })
    , Image1(Picture1, {
          .Left = 2520, .Top = 3360, .Width = 855, .Height = 855,
          .Visible = true,
          .Stretch = true,
      })
{
    // The handlers hold a pointer to this object, so it must stay where it was built.
    KeyDown = [this](auto& KeyCode, auto& Shift) { Form_KeyDown(KeyCode, Shift); };
    Load = [this] { Form_Load(); };
    Picture1.KeyDown = [this](auto& KeyCode, auto& Shift) { Picture1_KeyDown(KeyCode, Shift); };
}

}  // namespace glimpse
