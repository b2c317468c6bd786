// PictureBox, ControlArray and Image: the operations a viewer calls, each
// passed on to the widget that shows the control.
#include "forms/controls.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "core/translation.h"
#include "forms/error.h"
#include "forms/form.h"
#include "pictures/picture_data.h"
#include "pictures/picture_load.h"
#include "window/form_window.h"
#include "window/surface_widget.h"
#include "window/twips_to_pixels.h"

namespace forms {

PictureBox::PictureBox(Form& form, const PictureBoxSettings& settings)
    : form_(form)
    , index_(settings.Index)
    , left_(settings.Left)
    , top_(settings.Top)
    , width_(settings.Width)
    , height_(settings.Height)
    , widget_(new SurfaceWidget(form.window(), *this, settings))
{
    place(left_, top_, width_, height_);
}

PictureBox::~PictureBox()
{
    delete widget_;
}

void PictureBox::setLeft(Single value) { place(value, top_, width_, height_); }
void PictureBox::setTop(Single value) { place(left_, value, width_, height_); }
void PictureBox::setWidth(Single value) { place(left_, top_, value, height_); }
void PictureBox::setHeight(Single value) { place(left_, top_, width_, value); }

void PictureBox::place(Twips left, Twips top, Twips width, Twips height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    widget_->setGeometry(pixelRect(left, top, width, height));
}

Twips PictureBox::ScaleWidth() const { return float(widget_->innerSize().width()) * twipsPerPixel; }
Twips PictureBox::ScaleHeight() const { return float(widget_->innerSize().height()) * twipsPerPixel; }

Boolean PictureBox::Visible() const
{
    return toBoolean(widget_->isVisibleTo(&form_.window()));
}

void PictureBox::setVisible(Boolean value)
{
    const bool hadFocus = form_.window().focusWidget() == widget_;
    form_.window().setControlVisible(widget_, isTrue(value));
    form_.window().controlVisibilityChanged(widget_, hadFocus);
}

void PictureBox::setPicture(const forms::Picture& picture)
{
    picture_ = picture;
    // The backdrop shows at its own size: of a picture that keeps only its
    // halves, its corner, as large as any screen or this surface, is read
    // again at full resolution once, and every surface that shows it shares it.
    const PictureData* backdrop = picture_.data();
    if (backdrop && backdrop->keepsOnlyHalves()) {
        if (backdrop->corner().isEmpty()) {
            QSize corner = widget_->innerSize();
            for (const QScreen* screen : QGuiApplication::screens())
                corner = corner.expandedTo(screen->size());
            backdrop->keepCorner(loadPictureCorner(picture_.source(), corner));
        }
        backdrop = backdrop->corner().data();
    }
    widget_->surface().setBackdrop(backdrop);
    widget_->showChanges();
}

void PictureBox::Cls()
{
    widget_->surface().cls();
    widget_->showChanges();
}

void PictureBox::PaintPicture(const forms::Picture& picture, Single left, Single top, Single width,
                              Single height)
{
    if (!picture.data())
        raise(ErrorCode::NotAPicture, translatedText(QT_TRANSLATE_NOOP("forms", "PaintPicture was given no picture")));
    widget_->surface().paintPicture(*picture.data(), logicalRect(left, top, width, height));
    widget_->showChanges();
}

ControlArray::ControlArray(Form& form, std::initializer_list<PictureBoxSettings> elements)
{
    for (const PictureBoxSettings& settings : elements) {
        auto& element = elements_.emplace_back(std::make_unique<PictureBox>(form, settings));
        PictureBox* box = element.get();
        box->KeyDown = [this, box](std::int16_t& KeyCode, std::int16_t& Shift) {
            std::int16_t index = box->Index();
            if (KeyDown)
                KeyDown(index, KeyCode, Shift);
        };
    }
}

PictureBox& ControlArray::operator()(std::int16_t index)
{
    for (auto& element : elements_)
        if (element->Index() == index)
            return *element;
    raise(ErrorCode::InvalidOperation,
          translatedText(QT_TRANSLATE_NOOP("forms", "no control array element %1"), index));
}

const PictureBox& ControlArray::operator()(std::int16_t index) const
{
    return const_cast<ControlArray&>(*this)(index);
}

Image::Image(Form& container, const ImageSettings& settings)
    : Image(container.window().images(), settings)
{
}

Image::Image(PictureBox& container, const ImageSettings& settings)
    : Image(container.widget().images(), settings)
{
}

Image::Image(Host& host, const ImageSettings& settings)
    : host_(host)
    , left_(settings.Left)
    , top_(settings.Top)
    , width_(settings.Width)
    , height_(settings.Height)
    , visible_(settings.Visible)
    , stretch_(settings.Stretch)
{
    host_.addImage(*this);
}

Image::~Image()
{
    host_.removeImage(*this);
}

void Image::setLeft(Single value) { place(value, top_, width_, height_); }
void Image::setTop(Single value) { place(left_, value, width_, height_); }
void Image::setWidth(Single value) { place(left_, top_, value, height_); }
void Image::setHeight(Single value) { place(left_, top_, width_, value); }

void Image::place(Twips left, Twips top, Twips width, Twips height)
{
    const Twips oldLeft = left_, oldTop = top_, oldWidth = width_, oldHeight = height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    host_.imageMoved(*this, oldLeft, oldTop, oldWidth, oldHeight);
}

void Image::setPicture(const forms::Picture& picture)
{
    // The control keeps its rectangle; an unstretched picture is clipped to
    // it, so a large picture never spills over the rest of its container.
    picture_ = picture;
    place(left_, top_, width_, height_);  // the container shows the new picture
}

}  // namespace forms
