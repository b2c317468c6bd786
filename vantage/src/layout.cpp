// The layout of Form1: the form, the control array Picture1 and Image1,
// in the order the window holds them.
#include "form1.h"

using namespace forms;

namespace vantage {

// The surfaces are listed with index 1 first, yet Picture1(i) finds them by Index, not by place in
// the list. Exactly one starts visible, which the redraw relies on to tell the hidden one from the
// shown one. Their small rectangles here last only until Form_Load enlarges both.
Form1::Form1()
    : Form({
          .Caption = "Пробный виртуальный проект",
          .BackColor = Color::rgb(255, 255, 0),
          .WindowState = WindowStates::Maximized,
          .MaxButton = false,
          .Left = 2970, .Top = 1395, .Width = 6240, .Height = 3015,
          .KeyPreview = false,
      })
    , Picture1(*this, {
          {
              .Index = 1,
              .Left = 2880, .Top = 120, .Width = 1845, .Height = 2175,
              .Visible = false,
              .BackColor = Color::system(SystemColor::InactiveBorder),
              .BorderStyle = BorderStyles::None,
              .TabIndex = 1,
          },
          {
              .Index = 0,
              .Left = 360, .Top = 120, .Width = 1845, .Height = 2175,
              .Visible = true,
              .BackColor = Color::system(SystemColor::ActiveBorder),
              .BorderStyle = BorderStyles::None,
              .TabIndex = 0,
          },
      })
    , Image1(*this, {
          .Left = 5160, .Top = 720, .Width = 735, .Height = 855,
          .Visible = true,
          .Stretch = false,
      })
{
    Load = [this] { Form_Load(); };
    // One handler serves both surfaces: Index tells which of them got the key, and the arguments
    // pass through by reference.
    Picture1.KeyDown = [this](auto& Index, auto& KeyCode, auto& Shift) {
        Picture1_KeyDown(Index, KeyCode, Shift);
    };
}

}  // namespace vantage
