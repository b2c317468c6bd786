// The controls a form holds: drawing surfaces (PictureBox), pictures placed
// on a container (Image), and control arrays of surfaces. The Qt side of each
// lives in the runtime's sources; a viewer sees only these operations.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "forms/numbers.h"
#include "forms/picture.h"
#include "forms/placement.h"
#include "forms/settings.h"
#include "forms/values.h"

namespace forms {

class Form;

// KeyCode and Shift, passed by reference as the event gives them.
using KeyHandler = std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)>;
using IndexedKeyHandler =
    std::function<void(std::int16_t& Index, std::int16_t& KeyCode, std::int16_t& Shift)>;

class PictureBox : public Placement {
public:
    PictureBox(Form& form, const PictureBoxSettings& settings);
    ~PictureBox();
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    std::int16_t Index() const { return index_; }

    // The inner size, without the border.
    Twips ScaleWidth() const;
    Twips ScaleHeight() const;

    Boolean Visible() const;
    void setVisible(Boolean value);

    // The backdrop: shown from the top-left corner at its own size, kept by Cls.
    const forms::Picture& Picture() const { return picture_; }
    void setPicture(const forms::Picture& picture);

    // Erases what was drawn at run time; the backdrop stays.
    void Cls();
    // The whole picture stretched into the rectangle, clipped to the surface.
    void PaintPicture(const forms::Picture& picture, Single left, Single top, Single width,
                      Single height);

    KeyHandler KeyDown;

    // The runtime's side of the box, the widget that shows it; opaque here.
    struct Impl;

private:
    void placed(const TwipsRect& old) override;

    Form& form_;
    std::int16_t index_;
    forms::Picture picture_;
    std::unique_ptr<Impl> impl_;  // its widget, for the box's whole life
};

// Surfaces under one name, told apart by Index, sharing one KeyDown handler.
class ControlArray {
public:
    ControlArray(Form& form, std::initializer_list<PictureBoxSettings> elements);

    PictureBox& operator()(std::int16_t index);
    const PictureBox& operator()(std::int16_t index) const;

    IndexedKeyHandler KeyDown;

private:
    std::vector<std::unique_ptr<PictureBox>> elements_;
};

class Image : public Placement {
public:
    Image(Form& container, const ImageSettings& settings);
    Image(PictureBox& container, const ImageSettings& settings);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool Stretch() const { return stretch_; }
    bool isVisible() const { return visible_; }

    const forms::Picture& Picture() const { return picture_; }
    // The control keeps its rectangle: stretched, the picture fills it;
    // otherwise the picture is shown at its own size, clipped to it.
    void setPicture(const forms::Picture& picture);

    // The container's widget, which draws the image; opaque here.
    class Host;

private:
    Image(Host& host, const ImageSettings& settings);
    void placed(const TwipsRect& old) override;

    Host& host_;
    bool visible_;
    bool stretch_;
    forms::Picture picture_;
};

}  // namespace forms
