#include "window/form_window.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "forms/form.h"
#include "window/dispatch.h"
#include "window/keymap.h"
#include "window/surface_widget.h"
#include "window/twips_to_pixels.h"
#include "window/window_name.h"

namespace forms {

FormWindow::FormWindow(Form& form, const FormSettings& settings)
    : form_(form)
    , settings_(settings)
    , keyPreview_(settings.KeyPreview)
    , backColor_(QColor::fromRgb(settings.BackColor.toRgb()))
    , images_(*this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QString::fromStdString(settings.Caption));
    if (!settings.MaxButton)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                       | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowCloseButtonHint);
    setGeometry(pixelRect(settings.Left, settings.Top, settings.Width, settings.Height));
}

FormWindow::~FormWindow() = default;

void FormWindow::addControl(SurfaceWidget* control)
{
    const auto at = std::upper_bound(controls_.begin(), controls_.end(), control,
                                     [](const SurfaceWidget* a, const SurfaceWidget* b) {
                                         return a->tabIndex() < b->tabIndex();
                                     });
    controls_.insert(at, control);
    updateFocusPolicy();
}

void FormWindow::removeControl(SurfaceWidget* control)
{
    std::erase(controls_, control);
    std::erase_if(visibilityChanges_, [control](const VisibilityChange& c) { return c.control == control; });
    updateFocusPolicy();
}

void FormWindow::updateFocusPolicy()
{
    // The form takes the focus only when none of its controls can: a click
    // on the form then leaves the keys with the control that had them.
    const bool controlCanFocus = std::any_of(controls_.begin(), controls_.end(), [](auto* c) {
        return c->focusPolicy() != Qt::NoFocus;
    });
    setFocusPolicy(controlCanFocus ? Qt::NoFocus : Qt::StrongFocus);
}

SurfaceWidget* FormWindow::firstFocusableControl() const
{
    for (SurfaceWidget* control : controls_)
        if (control->isVisibleTo(this) && control->focusPolicy() != Qt::NoFocus)
            return control;
    return nullptr;
}

void FormWindow::showForm()
{
    writeWindowName(*this);  // before the window is shown, where tools look for it
    // The first widget shown makes Qt start its accessibility bridge, which
    // waits for a connection to the session bus. Shown with the window, a
    // control is shown before the window is mapped, and the window waits
    // too; shown after it, the window is on the screen first.
    QList<QWidget*> controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(this)) {
            controls << child;
            child->hide();
        }
    if (settings_.WindowState == WindowStates::Maximized) {
        // Without a window manager the maximized state alone changes nothing:
        // the geometry is what fills the screen there. Asked once: what the
        // window manager grants stands, for a compositor may never grant it
        // (a tiling one), and asking again on every answer never ends.
        if (QScreen* s = screen())
            setGeometry(s->availableGeometry());
        showMaximized();
    } else {
        keepOnScreen();
        show();
    }
    for (QWidget* control : controls)
        control->show();
    // Without a window manager no window gets the keyboard by itself.
    activateWindow();
    raise();
    focusFirstControl();
}

void FormWindow::keepOnScreen()
{
    // A layout position made for a larger screen (or a smaller scale) can put
    // part of the window off this one: move it on, as far as it fits.
    QScreen* s = screen();
    if (!s)
        return;
    const QRect room = s->availableGeometry();
    QRect placed = geometry();
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
    if (placed != geometry())
        move(placed.topLeft());
}

void FormWindow::focusFirstControl()
{
    if (SurfaceWidget* control = firstFocusableControl()) {
        control->setFocus(Qt::OtherFocusReason);
        focusLost_ = false;
    }
}

void FormWindow::controlVisibilityChanged(SurfaceWidget* control, bool hadFocus)
{
    // Qt moves the focus off a hidden widget, and when nothing else is
    // visible at that moment it never brings it back: a page flip hides the
    // focused surface before it shows the other. Give the focus to the first
    // visible control now, or as soon as one is shown.
    if (!control->isVisibleTo(this) && hadFocus)
        focusLost_ = true;
    if (focusLost_)
        focusFirstControl();
}

