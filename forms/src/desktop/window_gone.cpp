#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

#include "core/program_state.h"
#include "desktop/window_system.h"
#include "files/program_end.h"

namespace forms {

// The program's watch on its window; installed into Qt's application,
// which takes it out again if the watch goes first.
struct WindowWatch : QAbstractNativeEventFilter {
    explicit WindowWatch(xcb_window_t window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY
            || reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != window_)
            return false;
        // Qt's own window is gone: nothing of it is to be touched again.
        endRun(0);
        return true;
    }

private:
    xcb_window_t window_;
};

void endWhenDestroyedByOthers(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    std::shared_ptr<WindowWatch>& watch = programState().windowWatch;
    if (watch)
        return;  // one form window a program
    watch = std::make_shared<WindowWatch>(xcb_window_t(window.winId()));
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
}

}  // namespace forms
