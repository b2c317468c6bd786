#include "window/form_window.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "core/translation.h"
#include "desktop/window_system.h"
#include "forms/error.h"
#include "forms/form.h"
#include "pictures/picture_data.h"
#include "window/access.h"
#include "window/dispatch.h"
#include "window/keymap.h"
#include "window/surface_widget.h"
#include "window/twips_to_pixels.h"

namespace forms {

FormWindow::FormWindow(Form& form, const FormSettings& settings)
    : form_(form)
    , settings_(settings)
    , keyPreview_(settings.KeyPreview)
    , backColor_(QColor::fromRgb(settings.BackColor.toRgb()))
    , images_(*this, pictureCopies_)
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

FormWindow::~FormWindow()
{
    // A control is a member of its form's viewer and goes before the form;
    // one left here would be deleted by Qt as well.
    Q_ASSERT(controls_.empty());
}

void FormWindow::addControl(SurfaceWidget* control)
{
    controls_.push_back(control);
    sortControls();
    updateFocusPolicy();
}

void FormWindow::removeControl(SurfaceWidget* control)
{
    std::erase(controls_, control);
    std::erase(visibilityChanges_, control);
    updateFocusPolicy();
}

void FormWindow::sortControls()
{
    std::stable_sort(controls_.begin(), controls_.end(), [](const SurfaceWidget* a, const SurfaceWidget* b) {
        return a->tabIndex() < b->tabIndex();
    });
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
    // The widget that shows its box: after a page flip, another's.
    for (SurfaceWidget* control : controls_)
        if (control->isShown() && control->focusPolicy() != Qt::NoFocus)
            return control->presenter() ? control->presenter() : control;
    return nullptr;
}

void FormWindow::showForm()
{
    writeWindowName(*this);  // before the window is shown, where tools look for it
    endWhenDestroyedByOthers(*this);
    requireWindowPixels(*this, [](QSize size) {
        dispatch([size] {
            forms::raise(ErrorCode::OutOfMemory,
                         translatedText(QT_TRANSLATE_NOOP("forms", "the window's pixels")) + ": " + pixelsNeeded(size));
        });
    });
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
        // The geometry a maximized window is mapped with is where a restore
        // takes it back to: the layout's normal place and size. Without a
        // window manager the maximized state alone changes nothing, and the
        // geometry is what fills the screen. Asked once: what the window
        // manager grants stands, for a compositor may never grant it (a
        // tiling one), and asking again on every answer never ends.
        keepOnScreen();
        if (!windowManagerRuns())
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
    SurfaceWidget* control = firstFocusableControl();
    // Qt moves the focus off a hidden widget, and when nothing else is
    // visible at that moment it never brings it back: the first control
    // shown later takes it.
    focusLost_ = !control;
    if (control && focusWidget() != control)
        control->setFocus(Qt::OtherFocusReason);
}

void FormWindow::setControlVisible(SurfaceWidget* control, bool visible)
{
    if (control->isShown() == visible)
        return;
    control->setShown(visible);
    if (!isVisible()) {
        control->setVisible(visible);  // nothing on screen yet
        return;
    }
    if (std::find(visibilityChanges_.begin(), visibilityChanges_.end(), control) == visibilityChanges_.end())
        visibilityChanges_.push_back(control);
    if (!inHandler_)
        applyVisibilityChanges();
}

void FormWindow::applyVisibilityChanges()
{
    if (visibilityChanges_.empty() && !focusLost_)
        return;  // a handler that showed and hid nothing
    std::vector<SurfaceWidget*> changed;
    changed.swap(visibilityChanges_);

    // A page flip: the widget on screen that shows a box being hidden shows
    // instead a box being shown on its rectangle, and is repainted where the
    // two surfaces differ. Showing one widget and hiding the other would cost
    // Qt a round trip to the display server each (it asks where the pointer
    // is): in xbench, vantage at 761 x 521 took 0.53 ms from key to frame
    // that way against 0.36 ms this way.
    for (SurfaceWidget*& going : changed) {
        SurfaceWidget* screen = going ? going->presenter() : nullptr;
        if (!screen || going->isShown())
            continue;
        for (SurfaceWidget*& coming : changed)
            if (coming && canPresentInstead(*screen, *coming)) {
                const QRegion difference = screen->differenceFrom(*coming);
                screen->present(*coming);
                screen->update(difference);
                going = coming = nullptr;
                break;
            }
    }
    std::erase(changed, nullptr);

    // Anything else: each widget shows its own box, visible as the box is.
    for (std::size_t i = 0; i < changed.size(); ++i) {
        SurfaceWidget* control = changed[i];
        SurfaceWidget& shown = control->presented();
        SurfaceWidget* presenter = control->presenter();
        for (SurfaceWidget* other : {&shown, presenter})
            if (other && other != control && std::find(changed.begin(), changed.end(), other) == changed.end())
                changed.push_back(other);
        if (presenter && presenter != control) {
            presenter->present(*presenter);
            presenter->update();
        } else if (&shown != control) {
            control->present(*control);
            control->update();
        }
    }
    // Shown first and given the keys before the others are hidden: Qt then
    // has no focus to move off a hidden widget. Qt repaints what they show
    // and uncover, in one frame once the handler is done.
    for (SurfaceWidget* control : changed)
        if (control->isShown() && !control->isVisibleTo(this))
            control->setVisible(true);
    const auto focused = std::find(changed.begin(), changed.end(), focusWidget());
    if (focusLost_ || (focused != changed.end() && !(*focused)->isShown()))
        focusFirstControl();  // the one that had them if still shown, else the first in tab order
    for (SurfaceWidget* control : changed)
        if (!control->isShown() && control->isVisibleTo(this))
            control->setVisible(false);
}

bool FormWindow::canPresentInstead(SurfaceWidget& screen, SurfaceWidget& coming) const
{
    // A box being shown that nothing shows yet, on the same rectangle with
    // nothing in between, and no Images on either (each Image draws on the
    // widget of its own box).
    return coming.isShown() && !coming.presenter() && (&coming == &screen || !coming.isVisibleTo(this))
           && coming.geometry() == screen.geometry() && coming.borderWidth() == screen.borderWidth()
           && coming.images().empty() && screen.images().empty() && !coveredBetween(&screen, &coming);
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
    // What the handlers show and hide takes effect once they are done.
    struct HandlerRunning {
        FormWindow& window;
        explicit HandlerRunning(FormWindow& w) : window(w) { window.inHandler_ = true; }
        ~HandlerRunning()
        {
            window.inHandler_ = false;
            window.applyVisibilityChanges();
        }
    };
    {
        const HandlerRunning running(*this);
        if (keyPreview_ && form_.KeyDown && &target != &form_.KeyDown)
            dispatch([&] { form_.KeyDown(keyCode, shift); });
        if (target)
            dispatch([&] { target(keyCode, shift); });
    }
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // A key reaches the form itself when no widget has the focus. It belongs
    // to the first control that can take the focus; the form hears it only
    // when there is none (its preview is the control's business).
    if (SurfaceWidget* control = firstFocusableControl()) {
        control->setFocus(Qt::OtherFocusReason);
        focusLost_ = false;
        deliverKey(*event, control->presented().box().KeyDown);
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

const QStaticText& FormWindow::laidOut(const QString& text)
{
    const auto found = std::find_if(recentTexts_.begin(), recentTexts_.end(),
                                    [&](const QStaticText& t) { return t.text() == text; });
    if (found != recentTexts_.end()) {
        std::rotate(found, found + 1, recentTexts_.end());
        return recentTexts_.back();
    }
    constexpr std::size_t kept = 8;
    if (recentTexts_.size() == kept)
        recentTexts_.erase(recentTexts_.begin());
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font());
    recentTexts_.push_back(std::move(laid));
    return recentTexts_.back();
}

void FormWindow::print(const QString& text)
{
    const QStaticText& laid = laidOut(text);
    const qreal lineHeight = QFontMetricsF(font()).height();
    const QRectF bounds(printPosition_, QSizeF(laid.size().width(), lineHeight));
    printed_.push_back({printPosition_, laid, bounds.toAlignedRect().adjusted(-1, -1, 1, 1)});
    update(printed_.back().bounds);
    printPosition_ = QPointF(0, printPosition_.y() + lineHeight);
}

QStringList FormWindow::printedTexts() const
{
    QStringList texts;
    for (const Printed& item : printed_)
        texts << item.text.text();
    return texts;
}

void FormWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        recentTexts_.clear();  // laid out in the old font
    QWidget::changeEvent(event);
}

void FormWindow::prepareFont()
{
    // The first text printed would load the font and draw its glyphs; the
    // figures and signs of printed numbers are drawn once now, off screen,
    // which leaves them in the glyph cache that every window shares.
    QImage scratch(1, 1, QImage::Format_RGB32);
    scratch.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&scratch);
    painter.setFont(font());
    painter.drawText(QPointF(0, QFontMetricsF(font()).ascent()), QStringLiteral("-0123456789.E+ "));
}

void FormWindow::prepareForKeys()
{
    // The first key press would otherwise build the surfaces' pixels (a
    // fresh large image's first touch costs milliseconds) and make the
    // smaller and filtered copies of the pictures: a stutter a person sees.
    dispatch([&] {
        prepareFont();
        QSize largest(0, 0);
        for (SurfaceWidget* control : controls_)
            largest = largest.expandedTo(control->surface().image().size());
        images_.prepare(largest);
        for (SurfaceWidget* control : controls_)
            control->images().prepare(largest);
    });
}

void FormWindow::paintEvent(QPaintEvent* event)
{
    // Once the first frame is on its way to the screen, so that preparing
    // does not delay it.
    if (!prepared_) {
        prepared_ = true;
        QTimer::singleShot(0, this, [this] { prepareForKeys(); });
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), backColor_);
    // Drawing the images scales pictures, which can run out of memory: that
    // is the runtime error, as it is in a handler.
    dispatchWhilePainting([&] { images_.paint(painter); });
    painter.setPen(Qt::black);
    for (const Printed& item : printed_)
        if (event->rect().intersects(item.bounds))
            painter.drawStaticText(item.position, item.text);
}

}  // namespace forms
