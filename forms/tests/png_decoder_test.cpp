// PNG files read whole, as a corner and reduced: every kind of pixel must
// come out as libpng's own simplified reader gives it, and every broken
// file must be refused in the same words on every route.
#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/error.h"
#include "pictures/decoders/png_decoder.h"
#include "test_support.h"

using namespace forms;

namespace {

// What a test PNG holds: noise in every sample, so that every filter and
// every bit of a sample counts.
struct PngShape {
    int colour = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    // A mask of libpng's filter flags; with the default, libpng picks a filter row by row.
    int filter = PNG_ALL_FILTERS;
    bool transparentColour = false;  // a tRNS chunk
    // Zero stands for a full palette, 2 to the power of the depth.
    int paletteEntries = 0;          // fewer than the indices reach: a short palette
    QSize size{13, 9};
};

// A hash of the position, so the same file comes out on every run. Palette colours and alphas use
// it too, with y at 1000 and 2000, below the last row of any picture here, so they don't repeat
// the pixels' values. c + 1 lets channel 0 take part in the mix.
unsigned noise(int x, int y, int c)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ h >> 15;
}

// Samples stored for one pixel. A palette pixel is a single index, whatever its colour has; RGBA
// falls to the default.
int channels(int colour)
{
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

// Sample `c` of pixel (x, y). With a transparent colour, the first pixel
// is that colour and the second differs from it in the lowest bit of one
// sample only: at 16 bits, a match on the upper byte alone would show.
unsigned sample(const PngShape& png, int x, int y, int c)
{
    // At depth 2 the mask is 3, at depth 16 it is 65535, so a value fits its sample exactly.
    const unsigned mask = (1u << png.depth) - 1;
    if (png.transparentColour && y == 0 && x <= 1)
        return (noise(0, 0, c) & mask) ^ (x == 1 && c == 0 ? 1u : 0u);
    return noise(x, y, c) & mask;
}

// Packs a row as PNG stores it before filtering: samples lie bit to bit and only the row's end is
// padded to a whole byte. 13 gray pixels of 1 bit take (13 + 7) / 8 = 2 bytes.
std::vector<png_byte> packedRow(const PngShape& png, int y)
{
    const int n = channels(png.colour);
    std::vector<png_byte> row((std::size_t(png.size.width()) * n * png.depth + 7) / 8);
    for (int x = 0; x < png.size.width(); ++x)
        for (int c = 0; c < n; ++c) {
            const unsigned v = sample(png, x, y, c);
            const std::size_t bit = (std::size_t(x) * n + c) * png.depth;
            // PNG stores 16-bit samples with the high byte first, whatever the machine's own
            // order.
            if (png.depth == 16) {
                row[bit / 8] = png_byte(v >> 8);
                row[bit / 8 + 1] = png_byte(v);
            } else {
                // The leftmost sample takes the highest bits. At depth 2, pixel 1 starts at bit 2
                // and is shifted by 8 - 2 - 2 = 4, into bits 5 and 4. The row starts as zeros, so
                // OR is enough and the padding stays zero.
                row[bit / 8] |= png_byte(v << (8 - png.depth - bit % 8));
            }
        }
    return row;
}

// libpng requires that an error handler does not return, so this one jumps back to the setjmp in
// written(), which then gives an empty string.
void failWriting(png_structp png, png_const_charp message)
{
    ADD_FAILURE() << "writing the test PNG: " << message;
    png_longjmp(png, 1);
}

// Takes libpng's warnings, so that they are not printed.
void ignore(png_structp, png_const_charp) {}

// libpng's output callback: the io pointer is the string that written() hands to png_set_write_fn.
void append(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Encodes the shape with libpng and returns the file's bytes, or an empty string once a failure
// has been reported. The rows and tables are built before setjmp, so a jump back passes over none
// of their constructors or destructors.
std::string written(const PngShape& shape)
{
    const int indices = 1 << shape.depth;
    // The cap matters at 16 bits, where 1 << depth is 65536; the table is built for every colour
    // type but written only for palette files.
    const int entries = shape.paletteEntries ? shape.paletteEntries : std::min(indices, 256);
    std::vector<png_color> palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({png_byte(noise(i, 1000, 0)), png_byte(noise(i, 1000, 1)), png_byte(noise(i, 1000, 2))});
    std::vector<png_byte> alphas;  // for the palette's first entries
    // A palette entry past the end of tRNS is opaque, so with more than five entries both
    // translucent and opaque ones occur.
    for (int i = 0; i < std::min(entries, 5); ++i)
        alphas.push_back(png_byte(noise(i, 2000, 0)));
    // The colour of pixel (0, 0), which makes that pixel match. Gray files use the gray field and
    // RGB files the other three, so channel 0 goes into both gray and red.
    png_color_16 transparent{};
    transparent.gray = png_uint_16(sample(shape, 0, 0, 0));
    transparent.red = png_uint_16(sample(shape, 0, 0, 0));
    transparent.green = png_uint_16(sample(shape, 0, 0, 1));
    transparent.blue = png_uint_16(sample(shape, 0, 0, 2));
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < shape.size.height(); ++y)
        rows.push_back(packedRow(shape, y));
    // The reference is needed: a copy of the row would leave a dangling pointer.
    for (auto& row : rows)
        rowPointers.push_back(row.data());

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWriting, ignore);
    png_infop info = png_create_info_struct(png);
    // Reached a second time through failWriting. png and info have not changed since the first
    // pass, so they still hold what must be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, png_uint_32(shape.size.width()), png_uint_32(shape.size.height()), shape.depth,
                 shape.colour, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (shape.colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), entries);
    // For a palette, tRNS holds one alpha for each entry; for gray and RGB, it holds the single
    // colour and the count is 0.
    if (shape.transparentColour)
        png_set_tRNS(png, info, alphas.data(), shape.colour == PNG_COLOR_TYPE_PALETTE ? int(alphas.size()) : 0,
                     &transparent);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, shape.filter);
    png_set_check_for_invalid_index(png, 0);  // the short palette is meant
    // The tests that cut or damage IDAT count on one chunk holding all the data. The largest
    // picture, 300 x 300 RGB, has 300 * 901 = 270300 bytes before compression, well below this 1
    // MiB.
    png_set_compression_buffer_size(png, 1 << 20);  // one IDAT chunk
    png_write_info(png, info);
    // Takes whole rows even for an interlaced file; libpng runs the seven passes over them itself.
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's simplified reader: 8-bit sRGB blue, green, red and alpha (a
// 16-bit sample taken as sRGB too, as the decoder takes it), premultiplied
// by Qt where there is alpha. (Qt's own reader takes an index past the
// palette for its first entry, and a 16-bit transparent colour for any
// colour of the same upper bytes.)
QImage reference(const std::string& bytes, bool alpha)
{
    png_image image{};
    // libpng checks the version before it reads anything, and needs the rest of the struct zeroed.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // Set after the header is read, since that call fills in the file's own format. Blue, green,
    // red, alpha in memory is Format_ARGB32 on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    QImage out(int(image.width), int(image.height), QImage::Format_ARGB32);
    // The stride counts components, which are one byte each in this format, so bytesPerLine fits
    // as it is.
    if (!png_image_finish_read(&image, nullptr, out.bits(), int(out.bytesPerLine()), nullptr)) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The format has to be the one the decoder returns, as largestDifference takes differing
    // formats for a failure.
    return out.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Each pixel the rounded mean of its block, in the image's own format.
QImage blockMeans(const QImage& image, Reduction reduction)
{
    // Every output pixel reads a full block, so a size that doesn't divide has to be rounded down:
    // 7 blocks of 2 across 13 pixels would read past the row.
    QImage out(reduction.of(image.size()), image.format());
    // The shifts are powers of two: {2, 0} gives blocks of 4 x 1 and n = 4.
    const int across = 1 << reduction.shiftX, down = 1 << reduction.shiftY, n = across * down;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sums[4] = {};
            for (int dy = 0; dy < down; ++dy)
                for (int dx = 0; dx < across; ++dx) {
                    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y * down + dy))[x * across + dx];
                    sums[0] += qBlue(p), sums[1] += qGreen(p), sums[2] += qRed(p), sums[3] += qAlpha(p);
                }
            // Adding half of n rounds a half up: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
            const auto mean = [&](int c) { return (sums[c] + n / 2) / n; };
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgba(mean(2), mean(1), mean(0), mean(3));
        }
    return out;
}

