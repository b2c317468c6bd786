// A picture larger than the screens is reduced as it is read, to no less
// than a screen shows of it. What it shows must stay what decoding it whole
// and averaging it showed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/picture_data.h"
#include "pictures/decoders/bmp_decoder.h"
#include "pictures/picture_load.h"
#include "pictures/reduction.h"
#include "bmp_file.h"
#include "test_support.h"

using namespace forms;

namespace {

// Fine detail in every channel, for the formats that keep it exactly.
std::uint32_t detail(int x, int y)
{
    return std::uint32_t((x * 7 + y * 3) & 0xff) | std::uint32_t((x * y) & 0xff) << 8
           | std::uint32_t((x ^ y) & 0xff) << 16;
}

QImage fromPattern(QSize size, std::uint32_t (*pixels)(int, int))
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xff000000u | pixels(x, y));
    return image;
}

// What a camera sees: smooth shading and a few hard edges.
QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(30, 120, 40));
    painter.drawEllipse(QRectF(size.width() * 0.1, size.height() * 0.5, size.width() * 0.8, size.height() * 0.6));
    return image;
}

QImage withAlpha(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0x00ffffffu) | std::uint32_t((x + 3 * y) % 256) << 24);
    return image;
}

std::string encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes.toStdString();
}


// Each pixel the rounded mean of its block, in plain arithmetic: what
// reducing as the rows come must give.
QImage blockMeans(const QImage& source, Reduction r)
{
    const QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                         : QImage::Format_RGB32);
    const QSize size = r.of(image.size());
    QImage out(size, image.format());
    const int bw = 1 << r.shiftX, bh = 1 << r.shiftY;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            std::uint32_t sum[4] = {};
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) {
                    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y * bh + j))[x * bw + i];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p >> (8 * c) & 0xff;
                }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sum[c] + bw * bh / 2) / (bw * bh)) << (8 * c);
            reinterpret_cast<std::uint32_t*>(out.scanLine(y))[x] = pixel;
        }
    return out;
}

// The largest difference of two images of one size in any channel, and the
// mean one.
std::pair<int, double> difference(const QImage& a, const QImage& b)
{
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
    return {worst, sum / (4.0 * a.width() * a.height())};
}

QImage decodedWhole(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(0);
    return reader.read();
}

QSize screenSize() { return largestScreen(); }

}  // namespace

TEST(Reduction, HalvesEachSideWhileItStaysAsLongAsTheScreens)
{
    const QSize screen(1600, 1000);
    const struct {
        QSize picture;
        Reduction expected;
    } rows[] = {
        {{1600, 1000}, {0, 0}},     {{3199, 1999}, {0, 0}},   {{3200, 2000}, {1, 1}},
        {{6000, 6000}, {1, 2}},     {{16384, 16384}, {3, 4}}, {{65535, 4096}, {5, 2}},
        {{65535, 10}, {5, 0}},      {{10, 65535}, {0, 6}},    {{1, 1}, {0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.picture.width()) + " x " + std::to_string(row.picture.height()));
        const Reduction r = reductionFor(row.picture, screen);
        EXPECT_EQ(r, row.expected) << r.shiftX << ", " << r.shiftY;
        const QSize kept = r.of(row.picture);
        EXPECT_TRUE(kept.width() >= screen.width() || r.shiftX == 0);
        EXPECT_TRUE(kept.height() >= screen.height() || r.shiftY == 0);
    }
    EXPECT_TRUE(reductionFor({65535, 65535}, {}).none());  // no screen: nothing is reduced
    // Blocks whose sums would not fit in 32 bits are never asked for.
    const Reduction tiny = reductionFor({65535, 4096}, {1, 1});
    EXPECT_LE(tiny.shiftX + tiny.shiftY, 23);
}

