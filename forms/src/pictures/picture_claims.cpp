#include "pictures/picture_claims.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/decoders/decoder.h"

namespace forms {

// No decoder gets more pixels out of a file than this per byte of it:
// deflate stops near 1032:1 and a pixel takes at least one bit, so a PNG
// tops out near 8300; twice that leaves room for the other formats. Only a
// forged header (an RLE bitmap that ends at once, a truncated PNG) claims
// more, and it would have the decoder allocate up to the full bound from a
// few bytes. Small pictures are never held to it.
namespace {

constexpr std::int64_t maxPixelsPerByte = 16384;
constexpr std::int64_t pixelsAlwaysAllowed = 4096LL * 4096LL;

}  // namespace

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

std::int64_t mostPixelsHeld(std::uint64_t fileSize)
{
    if (fileSize >= std::uint64_t(maxPicturePixels / maxPixelsPerByte))
        return maxPicturePixels;
    return std::max(pixelsAlwaysAllowed, std::int64_t(fileSize) * maxPixelsPerByte);
}

void checkClaimedSize(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                      const std::string& description)
{
    checkSize(width, height, description);
    // Within the bounds, the product cannot overflow.
    if (width * height > mostPixelsHeld(fileSize))
        raise(ErrorCode::NotAPicture,
              description + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 bytes cannot hold %2 x %3 pixels"), fileSize, width,
                                   height));
}

void checkDecodedWhole(const Decoder& decoder, const std::string& description)
{
    if (decoder.bytesDecodedWhole() <= maxBytesDecodedWhole)
        return;
    const QSize stored = decoder.size();
    const QSize shown = decoder.turned() ? stored.transposed() : stored;
    raise(ErrorCode::PictureTooLarge,
          description + ": "
              + translatedText(QT_TRANSLATE_NOOP("forms", "%1 x %2 pixels, more than 256 MiB: %3 pictures are "
                                                          "decoded whole"),
                               shown.width(), shown.height(), decoder.kind()));
}

void checkClaims(const Decoder& decoder, std::uint64_t fileSize, const std::string& description)
{
    const QSize stored = decoder.size();
    if (!stored.isValid())
        return;  // told once decoded, and judged then (checkSize)
    const QSize shown = decoder.turned() ? stored.transposed() : stored;
    checkClaimedSize(shown.width(), shown.height(), fileSize, description);
    if (!decoder.reducesWhileReading())
        checkDecodedWhole(decoder, description);
}

}  // namespace forms