// The largest difference of one sample, or 256 where the images differ in
// size or format.
int largestDifference(const QImage& a, const QImage& b)
{
    // Two 8-bit samples differ by 255 at most, so 256 fails under any tolerance used here. Two
    // null images would compare as equal, which is why the caller checks the expected image first.
    if (a.size() != b.size() || a.format() != b.format())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(a.constScanLine(y))[x];
            const QRgb q = reinterpret_cast<const QRgb*>(b.constScanLine(y))[x];
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int(p >> shift & 0xff) - int(q >> shift & 0xff)));
        }
    return largest;
}

// A file of the scratch drive, open while the object lives.
struct OpenFile {
    // Owns the descriptor. A decoder is given only its number, so this object must outlive the
    // decoders made from it. The name written here is the one verdict() looks for in a refusal.
    OpenFile(const fixtures::ScratchDrive& drive, const std::string& bytes)
        : fd(::open(drive.write("p.png", bytes).c_str(), O_RDONLY)), size(bytes.size())
    {
    }
    ~OpenFile() { ::close(fd); }
    int fd;
    std::uint64_t size;
};

using Cores = PngDecoder::Cores;

// Makes a new decoder for each request. Many of them read the same descriptor in turn, so a decode
// must work wherever an earlier one left the file offset.
QImage decoded(const OpenFile& file, const DecodeRequest& request, Cores cores = Cores::Two)
{
    PngDecoder decoder(file.fd, file.size, "p.png", cores);
    return decoder.decode(request);
}

