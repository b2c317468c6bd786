// An RGB profile of a matrix and curves converted to sRGB by tables: each
// level's share of the colour in linear sRGB, added, then sRGB's curve
// looked up. Measured on a 12-megapixel photo (bench/colour_bench.cpp, on
// one core): 81 ms through lcms2's own 8-bit transform, 37 ms this way
// with each level's three shares as three numbers, 22 ms with them as four
// (one always 0), which the compiler adds and clamps as one vector
// (copying the pixels once: 2.7 ms).
#pragma once

#include <lcms2.h>

#include <QRgb>

#include <array>
#include <cstdint>
#include <memory>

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

    // A level of red, green or blue: its share of linear sRGB's red,
    // green and blue, in 65535ths, and a fourth that is always 0.
    struct alignas(16) Share {
        std::int32_t light[4];
    };
    using Shares = std::array<Share, 256>;
    Shares red_, green_, blue_;
};

}  // namespace forms
