// The widget that shows a PictureBox: its border, its Surface and the Images
// on it. Painting only copies what the surface holds; a key goes to the
// form, which routes it.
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
    // Repaints `changed` (the surface's logical pixels); nothing while hidden.
    void showChanges(const QRegion& changed);

    // Shows or hides the widget without Qt marking all of it for repainting:
    // the form repaints what really changed (see FormWindow::setControlVisible).
    void setVisibleQuietly(bool visible);
    // Where this widget's pixels may differ from `other`'s, in its own
    // coordinates, when the two can be told apart that cheaply (the same
    // size, border, back colour and backdrop, and no Images on either);
    // else its whole rectangle.
    QRegion differenceFrom(SurfaceWidget& other);

protected:
    bool event(QEvent* event) override;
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
    bool quietlyShown_ = false;
};

}  // namespace forms
