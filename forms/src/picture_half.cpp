#include "picture_half.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture_data.h"

namespace forms {

namespace {

// Reads `length` bytes at `offset`, as many as there are.
std::size_t readAt(int fd, unsigned char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// One row of the half from two rows of 32-bit pixels, each channel the
// rounded mean of a 2 x 2 block, two channels at a time as the pyramid's
// halves are made. `next` is 0 for a picture one pixel wide.
void averageRows32(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int width,
                   int next, std::uint32_t setBits)
{
    const auto lo = [](std::uint32_t p) { return p & 0x00ff00ffu; };
    const auto hi = [](std::uint32_t p) { return (p >> 8) & 0x00ff00ffu; };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = row0[2 * x], b = row0[2 * x + next], c = row1[2 * x], d = row1[2 * x + next];
        const std::uint32_t l = lo(a) + lo(b) + lo(c) + lo(d) + 0x00020002u;
        const std::uint32_t h = hi(a) + hi(b) + hi(c) + hi(d) + 0x00020002u;
        out[x] = (l >> 2 & 0x00ff00ffu) | (h >> 2 & 0x00ff00ffu) << 8 | setBits;
    }
}

// The same from two rows of 24-bit blue-green-red pixels, each read as a
// 32-bit word whose top byte (the next pixel's) is masked off: the rows
// need 1 byte readable past their end.
void averageRows24(const unsigned char* row0, const unsigned char* row1, std::uint32_t* out, int width,
                   int next)
{
    const auto word = [](const unsigned char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto lo = [](std::uint32_t p) { return p & 0x00ff00ffu; };
    const auto mid = [](std::uint32_t p) { return (p >> 8) & 0xffu; };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = word(row0 + 6 * x), b = word(row0 + 6 * x + next);
        const std::uint32_t c = word(row1 + 6 * x), d = word(row1 + 6 * x + next);
        const std::uint32_t l = lo(a) + lo(b) + lo(c) + lo(d) + 0x00020002u;
        const std::uint32_t g = mid(a) + mid(b) + mid(c) + mid(d) + 2u;
        out[x] = 0xff000000u | (l >> 2 & 0x00ff00ffu) | (g >> 2) << 8;
    }
}

QSize halfOf(QSize size) { return QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2)); }

}  // namespace

bool hasPlainRows(const BmpHeader& bmp)
{
    return bmp.infoSize == 40 && bmp.planes == 1 && bmp.compression == 0
           && (bmp.bitCount == 24 || bmp.bitCount == 32) && bmp.dataOffset >= 54;
}

QImage readBmpWhole(int fd, const BmpHeader& bmp, const std::string& description)
{
    if (!hasPlainRows(bmp))
        return {};
    const int width = int(bmp.width), height = int(bmp.height);
    QImage image = requirePixels(QImage(width, height, QImage::Format_RGB32), QSize(width, height), description);
    const std::size_t rowBytes = (std::size_t(width) * bmp.bitCount + 31) / 32 * 4;
    const int rowsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 18) / rowBytes));
    std::vector<unsigned char> chunk(std::size_t(rowsPerChunk) * rowBytes);
    const int step = bmp.bitCount / 8;
    std::uint64_t offset = bmp.dataOffset;
    for (int row = 0; row < height; row += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, height - row);
        if (readAt(fd, chunk.data(), std::size_t(rows) * rowBytes, offset) != std::size_t(rows) * rowBytes)
            return {};
        offset += std::size_t(rows) * rowBytes;
        for (int k = 0; k < rows; ++k) {
            const unsigned char* in = chunk.data() + std::size_t(k) * rowBytes;
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(bmp.topDown ? row + k : height - 1 - (row + k)));
            int x = 0;
            if (step == 3) {
                // Four pixels from three little-endian words at a time.
                for (; x + 4 <= width; x += 4, in += 12) {
                    std::uint32_t w[3];
                    std::memcpy(w, in, sizeof w);
                    out[x] = 0xff000000u | w[0];
                    out[x + 1] = 0xff000000u | w[0] >> 24 | w[1] << 8;
                    out[x + 2] = 0xff000000u | w[1] >> 16 | w[2] << 16;
                    out[x + 3] = 0xff000000u | w[2] >> 8;
                }
            }
            for (; x < width; ++x, in += step)
                out[x] = 0xff000000u | std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0];
        }
    }
    return image;
}

