/*
 * Puts one box's surface on the screen and passes keys to the box it belongs to. Two pointers tie
 * widgets together: presented_ leads to the widget whose surface is shown, presenter_ leads back
 * to the widget showing it, and present changes both so that they agree. Painting and keys follow
 * presented_, repaint requests follow presenter_, so drawing into a hidden box reaches the widget
 * standing in for it.
 */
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
    , surface_(QColor::fromRgb(settings.BackColor.toRgb()), window.pictureCopies())
    , images_(*this, window.pictureCopies(), QPoint(borderWidth(), borderWidth()))
{
    // Qt then erases nothing beforehand, so paintEvent has to fill the border and the inside
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setVisible(settings.Visible);
    window_.addControl(this);
}

SurfaceWidget::~SurfaceWidget()
{
    // A widget still showing this surface goes back to its own first; its presented_ would
    // otherwise point to a destroyed widget.
    if (presenter_ && presenter_ != this)
        presenter_->present(*presenter_);
    present(*this);
    window_.removeControl(this);
}

QSize SurfaceWidget::innerSize() const
{
    const int b = borderWidth();
    return QSize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

Surface& SurfaceWidget::surface()
{
    // Size and ratio are handed over at each access, so a resize or a move to another screen needs
    // no handler of its own.
    surface_.setSize(innerSize(), devicePixelRatioF());
    return surface_;
}

void SurfaceWidget::showChanges(const QRegion& changed)
{
    // A surface no widget shows is repainted when one shows it, where it
    // differs from what was on screen (see differenceFrom).
    if (presenter_ && !changed.isEmpty())
        presenter_->update(changed.translated(borderWidth(), borderWidth()));
}

void SurfaceWidget::present(SurfaceWidget& other)
{
    // Another widget may have taken that surface over since, and its link must stay.
    if (presented_->presenter_ == this)
        presented_->presenter_ = nullptr;
    presented_ = &other;
    other.presenter_ = this;
}

void SurfaceWidget::setVisible(bool visible)
{
    if (presenter_ && presenter_ != this)
        presenter_->present(*presenter_);
    QWidget::setVisible(visible);
    present(*this);
    if (!visible)
        presenter_ = nullptr;
}

QRegion SurfaceWidget::differenceFrom(SurfaceWidget& other)
{
    Surface& mine = presented_->surface();
    Surface& theirs = other.surface();
    // Images are painted over the surface by the widget, so comparing surfaces cannot tell where
    // they differ.
    if (size() != other.size() || borderStyle_ != other.borderStyle_ || !images_.empty()
        || !other.images_.empty() || !mine.sharesCleanState(theirs))
        return rect();
    const int b = borderWidth();
    return (mine.notClean() + theirs.notClean()).translated(b, b);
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
    dispatchWhilePainting([&] {
        painter.drawImage(inner.topLeft(), presented_->surface().image());
        painter.translate(b, b);
        images_.paint(painter);
    });
}

void SurfaceWidget::keyPressEvent(QKeyEvent* event)
{
    // After a flip the focus stays on this widget, but the handler is that of the box whose
    // surface it shows.
    window_.deliverKey(*event, presented_->box_.KeyDown);
}

bool SurfaceWidget::focusNextPrevChild(bool)
{
    return false;  // Tab is a key like any other for the handler
}

}  // namespace forms
