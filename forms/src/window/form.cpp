#include "forms/form.h"

#include <QString>

#include "window/form_window.h"

namespace forms {

Form::Form(const FormSettings& settings) : window_(std::make_unique<FormWindow>(*this, settings)) {}

Form::~Form() = default;

void Form::Cls() { window_->cls(); }

void Form::Print(std::int16_t number)
{
    // A number is printed with a leading space where a minus sign would
    // stand, and a trailing space.
    const QString sign = number < 0 ? QString() : QStringLiteral(" ");
    window_->print(sign + QString::number(number) + QStringLiteral(" "));
}

bool Form::KeyPreview() const { return window_->keyPreview(); }
void Form::setKeyPreview(bool value) { window_->setKeyPreview(value); }

}  // namespace forms
