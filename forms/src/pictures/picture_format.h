// The picture formats read, told by a file's first bytes, never its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace forms {

// Heif: HEIF files of any coding, HEIC among them. Ico and Cur: icon and
// cursor files.
enum class PictureFormat { Bmp, Png, Jpeg, Gif, Ico, Cur, Tiff, Webp, Heif, Avif, Jxl };

// The format of the file open on `fd`, from its first bytes; none for
// anything else. Anything else is refused whatever its name: a vector format
// (SVG) can load other files and cost minutes, and formats that are text
// (XPM, XBM, PPM) have no size bound that their bytes could be held to.
std::optional<PictureFormat> rasterFormat(int fd);

// The format as Qt's image readers name it ("bmp", "jpeg", "tiff", "webp").
const char* qtFormatName(PictureFormat format);
// The format as messages name it ("BMP", "JPEG", "WebP", "AVIF").
const char* formatNameShown(PictureFormat format);

// Whether `format`, as Qt names it ("jpg" and "tif" too), is one of these.
bool isRasterFormat(std::string_view format);

// The name of a format that is told here and not read ("JPEG 2000",
// "OpenEXR"), for the message that refuses it; empty for any other file.
std::string formatNotReadNamed(int fd);

}  // namespace forms
