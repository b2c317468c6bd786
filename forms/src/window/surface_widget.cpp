#include "window/surface_widget.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

#include "window/access.h"
#include "window/dispatch.h"
#include "window/form_window.h"

namespace forms {

SurfaceWidget::SurfaceWidget(FormWindow& window, PictureBox& box, const PictureBoxSettings& settings)
    : QWidget(&window)
    , window_(window)
    , box_(box)
    , borderStyle_(settings.BorderStyle)
    , tabIndex_(settings.TabIndex)
    , shown_(settings.Visible)
    , surface_(QColor::fromRgb(settings.BackColor.toRgb()))
    , images_(*this, QPoint(borderWidth(), borderWidth()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setVisible(settings.Visible);
    window_.addControl(this);
}

SurfaceWidget::~SurfaceWidget()
{
    window_.removeControl(this);
}

QSize SurfaceWidget::innerSize() const
{
    const int b = borderWidth();
    return QSize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

Surface& SurfaceWidget::surface()
{
    surface_.setSize(innerSize(), devicePixelRatioF());
    return surface_;
}

void SurfaceWidget::showChanges(const QRegion& changed)
{
    // Qt repaints nothing of a hidden widget; the flip that shows it repaints
    // where it differs from what was on screen (see differenceFrom).
    if (!changed.isEmpty())
        update(changed.translated(borderWidth(), borderWidth()));
}

void SurfaceWidget::setVisibleQuietly(bool visible)
{
    // With updates off, Qt neither repaints the widget it shows nor what the
    // widget it hides uncovers.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setVisible(visible);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    quietlyShown_ = visible;
}

QRegion SurfaceWidget::differenceFrom(SurfaceWidget& other)
{
    Surface& mine = surface();
    Surface& theirs = other.surface();
    if (size() != other.size() || borderStyle_ != other.borderStyle_ || !images_.empty()
        || !other.images_.empty() || !mine.sharesCleanState(theirs))
        return rect();
    const int b = borderWidth();
    return (mine.notClean() + theirs.notClean()).translated(b, b);
}

bool SurfaceWidget::event(QEvent* event)
{
    // Showing a widget also posts a repaint of all of it (the only repaint
    // this widget ever posts), which a quiet show leaves out.
    if (event->type() == QEvent::UpdateLater && quietlyShown_) {
        quietlyShown_ = false;
        return true;
    }
    return QWidget::event(event);
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int b = borderWidth();
    const QRect inner(QPoint(b, b), innerSize());
    if (b) {
        for (const QRect& band : QRegion(rect()).subtracted(inner))
            painter.fillRect(band, QColor(100, 100, 100));
    }
    painter.setClipRect(inner & event->rect());
    // Drawing the images scales pictures, which can run out of memory: that
    // is the runtime error, as it is in a handler.
    dispatch([&] {
        painter.drawImage(inner.topLeft(), surface().image());
        painter.translate(b, b);
        images_.paint(painter);
    });
}

void SurfaceWidget::keyPressEvent(QKeyEvent* event)
{
    window_.deliverKey(*event, box_.KeyDown);
}

bool SurfaceWidget::focusNextPrevChild(bool)
{
    return false;  // Tab is a key like any other for the handler
}

}  // namespace forms
