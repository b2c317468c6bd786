/*
 * Checks the two translations from Qt's keyboard values to the numbers forms use: keys to virtual
 * key codes, and modifiers to a bit mask. Both are called directly, with no window or event.
 */
#include <gtest/gtest.h>

#include "window/keymap.h"

using namespace forms;

TEST(KeyMap, QtKeysBecomeVirtualKeyCodes)
{
    // Modifiers can change the code: 5 on the keypad is 101 rather than 53, and a shifted
    // exclamation mark gives 49, the code of the 1 key. Keypad Up stays 38, and an unknown key
    // gives 0.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::int16_t code;
    } rows[] = {
        {Qt::Key_Left, {}, 37},       {Qt::Key_Up, {}, 38},          {Qt::Key_Right, {}, 39},
        {Qt::Key_Down, {}, 40},       {Qt::Key_A, {}, 65},           {Qt::Key_Z, {}, 90},
        {Qt::Key_0, {}, 48},          {Qt::Key_9, {}, 57},           {Qt::Key_Shift, {}, 16},
        {Qt::Key_Control, {}, 17},    {Qt::Key_Alt, {}, 18},         {Qt::Key_Return, {}, 13},
        {Qt::Key_Escape, {}, 27},     {Qt::Key_Space, {}, 32},       {Qt::Key_Tab, {}, 9},
        {Qt::Key_F1, {}, 112},        {Qt::Key_F12, {}, 123},        {Qt::Key_Delete, {}, 46},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},                     {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_Up, Qt::KeypadModifier, 38},                        {Qt::Key_unknown, {}, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(virtualKey(row.key, row.modifiers), row.code) << std::hex << row.key;
}

TEST(KeyMap, ModifiersBecomeTheShiftState)
{
    EXPECT_EQ(shiftState({}), 0);
    EXPECT_EQ(shiftState(Qt::ShiftModifier), 1);
    EXPECT_EQ(shiftState(Qt::ControlModifier), 2);
    EXPECT_EQ(shiftState(Qt::AltModifier), 4);
    // The bits add up: 1 + 2 + 4 = 7. The keypad modifier adds nothing.
    EXPECT_EQ(shiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(shiftState(Qt::KeypadModifier), 0);
}
