#include "pictures/picture_format.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/translation.h"

namespace forms {

namespace {

bool oneOf(const unsigned char* brand, std::initializer_list<std::string_view> brands)
{
    for (const std::string_view b : brands)
        if (std::memcmp(brand, b.data(), 4) == 0)
            return true;
    return false;
}

// The brands of HEIF files whose images libheif may read: HEVC and AV1,
// still and in sequences, and the brands that say only "HEIF" (the coding
// of their primary image is told by the decoder).
bool heifBrand(const unsigned char* brand)
{
    return oneOf(brand, {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "mif2", "miaf",
                         "j2ki", "j2is", "jpeg", "jpgs", "vvic", "vvis", "evbi", "evbs", "avci", "avcs"});
}

bool avifBrand(const unsigned char* brand) { return oneOf(brand, {"avif", "avis", "avio"}); }

// HEIF or AVIF for a file that starts with a file type box naming either's
// brand (its major brand first); none otherwise.
std::optional<PictureFormat> isoMediaFormat(const unsigned char* head, std::size_t got)
{
    // The major brand is enough: a file cut after it is told as cut by the
    // decoder, not as a format that is not read.
    if (got < 12 || std::memcmp(head + 4, "ftyp", 4) != 0)
        return std::nullopt;
    const std::size_t boxSize = std::size_t(head[0]) << 24 | std::size_t(head[1]) << 16 | std::size_t(head[2]) << 8 | head[3];
    const std::size_t end = std::min(got, boxSize);
    if (avifBrand(head + 8))
        return PictureFormat::Avif;
    if (heifBrand(head + 8) && !oneOf(head + 8, {"mif1", "msf1", "mif2", "miaf"}))
        return PictureFormat::Heif;
    bool heif = heifBrand(head + 8);
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (avifBrand(head + at))
            return PictureFormat::Avif;
        heif = heif || heifBrand(head + at);
    }
    return heif ? std::optional(PictureFormat::Heif) : std::nullopt;
}

}  // namespace

std::optional<PictureFormat> rasterFormat(int fd)
{
    unsigned char head[64] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return std::size_t(got) >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (starts("BM"))
        return PictureFormat::Bmp;
    if (starts("\x89PNG\r\n\x1a\n"))
        return PictureFormat::Png;
    if (starts("\xff\xd8\xff"))
        return PictureFormat::Jpeg;
    if (starts("GIF87a") || starts("GIF89a"))
        return PictureFormat::Gif;
    // An icon file lists at least one picture. Without that, "\0\0\2\0" is
    // as well the start of a plain TGA (no ID, no colour map, true colour).
    const bool listsPictures = got >= 6 && (head[4] || head[5]);
    if (starts("\0\0\1\0"sv) && listsPictures)
        return PictureFormat::Ico;
    if (starts("\0\0\2\0"sv) && listsPictures)
        return PictureFormat::Cur;
    if (starts("II*\0"sv) || starts("MM\0*"sv))
        return PictureFormat::Tiff;
    if (starts("RIFF") && starts("WEBP", 8))
        return PictureFormat::Webp;
    if (starts("\xff\x0a") || starts("\0\0\0\x0cJXL \r\n\x87\n"sv))
        return PictureFormat::Jxl;
    return isoMediaFormat(head, got > 0 ? std::size_t(got) : 0);
}

namespace {

struct FormatNames {
    const char* qt;
    const char* shown;
};

// In the order of PictureFormat.
constexpr FormatNames formatNames[] = {
    {"bmp", "BMP"},   {"png", "PNG"},   {"jpeg", "JPEG"}, {"gif", "GIF"},   {"ico", "ICO"},  {"cur", "CUR"},
    {"tiff", "TIFF"}, {"webp", "WebP"}, {"heif", "HEIF"}, {"avif", "AVIF"}, {"jxl", "JPEG XL"},
};
static_assert(std::size(formatNames) == std::size_t(PictureFormat::Jxl) + 1);

}  // namespace

const char* qtFormatName(PictureFormat format) { return formatNames[std::size_t(format)].qt; }

const char* formatNameShown(PictureFormat format) { return formatNames[std::size_t(format)].shown; }

bool isRasterFormat(std::string_view format)
{
    // Qt's other names for the same readers.
    for (const std::string_view alias : {"jpg", "jfif", "tif", "heic"})
        if (format == alias)
            return true;
    for (const FormatNames& names : formatNames)
        if (format == names.qt)
            return true;
    return false;
}

}  // namespace forms

namespace forms {

std::string formatNotReadNamed(int fd)
{
    unsigned char head[16] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const auto starts = [&](std::string_view magic) {
        return std::size_t(got) >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (starts("\0\0\0\x0cjP  \r\n\x87\n"sv) || starts("\xff\x4f\xff\x51"))
        return "JPEG 2000";
    if (starts("\x76\x2f\x31\x01"))
        return "OpenEXR";
    if (starts("qoif"))
        return "QOI";
    if (got >= 12 && std::memcmp(head + 4, "ftyp", 4) == 0)
        return translatedText(QT_TRANSLATE_NOOP("forms", "ISO media (brand '%1')"),
                              std::string(reinterpret_cast<const char*>(head + 8), 4));
    return {};
}

}  // namespace forms
