// A PNG read straight to its half on arbitrary bytes: its rows unfiltered
// here with the data inflated ahead on a second thread, and, as the
// oracle, libpng alone. Whatever the bytes: no memory error, no hang, and
// where the first way gives a picture, the second gives the same one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_half.h"
#include "picture_app.h"
#include "scratch.h"

using namespace forms;

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// LoadPicture holds a picture to the pixels its file can hold before it
// reads any: so does this.
bool withinBounds(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return true;
    const std::int64_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
    return width <= maxPictureSide && height <= maxPictureSide
           && width * height <= std::max(pixelsAlwaysAllowed, std::int64_t(size) * maxPixelsPerByte);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!withinBounds(data, size))
        return 0;
    const auto file = fuzz::writeFile("h.png", data, size);
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    try {
        const QImage here = readPngHalf(fd, "h.png", PngReading::InflatedAhead);
        const QImage alone = readPngHalf(fd, "h.png", PngReading::OneThread);
        if (!here.isNull() && here != alone)
            std::abort();
    } catch (const RuntimeError&) {
        // Pixels that do not fit in memory.
    }
    ::close(fd);
    return 0;
}
