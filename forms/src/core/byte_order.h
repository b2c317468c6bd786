// Words as files store them: little-endian in BMP, big-endian in PNG.
#pragma once

#include <cstdint>

namespace forms {

inline std::uint16_t littleEndian16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t littleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
           | std::uint32_t(p[3]) << 24;
}

inline std::uint32_t bigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace forms