void FormWindow::setControlVisible(SurfaceWidget* control, bool visible)
{
    const bool wasVisible = control->isVisibleTo(this);
    if (visible == wasVisible)
        return;
    if (!isVisible()) {
        control->setVisible(visible);  // nothing on screen yet
        return;
    }
    if (visibilityChanges_.empty())
        QMetaObject::invokeMethod(this, [this] { repaintVisibilityChanges(); }, Qt::QueuedConnection);
    if (std::none_of(visibilityChanges_.begin(), visibilityChanges_.end(),
                     [control](const VisibilityChange& c) { return c.control == control; }))
        visibilityChanges_.push_back({control, wasVisible});
    control->setVisibleQuietly(visible);
}

void FormWindow::repaintVisibilityChanges()
{
    std::vector<VisibilityChange> changes;
    changes.swap(visibilityChanges_);
    std::vector<SurfaceWidget*> shown, hidden;
    for (const VisibilityChange& change : changes) {
        const bool visible = change.control->isVisibleTo(this);
        if (visible != change.wasVisible)
            (visible ? shown : hidden).push_back(change.control);
        else if (visible)
            change.control->update();  // hidden and shown again: drawn on meanwhile, unseen
    }
    for (SurfaceWidget* control : shown) {
        // Shown where another was hidden, with nothing between the two: the
        // screen changes only where their pixels differ.
        const auto other = std::find_if(hidden.begin(), hidden.end(), [&](const SurfaceWidget* h) {
            return h->geometry() == control->geometry() && !coveredBetween(h, control);
        });
        if (other != hidden.end()) {
            control->update(control->differenceFrom(**other));
            hidden.erase(other);
        } else {
            control->update();
        }
    }
    for (SurfaceWidget* control : hidden)
        update(control->geometry());  // what it covered shows again
}

bool FormWindow::coveredBetween(const SurfaceWidget* a, const SurfaceWidget* b) const
{
    // Children are in stacking order, the bottom one first.
    const QObjectList& stack = children();
    const auto first = std::min(stack.indexOf(a), stack.indexOf(b));
    const auto last = std::max(stack.indexOf(a), stack.indexOf(b));
    for (auto i = first + 1; i < last; ++i) {
        const auto* widget = qobject_cast<const QWidget*>(stack[i]);
        if (widget && widget->isVisibleTo(this) && widget->geometry().intersects(a->geometry()))
            return true;
    }
    return false;
}

void FormWindow::deliverKey(const QKeyEvent& event, const KeyHandler& target)
{
    std::int16_t keyCode = virtualKey(event.key(), event.modifiers());
    std::int16_t shift = shiftState(event.modifiers());
    if (keyPreview_ && form_.KeyDown && &target != &form_.KeyDown)
        dispatch([&] { form_.KeyDown(keyCode, shift); });
    if (target)
        dispatch([&] { target(keyCode, shift); });
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // A key reaches the form itself when no widget has the focus. It belongs
    // to the first control that can take the focus; the form hears it only
    // when there is none (its preview is the control's business).
    if (SurfaceWidget* control = firstFocusableControl()) {
        control->setFocus(Qt::OtherFocusReason);
        focusLost_ = false;
        QCoreApplication::sendEvent(control, event);
        return;
    }
    deliverKey(*event, form_.KeyDown);
}

void FormWindow::cls()
{
    for (const Printed& item : printed_)
        update(item.bounds);
    printed_.clear();
    printPosition_ = QPointF();
}

void FormWindow::print(const QString& text)
{
    const QFontMetricsF metrics(font());
    const QRectF bounds(printPosition_, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    printed_.push_back({printPosition_, text, bounds.toAlignedRect().adjusted(-1, -1, 1, 1)});
    update(printed_.back().bounds);
    printPosition_ = QPointF(0, printPosition_.y() + metrics.height());
}

QStringList FormWindow::printedTexts() const
{
    QStringList texts;
    for (const Printed& item : printed_)
        texts << item.text;
    return texts;
}

void FormWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), backColor_);
    // Drawing the images scales pictures, which can run out of memory: that
    // is the runtime error, as it is in a handler.
    dispatch([&] { images_.paint(painter); });
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font());
    for (const Printed& item : printed_)
        if (event->rect().intersects(item.bounds))
            painter.drawText(item.position + QPointF(0, metrics.ascent()), item.text);
}

}  // namespace forms
