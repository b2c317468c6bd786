// What the files Qt's readers decode hold, read from their own headers
// before a reader is trusted with them: Qt's TIFF reader tells no size for
// a directory it will not read, and never says that a file is cut short.
#pragma once

#include <QSize>

#include <cstdint>

namespace forms {

// What libwebp and Qt's reader hold of a WebP while it is decoded, in bytes
// a pixel: a lossy picture is decoded into the image a row at a time (4),
// its alpha plane is held whole (6), a lossless or animated one is decoded
// into a buffer of libwebp's and copied (8). Measured on 4096 x 4096
// pictures of each kind.
int webpBytesPerPixel(int fd);

// A TIFF's first directory: its size (invalid where it does not say),
// where its strips or tiles end (0 where it does not say), and whether the
// file ends inside the directory or the lists it points to.
struct TiffLayout {
    QSize size;
    std::uint64_t pixelDataEnd = 0;
    bool directoryCut = false;
};
TiffLayout tiffLayout(int fd, std::uint64_t fileSize);

}  // namespace forms
