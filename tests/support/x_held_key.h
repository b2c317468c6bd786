// A key held down on an X server, as a person holds it: the server's own
// autorepeat sends the presses. The window's presses and its drawing are
// read from the server with the server's timestamps, so the delay from each
// press to its frame is measured where the screen is.
#pragma once

#include <QString>

#include "display.h"

namespace support {

// Holds `keysym` (an X keysym name: "Down") on `display` (":N") for `ms`,
// watching the window that has the keyboard focus.
HeldKey holdKeyWatched(const QString& display, const QString& keysym, int ms, KeyRepeat repeat);

}  // namespace support
