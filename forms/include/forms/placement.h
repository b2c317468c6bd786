// Where a control is on its container, in twips: Left, Top, Width and
// Height, each set on its own. PictureBox and Image share it; each shows a
// change of place in its own way.
#pragma once

#include "forms/numbers.h"
#include "forms/units.h"

namespace forms {

struct TwipsRect {
    Twips left = 0, top = 0, width = 0, height = 0;
};

class Placement {
public:
    Twips Left() const { return rect_.left; }
    Twips Top() const { return rect_.top; }
    Twips Width() const { return rect_.width; }
    Twips Height() const { return rect_.height; }
    void setLeft(Single value) { place({value, rect_.top, rect_.width, rect_.height}); }
    void setTop(Single value) { place({rect_.left, value, rect_.width, rect_.height}); }
    void setWidth(Single value) { place({rect_.left, rect_.top, value, rect_.height}); }
    void setHeight(Single value) { place({rect_.left, rect_.top, rect_.width, value}); }

protected:
    explicit Placement(const TwipsRect& rect) : rect_(rect) {}
    ~Placement() = default;
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    const TwipsRect& rect() const { return rect_; }
    // Moves the control to `rect` and shows it there.
    void place(const TwipsRect& rect)
    {
        const TwipsRect old = rect_;
        rect_ = rect;
        placed(old);
    }
    // The control is at rect() now; it was at `old`.
    virtual void placed(const TwipsRect& old) = 0;

private:
    TwipsRect rect_;
};

}  // namespace forms
