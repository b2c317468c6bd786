#include "pictures/picture_claims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/byte_order.h"
#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"

namespace forms {

// No decoder gets more pixels out of a file than this per byte of it:
// deflate stops near 1032:1 and a pixel takes at least one bit, so a PNG
// tops out near 8300; twice that leaves room for the other formats. Only a
// forged header (an RLE bitmap that ends at once, a truncated PNG) claims
// more, and it would have the decoder allocate up to the full bound from a
// few bytes. Small pictures are never held to it.
const std::int64_t maxPixelsPerByte = 16384;
const std::int64_t pixelsAlwaysAllowed = 4096LL * 4096LL;

// libjpeg goes over every block of the picture once for each scan of a
// progressive file, so a small file of thousands of scans takes seconds to
// decode (to grey). Encoders write one scan, or about ten for a progressive
// photo (libjpeg's own script has ten for colour); 100 leaves room for any
// script of an encoder's and holds a file to ten times a photo's work.
const int maxJpegScans = 100;

// Qt's decoder tells neither the size before decoding nor that the pixel
// data ends early.
std::optional<BmpHeader> readBmpHeader(int fd, std::string& problem)
{
    unsigned char header[54] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got < 2 || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;  // not a BMP: the decoder decides
    BmpHeader bmp;
    const std::uint32_t infoSize = got >= 18 ? littleEndian32(header + 14) : 0;
    bmp.infoSize = infoSize;
    if (infoSize == 12 && got >= 26) {  // the old core header
        bmp.width = littleEndian16(header + 18);
        bmp.height = littleEndian16(header + 20);
        bmp.planes = littleEndian16(header + 22);
        bmp.bitCount = littleEndian16(header + 24);
    } else if (infoSize >= 40 && got >= 34) {
        bmp.width = std::int32_t(littleEndian32(header + 18));
        bmp.height = std::int32_t(littleEndian32(header + 22));
        bmp.planes = littleEndian16(header + 26);
        bmp.bitCount = littleEndian16(header + 28);
        bmp.compression = littleEndian32(header + 30);
    } else {
        problem = translatedText(QT_TRANSLATE_NOOP("forms", "the BMP header is incomplete"));
        return std::nullopt;
    }
    bmp.dataOffset = littleEndian32(header + 10);
    if (bmp.height < 0) {
        bmp.height = -bmp.height;
        bmp.topDown = true;
    }
    return bmp;
}

namespace {

// For a BMP whose rows are stored as they are, why its pixel data cannot
// all be there, if so.
std::optional<std::string> bmpShortfall(const BmpHeader& bmp, std::uint64_t fileSize)
{
    // 0 is plain RGB, 3 and 6 are bit fields; the rest are compressed.
    if (bmp.compression != 0 && bmp.compression != 3 && bmp.compression != 6)
        return std::nullopt;
    const std::uint64_t rowBytes = (std::uint64_t(bmp.width) * bmp.bitCount + 31) / 32 * 4;
    const std::uint64_t needed = bmp.dataOffset + rowBytes * std::uint64_t(bmp.height);
    if (needed > fileSize)
        return endsBeforePixels(fileSize, needed);
    return std::nullopt;
}

// Why the pictures an icon file's directory lists cannot all be there, if so.
std::optional<std::string> icoShortfall(int fd, std::uint64_t fileSize)
{
    unsigned char header[6] = {};
    if (::pread(fd, header, sizeof header, 0) != sizeof header)
        return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its header"));
    const int count = littleEndian16(header + 4);
    for (int i = 0; i < count; ++i) {
        unsigned char entry[16] = {};
        if (::pread(fd, entry, sizeof entry, 6 + 16 * i) != sizeof entry)
            return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its directory"));
        const std::uint64_t end = std::uint64_t(littleEndian32(entry + 12)) + littleEndian32(entry + 8);
        if (end > fileSize)
            return endsBeforePixels(fileSize, end);
    }
    return std::nullopt;
}

}  // namespace

std::string endsBeforePixels(std::uint64_t fileSize, std::uint64_t needed)
{
    return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data (%1 of %2 bytes)"), fileSize,
                          needed);
}