struct Kind {
    int colour, depth;
    const char* name;
};

// The fifteen pairs of colour type and depth that PNG allows.
const Kind kinds[] = {
    {PNG_COLOR_TYPE_GRAY, 1, "gray 1"},         {PNG_COLOR_TYPE_GRAY, 2, "gray 2"},
    {PNG_COLOR_TYPE_GRAY, 4, "gray 4"},         {PNG_COLOR_TYPE_GRAY, 8, "gray 8"},
    {PNG_COLOR_TYPE_GRAY, 16, "gray 16"},       {PNG_COLOR_TYPE_RGB, 8, "RGB 8"},
    {PNG_COLOR_TYPE_RGB, 16, "RGB 16"},         {PNG_COLOR_TYPE_PALETTE, 1, "palette 1"},
    {PNG_COLOR_TYPE_PALETTE, 2, "palette 2"},   {PNG_COLOR_TYPE_PALETTE, 4, "palette 4"},
    {PNG_COLOR_TYPE_PALETTE, 8, "palette 8"},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8, "gray+alpha 8"},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16, "gray+alpha 16"}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, "RGBA 8"},
    {PNG_COLOR_TYPE_RGB_ALPHA, 16, "RGBA 16"},
};

// The last entry leaves the choice to libpng; everyKindOfPng() adds its extra files to that one
// alone.
const struct {
    int filter;
    const char* name;
} filters[] = {
    {PNG_FILTER_NONE, "None"}, {PNG_FILTER_SUB, "Sub"},     {PNG_FILTER_UP, "Up"},
    {PNG_FILTER_AVG, "Average"}, {PNG_FILTER_PAETH, "Paeth"}, {PNG_ALL_FILTERS, "any"},
};

