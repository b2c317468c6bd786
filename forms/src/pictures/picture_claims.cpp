#include "pictures/picture_claims.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"

namespace forms {

// No decoder gets more pixels out of a file than this per byte of it:
// deflate stops near 1032:1 and a pixel takes at least one bit, so a PNG
// tops out near 8300; twice that leaves room for the other formats. Only a
// forged header (an RLE bitmap that ends at once, a truncated PNG) claims
// more, and it would have the decoder allocate up to the full bound from a
// few bytes. Small pictures are never held to it.
const std::int64_t maxPixelsPerByte = 16384;
const std::int64_t pixelsAlwaysAllowed = 4096LL * 4096LL;

const std::uint64_t maxBytesDecodedWhole = std::uint64_t(256) << 20;

std::string endsBeforePixels(std::uint64_t fileSize, std::uint64_t needed)
{
    return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data (%1 of %2 bytes)"), fileSize,
                          needed);
}

void checkSize(std::int64_t width, std::int64_t height, const std::string& description)
{
    if (width <= 0 || height <= 0)
        raise(ErrorCode::NotAPicture,
              description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the picture has no pixels")));
    if (width > maxPictureSide || height > maxPictureSide)
        raise(ErrorCode::PictureTooLarge,
              description + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 x %2 pixels, a side longer than 65535"), width,
                                   height));
    if (width * height > maxPicturePixels)
        raise(ErrorCode::PictureTooLarge,
              description + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 x %2 pixels, more than 16384 x 16384"), width,
                                   height));
}

// Whether the file is large enough for the pixels its header claims.
void checkDensity(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                  const std::string& description)
{
    // Both are at most maxPicturePixels and fstat's size, far from overflowing.
    const std::int64_t pixels = width * height;
    if (pixels > pixelsAlwaysAllowed && pixels > std::int64_t(fileSize) * maxPixelsPerByte)
        raise(ErrorCode::NotAPicture,
              description + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 bytes cannot hold %2 x %3 pixels"), fileSize, width,
                                   height));
}

void checkDecodedWhole(std::uint64_t bytes, std::int64_t width, std::int64_t height, const std::string& kind,
                       const std::string& description)
{
    if (bytes > maxBytesDecodedWhole)
        raise(ErrorCode::PictureTooLarge,
              description + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 x %2 pixels, more than 256 MiB: %3 pictures are "
                                                              "decoded whole"),
                                   width, height, kind));
}

}  // namespace forms
