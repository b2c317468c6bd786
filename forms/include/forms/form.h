// A form: the top-level window that holds the controls. A viewer derives its
// Form1 from it, declares its controls as members and binds its handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "forms/controls.h"
#include "forms/settings.h"

namespace forms {

class Form {
public:
    explicit Form(const FormSettings& settings);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Erases what was printed or drawn on the form; the print position goes
    // back to the top-left corner.
    void Cls();
    // Writes a whole number at the print position, then moves to the next line.
    void Print(std::int16_t number);

    bool KeyPreview() const;
    void setKeyPreview(bool value);

    std::function<void()> Load;
    KeyHandler KeyDown;

    // The runtime's side of the form, its window; opaque here.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace forms
