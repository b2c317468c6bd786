// The widget of a PictureBox, for the box's whole life: its border, its
// Surface and the Images on it. Painting only copies what the surface holds;
// a key goes to the form, which routes it. At a page flip the widget on
// screen shows the surface of the box shown in its place (see present).
#pragma once

#include <QSize>
#include <QWidget>

#include "forms/controls.h"
#include "window/image_layer.h"
#include "window/surface.h"

namespace forms {

class FormWindow;

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(FormWindow& window, PictureBox& box, const PictureBoxSettings& settings);
    ~SurfaceWidget() override;

    int tabIndex() const { return tabIndex_; }
    // The box's Visible setting. During a handler it can differ from the
    // widget's own visibility, which follows when the handler is done.
    bool isShown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    const PictureBox& box() const { return box_; }
    int borderWidth() const { return borderStyle_ == BorderStyles::FixedSingle ? 1 : 0; }
    QSize innerSize() const;  // logical pixels

    // The surface, at the widget's inner size and the screen's pixel ratio.
    Surface& surface();
    ImageLayer& images() { return images_; }
    // Repaints `changed` (the surface's logical pixels) on the widget that
    // shows this surface; nothing when none does.
    void showChanges(const QRegion& changed);

    // The widget whose surface this one shows and whose box hears its keys:
    // itself, or after a page flip the hidden widget of the box shown on its
    // rectangle. And the visible widget that shows this one's surface, if any.
    SurfaceWidget& presented() { return *presented_; }
    SurfaceWidget* presenter() { return presenter_; }
    // Shows `other`'s surface (its own again, or a hidden widget's) from now
    // on. Showing or hiding the widget makes it show its own again.
    void present(SurfaceWidget& other);
    void setVisible(bool visible) override;

    // Where this widget's pixels may differ from `other`'s own surface, in
    // its own coordinates, when the two can be told apart that cheaply (the
    // same size, border, back colour and backdrop, and no Images on either);
    // else its whole rectangle. At vantage's page flips on the demo that is
    // what xbench counts sent a press: 12 810 pixels of the 396 481 a
    // 761 x 521 surface has.
    QRegion differenceFrom(SurfaceWidget& other);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // No focus is drawn: taking or losing it repaints nothing.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
    bool focusNextPrevChild(bool next) override;

private:
    FormWindow& window_;
    PictureBox& box_;
    BorderStyles borderStyle_;
    int tabIndex_;
    bool shown_;
    Surface surface_;
    ImageLayer images_;
    SurfaceWidget* presented_ = this;
    SurfaceWidget* presenter_ = nullptr;
};

}  // namespace forms
