// The Qt side of a Form: the top-level window. It paints the back colour,
// the images it contains and what was printed; it keeps the controls in tab
// order, routes key presses (the form first when it previews them) and keeps
// the keyboard focus on a visible control across page flips.
#pragma once

#include <QFont>
#include <QWidget>
#include <vector>

#include "forms/controls.h"
#include "forms/settings.h"

namespace forms {

class Form;
class SurfaceWidget;

class FormWindow : public QWidget, public Image::Host {
public:
    FormWindow(Form& form, const FormSettings& settings);
    ~FormWindow() override;

    const FormSettings& settings() const { return settings_; }
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    void addControl(SurfaceWidget* control);
    void removeControl(SurfaceWidget* control);
    const std::vector<SurfaceWidget*>& controls() const { return controls_; }

    // Shows the window as its settings say and gives the focus to the first
    // control in tab order that is visible and can take it.
    void showForm();
    void focusFirstControl();
    // Called when a control is hidden or shown, to keep keys arriving.
    void controlVisibilityChanged(SurfaceWidget* control, bool hadFocus);

    void deliverKey(std::int16_t keyCode, std::int16_t shift, const KeyHandler& controlHandler);

    void cls();
    void print(const QString& text);
    QStringList printedTexts() const;  // what Print wrote since Cls

    void imageMoved(const Image& image, Twips oldLeft, Twips oldTop, Twips oldWidth,
                    Twips oldHeight) override;
    void addImage(const Image& image) override;
    void removeImage(const Image& image) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateFocusPolicy();
    SurfaceWidget* firstFocusableControl() const;

    struct Printed {
        QPointF position;  // logical pixels, top-left of the text line
        QString text;
        QRect bounds;
    };

    Form& form_;
    FormSettings settings_;
    bool keyPreview_;
    QColor backColor_;
    std::vector<SurfaceWidget*> controls_;  // in tab order
    std::vector<const Image*> images_;
    std::vector<Printed> printed_;
    QPointF printPosition_;
    bool focusLost_ = false;
};

}  // namespace forms
