#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>

#include "core/room_for_the_box.h"
#include "desktop/window_system.h"
#include "pictures/messages.h"

namespace forms {

namespace {

class WindowPixels : public QObject {
public:
    WindowPixels(QWidget& window, std::function<void(QSize)> cannotHave)
        : QObject(&window), window_(window), cannotHave_(std::move(cannotHave))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)
            return false;
        if (failed_)
            return true;  // nothing more is drawn
        if (pixelsCanBeHad())
            return false;
        failed_ = true;
        // Reported from the event loop, not from inside Qt's expose handling.
        const QSize size = deviceSize();
        QTimer::singleShot(0, &window_, [this, size] { cannotHave_(size); });
        return true;
    }

private:
    QSize deviceSize() const
    {
        const qreal ratio = window_.devicePixelRatioF();
        return {int(std::ceil(window_.width() * ratio)), int(std::ceil(window_.height() * ratio))};
    }

    // Qt sizes the pixels to the window just before it paints; sized here
    // first, they are had before anything is drawn into them. A frame is
    // begun (on no pixels) to ask for them: where Qt scales the window, it
    // hands out the image only while a frame is being drawn.
    bool pixelsCanBeHad()
    {
        QBackingStore* store = window_.backingStore();
        if (!store || window_.size().isEmpty())
            return true;
        // Qt says so when the segment cannot be mapped, and falls back to
        // memory of its own: that is no news for standard error.
        const DecoderMessages said;
        if (store->size() != window_.size()) {
            store->resize(window_.size());
            // Qt repaints the whole window, every widget in it, when it
            // resizes the pixels itself; resized here, they would keep
            // only what was marked.
            window_.update();
            for (QWidget* inside : window_.findChildren<QWidget*>())
                inside->update();
        }
        store->beginPaint(QRegion());
        QPaintDevice* device = store->paintDevice();
        const bool had = device && (device->devType() != QInternal::Image || !static_cast<QImage*>(device)->isNull());
        store->endPaint();
        return had && roomLeftForQt();
    }

    QWidget& window_;
    std::function<void(QSize)> cannotHave_;
    bool failed_ = false;
};

}  // namespace

void requireWindowPixels(QWidget& window, std::function<void(QSize)> cannotHave)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(new WindowPixels(window, std::move(cannotHave)));
}

}  // namespace forms
