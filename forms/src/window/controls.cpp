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
#include "window/access.h"
#include "window/twips_to_pixels.h"

namespace forms {

PictureBox::PictureBox(Form& form, const PictureBoxSettings& settings)
    : Placement({settings.Left, settings.Top, settings.Width, settings.Height})
    , form_(form)
    , index_(settings.Index)
    , impl_(std::make_unique<Impl>(formWindow(form), *this, settings))
{
    placed(rect());
}

PictureBox::~PictureBox() = default;

void PictureBox::placed(const TwipsRect&)
{
    surfaceWidget(*this).setGeometry(pixelRect(Left(), Top(), Width(), Height()));
}

Twips PictureBox::ScaleWidth() const
{
    return float(surfaceWidget(*this).innerSize().width()) * twipsPerPixel;
}
Twips PictureBox::ScaleHeight() const
{
    return float(surfaceWidget(*this).innerSize().height()) * twipsPerPixel;
}

Boolean PictureBox::Visible() const
{
    return toBoolean(surfaceWidget(*this).isShown());
}

void PictureBox::setVisible(Boolean value)
{
    formWindow(form_).setControlVisible(&surfaceWidget(*this), isTrue(value));
}

void PictureBox::setPicture(const forms::Picture& picture)
{
    picture_ = picture;
    // The backdrop shows at its own size: of a picture kept reduced, its
    // corner, as large as any screen or this surface, is read
    // again at full resolution once, and every surface that shows it shares it.
    SurfaceWidget& widget = surfaceWidget(*this);
    QSize corner = widget.innerSize();
    for (const QScreen* screen : QGuiApplication::screens())
        corner = corner.expandedTo(screen->size());
    const PictureData* backdrop = formWindow(form_).pictureCopies().backdropOf(picture_, corner);
    widget.surface().setBackdrop(backdrop);
    widget.update();
}

void PictureBox::Cls()
{
    SurfaceWidget& widget = surfaceWidget(*this);
    widget.showChanges(widget.surface().cls());
}

void PictureBox::PaintPicture(const forms::Picture& picture, Single left, Single top, Single width,
                              Single height)
{
    if (!picture.data())
        raise(ErrorCode::NotAPicture, translatedText(QT_TRANSLATE_NOOP("forms", "PaintPicture was given no picture")));
    SurfaceWidget& widget = surfaceWidget(*this);
    widget.showChanges(widget.surface().paintPicture(*picture.data(), logicalRect(left, top, width, height)));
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
    : Image(formWindow(container).images(), settings)
{
}

Image::Image(PictureBox& container, const ImageSettings& settings)
    : Image(surfaceWidget(container).images(), settings)
{
}

Image::Image(Host& host, const ImageSettings& settings)
    : Placement({settings.Left, settings.Top, settings.Width, settings.Height})
    , host_(host)
    , visible_(settings.Visible)
    , stretch_(settings.Stretch)
{
    host_.addImage(*this);
}

Image::~Image()
{
    host_.removeImage(*this);
}

void Image::placed(const TwipsRect& old)
{
    host_.imageMoved(*this, old.left, old.top, old.width, old.height);
}

void Image::setPicture(const forms::Picture& picture)
{
    // The control keeps its rectangle; an unstretched picture is clipped to
    // it, so a large picture never spills over the rest of its container.
    picture_ = picture;
    place(rect());  // the container shows the new picture
}

}  // namespace forms