// Plain BMP rows smaller than the screen are read without Qt's decoder:
// the pixels must be the ones it gives.
TEST(PictureWhole, PlainBmpRowsShowWhatTheDecoderShowed)
{
    fixtures::ScratchDrive drive;
    const struct {
        const char* name;
        QSize size;
        int bits;
        bool topDown;
    } rows[] = {
        {"bottom-up 24-bit", {40, 30}, 24, false},
        {"top-down 24-bit", {40, 30}, 24, true},
        {"rows padded to four bytes", {37, 5}, 24, false},
        {"one pixel", {1, 1}, 24, false},
        {"32-bit", {33, 17}, 32, false},
        {"top-down 32-bit", {33, 17}, 32, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = drive.write("p.bmp",
                                      fixtures::bmpFile(row.size.width(), row.size.height(), row.bits, row.topDown, detail));
        const Picture picture = LoadPicture("x:\\p.bmp");
        const QImage expected = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.data()->image().size(), row.size);
        EXPECT_EQ(picture.data()->image(), expected);
    }
}

// A run-length encoded BMP (RLE8, or RLE4 with `four`) bottom-up with a
// grey palette, whose rows use every kind of escape: runs, indices as they
// are (of odd counts, padded), a jump, a row ended early and the picture
// ended before its last rows. With `shown`, the picture it holds: what no
// run reaches has the palette's first colour (Qt's decoder leaves it as
// memory happened to hold it).
std::string runLengthBmp(int width, int height, bool four, QImage* shown = nullptr, bool topDown = false)
{
    std::string data;
    const auto index = [&](int x, int y) { return (x * 3 + y * 5) % (four ? 16 : 256); };
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const auto written = [&](int x, int y, int i) {
        const int grey = i * 255 / (four ? 15 : 255);
        if (x < width)
            picture.setPixel(x, y, qRgb(grey, grey, grey));
    };
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        if (row == height - 2) {
            data += {0, 1};  // the end of the picture: the top row keeps the first colour
            break;
        }
        int x = 0;
        if (row == 3) {
            data += {0, 2, 5, 0};  // five pixels skipped
            x = 5;
        }
        const int stop = row == 4 ? width / 2 : width;  // ended early
        while (x < stop) {
            const int n = std::min({stop - x, 7 + row % 5, 255});
            if (row % 2) {  // a run of one index (two alternating in RLE4)
                data += char(n);
                data += char(four ? index(x, y) << 4 | index(x + 1, y) : index(x, y));
                for (int i = 0; i < n; ++i)
                    written(x + i, y, four && i % 2 ? index(x + 1, y) : index(x, y));
            } else if (n >= 3) {  // as they are
                for (int i = 0; i < n; ++i)
                    written(x + i, y, index(x + i, y));
                data += {0, char(n)};
                std::string bytes;
                for (int i = 0; i < n; i += four ? 2 : 1)
                    bytes += char(four ? index(x + i, y) << 4 | (i + 1 < n ? index(x + i + 1, y) : 0) : index(x + i, y));
                if (bytes.size() % 2)
                    bytes += '\0';
                data += bytes;
            } else {
                data += char(n);
                data += char(four ? index(x, y) << 4 | index(x, y) : index(x, y));
                for (int i = 0; i < n; ++i)
                    written(x + i, y, index(x, y));
            }
            x += n;
        }
        data += {0, 0};
    }
    if (shown)
        *shown = picture;
    return support::bmpHeader({.width = width,
                               .height = topDown ? -height : height,
                               .bitCount = four ? 4 : 8,
                               .compression = four ? 2u : 1u,
                               .paletteSize = four ? 16u : 256u,
                               .dataSize = std::uint32_t(data.size())})
           + data;
}

std::uint32_t indexPattern(int x, int y) { return std::uint32_t(x * 7 + y * 13) & 0xff; }

