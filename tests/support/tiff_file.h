// The one way the tests write TIFF bytes of chosen claims: a little-endian
// TIFF of one 1-bit strip, built entry by entry, its pixel data after its
// directory and cut where asked.
#pragma once

#include <cstdint>
#include <string>

namespace support {

struct TiffClaims {
    std::uint32_t width = 0, height = 0;
    bool photometric = true;            // without it, Qt's reader tells no size
    std::uint32_t compression = 32773;  // PackBits
    std::uint32_t stripBytes = 100;     // what the directory says the strip holds
    std::size_t dataBytes = 100;        // what the file holds of it
};

// Its directory ends at byte 122 (110 without the photometric entry).
std::string tiffFile(const TiffClaims& claims);

}  // namespace support
