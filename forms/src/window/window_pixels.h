// On X11 the pixels a window is drawn into are Qt's shared-memory segment,
// or a plain image where the segment cannot be mapped; both may fail under
// an address-space limit, and Qt then draws nothing and fills standard
// error with its painter's complaints. Here they are had before each frame
// and, when they cannot be, that is the runtime error.
#pragma once

class QWidget;

namespace forms {

// Watches the top-level `window` (made native here) from now on.
void requireWindowPixels(QWidget& window);

}  // namespace forms
