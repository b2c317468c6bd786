// An RGB profile of a matrix and curves converted to sRGB by tables: each
// level's share of the colour in linear sRGB, added, then sRGB's curve
// looked up. Measured on a 12-megapixel photo (bench/colour_bench.cpp):
// 81 ms through lcms2's own 8-bit transform, 42 ms this way (copying the
// pixels once: 2.2 ms).
#pragma once

#include <lcms2.h>

#include <QRgb>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace forms {

class RgbTables {
public:
    // The tables of `source`, converted with `intent`; null where the
    // profile is not a matrix and curves (a table of its own, say), or
    // where the tables would not give what lcms2 gives.
    static std::unique_ptr<RgbTables> of(cmsHPROFILE source, cmsUInt32Number intent);
    // Unpremultiplied pixels converted in place, their alpha kept.
    void convert(QRgb* row, int width) const;

private:
    RgbTables() = default;
    std::uint8_t encoded(float light) const;

    // A level of red, green or blue: its share of linear sRGB's red,
    // green and blue.
    using Shares = std::array<std::array<float, 3>, 256>;
    Shares red_, green_, blue_;
    std::vector<std::uint8_t> curve_;  // linear light in 65536 steps to sRGB's 8 bits
};

}  // namespace forms