// Gives 15 kinds * 2 * 6 filters = 180 files, then 22 with tRNS and 12 with a short palette: 214
// in all.
std::vector<std::pair<std::string, PngShape>> everyKindOfPng()
{
    std::vector<std::pair<std::string, PngShape>> rows;
    // Widths that are no multiple of 8 leave a partly filled last byte at low depths.
    const QSize sizes[] = {{13, 9}, {8, 5}, {5, 11}};
    int n = 0;
    for (const Kind& kind : kinds)
        for (const bool interlaced : {false, true})
            for (const auto& filter : filters) {
                // Six filters over three sizes tie a filter to its size: None and Average get 13 x
                // 9, Sub and Paeth 8 x 5, Up and "any" 5 x 11. A change in the number of filters
                // changes this pairing.
                PngShape png{.colour = kind.colour, .depth = kind.depth, .interlaced = interlaced,
                             .filter = filter.filter, .size = sizes[n++ % 3]};
                const std::string name = std::string(kind.name) + (interlaced ? ", interlaced" : "")
                                         + ", filter " + filter.name;
                rows.emplace_back(name, png);
                if (filter.filter != PNG_ALL_FILTERS)
                    continue;
                // PNG forbids tRNS for the colour types that carry alpha themselves.
                if (kind.colour == PNG_COLOR_TYPE_GRAY || kind.colour == PNG_COLOR_TYPE_RGB
                    || kind.colour == PNG_COLOR_TYPE_PALETTE) {
                    png.transparentColour = true;
                    rows.emplace_back(name + ", tRNS", png);
                }
                // Three entries fall short only from depth 2 on, where index 3 has no entry; a
                // 1-bit index reaches no further than 1. The tRNS flag is still set from the step
                // above, and is cleared for the last variant.
                if (kind.colour == PNG_COLOR_TYPE_PALETTE && kind.depth > 1) {
                    png.paletteEntries = 3;
                    rows.emplace_back(name + ", tRNS, palette of 3", png);
                    png.transparentColour = false;
                    rows.emplace_back(name + ", palette of 3", png);
                }
            }
    return rows;
}

}  // namespace

TEST(PngDecoder, EveryKindOfPixelIsReadAsLibpngsOwnReaderReadsIt)
{
    fixtures::ScratchDrive drive;
    for (const auto& [name, shape] : everyKindOfPng()) {
        SCOPED_TRACE(name);
        const std::string bytes = written(shape);
        ASSERT_FALSE(bytes.empty());
        // Decides which format is expected: premultiplied where the file can be transparent, RGB32
        // elsewhere.
        const bool alpha = (shape.colour & PNG_COLOR_MASK_ALPHA) || shape.transparentColour;
        // The same samples not interlaced: the simplified reader gets
        // interlaced 16-bit samples wrong.
        PngShape plain = shape;
        plain.interlaced = false;
        const QImage expected = reference(written(plain), alpha);
        ASSERT_FALSE(expected.isNull());
        // Samples of 16 bits are scaled to 8 on both sides, each its own way.
        const int tolerance = shape.depth == 16 ? 1 : 0;
        const OpenFile file(drive, bytes);

        // Both settings must give the same picture from the same file, within the tolerance.
        for (const Cores cores : {Cores::Two, Cores::One}) {
            SCOPED_TRACE(cores == Cores::Two ? "on two cores" : "on one");
            PngDecoder decoder(file.fd, file.size, "p.png", cores);
            EXPECT_EQ(decoder.size(), shape.size);
            EXPECT_EQ(decoder.reducesWhileReading(), !shape.interlaced);
            const QImage whole = decoder.decode({});
            EXPECT_LE(largestDifference(whole, expected), tolerance);
            // Pixel 0 is the transparent colour and pixel 1 misses it by one bit, so the first
            // must vanish and the second stay opaque. A palette takes its alphas from the table
            // instead.
            if (shape.transparentColour && shape.colour != PNG_COLOR_TYPE_PALETTE) {
                EXPECT_EQ(qAlpha(whole.pixel(0, 0)), 0);
                EXPECT_EQ(qAlpha(whole.pixel(1, 0)), 255);
            }

            // Just over half each way: 7 x 5 of 13 x 9.
            const QSize corner(shape.size.width() / 2 + 1, shape.size.height() / 2 + 1);
            EXPECT_LE(largestDifference(decoded(file, {.corner = corner}, cores),
                                        expected.copy(QRect(QPoint(0, 0), corner))),
                      tolerance)
                << "corner";

            // One reduction shrinks both ways, the other the width alone. A difference of 1 is
            // allowed at every depth here.
            for (const Reduction reduction : {Reduction{1, 1}, Reduction{2, 0}}) {
                EXPECT_LE(largestDifference(decoded(file, {.reduction = reduction}, cores),
                                            blockMeans(expected, reduction)),
                          1)
                    << "reduced by " << reduction.shiftX << ", " << reduction.shiftY;
            }
        }
    }
}

