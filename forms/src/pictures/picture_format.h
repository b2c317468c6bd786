// The picture formats read, told by a file's first bytes, never its name.
#pragma once

#include <string>
#include <string_view>

namespace forms {

// "bmp", "png", "jpeg", "gif", "ico", "cur", "tiff", "webp", "heif" (HEIF
// files of any coding, HEIC among them), "avif" or "jxl"; empty for
// anything else. Anything else is refused whatever its name: a vector format
// (SVG) can load other files and cost minutes, and formats that are text
// (XPM, XBM, PPM) have no size bound that their bytes could be held to.
std::string rasterFormat(int fd);

// Whether `format` (as Qt names it: "jpg", "tif" too) is one rasterFormat gives.
bool isRasterFormat(std::string_view format);

// The name of a format that is told here and not read ("JPEG 2000",
// "OpenEXR"), for the message that refuses it; empty for any other file.
std::string formatNotReadNamed(int fd);

}  // namespace forms
