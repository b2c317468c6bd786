// The bounds on what a picture file claims before it is decoded: its size,
// held to a bound and to what the file's bytes can hold. Each failure is
// the runtime error; nothing is allocated before these pass.
#pragma once

#include <cstdint>
#include <string>

namespace forms {

// No decoder gets more pixels out of a file than maxPixelsPerByte per byte;
// pictures up to pixelsAlwaysAllowed are never held to it.
extern const std::int64_t maxPixelsPerByte;
extern const std::int64_t pixelsAlwaysAllowed;

// A size within the bounds on a side and on the pixel count.
void checkSize(std::int64_t width, std::int64_t height, const std::string& description);
// Whether a file of `fileSize` bytes can hold that many pixels.
void checkDensity(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                  const std::string& description);
// "the file ends before its pixel data (<file size> of <needed> bytes)".
std::string endsBeforePixels(std::uint64_t fileSize, std::uint64_t needed);

// No picture is decoded whole that holds more than 256 MiB while it is:
// a decoder that cannot reduce while reading builds the whole picture first.
extern const std::uint64_t maxBytesDecodedWhole;
// `bytes`: what decoding the picture of `width` x `height` whole holds
// (Decoder::bytesDecodedWhole); `kind` names what is read ("TIFF",
// "interlaced PNG").
void checkDecodedWhole(std::uint64_t bytes, std::int64_t width, std::int64_t height, const std::string& kind,
                       const std::string& description);

}  // namespace forms