namespace {

// Length and CRC are left out: chunk() works them out anew, so an edited chunk is framed
// correctly.
struct Chunk {
    std::string type, data;
};

std::uint32_t be32(const std::string& bytes, std::size_t at)
{
    // Read as unsigned, since a plain char of 0x80 or more may be negative and would spoil the
    // upper bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string bigEndian(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::vector<Chunk> chunksOf(const std::string& png)
{
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature, then steps by the data plus 12 bytes of length, type and CRC.
    // IHDR has 13 bytes of data, so the next chunk starts at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32(png, at))
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, be32(png, at))});
    return chunks;
}

std::string chunk(const std::string& type, const std::string& data)
{
    // The CRC covers the type and the data but not the length.
    const std::string typed = type + data;
    return bigEndian(std::uint32_t(data.size())) + typed
           + bigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

std::string assembled(const std::vector<Chunk>& chunks)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    for (const Chunk& c : chunks)
        png += chunk(c.type, c.data);
    return png;
}

// Where the chunk of `type` starts.
std::size_t offsetOf(const std::string& png, const std::string& type)
{
    // The result points at the length field: the type is 4 bytes further on, the data 8.
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32(png, at))
        if (png.compare(at + 4, 4, type) == 0)
            return at;
    return std::string::npos;
}

using Edit = std::function<std::string(const std::string&)>;

Edit badCrc(const std::string& type)
{
    return [type](std::string png) {
        const std::size_t at = offsetOf(png, type);
        // The CRC follows the data, and + 3 picks its last byte. One flipped bit leaves length,
        // type and data as they were.
        png[at + 8 + be32(png, at) + 3] ^= 1;
        return png;
    };
}

// The image data edited as a whole, then framed again as `pieces` IDAT
// chunks of which the last holds the Adler-32 alone.
Edit editedData(const std::function<void(std::string&)>& edit, bool adlerApart = false)
{
    return [=](const std::string& png) {
        std::vector<Chunk> chunks, out;
        std::string data;
        for (const Chunk& c : chunksOf(png))
            if (c.type == "IDAT")
                data += c.data;
        // The edit sees the whole zlib stream: 2 header bytes, the deflate data and 4 bytes of
        // Adler-32. assembled() then writes matching CRCs, so only the stream itself is wrong.
        edit(data);
        for (const Chunk& c : chunksOf(png)) {
            if (c.type != "IDAT") {
                out.push_back(c);
            } else if (!data.empty()) {
                // Splitting off the checksum needs at least 4 bytes of data left after the edit.
                if (adlerApart) {
                    out.push_back({"IDAT", data.substr(0, data.size() - 4)});
                    out.push_back({"IDAT", data.substr(data.size() - 4)});
                } else {
                    out.push_back({"IDAT", data});
                }
                // The empty string marks the data as written, so any further IDAT chunk is
                // dropped.
                data.clear();
            }
        }
        return assembled(out);
    };
}

// A chunk of `type` and `data` put before the chunk `before`.
Edit inserted(const std::string& before, const std::string& type, const std::string& data)
{
    return [=](const std::string& png) {
        // The chunk `before` must exist; otherwise the offset is npos and the last substr throws.
        const std::size_t at = offsetOf(png, before);
        return png.substr(0, at) + chunk(type, data) + png.substr(at);
    };
}

// The refusal's words from the file's name on, or what was read where
// nothing was refused.
std::string verdict(const std::function<QImage()>& read)
{
    try {
        const QImage image = read();
        return "read " + std::to_string(image.width()) + " x " + std::to_string(image.height());
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
        const std::string what = e.what();
        // Cuts off whatever stands before the file's name. Without the name, min() turns npos into
        // the size and the result is empty, which matches no expected words.
        return what.substr(std::min(what.find("p.png: "), what.size()));
    }
}

