// Units and colours of the runtime. Every position and size is in twips,
// 1/1440 inch: 15 twips make one logical pixel at 96 logical dots per inch.
#pragma once

#include <cstdint>

namespace forms {

using Twips = float;

inline constexpr float twipsPerPixel = 15.0f;

// A red-green-blue value, or a desktop system colour given by its number.
class Color {
public:
    static constexpr Color rgb(int red, int green, int blue)
    {
        return Color(false, std::uint32_t(red & 0xff) << 16 | std::uint32_t(green & 0xff) << 8
                                | std::uint32_t(blue & 0xff));
    }
    static constexpr Color system(int index) { return Color(true, std::uint32_t(index)); }

    // The colour as 0xRRGGBB, system colours resolved to this desktop's values.
    std::uint32_t toRgb() const;

    friend constexpr bool operator==(Color, Color) = default;

private:
    constexpr Color(bool isSystem, std::uint32_t value) : isSystem_(isSystem), value_(value) {}
    bool isSystem_;
    std::uint32_t value_;
};

// The system colours this desktop gives fixed values to.
namespace SystemColor {
inline constexpr int ButtonFace = 15;
inline constexpr int ActiveBorder = 10;
inline constexpr int InactiveBorder = 11;
inline constexpr int WindowBackground = 5;
inline constexpr int WindowText = 8;
}  // namespace SystemColor

}  // namespace forms
