// System colours: this desktop gives each a fixed value, so that a layout
// looks the same everywhere.
#include "forms/units.h"

namespace forms {

namespace {

std::uint32_t systemColor(std::uint32_t index)
{
    switch (index) {
    case SystemColor::ActiveBorder: return 0xb4b4b4;
    case SystemColor::InactiveBorder: return 0xf4f7fc;
    case SystemColor::WindowBackground: return 0xffffff;
    case SystemColor::WindowText: return 0x000000;
    case SystemColor::ButtonFace:
    default: return 0xf0f0f0;
    }
}

}  // namespace

std::uint32_t Color::toRgb() const
{
    return isSystem_ ? systemColor(value_) : value_;
}

}  // namespace forms