std::string verdict(const OpenFile& file, const DecodeRequest& request, Cores cores = Cores::Two)
{
    return verdict([&] { return decoded(file, request, cores); });
}

}  // namespace

TEST(PngDecoder, ABrokenFileIsRefusedInItsOwnWordsOnEveryRoute)
{
    fixtures::ScratchDrive drive;
    const auto fromIdat = [](const std::string& png, std::size_t past) { return offsetOf(png, "IDAT") + past; };
    const struct {
        const char* name;
        Edit edit;
        std::function<std::string(const std::string& png)> words;
    } rows[] = {
        {"bad CRC in IEND", badCrc("IEND"), [](auto&) { return "bad CRC in chunk IEND"; }},
        {"bad CRC in IDAT", badCrc("IDAT"), [](auto&) { return "bad CRC in chunk IDAT"; }},
        {"bad Adler-32", editedData([](std::string& data) { data.back() ^= 1; }),
         [](auto&) { return "the image data is broken"; }},
        {"bad Adler-32 in a chunk of its own", editedData([](std::string& data) { data.back() ^= 1; }, true),
         [](auto&) { return "the image data is broken"; }},
        {"a broken deflate block", editedData([](std::string& data) { data[2] = char(0xff); }),
         [](auto&) { return "the image data is broken"; }},
        {"cut in IDAT",
         [&](const std::string& png) { return png.substr(0, fromIdat(png, 8 + be32(png, offsetOf(png, "IDAT")) / 2)); },
         [&](const std::string& png) {
             const std::size_t at = offsetOf(png, "IDAT");
             return "the file ends before its pixel data (" + std::to_string(at + 8 + be32(png, at) / 2) + " of at least "
                    + std::to_string(at + 12 + be32(png, at)) + " bytes)";
         }},
        {"cut before IEND", [](const std::string& png) { return png.substr(0, png.size() - 12); },
         [](const std::string& png) {
             return "the file ends before its closing chunk (" + std::to_string(png.size() - 12) + " bytes)";
         }},
        {"an unknown critical chunk after IDAT", inserted("IEND", "CrTk", "ab"),
         [](auto&) { return "unknown critical chunk CrTk"; }},
        {"a row of filter type 9", editedData([](std::string& data) {
             std::string rows(1 << 20, '\0');
             uLongf length = uLongf(rows.size());
             ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &length,
                                  reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())), Z_OK);
             rows.resize(length);
             rows[0] = 9;  // the first row's filter byte
             std::string packed(compressBound(uLong(rows.size())), '\0');
             uLongf packedLength = uLongf(packed.size());
             ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                                reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size())), Z_OK);
             data = packed.substr(0, packedLength);
         }),
         [](auto&) { return "the image data is broken"; }},
        {"a bit depth of 7", [](const std::string& png) {
             std::vector<Chunk> chunks = chunksOf(png);
             chunks[0].data[8] = 7;
             return assembled(chunks);
         },
         [](auto&) { return "the PNG header is broken"; }},
    };
    for (const bool interlaced : {false, true}) {
        const std::string png = written({.interlaced = interlaced, .size = {40, 30}});
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (interlaced ? ", interlaced" : ""));
            const OpenFile file(drive, row.edit(png));
            const std::string words = "p.png: " + row.words(png);
            for (const Cores cores : {Cores::Two, Cores::One}) {
                EXPECT_EQ(verdict(file, {}, cores), words) << "whole";
                EXPECT_EQ(verdict(file, {.reduction = {1, 1}}, cores), words) << "reduced";
                EXPECT_EQ(verdict(file, {.reduction = {2, 0}}, cores), words) << "reduced";
            }
        }
    }
}

