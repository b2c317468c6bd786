// Plain BMPs larger than any input libFuzzer writes, built from a few of its
// bytes: the header's width, height, bit depth (24 or 32) and row order, a
// gap before the pixels, the pixels from the remaining bytes over and over,
// and perhaps the file cut short. Read straight to the half, each pixel
// must be the rounded 2 x 2 mean of the full picture worked out here; read
// as a corner, as a backdrop is, it must be the full picture's top left
// (or that corner's half, where it is larger than every screen).
// A file cut before the rows a reader needs must be "not a picture".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/picture_half.h"
#include "pictures/picture_load.h"
#include "bmp_file.h"
#include "picture_app.h"
#include "scratch.h"

using namespace forms;

namespace {

// Larger than the offscreen screen, small enough for many runs a second.
constexpr std::int64_t maxPixels = 1 << 20;

struct Generated {
    int width = 0, height = 0, bitCount = 24;
    bool topDown = false;
    std::uint32_t dataOffset = 54;
    std::size_t rowBytes = 0;
    std::string file;
    QSize corner;
    std::vector<std::uint32_t> pixels;  // the full picture, top row first
};

Generated generate(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t p[9] = {};
    std::copy_n(data, std::min(size, sizeof p), p);
    Generated g;
    g.width = 1 + (p[0] | p[1] << 8) % 4096;
    g.height = 1 + (p[2] | p[3] << 8) % 4096;
    if (std::int64_t(g.width) * g.height > maxPixels)
        g.height = int(std::max<std::int64_t>(1, maxPixels / g.width));
    g.bitCount = p[4] & 1 ? 32 : 24;
    g.topDown = p[4] & 2;
    g.dataOffset = 54 + p[6];
    g.corner = QSize(std::max(1, g.width * (p[7] + 1) / 256), std::max(1, g.height * (p[8] + 1) / 256));
    g.rowBytes = (std::size_t(g.width) * g.bitCount + 31) / 32 * 4;

    std::string payload = size > sizeof p ? std::string(reinterpret_cast<const char*>(data) + sizeof p,
                                                        size - sizeof p)
                                          : std::string(1, '\x80');
    std::string& file = g.file;
    file = support::bmpHeader({.width = g.width,
                               .height = g.topDown ? -g.height : g.height,
                               .bitCount = g.bitCount,
                               .dataOffset = g.dataOffset});
    const std::size_t pixelBytes = g.rowBytes * std::size_t(g.height);
    file.reserve(g.dataOffset + pixelBytes);
    while (file.size() < g.dataOffset + pixelBytes)
        file.append(payload, 0, std::min(payload.size(), g.dataOffset + pixelBytes - file.size()));

    g.pixels.resize(std::size_t(g.width) * std::size_t(g.height));
    const int step = g.bitCount / 8;
    for (int y = 0; y < g.height; ++y) {
        const int stored = g.topDown ? y : g.height - 1 - y;
        for (int x = 0; x < g.width; ++x) {
            const auto* in = reinterpret_cast<const unsigned char*>(file.data()) + g.dataOffset
                             + std::size_t(stored) * g.rowBytes + std::size_t(x) * std::size_t(step);
            g.pixels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] =
                0xff000000u | std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0];
        }
    }
    if (p[4] & 4)  // cut short, somewhere in the pixels
        file.resize(g.dataOffset + pixelBytes * p[5] / 256);
    return g;
}

// The half of the full picture: each channel the mean of a 2 x 2 block,
// rounded half up; a picture one pixel wide or high pairs it with itself.
std::uint32_t halfPixel(const Generated& g, int x, int y)
{
    const auto at = [&](int px, int py) {
        return g.pixels[std::size_t(std::min(py, g.height - 1)) * std::size_t(g.width)
                        + std::size_t(std::min(px, g.width - 1))];
    };
    const std::uint32_t block[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                    at(2 * x + 1, 2 * y + 1)};
    std::uint32_t result = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t sum = 2;
        for (const std::uint32_t pixel : block)
            sum += pixel >> shift & 0xffu;
        result |= (sum / 4) << shift;
    }
    return result;
}

void expectNotAPicture(const RuntimeError& e)
{
    if (e.code() != ErrorCode::NotAPicture || e.subject().find("h.bmp") == std::string::npos)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Generated g = generate(data, size);
    const auto path = fuzz::scratchDrive().write("h.bmp", g.file);
    const std::uint64_t fileSize = g.file.size();
    const bool whole = fileSize >= g.dataOffset + g.rowBytes * std::uint64_t(g.height);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    std::string problem;
    const std::optional<BmpHeader> header = readBmpHeader(fd, problem);
    if (!header || !hasPlainRows(*header) || header->width != g.width || header->height != g.height
        || header->topDown != g.topDown)
        std::abort();

    // The rows the half reads: pairs from the file's first row, past the
    // bottom row of a bottom-up picture of an odd height.
    const int halfWidth = std::max(1, g.width / 2), halfHeight = std::max(1, g.height / 2);
    const int skipped = g.topDown || g.height == 1 ? 0 : g.height % 2;
    const int rowsRead = g.height == 1 ? 1 : 2 * halfHeight;
    const bool halfThere = fileSize >= g.dataOffset + g.rowBytes * std::uint64_t(skipped + rowsRead);
    try {
        const QImage half = readBmpHalf(fd, *header, "h.bmp");
        if (!halfThere || half.size() != QSize(halfWidth, halfHeight) || half.format() != QImage::Format_RGB32)
            std::abort();
        for (int y = 0; y < halfHeight; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(half.constScanLine(y));
            for (int x = 0; x < halfWidth; ++x)
                if (row[x] != halfPixel(g, x, y))
                    std::abort();
        }
    } catch (const RuntimeError& e) {
        if (halfThere)
            std::abort();
        expectNotAPicture(e);
    }
    ::close(fd);

    try {
        const Picture corner = loadPictureCorner("x:\\h.bmp", g.corner);
        const QSize kept = g.corner.boundedTo(QSize(g.width, g.height));
        const QImage& image = corner.data()->image();
        // A corner larger than every screen keeps only its half, as any
        // picture does (PictureData).
        const bool halved = kept.width() > 1 && kept.height() > 1 && largerThanEveryScreen(kept);
        if (!whole || image.size() != (halved ? QSize(kept.width() / 2, kept.height() / 2) : kept))
            std::abort();
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] | 0xff000000u)
                    != (halved ? halfPixel(g, x, y) : g.pixels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]))
                    std::abort();
        }
    } catch (const RuntimeError& e) {
        if (whole)
            std::abort();
        expectNotAPicture(e);
    }
    return 0;
}
