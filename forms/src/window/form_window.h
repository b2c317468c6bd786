// The Qt side of a Form: the top-level window. It paints the back colour,
// the images it contains and what was printed; it keeps the controls in tab
// order, routes key presses (the form first when it previews them) and keeps
// the keyboard focus on a visible control across page flips.
#pragma once

#include <QFont>
#include <QStaticText>
#include <QWidget>
#include <vector>

#include "forms/controls.h"
#include "forms/settings.h"
#include "window/image_layer.h"
#include "window/picture_copies.h"

namespace forms {

class Form;
class SurfaceWidget;

class FormWindow : public QWidget {
public:
    FormWindow(Form& form, const FormSettings& settings);
    ~FormWindow() override;

    const FormSettings& settings() const { return settings_; }
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    void addControl(SurfaceWidget* control);
    void removeControl(SurfaceWidget* control);

    // Shows the window as its settings say and gives the focus to the first
    // control in tab order that is visible and can take it.
    void showForm();
    void focusFirstControl();
    // Shows or hides a control. During a handler that takes effect when the
    // handler is done, all changes together: when one surface is shown where
    // another is hidden (a page flip), only where their pixels differ is
    // repainted. The focus stays on a visible control, so that keys keep
    // arriving.
    void setControlVisible(SurfaceWidget* control, bool visible);

    // A key for the control whose handler is `target` (or for the form
    // itself): the form hears it first when it previews keys.
    void deliverKey(const QKeyEvent& event, const KeyHandler& target);

    void cls();
    void print(const QString& text);
    QStringList printedTexts() const;  // what Print wrote since Cls

    ImageLayer& images() { return images_; }
    // The copies made to draw the pictures of this form and its controls.
    PictureCopies& pictureCopies() { return pictureCopies_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyVisibilityChanges();
    // Whether `screen`, on screen, can show `coming`'s box at a page flip.
    bool canPresentInstead(SurfaceWidget& screen, SurfaceWidget& coming) const;
    void sortControls();
    void prepareForKeys();
    void prepareFont();
    bool coveredBetween(const SurfaceWidget* a, const SurfaceWidget* b) const;
    void keepOnScreen();
    void updateFocusPolicy();
    SurfaceWidget* firstFocusableControl() const;

    // Laid out once: a number printed at every key press is shaped once,
    // not at each press and each repaint.
    const QStaticText& laidOut(const QString& text);

    struct Printed {
        QPointF position;  // logical pixels, top-left of the text line
        QStaticText text;
        QRect bounds;
    };

    Form& form_;
    FormSettings settings_;
    bool keyPreview_;
    QColor backColor_;
    std::vector<SurfaceWidget*> controls_;  // in tab order
    PictureCopies pictureCopies_;  // before the images and controls that draw through it
    ImageLayer images_;
    std::vector<Printed> printed_;
    std::vector<QStaticText> recentTexts_;  // the last few texts laid out, newest last
    QPointF printPosition_;
    bool focusLost_ = false;
    bool prepared_ = false;
    bool inHandler_ = false;
    std::vector<SurfaceWidget*> visibilityChanges_;  // shown or hidden by the running handler
};

}  // namespace forms
