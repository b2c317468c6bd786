#include "forms/form.h"

#include <QString>

#include "window/access.h"

namespace forms {

Form::Form(const FormSettings& settings) : impl_(std::make_unique<Impl>(*this, settings)) {}

Form::~Form() = default;

void Form::Cls() { formWindow(*this).cls(); }

void Form::Print(std::int16_t number)
{
    // A number is printed with a leading space where a minus sign would
    // stand, and a trailing space.
    const QString sign = number < 0 ? QString() : QStringLiteral(" ");
    formWindow(*this).print(sign + QString::number(number) + QStringLiteral(" "));
}

bool Form::KeyPreview() const { return formWindow(*this).keyPreview(); }
void Form::setKeyPreview(bool value) { formWindow(*this).setKeyPreview(value); }

}  // namespace forms
