/*
 * Turns a Qt key and its modifiers into a virtual-key code by trying digits, keypad operators,
 * letters and function keys before searching the table. The first match wins, so the keypad
 * operators must come before the table, which holds the same Qt keys with their main-keyboard
 * codes. The modifier state is built separately from the same Qt flags, and neither function keeps
 * state between calls.
 */
#include "window/keymap.h"

#include <array>
#include <utility>

#include "forms/keys.h"

namespace forms {

namespace {

// Keys whose code is not the Qt key itself. Shifted symbols of a US layout
// are listed under the key that makes them, as the desktop reports them.
constexpr std::array<std::pair<int, std::int16_t>, 70> table{{
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},      {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},     {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},   {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},       {Qt::Key_Up, 38},          {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},       {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},     {Qt::Key_Help, 47},        {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},    {Qt::Key_Super_R, 92},     {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},   {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},     {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},     {Qt::Key_Less, 188},       {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},{Qt::Key_Period, 190},     {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},     {Qt::Key_Question, 191},   {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},{Qt::Key_BracketLeft, 219},{Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220},        {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},{Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, 49},     {Qt::Key_At, 50},          {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},     {Qt::Key_Percent, 53},     {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},  {Qt::Key_Asterisk, 56},    {Qt::Key_ParenLeft, 57},
    {Qt::Key_ParenRight, 48}, {Qt::Key_Back, 166},       {Qt::Key_Forward, 167},
    {Qt::Key_VolumeMute, 173},{Qt::Key_VolumeDown, 174}, {Qt::Key_VolumeUp, 175},
    {Qt::Key_unknown, 0},
}};

}  // namespace

std::int16_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt's digit keys run from 48 to 57, already the codes wanted: 5 on the main row gives 53, on
    // the keypad 96 + 5 = 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return std::int16_t(keypad ? 96 + (qtKey - Qt::Key_0) : qtKey);
    // Other keypad keys fall through to the table and share the code of their main-keyboard twin:
    // Enter gives 13, as Return does.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    // Qt reports letters by their capital whatever Shift does, so a and A both give 65.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::int16_t(qtKey);
    // F5 gives KeyCodes::F1 + 4; keys past F24 find no entry and end at 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::int16_t(KeyCodes::F1 + (qtKey - Qt::Key_F1));
    for (const auto& [qt, code] : table)
        if (qt == qtKey)
            return code;
    // The same 0 the table gives for Key_unknown, so callers cannot tell the two apart.
    return 0;
}

std::int16_t shiftState(Qt::KeyboardModifiers modifiers)
{
    // Flags held together combine: Shift with Control gives both masks. Meta and the keypad flag
    // add nothing.
    std::int16_t state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= ShiftMask::Shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= ShiftMask::Control;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= ShiftMask::Alt;
    return state;
}

}  // namespace forms
