// Writes the seed pictures of fuzz_pictures: one small file for each BMP
// variant the runtime reads and for each other format Qt reads here, so the
// fuzzer starts inside every decoder; those of fuzz_png_decoder, a PNG of
// each kind of pixel; and those of fuzz_jpeg_decoder, a JPEG of each scan
// script, entropy coding and colour space, cut, broken and forged.
// Usage: make_fuzz_seeds <pictures folder> <png folder> <jpeg folder>
#include <QBuffer>
#include <QColorSpace>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bmp_file.h"
#include "drive.h"
#include "forged_pictures.h"
#include "heif_grid.h"
#include "jpeg.h"

namespace fs = std::filesystem;
using support::bmpFile;

namespace {

std::uint32_t checker(int x, int y) { return (x + y) % 2 ? 0xff8000u : 0x0040ffu; }
std::uint32_t index(int x, int y) { return std::uint32_t(x * 3 + y); }

std::string encoded(const QImage& image, const char* format) { return support::encoded(image, format).toStdString(); }

void put(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The old 12-byte core header: 16-bit sizes, no compression.
std::string coreBmp()
{
    std::string out = "BM";
    const auto u16 = [&](unsigned v) { out += char(v & 0xff); out += char(v >> 8); };
    const auto u32 = [&](unsigned v) { u16(v & 0xffff); u16(v >> 16); };
    const int w = 3, h = 2, row = 12;
    u32(14 + 12 + row * h);
    u32(0);
    u32(14 + 12);
    u32(12);
    u16(w);
    u16(h);
    u16(1);
    u16(24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            out += std::string{char(x * 80), char(y * 120), char(200)};
        out += std::string(row - 3 * w, '\0');
    }
    return out;
}

// A header that claims far more pixels than the file holds: an RLE bitmap
// of 16000 x 16000 that ends at once, and plain rows of 5000 x 5000 with
// 64 bytes of them.
std::string claimingBmp(std::uint32_t side, int bitCount, std::uint32_t compression, const std::string& data)
{
    return support::bmpHeader({.width = std::int32_t(side),
                               .height = std::int32_t(side),
                               .bitCount = bitCount,
                               .compression = compression,
                               .paletteSize = bitCount == 8 ? 256u : 0u,
                               .dataSize = std::uint32_t(data.size())})
           + data;
}

std::string jpeg(const QImage& image, support::JpegOptions options)
{
    return support::jpegBytes(image, options).toStdString();
}

// An Exif block turning the photo a quarter clockwise, after the start marker.
std::string turned(std::string bytes)
{
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    bytes.insert(2, std::string("\xff\xe1", 2) + char(0) + char(sizeof exif + 2) + std::string(exif, sizeof exif));
    return bytes;
}

void putJpegs(const fs::path& folder, const QImage& image)
{
    using support::JpegScans;
    const auto claiming = [](const std::string& bytes, int side, qsizetype size) {
        return support::claimingSize(QByteArray::fromStdString(bytes), side, side, size).toStdString();
    };
    const std::string baseline = jpeg(image, {});
    const std::string progressive = jpeg(image, {.scans = JpegScans::Progressive});
    put(folder, "baseline.jpg", baseline);
    put(folder, "progressive.jpg", progressive);
    put(folder, "restarts.jpg", jpeg(image, {.restartInterval = 1}));
    put(folder, "arithmetic.jpg", jpeg(image, {.arithmetic = true}));
    put(folder, "arithmetic_progressive.jpg", jpeg(image, {.scans = JpegScans::Progressive, .arithmetic = true}));
    put(folder, "by_component.jpg", jpeg(image, {.scans = JpegScans::ByComponent}));
    put(folder, "by_component_arithmetic.jpg", jpeg(image, {.scans = JpegScans::ByComponent, .arithmetic = true}));
    put(folder, "grey.jpg", jpeg(image, {.components = 1}));
    const std::string cmyk = jpeg(image, {.scans = JpegScans::Progressive, .components = 4});
    put(folder, "cmyk_progressive.jpg", cmyk);
    put(folder, "ninety_nine_scans.jpg", jpeg(image.copy(0, 0, 8, 8), {.scans = JpegScans::NinetyNine}));
    put(folder, "turned.jpg", turned(baseline));
    put(folder, "cut.jpg", baseline.substr(0, baseline.size() * 2 / 3));
    put(folder, "progressive_cut.jpg", progressive.substr(0, progressive.size() * 2 / 3));
    std::string corrupt = baseline;
    for (std::size_t i = corrupt.size() - 40; i < corrupt.size() - 20; ++i)
        corrupt[i] = char(0x5a + i);
    put(folder, "corrupt.jpg", corrupt);
    // Claims past the bound of pictures decoded whole, and past its scans.
    put(folder, "claims_8192_cmyk.jpg", claiming(cmyk, 8192, 4096));
    put(folder, "claims_2048.jpg", claiming(progressive, 2048, 0));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <pictures folder> <png folder> <jpeg folder> <heif folder> <jxl folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const fs::path folder = argv[1], pngs = argv[2], jpegs = argv[3], heifs = argv[4], jxls = argv[5];
    fs::create_directories(folder);
    fs::create_directories(pngs);
    fs::create_directories(jpegs);
    fs::create_directories(heifs);
    fs::create_directories(jxls);

    put(folder, "bmp1.bmp", bmpFile(5, 3, 1, false, index));
    put(folder, "bmp4.bmp", bmpFile(5, 3, 4, false, index));
    put(folder, "bmp8.bmp", bmpFile(5, 3, 8, false, index));
    put(folder, "bmp16.bmp", bmpFile(4, 3, 16, false, checker));
    put(folder, "bmp24.bmp", bmpFile(4, 3, 24, false, checker));
    put(folder, "bmp32.bmp", bmpFile(4, 3, 32, false, checker));
    put(folder, "topdown.bmp", bmpFile(4, 3, 24, true, checker));
    put(folder, "rle8.bmp", support::rle8File(6, 3, [](int y) { return std::uint8_t(y * 7); }));
    put(folder, "core.bmp", coreBmp());
    put(folder, "rle_claims_16000.bmp", claimingBmp(16000, 8, 1, std::string("\0\1", 2)));
    put(folder, "claims_5000.bmp", claimingBmp(5000, 24, 0, std::string(64, '\x7f')));

    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 128, 255 - x * 20));
    put(folder, "png.bmp", encoded(image, "PNG"));
    // Rows unfiltered here (8-bit RGB and RGBA) and by libpng (the rest).
    put(pngs, "rgb.png", encoded(image.convertToFormat(QImage::Format_RGB32), "PNG"));
    put(pngs, "rgba.png", encoded(image, "PNG"));
    put(pngs, "grey.png", encoded(image.convertToFormat(QImage::Format_Grayscale8), "PNG"));
    put(pngs, "palette.png", encoded(image.convertToFormat(QImage::Format_Indexed8), "PNG"));
    put(pngs, "rgb16.png", encoded(image.convertToFormat(QImage::Format_RGBX64), "PNG"));
    // Colour profiles, read by lcms2: one of a matrix and curves, with alpha.
    QImage tagged = image;
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    put(pngs, "adobe_rgb.png", encoded(tagged, "PNG"));
    put(folder, "tiff_adobe_rgb.bmp", encoded(tagged, "TIFF"));
    put(folder, "jpeg.bmp", encoded(image.convertToFormat(QImage::Format_RGB32), "JPEG"));
    // HEIF and AVIF of each kind the encoders make small, and forged ones
    // that reach the checks; JPEG XL of each mode.
    const QImage photo = image.scaled(16, 12);
    const std::string heic = support::encodedWith(photo.convertToFormat(QImage::Format_RGB32), "heif-enc -q 50");
    put(heifs, "heic.heic", heic);
    put(heifs, "heic_alpha.heic", support::encodedWith(photo, "heif-enc -q 50"));
    put(heifs, "heic_lossless.heic", support::encodedWith(photo.convertToFormat(QImage::Format_RGB32),
                                                           "heif-enc -L -p chroma=444 --matrix_coefficients=0"));
    put(heifs, "heic_10_bits.heic",
        support::encodedWith(photo.convertToFormat(QImage::Format_RGBX64), "heif-enc -q 50 -b 10"));
    put(heifs, "avif.avif", support::encodedWith(photo.convertToFormat(QImage::Format_RGB32), "heif-enc -A -q 50"));
    put(heifs, "avif_alpha.avif", support::encodedWith(photo, "heif-enc -A -q 50"));
    put(heifs, "ispe_60000.heic", support::withIspe(heic, 60000, 60000));
    put(heifs, "grid_of_65536.heic", support::withGridOfTiles(heic, 8192, 8192));
    // A grid of two by two tiles, as phones store large photos, turned a quarter.
    put(heifs, "grid_2x2_turned.heic",
        support::heifGrid(image.scaled(100, 70).convertToFormat(QImage::Format_RGB32), QSize(64, 64), 40,
                          {std::string("\0\0\0\x09irot\x01", 9)}));
    put(jxls, "lossy.jxl", support::encodedWith(photo.convertToFormat(QImage::Format_RGB32), "cjxl -d 2"));
    put(jxls, "lossless.jxl", support::encodedWith(photo.convertToFormat(QImage::Format_RGB32), "cjxl -d 0"));
    put(jxls, "alpha.jxl", support::encodedWith(photo, "cjxl -d 1"));
    put(jxls, "container.jxl", support::encodedWith(photo.convertToFormat(QImage::Format_RGB32),
                                                    "cjxl -d 1 --container=1"));
    put(jxls, "claims_16000.jxl", support::jxlClaiming(16000, 16000));
    put(folder, "ppm.bmp", encoded(image, "PPM"));
    put(folder, "xpm.bmp", encoded(image.convertToFormat(QImage::Format_Indexed8), "XPM"));
    std::string ico = encoded(image, "ICO");
    put(folder, "ico.bmp", ico);
    ico[2] = 2;  // a cursor is an icon file of type 2
    put(folder, "cur.bmp", ico);
    put(folder, "tiff.bmp", encoded(image, "TIFF"));
    put(folder, "webp.bmp", encoded(image, "WEBP"));
    const std::string jpeg = encoded(image.convertToFormat(QImage::Format_RGB32), "JPEG");
    put(folder, "jpeg_cut.bmp", jpeg.substr(0, jpeg.size() * 2 / 3));
    // The JPEGs libjpeg holds whole as coefficients, and a CMYK one.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    put(folder, "jpeg_by_component_arithmetic.bmp",
        ::jpeg(opaque, {.scans = support::JpegScans::ByComponent, .arithmetic = true}));
    put(folder, "jpeg_cmyk_progressive.bmp",
        ::jpeg(opaque, {.scans = support::JpegScans::Progressive, .components = 4}));
    QImage jpegPhoto(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < jpegPhoto.height(); ++y)
        for (int x = 0; x < jpegPhoto.width(); ++x)
            jpegPhoto.setPixel(x, y, qRgb(x * 16, y * 20, (x ^ y) * 16));
    putJpegs(jpegs, jpegPhoto);
    // Qt reads GIF but does not write it: the smallest one, by hand.
    put(folder, "gif.bmp", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                       "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                                       "\x00\x02\x02\x44\x01\x00;",
                                       43));
    // Refused whatever their name: a vector picture, and the text formats.
    put(folder, "svg.bmp", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='6'>"
                           "<rect width='8' height='6' fill='red'/><image href='b.bmp' width='8' height='6'/></svg>\n");
    put(folder, "xbm.bmp", "#define b_width 16384\n#define b_height 16384\nstatic char b_bits[] = {0x00};\n");
    return 0;
}
