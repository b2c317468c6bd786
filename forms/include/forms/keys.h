// Key codes of the runtime's KeyDown event: the desktop's virtual-key codes.
#pragma once

#include <cstdint>

namespace forms {

namespace KeyCodes {
inline constexpr std::int16_t Back = 8;
inline constexpr std::int16_t Tab = 9;
inline constexpr std::int16_t Return = 13;
inline constexpr std::int16_t Shift = 16;
inline constexpr std::int16_t Control = 17;
inline constexpr std::int16_t Menu = 18;  // Alt
inline constexpr std::int16_t Escape = 27;
inline constexpr std::int16_t Space = 32;
inline constexpr std::int16_t PageUp = 33;
inline constexpr std::int16_t PageDown = 34;
inline constexpr std::int16_t End = 35;
inline constexpr std::int16_t Home = 36;
inline constexpr std::int16_t Left = 37;
inline constexpr std::int16_t Up = 38;
inline constexpr std::int16_t Right = 39;
inline constexpr std::int16_t Down = 40;
inline constexpr std::int16_t Insert = 45;
inline constexpr std::int16_t Delete = 46;
inline constexpr std::int16_t A = 65;
inline constexpr std::int16_t F1 = 112;
}  // namespace KeyCodes

// Bits of the modifier state passed as `Shift`.
namespace ShiftMask {
inline constexpr std::int16_t Shift = 1;
inline constexpr std::int16_t Control = 2;
inline constexpr std::int16_t Alt = 4;
}  // namespace ShiftMask

}  // namespace forms
