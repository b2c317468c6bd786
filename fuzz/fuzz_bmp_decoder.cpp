// Plain BMPs larger than any input libFuzzer writes, built from a few of its
// bytes: the header's width, height, bit depth (24 or 32) and row order, a
// gap before the pixels, the pixels from the remaining bytes over and over,
// a reduction and a corner, and perhaps the file cut short. Read reduced,
// each pixel must be the rounded mean of its block of the full picture
// worked out here; read as a corner, as a backdrop is, the full picture's
// top left; read whole, the full picture. A file cut before its rows end
// must be "not a picture" as soon as its header is read.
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
#include "pictures/decoders/bmp_decoder.h"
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
    Reduction reduction;
    std::vector<std::uint32_t> pixels;  // the full picture, top row first
};

Generated generate(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t p[10] = {};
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
    g.reduction = {p[9] & 3, p[9] >> 2 & 3};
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

// The reduced picture's pixel: each channel the mean of its block, rounded
// half up.
std::uint32_t reducedPixel(const Generated& g, int x, int y)
{
    const int bw = 1 << g.reduction.shiftX, bh = 1 << g.reduction.shiftY;
    std::uint32_t sum[3] = {};
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) {
            const std::uint32_t pixel = g.pixels[std::size_t(y * bh + j) * std::size_t(g.width) + std::size_t(x * bw + i)];
            for (int c = 0; c < 3; ++c)
                sum[c] += pixel >> (8 * c) & 0xffu;
        }
    std::uint32_t result = 0xff000000u;
    for (int c = 0; c < 3; ++c)
        result |= ((sum[c] + std::uint32_t(bw * bh / 2)) / std::uint32_t(bw * bh)) << (8 * c);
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
    try {
        const BmpHeader header = readBmpHeader(fd, fileSize, "h.bmp");
        if (!whole || !header.readHere() || header.width != g.width || header.height != g.height
            || header.topDown != g.topDown)
            std::abort();
        BmpDecoder decoder(fd, header, "h.bmp");
        // A side shorter than its block is reduced as far as it goes.
        const Reduction reduction = g.reduction.within(QSize(g.width, g.height));
        Generated reducedAs = g;
        reducedAs.reduction = reduction;
        const QSize full(g.width, g.height);
        const struct {
            DecodeRequest request;
            QSize size;
            bool reduced;
        } asked[] = {{{}, full, false},
                     {{g.corner, {}}, g.corner.boundedTo(full), false},
                     {{QSize(), reduction}, reduction.of(full), true}};
        for (const auto& ask : asked) {
            const QImage image = decoder.decode(ask.request);
            if (image.size() != ask.size || image.format() != QImage::Format_RGB32)
                std::abort();
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (row[x] != (ask.reduced ? reducedPixel(reducedAs, x, y)
                                               : g.pixels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]))
                        std::abort();
            }
        }
    } catch (const RuntimeError& e) {
        if (whole)
            std::abort();
        expectNotAPicture(e);
    }
    ::close(fd);
    return 0;
}
