#include "surface_widget.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "form_window.h"
#include "image_paint.h"
#include "keymap.h"
#include "picture_data.h"
#include "pixels.h"

namespace forms {

SurfaceWidget::SurfaceWidget(FormWindow& window, PictureBox& box, const PictureBoxSettings& settings)
    : QWidget(&window)
    , window_(window)
    , box_(box)
    , backColor_(QColor::fromRgb(settings.BackColor.toRgb()))
    , borderStyle_(settings.BorderStyle)
    , tabIndex_(settings.TabIndex)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setTwipsGeometry(settings.Left, settings.Top, settings.Width, settings.Height);
    setVisible(settings.Visible);
    window_.addControl(this);
}

SurfaceWidget::~SurfaceWidget()
{
    window_.removeControl(this);
}

void SurfaceWidget::setTwipsGeometry(Twips left, Twips top, Twips width, Twips height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    const QSize before = innerSize();
    setGeometry(pixelRect(left, top, width, height));
    if (innerSize() != before)
        stale_ = true;
}

QSize SurfaceWidget::innerSize() const
{
    const int b = borderWidth();
    return QSize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

void SurfaceWidget::setBackdrop(const Picture& picture)
{
    backdrop_ = picture;
    backing_ = QImage();  // a new backdrop erases what was drawn
    stale_ = true;
    update();
}

const QImage& SurfaceWidget::backing()
{
    ensureBacking();
    settleClean();
    return backing_;
}

void SurfaceWidget::ensureBacking()
{
    // Built when first needed, so that a layout that sets the size, the
    // place and the backdrop one after another builds it once.
    if (stale_ || !qFuzzyCompare(backing_.devicePixelRatio(), devicePixelRatioF()))
        rebuild();
}

void SurfaceWidget::rebuild()
{
    stale_ = false;
    const qreal ratio = devicePixelRatioF();
    const QSize logical = innerSize();
    const QSize device(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    const QImage old = backing_;
    // Opaque, so that showing it is a plain copy rather than a blend.
    backing_ = QImage(device.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    backing_.setDevicePixelRatio(ratio);
    drawn_ = QRect();
    pendingClean_ = QRegion();
    paintClean(backing_.rect());
    if (!old.isNull()) {
        // What was drawn stays where it was, at the new resolution.
        QPainter painter(&backing_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, old.width() / old.devicePixelRatio(),
                                 old.height() / old.devicePixelRatio()),
                          old);
        drawn_ = backing_.rect();
    }
    update();
}

void SurfaceWidget::paintClean(const QRect& area)
{
    // The back colour and the backdrop at its own size (one picture pixel to
    // one logical pixel), redrawn rather than kept in a second image: a
    // surface costs one image, and this costs what a copy of the area would.
    const qreal ratio = backing_.devicePixelRatio();
    const PictureData* backdrop = backdrop_.data();
    QRegion uncovered(area);
    if (backdrop && backdrop->isOpaque())
        uncovered -= QRect(0, 0, int(backdrop->size().width() * ratio),
                           int(backdrop->size().height() * ratio));
    const auto toLogical = [ratio](const QRect& r) {
        return QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio);
    };
    QPainter painter(&backing_);
    for (const QRect& rect : uncovered)
        painter.fillRect(toLogical(rect), backColor_);
    if (backdrop) {
        painter.setClipRect(toLogical(area));
        if (backdrop->isOpaque())
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        backdrop->draw(painter, QRectF(QPointF(0, 0), QSizeF(backdrop->size())));
    }
}

void SurfaceWidget::settleClean(const QRect& covered)
{
    // What Cls erased is put back only now, and not where an opaque picture
    // is about to cover it: a subject that fills the surface is not drawn
    // over a freshly restored backdrop.
    const QRegion region = pendingClean_ - covered;
    pendingClean_ = QRegion();
    for (const QRect& rect : region)
        paintClean(rect);
}

void SurfaceWidget::clear()
{
    ensureBacking();
    // Only what was drawn since the last Cls goes back to the clean surface:
    // a small subject costs a small copy.
    const QRect area = drawn_ & backing_.rect();
    if (!area.isEmpty()) {
        pendingClean_ += area;
        const qreal ratio = backing_.devicePixelRatio();
        const int b = borderWidth();
        update(QRectF(area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio)
                   .translated(b, b)
                   .toAlignedRect());
    }
    drawn_ = QRect();
}

void SurfaceWidget::paintPicture(const PictureData& picture, const QRectF& target)
{
    ensureBacking();
    lastPaint_ = target;
    const qreal ratio = backing_.devicePixelRatio();
    const QRectF device(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                        target.height() * ratio);
    // The whole device pixels the picture is sure to cover (its edges may be
    // snapped half a pixel either way).
    const QRect covered = picture.isOpaque()
                              ? QRect(QPoint(int(std::ceil(device.left())) + 1, int(std::ceil(device.top())) + 1),
                                      QPoint(int(std::floor(device.right())) - 2,
                                             int(std::floor(device.bottom())) - 2))
                              : QRect();
    settleClean(covered);
    {
        QPainter painter(&backing_);
        picture.draw(painter, target);
    }
    drawn_ |= device.toAlignedRect().adjusted(-1, -1, 1, 1) & backing_.rect();
    const int b = borderWidth();
    update(target.translated(b, b).toAlignedRect().adjusted(-1, -1, 1, 1));
}

QRectF SurfaceWidget::imageRect(const Image& image) const
{
    return logicalRect(image.Left(), image.Top(), image.Width(), image.Height());
}

void SurfaceWidget::paintContents(QPainter& painter, const QRect& exposed)
{
    const int b = borderWidth();
    if (b) {
        painter.setPen(QColor(100, 100, 100));
        painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    }
    const QRect inner(b, b, innerSize().width(), innerSize().height());
    painter.setClipRect(inner & exposed);
    ensureBacking();
    settleClean();
    painter.drawImage(QPoint(b, b), backing_);
    painter.translate(b, b);
    for (const Image* image : images_)
        paintImage(painter, *image);
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintContents(painter, event->rect());
}

QImage SurfaceWidget::render()
{
    ensureBacking();
    QImage image(backing_.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(backing_.devicePixelRatio());
    QPainter painter(&image);
    painter.translate(-borderWidth(), -borderWidth());
    paintContents(painter, rect());
    return image;
}

void SurfaceWidget::imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                               Twips oldHeight)
{
    const int b = borderWidth();
    const QRectF old = logicalRect(oldLeft, oldTop, oldWidth, oldHeight);
    update((old | imageRect(image)).translated(b, b).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void SurfaceWidget::addImage(const Image& image)
{
    images_.push_back(&image);
    update();
}

void SurfaceWidget::removeImage(const Image& image)
{
    std::erase(images_, &image);
    update();
}

void SurfaceWidget::keyPressEvent(QKeyEvent* event)
{
    window_.deliverKey(virtualKey(event->key(), event->modifiers()), shiftState(event->modifiers()),
                       box_.KeyDown);
}

bool SurfaceWidget::focusNextPrevChild(bool)
{
    return false;  // Tab is a key like any other for the handler
}

}  // namespace forms
