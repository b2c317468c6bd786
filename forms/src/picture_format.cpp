/*
 * Names a picture's format from the signature in its first 12 bytes, or returns an empty string;
 * pread leaves the descriptor's position alone.
 */
#include "picture_format.h"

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
    // The sv suffix keeps the embedded zeros; a plain literal would end at the first and, being
    // empty, match every file.
    if (starts("\0\0\1\0"sv))
        return "ico";
    if (starts("\0\0\2\0"sv))
        return "cur";
    if (starts("II*\0"sv) || starts("MM\0*"sv))
        return "tiff";
    if (starts("RIFF") && starts("WEBP", 8))
        return "webp";
    return {};
}

}  // namespace forms
