// Asking a window to close as a window manager would (WM_DELETE_WINDOW):
// with no window manager on the test's X server nothing else closes one
// the way a user does. Kept apart: Xlib's macros clash with other headers.
#include "x_close.h"

#include <X11/Xlib.h>

bool closeWindow(unsigned long window, const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}
