#include "pictures/picture_format.h"

#include <unistd.h>

#include <cstring>
#include <string_view>

namespace forms {

std::string rasterFormat(int fd)
{
    unsigned char head[12] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return std::size_t(got) >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (starts("BM"))
        return "bmp";
    if (starts("\x89PNG\r\n\x1a\n"))
        return "png";
    if (starts("\xff\xd8\xff"))
        return "jpeg";
    if (starts("GIF87a") || starts("GIF89a"))
        return "gif";
    // An icon file lists at least one picture. Without that, "\0\0\2\0" is
    // as well the start of a plain TGA (no ID, no colour map, true colour).
    const bool listsPictures = got >= 6 && (head[4] || head[5]);
    if (starts("\0\0\1\0"sv) && listsPictures)
        return "ico";
    if (starts("\0\0\2\0"sv) && listsPictures)
        return "cur";
    if (starts("II*\0"sv) || starts("MM\0*"sv))
        return "tiff";
    if (starts("RIFF") && starts("WEBP", 8))
        return "webp";
    return {};
}

bool isRasterFormat(std::string_view format)
{
    for (const std::string_view read :
         {"bmp", "png", "jpeg", "jpg", "jfif", "gif", "ico", "cur", "tiff", "tif", "webp"})
        if (format == read)
            return true;
    return false;
}

}  // namespace forms
