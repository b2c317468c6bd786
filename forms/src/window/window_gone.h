// A window destroyed by another program (a tool that destroys windows
// rather than asking them to close) leaves Qt with nothing to show and no
// close to act on: the program would wait for ever with no window. On X11
// that is told by the server; the program then ends as after a close.
#pragma once

class QWidget;

namespace forms {

// Watches `window` (shown, with its native window made) from now on.
void endWhenDestroyedByOthers(QWidget& window);

}  // namespace forms