// The paletted and run-length encoded variants are read here too: the
// pixels must be the ones Qt's decoder gives.
TEST(PictureWhole, PalettedAndRunLengthBmpsShowWhatTheDecoderShowed)
{
    fixtures::ScratchDrive drive;
    QImage rle8, rle4, topDown;  // what the files hold
    const struct {
        const char* name;
        std::string bytes;
        const QImage* holds = nullptr;  // none: what Qt's decoder gives
    } rows[] = {
        {"1-bit", fixtures::bmpFile(37, 9, 1, false, indexPattern)},
        {"4-bit", fixtures::bmpFile(37, 9, 4, false, indexPattern)},
        {"8-bit", fixtures::bmpFile(37, 9, 8, false, indexPattern)},
        {"top-down 8-bit", fixtures::bmpFile(37, 9, 8, true, indexPattern)},
        {"RLE8 of runs", fixtures::rle8File(300, 7, [](int y) { return std::uint8_t(y * 30); })},
        {"RLE8 of every escape", runLengthBmp(41, 12, false, &rle8), &rle8},
        {"RLE4 of every escape", runLengthBmp(41, 12, true, &rle4), &rle4},
        {"top-down RLE8", runLengthBmp(41, 12, false, &topDown, true), &topDown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = drive.write("p.bmp", row.bytes);
        const Picture picture = LoadPicture("x:\\p.bmp");
        const QImage decoded = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(decoded.isNull());
        const QImage& expected = row.holds ? *row.holds : decoded;
        ASSERT_EQ(picture.data()->image().size(), expected.size());
        EXPECT_EQ(picture.data()->image(), expected);
    }
}

TEST(PictureReduced, ShowsWhatDecodingWholeAndAveragingShowed)
{
    fixtures::ScratchDrive drive;
    // At least twice the screen both ways, of even and of odd sizes, and a
    // panorama reduced one way only.
    const QSize screen = screenSize();
    const QSize even = screen * 2 + QSize(10, 6);
    const QSize odd = screen * 2 + QSize(11, 7);
    const QSize fourfold = screen * 4 + QSize(3, 5);
    const QSize panorama(screen.width() * 4 + 1, screen.height() / 2 + 1);
    const auto bmp = [](QSize size, int bits, bool topDown) {
        return fixtures::bmpFile(size.width(), size.height(), bits, topDown, detail);
    };
    QImage rle8, rle4;  // what the files hold
    const struct {
        const char* name;
        std::string bytes;
        int worst;      // in levels of a channel, anywhere
        double mean;    // and on average
        const QImage* holds = nullptr;  // none: what Qt's decoder gives
    } rows[] = {
        {"bottom-up 24-bit BMP", bmp(even, 24, false), 1, 0.5},
        {"top-down 24-bit BMP", bmp(even, 24, true), 1, 0.5},
        {"odd-sized bottom-up BMP", bmp(odd, 24, false), 1, 0.5},
        {"odd-sized top-down BMP", bmp(odd, 24, true), 1, 0.5},
        {"32-bit BMP", bmp(odd, 32, false), 1, 0.5},
        {"BMP four times the screen", bmp(fourfold, 24, false), 1, 0.5},
        {"8-bit BMP", fixtures::bmpFile(odd.width(), odd.height(), 8, false, indexPattern), 1, 0.5},
        {"4-bit BMP", fixtures::bmpFile(even.width(), even.height(), 4, true, indexPattern), 1, 0.5},
        {"RLE8 BMP", runLengthBmp(odd.width(), odd.height(), false, &rle8), 1, 0.5, &rle8},
        {"RLE4 BMP", runLengthBmp(even.width(), even.height(), true, &rle4), 1, 0.5, &rle4},
        {"panorama BMP", bmp(panorama, 24, false), 1, 0.5},
        {"PNG", encoded(fromPattern(odd, detail), "PNG"), 1, 0.5},
        {"PNG with transparency", encoded(withAlpha(fromPattern(even, detail)), "PNG"), 1, 0.5},
        {"grey PNG", encoded(fromPattern(even, detail).convertToFormat(QImage::Format_Grayscale8), "PNG"), 1, 0.5},
        {"palette PNG", encoded(scene(odd).convertToFormat(QImage::Format_Indexed8), "PNG"), 1, 0.5},
        {"16-bit PNG", encoded(fromPattern(odd, detail).convertToFormat(QImage::Format_RGBX64), "PNG"), 1, 0.5},
        {"panorama PNG", encoded(fromPattern(panorama, detail), "PNG"), 1, 0.5},
        // libjpeg's scaled blocks against the whole photo averaged: alike
        // on average, not along a hard edge (where a side is odd, Qt moves
        // the scaled photo by part of a pixel to fit it).
        {"JPEG", encoded(scene(even), "JPEG", 90), 255, 2},
        {"odd-sized JPEG", encoded(scene(odd), "JPEG", 90), 255, 2},
        {"JPEG four times the screen", encoded(scene(fourfold), "JPEG", 90), 255, 2},
        {"panorama JPEG", encoded(scene(panorama), "JPEG", 90), 255, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = drive.write("b.bmp", row.bytes);
        const Picture picture = LoadPicture("x:\\b.bmp");
        const QImage whole = row.holds ? *row.holds : decodedWhole(file);
        ASSERT_EQ(picture.data()->size(), whole.size());
        EXPECT_EQ(picture.data()->isOpaque(), !whole.hasAlphaChannel());
        const Reduction r = reductionFor(whole.size());
        EXPECT_FALSE(r.none());
        const QImage expected = blockMeans(whole, r);
        const QImage& kept = picture.data()->image();
        ASSERT_EQ(kept.size(), expected.size());
        EXPECT_GE(kept.width(), std::min(screen.width(), whole.width()));
        EXPECT_GE(kept.height(), std::min(screen.height(), whole.height()));
        const auto [worst, mean] = difference(kept, expected);
        EXPECT_LE(worst, row.worst);
        EXPECT_LE(mean, row.mean);
    }
}

// A one-pixel checkerboard is the finest detail there is: reduced it is an
// even grey, never a pattern of its own.
TEST(PictureReduced, AFineCheckerboardTurnsGrey)
{
    fixtures::ScratchDrive drive;
    const QImage checker =
        fromPattern(screenSize() * 2 + QSize(16, 16), [](int x, int y) { return (x + y) % 2 ? 0xffffffu : 0u; });
    const struct {
        const char* format;
        int spread;  // from mid-grey, in levels
    } rows[] = {{"BMP", 1}, {"PNG", 1}, {"JPEG", 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        drive.write("checker.bmp", encoded(checker, row.format, 95));
        const Picture picture = LoadPicture("x:\\checker.bmp");
        const QImage& kept = picture.data()->image();
        ASSERT_EQ(kept.size(), checker.size() / 2);
        int lowest = 255, highest = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                lowest = std::min(lowest, qGray(kept.pixel(x, y)));
                highest = std::max(highest, qGray(kept.pixel(x, y)));
            }
        EXPECT_GE(lowest, 128 - row.spread);
        EXPECT_LE(highest, 128 + row.spread);
    }
}

// A photo turned by its orientation tag is reduced as it stands.
TEST(PictureReduced, APhotoIsReducedAsItStands)
{
    fixtures::ScratchDrive drive;
    // Stored wide, red on the left; turned a quarter clockwise it is tall,
    // twice the screen's height and more, red on top.
    const QSize stands(screenSize().width() + 20, screenSize().height() * 4 + 40);
    QImage stored(stands.transposed(), QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, stored.width() / 2, stored.height(), Qt::red);
    std::string jpeg = encoded(stored, "JPEG", 95);
    // Exif header, a big-endian TIFF header and one IFD entry: orientation 6.
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    jpeg.insert(2, std::string("\xff\xe1", 2) + char(0) + char(sizeof exif + 2) + std::string(exif, sizeof exif));
    drive.write("photo.jpg", jpeg);

    const Picture picture = LoadPicture("x:\\photo.jpg");
    ASSERT_EQ(picture.data()->size(), stands);
    const QImage& kept = picture.data()->image();
    ASSERT_EQ(kept.size(), reductionFor(stands).of(stands));
    EXPECT_EQ(kept.width(), stands.width());  // only its height is reduced
    const QRgb top = kept.pixel(kept.width() / 2, kept.height() / 8);
    const QRgb bottom = kept.pixel(kept.width() / 2, kept.height() * 7 / 8);
    EXPECT_GT(qRed(top), 200) << std::hex << top;
    EXPECT_GT(qBlue(bottom), 200) << std::hex << bottom;
}

// A file cut short after its size was checked (another program writing
// it): the rows that are no longer there are the error, whole or reduced,
// never a picture with rows that were never read.
TEST(PictureRows, ABmpCutShortWhileReadIsTheRuntimeError)
{
    fixtures::ScratchDrive drive;
    const auto file = drive.write("p.bmp", fixtures::bmpFile(300, 200, 24, false, detail));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const BmpHeader header = readBmpHeader(fd, std::filesystem::file_size(file), "p.bmp");
    ASSERT_EQ(::truncate(file.c_str(), 54 + 900 * 120), 0);  // 120 of 200 rows left
    BmpDecoder decoder(fd, header, "p.bmp");
    const struct {
        const char* name;
        DecodeRequest request;
    } requests[] = {
        {"whole", {}},
        {"reduced", {QSize(), Reduction{1, 2}}},
        {"corner of the bottom rows' end", {QSize(50, 100), {}}},
    };
    for (const auto& row : requests) {
        SCOPED_TRACE(row.name);
        const RuntimeError e = fixtures::errorOf([&] { decoder.decode(row.request); });
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture);
        EXPECT_NE(std::string(e.what()).find("the file ends before its pixel data (108054 of 180054 bytes)"),
                  std::string::npos)
            << e.what();
    }
    ::close(fd);
}

TEST(PictureReduced, ABrokenLargeFileIsTheRuntimeError)
{
    fixtures::ScratchDrive drive;
    const QSize size = screenSize() * 2 + QSize(8, 8);
    const auto cut = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    const struct {
        const char* name;
        std::string bytes;
        const char* words;
    } rows[] = {
        {"cut BMP", cut(fixtures::bmpFile(size.width(), size.height(), 24, false, detail)),
         "ends before its pixel data"},
        {"cut PNG", cut(encoded(fromPattern(size, detail), "PNG")), "ends before its pixel data"},
        {"cut JPEG", cut(encoded(scene(size), "JPEG", 90)), "ends before the picture is complete"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drive.write("b.bmp", row.bytes);
        const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\b.bmp"); });
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
        EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
    }
}

// Formats whose decoders build the whole picture first are held to what
// that costs, whatever the screen: the same file gets the same verdict.
TEST(PictureReduced, AFormatDecodedWholeIsHeldTo256MiB)
{
    fixtures::ScratchDrive drive;
    if (QImageReader::supportedImageFormats().contains("tiff")) {
        // A colour TIFF is read into the 32 bits a pixel it is kept in; a
        // grey one into 8 bits, then copied into 32 (heaptrack: 4.8 bytes
        // a pixel in all), which is more than 256 MiB at 8192 x 8192.
        const struct {
            QSize size;
            QImage::Format format;
            bool accepted;
        } rows[] = {{{8192, 8192}, QImage::Format_RGB32, true},
                    {{8193, 8192}, QImage::Format_RGB32, false},
                    {{8192, 8192}, QImage::Format_Grayscale8, false}};
        for (const auto& row : rows) {
            SCOPED_TRACE(QImage::toPixelFormat(row.format).bitsPerPixel());
            QImage pixels(row.size, row.format);
            pixels.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "TIFF");
            writer.setCompression(1);  // LZW: a few hundred KiB
            ASSERT_TRUE(writer.write(pixels));
            pixels = QImage();
            drive.write("big.tif", bytes.toStdString());
            if (row.accepted) {
                EXPECT_EQ(LoadPicture("x:\\big.tif").data()->size(), row.size);
                continue;
            }
            const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\big.tif"); });
            EXPECT_EQ(e.code(), ErrorCode::PictureTooLarge) << e.what();
            const std::string words = std::to_string(row.size.width()) + " x " + std::to_string(row.size.height())
                                      + " pixels, more than 256 MiB: TIFF pictures are decoded whole";
            EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
        }
    }
    // libjpeg holds a progressive photo's every coefficient until its last
    // scan, whatever size it is decoded at.
    QImage grey(8193, 8192, QImage::Format_Grayscale8);
    grey.fill(100);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(grey));
    drive.write("big.jpg", bytes.toStdString());
    const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\big.jpg"); });
    EXPECT_EQ(e.code(), ErrorCode::PictureTooLarge) << e.what();
    EXPECT_NE(std::string(e.what()).find("progressive JPEG pictures are decoded whole"), std::string::npos) << e.what();
}