// A file cut short after its header was read (a copy still being made, or
// cut while it is read): where it ends is told as it is then, not as it
// was when it was opened.
TEST(PngDecoder, AFileCutWhileReadSaysWhereItEndsNow)
{
    fixtures::ScratchDrive drive;
    for (const bool interlaced : {false, true}) {
        // Larger than what the decoder reads of a file at once (256 KiB).
        const std::string png = written({.interlaced = interlaced, .size = {600, 400}});
        const std::size_t at = offsetOf(png, "IDAT");
        const std::size_t cut = at + 8 + be32(png, at) / 4 * 3;
        ASSERT_GT(cut, 300000u);
        const std::string words = "p.png: the file ends before its pixel data (" + std::to_string(cut)
                                  + " of at least " + std::to_string(at + 12 + be32(png, at)) + " bytes)";
        for (const Cores cores : {Cores::Two, Cores::One}) {
            SCOPED_TRACE(std::string(interlaced ? "interlaced, " : "") + (cores == Cores::Two ? "two cores" : "one"));
            const OpenFile file(drive, png);
            PngDecoder decoder(file.fd, file.size, "p.png", cores);
            ASSERT_EQ(::truncate((drive.root() / "p.png").c_str(), off_t(cut)), 0);
            EXPECT_EQ(verdict([&] { return decoder.decode({}); }), words);
        }
    }
}

// A header that claims what no picture needs is refused when it is read,
// before anything is allocated for it.
TEST(PngDecoder, AFileClaimingTooMuchIsRefusedAtOnce)
{
    fixtures::ScratchDrive drive;
    const std::string png = written({.size = {4, 4}});
    const std::string head = png.substr(0, offsetOf(png, "IDAT"));  // the signature and IHDR
    const auto claiming = [&](const std::string& type, std::uint32_t length) {
        // The 33 bytes are the signature (8) and the IHDR chunk (25).
        std::string bytes = head.substr(0, 33) + bigEndian(length) + type;
        // Only 54 bytes follow the chunk's type, far fewer than it claims, yet the refusal must
        // name the limit and not the early end of the file.
        return bytes + std::string(95 - bytes.size(), 'x');  // 95 bytes in all
    };
    std::vector<Chunk> zeroSize = chunksOf(png);
    // IHDR comes first and opens with width and height, 4 bytes each. assembled() renews its CRC,
    // so the size is all that is wrong.
    zeroSize[0].data.replace(0, 8, std::string(8, '\0'));
    const struct {
        const char* name;
        std::string bytes;
        const char* words;
    } rows[] = {
        {"tEXt of 2 GB", claiming("tEXt", 2000000000u), "chunk tEXt is larger than 16 MiB"},
        {"zTXt of 2 GiB", claiming("zTXt", 0x80000000u), "chunk zTXt is larger than 16 MiB"},
        {"iTXt of 4 GiB", claiming("iTXt", 0xffffffffu), "chunk iTXt is larger than 16 MiB"},
        {"sPLT of 2 GB", claiming("sPLT", 2000000000u), "chunk sPLT is larger than 16 MiB"},
        {"iCCP of 17 MiB", claiming("iCCP", 17u << 20), "chunk iCCP is larger than 16 MiB"},
        {"0 x 0 pixels", assembled(zeroSize), "the picture has no pixels"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const OpenFile file(drive, row.bytes);
        // The decoder is built inside the lambda, so that a refusal thrown by its constructor is
        // caught too.
        EXPECT_EQ(verdict([&] { return PngDecoder(file.fd, file.size, "p.png").decode({}); }),
                  std::string("p.png: ") + row.words);
    }
}

// A corner is read only as far down as it reaches: what lies below it is
// not read again.
TEST(PngDecoder, ACornerStopsAtItsLastRow)
{
    fixtures::ScratchDrive drive;
    // Larger than libpng reads of the image data at a time.
    const std::string png = written({.size = {300, 300}});
    const std::size_t idat = offsetOf(png, "IDAT");
    // Keeps the first three quarters of the image data; the corner's 8 of 300 rows lie well before
    // the cut.
    const OpenFile file(drive, png.substr(0, idat + 8 + be32(png, idat) * 3 / 4));
    const QSize corner(20, 8);
    for (const Cores cores : {Cores::Two, Cores::One})
        EXPECT_EQ(decoded(file, {.corner = corner}, cores), reference(png, false).copy(QRect(QPoint(0, 0), corner)));
    // The same file read whole must fail, which shows that the cut does reach the pixels.
    EXPECT_NE(verdict(file, {}).find("ends before its pixel data"), std::string::npos);
}