QImage readBmpHalf(int fd, const BmpHeader& bmp, const std::string& description)
{
    if (!hasPlainRows(bmp))
        return {};
    const int width = int(bmp.width), height = int(bmp.height);
    const QSize half = halfOf(QSize(width, height));
    QImage image = requirePixels(QImage(half, QImage::Format_RGB32), half, description);

    const std::size_t rowBytes = (std::size_t(width) * bmp.bitCount + 31) / 32 * 4;
    // The file's rows come in pairs from its start; a bottom-up picture of
    // an odd height stores first the bottom row, which the half leaves out
    // as it leaves out the last column.
    const int skipped = bmp.topDown || height == 1 ? 0 : height % 2;
    const int pairsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 18) / (2 * rowBytes)));
    std::vector<unsigned char> chunk(std::size_t(pairsPerChunk) * 2 * rowBytes + 1);
    const int next = width == 1 ? 0 : bmp.bitCount / 8;
    std::uint64_t offset = bmp.dataOffset + std::uint64_t(skipped) * rowBytes;
    for (int pair = 0; pair < half.height(); pair += pairsPerChunk) {
        const int pairs = std::min(pairsPerChunk, half.height() - pair);
        // A picture one row high pairs its row with itself.
        const std::size_t rows = height == 1 ? 1 : std::size_t(2 * pairs);
        if (readAt(fd, chunk.data(), rows * rowBytes, offset) != rows * rowBytes)
            return {};
        offset += rows * rowBytes;
        for (int k = 0; k < pairs; ++k) {
            const unsigned char* row0 = chunk.data() + std::size_t(2 * k) * rowBytes;
            const unsigned char* row1 = height == 1 ? row0 : row0 + rowBytes;
            const int y = bmp.topDown ? pair + k : half.height() - 1 - (pair + k);
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            if (bmp.bitCount == 24)
                averageRows24(row0, row1, out, half.width(), next);
            else
                averageRows32(reinterpret_cast<const std::uint32_t*>(row0),
                              reinterpret_cast<const std::uint32_t*>(row1), out, half.width(), next / 4,
                              0xff000000u);
        }
    }
    return image;
}

namespace {

// libpng reads through this, from the file's start, whatever Qt has read.
struct PngSource {
    int fd;
    std::uint64_t offset = 0;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 16);
    std::size_t at = 0, end = 0;
};

void readPngBytes(png_structp png, png_bytep into, std::size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    while (length > 0) {
        if (source->at == source->end) {
            source->at = 0;
            source->end = readAt(source->fd, source->buffer.data(), source->buffer.size(), source->offset);
            source->offset += source->end;
            if (source->end == 0)
                png_error(png, "the file ends early");
        }
        const std::size_t n = std::min(length, source->end - source->at);
        std::memcpy(into, source->buffer.data() + source->at, n);
        source->at += n;
        into += n;
        length -= n;
    }
}

// Faults end the decoding quietly: the general decoder reports them.
void pngFault(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngShape {
    int width = 0, height = 0;
    bool alpha = false;
};

// libpng jumps back here on a fault, so these two hold nothing that needs
// destroying between setjmp and the calls that may jump.
bool readPngHeader(png_structp png, png_infop info, PngShape& shape)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const int colour = png_get_color_type(png, info);
    shape.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Every kind of pixel as 8-bit blue, green, red and alpha: the byte
    // order of a QRgb in memory.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!shape.alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    shape.width = int(png_get_image_width(png, info));
    shape.height = int(png_get_image_height(png, info));
    return png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 4
           && png_get_rowbytes(png, info) == std::size_t(shape.width) * 4;
}

bool readPngRows(png_structp png, const PngShape& shape, QImage& image, std::uint32_t* row0,
                 std::uint32_t* row1)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int halfHeight = image.height();
    const int next = shape.width == 1 ? 0 : 1;
    for (int y = 0; y < halfHeight; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row0), nullptr);
        if (shape.height > 1)
            png_read_row(png, reinterpret_cast<png_bytep>(row1), nullptr);
        const std::uint32_t* second = shape.height > 1 ? row1 : row0;
        if (shape.alpha) {
            // Averaged as the pyramid averages: premultiplied.
            for (int x = 0; x < shape.width; ++x) {
                row0[x] = qPremultiply(row0[x]);
                if (second != row0)
                    row1[x] = qPremultiply(row1[x]);
            }
        }
        averageRows32(row0, second, reinterpret_cast<std::uint32_t*>(image.scanLine(y)), image.width(),
                      next, 0);
    }
    if (shape.height > 1 && shape.height % 2)
        png_read_row(png, reinterpret_cast<png_bytep>(row0), nullptr);  // left out, as the last column
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

QImage readPngHalf(int fd, const std::string& description)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFault, pngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } release{png, info};
    if (!info)
        return {};
    PngSource source{fd};
    png_set_read_fn(png, &source, readPngBytes);
    // No bound of libpng's own: the size was held to ours before.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);

    PngShape shape;
    if (!readPngHeader(png, info, shape))
        return {};
    const QSize half = halfOf(QSize(shape.width, shape.height));
    QImage image = requirePixels(
        QImage(half, shape.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32), half,
        description);
    std::vector<std::uint32_t> rows(std::size_t(shape.width) * 2);
    if (!readPngRows(png, shape, image, rows.data(), rows.data() + shape.width))
        return {};
    return image;
}

}  // namespace forms
