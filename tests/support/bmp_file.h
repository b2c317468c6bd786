// The one way the tests, the benchmarks and the fuzz targets write BMP
// bytes: a header making chosen claims, and whole files of any bit depth.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// What a BMP's file and info header (54 bytes) claim.
struct BmpClaims {
    std::int32_t width = 0;
    std::int32_t height = 0;        // negative: the rows are stored top-down
    int bitCount = 24;
    std::uint32_t compression = 0;  // 0 plain rows, 1 RLE8
    std::uint32_t paletteSize = 0;  // grey entries written after the header
    std::uint32_t dataSize = 0;     // the pixel bytes the caller appends
    std::uint32_t dataOffset = 0;   // 0: right after the palette; further leaves zeros between
};

// The headers and palette, up to where the pixel data begins.
std::string bmpHeader(const BmpClaims& claims);

// A BMP file of the given bit depth written byte by byte (bottom-up unless
// topDown), with a grey palette for paletted depths; pixels(x, y) gives the
// stored value (a palette index or a 0xRRGGBB colour).
std::string bmpFile(int width, int height, int bitCount, bool topDown, std::uint32_t (*pixels)(int x, int y));
// An 8-bit BMP with RLE8-compressed rows of one palette index each.
std::string rle8File(int width, int height, std::uint8_t (*rowIndex)(int y));

}  // namespace support
