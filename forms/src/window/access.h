// The Qt side of a Form and of a PictureBox, which the public headers keep
// opaque: a form's window and the widget that shows a box. The runtime's own
// files, its tests and its benchmarks reach them through here, a pointer hop
// away, as the public ones did.
#pragma once

#include "forms/controls.h"
#include "forms/form.h"
#include "window/form_window.h"
#include "window/surface_widget.h"

namespace forms {

struct Form::Impl {
    Impl(Form& form, const FormSettings& settings) : window(form, settings) {}
    // A member of Form, so it may look at the form's own Impl.
    static Impl& of(const Form& form) { return *form.impl_; }

    FormWindow window;
};

struct PictureBox::Impl {
    Impl(FormWindow& window, PictureBox& box, const PictureBoxSettings& settings)
        : widget(window, box, settings)
    {
    }
    static Impl& of(const PictureBox& box) { return *box.impl_; }

    SurfaceWidget widget;  // a child of the form's window
};

inline FormWindow& formWindow(Form& form) { return Form::Impl::of(form).window; }
inline const FormWindow& formWindow(const Form& form) { return Form::Impl::of(form).window; }
inline SurfaceWidget& surfaceWidget(PictureBox& box) { return PictureBox::Impl::of(box).widget; }
inline const SurfaceWidget& surfaceWidget(const PictureBox& box)
{
    return PictureBox::Impl::of(box).widget;
}

}  // namespace forms
