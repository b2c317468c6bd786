#include "x_held_key.h"

// Qt's headers first: Xlib defines names (Bool, Status) that they use.
#include <QElapsedTimer>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>

namespace support {

namespace {

// The window may go while it is watched; that is the test's to judge.
int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

// Takes what has arrived: presses on the window and drawing in it.
void collect(::Display* x, int damageEvent, HeldKey& held)
{
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == KeyPress)
            held.presses.push_back(long(event.xkey.time));
        else if (event.type == damageEvent + XDamageNotify)
            held.frames.push_back(long(reinterpret_cast<const XDamageNotifyEvent&>(event).timestamp));
    }
}

void watchFor(::Display* x, int damageEvent, HeldKey& held, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        collect(x, damageEvent, held);
        QThread::usleep(500);
    }
    XSync(x, False);
    collect(x, damageEvent, held);
}

}  // namespace

HeldKey holdKeyWatched(const QString& display, const QString& keysym, int ms, KeyRepeat repeat)
{
    HeldKey held;
    ::Display* x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x) {
        held.failure = "cannot open display " + display;
        return held;
    }
    const auto previousHandler = XSetErrorHandler(ignoreErrors);
    int damageEvent = 0, damageError = 0, opcode = 0, xkbEvent = 0, xkbError = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    unsigned oldDelay = 0, oldInterval = 0;
    const KeyCode key = XKeysymToKeycode(x, XStringToKeysym(keysym.toLatin1().constData()));
    Window window = None;
    int revert = 0;
    XGetInputFocus(x, &window, &revert);
    if (!XDamageQueryExtension(x, &damageEvent, &damageError)
        || !XkbQueryExtension(x, &opcode, &xkbEvent, &xkbError, &major, &minor)) {
        held.failure = "the X server lacks DAMAGE or XKB";
    } else if (!key) {
        held.failure = "no key for " + keysym;
    } else if (window == None || window == PointerRoot) {
        held.failure = "no window has the keyboard";
    } else {
        XkbGetAutoRepeatRate(x, XkbUseCoreKbd, &oldDelay, &oldInterval);
        XkbSetAutoRepeatRate(x, XkbUseCoreKbd, unsigned(repeat.delayMs), unsigned(1000 / repeat.perSecond));
        // Key presses can be watched by any number of clients; the drawing
        // is reported rectangle by rectangle, as the program sends it.
        XSelectInput(x, window, KeyPressMask);
        XDamageCreate(x, window, XDamageReportRawRectangles);
        XSync(x, True);
        XTestFakeKeyEvent(x, key, True, CurrentTime);
        XFlush(x);
        watchFor(x, damageEvent, held, ms);
        XTestFakeKeyEvent(x, key, False, CurrentTime);
        XFlush(x);
        // The last press's frame.
        watchFor(x, damageEvent, held, 300);
        XkbSetAutoRepeatRate(x, XkbUseCoreKbd, oldDelay, oldInterval);
        XSync(x, False);
        held.watched = true;
    }
    XCloseDisplay(x);
    XSetErrorHandler(previousHandler);
    std::sort(held.frames.begin(), held.frames.end());
    return held;
}

}  // namespace support
