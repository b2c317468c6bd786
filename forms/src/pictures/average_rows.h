// Pixels averaged two rows at a time into a row of half the width: the way
// the pyramid's halves are made from a level (rows as a file gives them
// are reduced by RowReducer, to the same means).
#pragma once

#include <cstdint>

namespace forms {

// One row of the half from two rows of 32-bit pixels, each channel the
// rounded mean of a 2 x 2 block, two channels at a time (0x00RR00BB and
// 0x00AA00GG leave room for the sums). `next` is 0 for a picture one pixel
// wide; `setBits` are set in every pixel (an opaque alpha).
inline void averageRows32(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int width,
                          int next, std::uint32_t setBits)
{
    const auto lo = [](std::uint32_t p) { return p & 0x00ff00ffu; };
    const auto hi = [](std::uint32_t p) { return (p >> 8) & 0x00ff00ffu; };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = row0[2 * x], b = row0[2 * x + next], c = row1[2 * x], d = row1[2 * x + next];
        const std::uint32_t l = lo(a) + lo(b) + lo(c) + lo(d) + 0x00020002u;
        const std::uint32_t h = hi(a) + hi(b) + hi(c) + hi(d) + 0x00020002u;
        out[x] = (l >> 2 & 0x00ff00ffu) | (h >> 2 & 0x00ff00ffu) << 8 | setBits;
    }
}

}  // namespace forms
