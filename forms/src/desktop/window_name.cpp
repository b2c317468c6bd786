#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

// Last: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "desktop/window_system.h"

namespace forms {

namespace {

// `title` as compound text: ASCII, Latin-1 and Cyrillic (as ISO 8859-5)
// characters; anything else becomes '?'.
QByteArray compoundText(const QString& title)
{
    // The right half of the 8-bit set is Latin-1 until an escape designates
    // another: ESC - A for Latin-1, ESC - L for ISO 8859-5 (Cyrillic).
    enum class RightHalf { Latin1, Cyrillic } right = RightHalf::Latin1;
    const auto designate = [&](QByteArray& out, RightHalf wanted) {
        if (right != wanted)
            out += wanted == RightHalf::Latin1 ? "\x1b-A" : "\x1b-L";
        right = wanted;
    };
    QByteArray out;
    for (const char32_t c : title.toUcs4()) {
        if (c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7f)) {
            out += char(c);
        } else if (c >= 0xa0 && c <= 0xff) {
            designate(out, RightHalf::Latin1);
            out += char(c);
        } else if (c >= 0x401 && c <= 0x45f && c != 0x40d && c != 0x450 && c != 0x45d) {
            designate(out, RightHalf::Cyrillic);
            out += char(c - 0x360);  // U+0410 is 0xB0 in ISO 8859-5
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace

void writeWindowName(QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    const WId id = window.winId();  // Qt has written its WM_NAME by now
    Display* display = x11->display();
    const QByteArray name = compoundText(window.windowTitle());
    XChangeProperty(display, Window(id), XA_WM_NAME, XInternAtom(display, "COMPOUND_TEXT", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name.constData()),
                    int(name.size()));
    XFlush(display);
}

}  // namespace forms
