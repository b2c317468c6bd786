/*
 * Checks each directory entry of an icon file against the file's size, then picks a decoder by
 * looking at the first picture's leading bytes. One entry reaching past the end refuses the whole
 * file, even if the first picture is intact. The two helpers read at explicit offsets and share no
 * state, so each reads the header afresh.
 */
#include "pictures/decoders/icon_decoder.h"

#include <cstring>
#include <optional>

#include "core/byte_order.h"
#include "core/translation.h"
#include "forms/error.h"
#include "pictures/buffered_file.h"
#include "pictures/decoders/png_decoder.h"
#include "pictures/decoders/qt_decoder.h"
#include "pictures/picture_claims.h"

namespace forms {

namespace {

constexpr std::uint64_t directoryStart = 6;  // after the file's header
constexpr std::uint64_t entryBytes = 16;

// Why the pictures an icon file's directory lists cannot all be there, if so.
std::optional<std::string> icoShortfall(int fd, std::uint64_t fileSize)
{
    unsigned char header[directoryStart] = {};
    if (readAt(fd, header, sizeof header, 0) != sizeof header)
        return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its header"));
    // A count of zero skips the loop and reports no shortfall; firstPictureAsPng then declines
    // too, and the file goes to QtDecoder.
    const int count = littleEndian16(header + 4);
    for (int i = 0; i < count; ++i) {
        unsigned char entry[entryBytes] = {};
        // Entries follow the header back to back: entry 2 starts at 6 + 16 * 2 = 38.
        if (readAt(fd, entry, sizeof entry, directoryStart + entryBytes * std::uint64_t(i)) != sizeof entry)
            return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its directory"));
        // Offset plus length, widened before adding: in 32 bits 0xfffffff0 + 0x20 would wrap to
        // 0x10 and pass the check below.
        const std::uint64_t end = std::uint64_t(littleEndian32(entry + 12)) + littleEndian32(entry + 8);
        // A picture may end exactly at the file's last byte, so equality passes.
        if (end > fileSize)
            return endsBeforePixels(fileSize, end);
    }
    return std::nullopt;
}

// Where the first picture's bytes are, when it is a PNG.
struct PngEntry {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Empty covers a failed read as well as another format, so the caller needs no separate error
// path.
std::optional<PngEntry> firstPictureAsPng(int fd)
{
    unsigned char header[directoryStart] = {};
    unsigned char entry[entryBytes] = {};
    if (readAt(fd, header, sizeof header, 0) != sizeof header || littleEndian16(header + 4) == 0
        || readAt(fd, entry, sizeof entry, directoryStart) != sizeof entry)
        return std::nullopt;
    const PngEntry png{littleEndian32(entry + 12), littleEndian32(entry + 8)};
    unsigned char signature[8] = {};
    if (readAt(fd, signature, sizeof signature, png.offset) != sizeof signature
        || std::memcmp(signature, "\x89PNG\r\n\x1a\n", sizeof signature) != 0)
        return std::nullopt;
    return png;
}

}  // namespace

std::unique_ptr<Decoder> iconDecoder(QFile& file, PictureFormat format, std::uint64_t fileSize,
                                     const std::string& description)
{
    const int fd = int(file.handle());
    // Must come first: it establishes that the offset and length handed to PngDecoder lie within
    // fileSize.
    if (auto shortfall = icoShortfall(fd, fileSize))
        raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
    // Qt's reader reads the entry's bytes only, as this does: what follows
    // them is another picture's.
    if (const auto png = firstPictureAsPng(fd))
        return std::make_unique<PngDecoder>(fd, png->offset, png->length, description);
    return std::make_unique<QtDecoder>(file, format, fileSize, description);
}

}  // namespace forms
