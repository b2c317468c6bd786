// What the form's window asks of the window system it is shown on, the
// few things Qt leaves to each: X11's (through Xlib and xcb) and Wayland's
// specifics live in this room and nowhere else. On a platform a function
// has nothing to do for, it does nothing (Qt's offscreen platform in tests
// among them).
#pragma once

#include <functional>

class QSize;
class QWidget;

namespace forms {

// Writes WM_NAME, the name older tools read, of `window`'s native window
// (which it creates) as compound text: Qt writes it in the locale's
// encoding, and under LANG=C a Cyrillic title becomes UTF-8 bytes labelled
// Latin-1. Compound text names its character sets and reads the same in
// every locale; _NET_WM_NAME (UTF-8) stays as Qt writes it. X11 only.
void writeWindowName(QWidget& window);

// Whether something on the display places and sizes top-level windows, so
// that a maximized form can be shown at its normal place with the state
// asked for. On X11: a window manager says it runs as the desktop's
// conventions ask (the root's _NET_SUPPORTING_WM_CHECK names a window that
// names itself). Elsewhere the platform grants window states itself: true.
bool windowManagerRuns();

// A window destroyed by another program (a tool that destroys windows
// rather than asking them to close) leaves Qt with nothing to show and no
// close to act on. On X11 the server tells it; the program then ends as
// after a close. Watches `window` (shown, its native window made) from now
// on; one window a program.
void endWhenDestroyedByOthers(QWidget& window);

// On X11 the pixels a window is drawn into are Qt's shared-memory segment,
// or a plain image where the segment cannot be mapped; both may fail under
// an address-space limit, and Qt then draws nothing and fills standard
// error with its painter's complaints. Here they are had before each frame
// of the top-level `window` (made native here); when they cannot be,
// nothing more is drawn and `cannotHave` is called once, from the event
// loop, with their size in device pixels. Elsewhere the pixels are had as
// each frame is begun (Wayland's buffers), where asking before would find
// none yet: nothing is watched.
void requireWindowPixels(QWidget& window, std::function<void(QSize)> cannotHave);

// Qt's Wayland platform, torn down, can wait for ever for its event thread
// (seen after an error box now and then): there the program must end
// without it.
bool teardownCanHang();

}  // namespace forms
