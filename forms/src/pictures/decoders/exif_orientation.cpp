/*
 * Looks up the orientation tag in an Exif payload held in memory and maps its value through a
 * table. The byte-order mark decides how the two reading lambdas work, and offsets count from the
 * TIFF header after the prefix. Whatever is malformed, cut short or absent gives the default
 * Orientation, never an error.
 */
#include "pictures/decoders/exif_orientation.h"

#include <cstdint>
#include <cstring>

namespace forms {

namespace {

// The eight orientations: 2 mirrored, 3 upside down, 4 flipped, 5 the
// diagonal mirror, 6 a quarter clockwise, 7 the other diagonal, 8 a
// quarter anticlockwise.
constexpr Orientation orientations[9] = {
    {},
    {},
    {true, false, false},
    {true, true, false},
    {false, true, false},
    {false, true, true},
    {false, false, true},
    {true, false, true},
    {true, true, true},
};

}  // namespace

Orientation exifOrientation(const unsigned char* payload, std::size_t length)
{
    constexpr std::size_t header = 6;  // "Exif\0\0"
    if (length < header + 8 || std::memcmp(payload, "Exif\0\0", header) != 0)
        return {};
    const unsigned char* tiff = payload + header;
    const std::size_t size = length - header;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return {};
    // Neither lambda checks bounds; the length test above covers the first 8 bytes, and later
    // reads need their own test first.
    const auto u16 = [&](std::size_t at) {
        return little ? unsigned(tiff[at]) | unsigned(tiff[at + 1]) << 8 : unsigned(tiff[at]) << 8 | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42)
        return {};
    // Held in 64 bits so that adding 2 to an offset of 0xffffffff cannot wrap past the test.
    const std::uint64_t directory = u32(4);
    if (directory + 2 > size)
        return {};
    const unsigned entries = u16(std::size_t(directory));
    for (unsigned i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t(i);
        // Tested entry by entry, so a tag found before the cut still counts.
        if (entry + 12 > size)
            return {};
        // Tag 0x0112, one SHORT, held in the entry itself.
        if (u16(std::size_t(entry)) != 0x0112)
            continue;
        if (u16(std::size_t(entry) + 2) != 3 || u32(std::size_t(entry) + 4) != 1)
            return {};
        const unsigned value = u16(std::size_t(entry) + 8);
        return value >= 1 && value <= 8 ? orientations[value] : Orientation{};
    }
    return {};
}

}  // namespace forms
