// Qt key events to the desktop's virtual-key codes and modifier state.
#pragma once

#include <QKeyEvent>
#include <cstdint>

namespace forms {

std::int16_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
std::int16_t shiftState(Qt::KeyboardModifiers modifiers);

}  // namespace forms