std::optional<std::string> pngShortfall(int fd, std::uint64_t fileSize)
{
    const auto beforeData = [&](std::uint64_t atLeast) {
        return translatedText(
            QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data (%1 of at least %2 bytes)"), fileSize,
            atLeast);
    };
    const std::string beforeClosing =
        translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its closing chunk (%1 bytes)"), fileSize);
    BufferedFile file(fd);
    bool dataBegun = false;
    for (std::uint64_t offset = 8;;) {
        unsigned char head[8];
        if (file.read(head, sizeof head, offset) != sizeof head)
            return dataBegun ? beforeClosing : beforeData(offset + 12);
        const std::uint32_t length = bigEndian32(head);
        if (length > 0x7fffffffu || std::memcmp(head + 4, "IEND", 4) == 0)
            return std::nullopt;  // broken otherwise, or whole
        const bool idat = std::memcmp(head + 4, "IDAT", 4) == 0;
        const std::uint64_t end = offset + 12 + length;
        if (end > fileSize)
            return idat || !dataBegun ? beforeData(end) : beforeClosing;
        dataBegun = dataBegun || idat;
        offset = end;
    }
}

int jpegScans(int fd)
{
    // The whole file is walked, as the decoder will read it all: memchr over
    // the entropy-coded data and a few steps for each marker, all through
    // the buffer, so that no file costs more here than a photo of its size.
    BufferedFile file(fd);
    int scans = 0;
    for (std::uint64_t offset = 2;;) {  // past SOI
        // The next marker: past entropy-coded data (with its stuffed 0xFF00
        // and its RSTn markers), fill bytes 0xFF, and the stray bytes between
        // segments that libjpeg skips as well.
        const std::span<const unsigned char> bytes = file.view(offset, 2);
        if (bytes.size() < 2)
            return scans;
        const auto* ff = static_cast<const unsigned char*>(std::memchr(bytes.data(), 0xff, bytes.size()));
        if (!ff) {
            offset += bytes.size();
            continue;
        }
        std::size_t code = std::size_t(ff - bytes.data()) + 1;
        while (code < bytes.size() && bytes[code] == 0xff)
            ++code;
        if (code == bytes.size()) {  // the code lies past what is held
            offset += code - 1;
            continue;
        }
        const unsigned char marker = bytes[code];
        offset += code + 1;
        if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01 || marker == 0xd8)
            continue;  // stuffing, RSTn, TEM, SOI: no segment follows
        if (marker == 0xd9)
            return scans;  // EOI
        if (marker == 0xda)
            ++scans;
        // A segment, its length counting itself; its bytes are skipped, so a
        // thumbnail inside one is not counted.
        const std::span<const unsigned char> length = file.view(offset, 2);
        if (length.size() < 2)
            return scans;
        offset += std::max(2u, unsigned(length[0]) << 8 | length[1]);
    }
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

void checkClaims(int fd, const std::string& format, std::uint64_t fileSize,
                 const std::string& description)
{
    if (format == "bmp") {
        std::string problem;
        const std::optional<BmpHeader> bmp = readBmpHeader(fd, problem);
        if (!problem.empty())
            raise(ErrorCode::NotAPicture, description + ": " + problem);
        if (bmp) {
            checkSize(bmp->width, bmp->height, description);
            if (auto shortfall = bmpShortfall(*bmp, fileSize))
                raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
        }
    }
    if (format == "ico" || format == "cur")
        if (auto shortfall = icoShortfall(fd, fileSize))
            raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
    if (format == "gif") {
        // The decoder paints every frame on a canvas of the screen size the
        // header gives, which the size it reports leaves out.
        unsigned char screen[10] = {};
        if (::pread(fd, screen, sizeof screen, 0) == sizeof screen) {
            checkSize(littleEndian16(screen + 6), littleEndian16(screen + 8), description);
            checkDensity(littleEndian16(screen + 6), littleEndian16(screen + 8), fileSize, description);
        }
    }
    if (format == "jpeg")
        if (const int scans = jpegScans(fd); scans > maxJpegScans)
            raise(ErrorCode::NotAPicture,
                  description + ": "
                      + translatedText(QT_TRANSLATE_NOOP("forms", "%1 scans, more than %2"), scans, maxJpegScans));
}

}  // namespace forms