// Runs and jumps past a row's end are cut there: a file of endless runs
// costs its bytes, writes nothing outside the row, and keeps its verdict.
TEST(PictureWhole, RunsPastARowsEndAreCutThere)
{
    fixtures::ScratchDrive drive;
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data += {char(255), char(7)};   // runs far past the row's end
    data += {0, 2, char(255), 0};        // and a jump past it
    data += {0, 0, 3, 9};                // the row ends; the next begins
    data += {0, 1};
    const std::string file = support::bmpHeader({.width = 10,
                                                 .height = 2,
                                                 .bitCount = 8,
                                                 .compression = 1,
                                                 .paletteSize = 256,
                                                 .dataSize = std::uint32_t(data.size())})
                             + data;
    drive.write("runs.bmp", file);
    const QImage image = LoadPicture("x:\\runs.bmp").data()->image();
    ASSERT_EQ(image.size(), QSize(10, 2));
    const auto grey = [](int index) { return qGray(qRgb(index, index, index)); };
    EXPECT_EQ(qGray(image.pixel(9, 1)), grey(7));  // the bottom row, stored first
    EXPECT_EQ(qGray(image.pixel(0, 0)), grey(9));
    EXPECT_EQ(qGray(image.pixel(3, 0)), grey(0));
}

// A backdrop's corner is cut while decoding, from the part of the stored
// photo that its orientation tag turns into the top-left corner: never the
// whole picture, whichever way the camera was held.
TEST(PictureReduced, ACornerOfATurnedPhotoIsItsTopLeftAsItStands)
{
    fixtures::ScratchDrive drive;
    QImage stored(320, 208, QImage::Format_RGB32);
    QPainter painter(&stored);
    painter.fillRect(0, 0, 160, 104, Qt::red);
    painter.fillRect(160, 0, 160, 104, Qt::green);
    painter.fillRect(0, 104, 160, 104, Qt::blue);
    painter.fillRect(160, 104, 160, 104, Qt::yellow);
    painter.fillRect(0, 0, 16, 8, Qt::white);  // marks the stored top-left
    painter.end();
    const std::string jpeg = encoded(stored, "JPEG", 95);
    for (char orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(int(orientation));
        const char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                             0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
        std::string tagged = jpeg;
        tagged.insert(2, std::string("\xff\xe1", 2) + char(0) + char(sizeof exif + 2) + std::string(exif, sizeof exif));
        const auto file = drive.write("photo.jpg", tagged);
        const QImage whole = decodedWhole(file).convertToFormat(QImage::Format_RGB32);
        const QSize corner(120, 72);
        const QImage cut = loadPictureCorner("x:\\photo.jpg", corner).data()->image();
        ASSERT_EQ(cut.size(), corner);
        const auto [worst, mean] = difference(cut, whole.copy(QRect(QPoint(0, 0), corner)));
        EXPECT_LE(mean, 1.0);
        EXPECT_LE(worst, 48);
    }
}
