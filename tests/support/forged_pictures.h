// HEIF, AVIF and JPEG XL files made by the libraries' own command-line
// encoders, and such files forged to claim what they do not hold, for the
// tests of hostile input and the fuzz targets' seeds.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace support {

// `image` saved as PNG and encoded by `encoder`: "heif-enc -q 90" (its
// output named after it), "heif-enc -A" or "cjxl -d 1"; empty where the
// encoder fails.
std::string encodedWith(const QImage& image, const std::string& encoder);

// A HEIF whose ispe boxes all claim `width` x `height`.
std::string withIspe(std::string heif, std::uint32_t width, std::uint32_t height);
// A HEIF whose items' extents all claim 4 GiB less a little, far past the file.
std::string withForgedItemSizes(std::string heif);
// A HEIF whose first coded image is made a grid of 256 x 256 tiles (the
// most its header can claim), `width` x `height` large, with no tile there.
std::string withGridOfTiles(std::string heif, std::uint32_t width, std::uint32_t height);
// A HEIF whose grid (heif-enc makes one of a small picture) claims a
// canvas of `width` x `height` (at most 65535 where its sides are 16-bit),
// its tiles left as they are.
std::string withGridCanvas(std::string heif, std::uint32_t width, std::uint32_t height);
// A bare JPEG XL codestream of `width` x `height` pixels that ends after its header.
std::string jxlClaiming(std::uint32_t width, std::uint32_t height);

}  // namespace support
