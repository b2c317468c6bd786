#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// Last: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "desktop/window_system.h"

namespace forms {

namespace {

// The window `of` names in its _NET_SUPPORTING_WM_CHECK; 0 for none. A window
// that is gone fails the request, which Qt's error handler lets pass.
Window checkWindowOf(Display* display, Window of, Atom check)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<Window*>(data);
    if (data)
        XFree(data);
    return named;
}

}  // namespace

bool windowManagerRuns()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return true;
    Display* display = x11->display();
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = checkWindowOf(display, DefaultRootWindow(display), check);
    // A window manager that died leaves the root's property naming a window
    // that is gone, or one another client now owns.
    return named != 0 && checkWindowOf(display, named, check) == named;
}

}  // namespace forms
