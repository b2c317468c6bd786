// Whether something on the display places and sizes top-level windows. A
// maximized form is shown at its layout's normal place and size with the
// maximized state asked for, so that a restore goes back there; with nothing
// to grant that state (a bare X server) the form fills the screen itself.
#pragma once

namespace forms {

// On X11: a window manager says it runs as the desktop's window-manager
// conventions ask (the root's _NET_SUPPORTING_WM_CHECK names a window that
// names itself). Elsewhere (a Wayland compositor, the offscreen platform)
// the platform grants window states itself: true.
bool windowManagerRuns();

}  // namespace forms
