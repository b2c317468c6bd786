// What a picture file claims before it is decoded: its size, held to a
// bound and to what the file's bytes can hold, and for the formats whose
// decoders do not tell, whether its pixel data can all be there. Each
// failure is the runtime error; nothing is allocated before these pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace forms {

// No decoder gets more pixels out of a file than maxPixelsPerByte per byte;
// pictures up to pixelsAlwaysAllowed are never held to it.
extern const std::int64_t maxPixelsPerByte;
extern const std::int64_t pixelsAlwaysAllowed;

// A size within the bounds on a side and on the pixel count.
void checkSize(std::int64_t width, std::int64_t height, const std::string& description);
// What a BMP file's header says; the height is made positive.
struct BmpHeader {
    std::uint32_t infoSize = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 0;
};
// The header of the BMP file open on `fd`; none when the file is no BMP or
// its header is cut short (then `problem` says so).
std::optional<BmpHeader> readBmpHeader(int fd, std::string& problem);

// The most scans a JPEG may have, and how many the JPEG open on `fd` has:
// its SOS markers, found by following its marker segments and skipping the
// entropy-coded data between them, up to its EOI marker or its end.
extern const int maxJpegScans;
int jpegScans(int fd);

// Whether a file of `fileSize` bytes can hold that many pixels.
void checkDensity(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                  const std::string& description);
// "the file ends before its pixel data (<file size> of <needed> bytes)".
std::string endsBeforePixels(std::uint64_t fileSize, std::uint64_t needed);
// Where a PNG the decoder refused is cut short, if it is: Qt's words for
// every broken PNG are the same, and a file cut short is the usual case.
std::optional<std::string> pngShortfall(int fd, std::uint64_t fileSize);

// The checks of `format`'s own header: a BMP's size and pixel data, an icon
// file's directory, a GIF's canvas, a JPEG's scans.
void checkClaims(int fd, const std::string& format, std::uint64_t fileSize,
                 const std::string& description);

}  // namespace forms
