// A picture larger than every screen is decoded straight to its half. What
// it shows must stay what decoding it whole and halving it showed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/picture_data.h"
#include "pictures/picture_half.h"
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

void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(v >> shift);
}

// A PNG chunk: its length, its type and data, and their CRC.
std::string chunk(const std::string& typeAndData)
{
    std::string out;
    put32(out, std::uint32_t(typeAndData.size() - 4));
    out += typeAndData;
    put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size()))));
    return out;
}

enum class Fault { None, Crc, Adler, IendCrc };

// The PNG with its image data cut into IDAT chunks of `size` bytes (their
// CRCs made anew), and an empty one after them; with a fault, a byte of
// the data flipped after the CRCs are made, the data's Adler-32 made
// wrong before, or IEND's CRC made wrong.
std::string rechunked(const std::string& png, std::size_t size, Fault fault = Fault::None)
{
    const auto be32 = [](const std::string& s, std::size_t at) {
        return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16
               | std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
    };
    std::string head = png.substr(0, 8), data, tail;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IDAT")
            data += png.substr(at + 8, length);
        else
            (data.empty() ? head : tail) += png.substr(at, 12 + length);
        at += 12 + length;
    }
    if (fault == Fault::Adler)
        data.back() ^= 1;
    std::string out = head;
    for (std::size_t at = 0; at < data.size(); at += size)
        out += chunk("IDAT" + data.substr(at, size));
    out += chunk("IDAT");
    if (fault == Fault::Crc)
        out[head.size() + 8 + std::min(size, data.size()) / 2] ^= 0x10;
    out += tail;
    if (fault == Fault::IendCrc)
        out.back() ^= 1;
    return out;
}

// What a PNG made by hand is made of: 8-bit RGB or RGBA pixels, each row
// filtered as filterOf says (5 is no filter there is), and chunks between
// IHDR and the image data and after it.
struct HandMadePng {
    QSize size;
    int channels = 3;
    std::function<int(int)> filterOf = [](int y) { return y % 5; };
    int rowsTooMany = 0;  // rows of data past the picture's end (negative: too few)
    std::string before, after;
};

// Smooth runs and noise side by side, so that every way a row can be
// predicted is taken.
unsigned char sample(int x, int y, int channel)
{
    if ((x / 8 + y / 8) % 2)
        return (unsigned char)(x * 3 + y * 2 + channel * 40);
    return (unsigned char)((std::uint32_t(x * 7919 + y * 104729 + channel * 31) * 2654435761u) >> 24);
}

std::string handMade(const HandMadePng& png)
{
    const int n = png.channels;
    const std::size_t rowBytes = std::size_t(png.size.width()) * n;
    std::vector<unsigned char> above(rowBytes), row(rowBytes);
    std::string data;
    for (int y = 0; y < png.size.height() + png.rowsTooMany; ++y) {
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = sample(int(i) / n, y, int(i) % n);
        const int filter = png.filterOf(y);
        data += char(filter);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= std::size_t(n) ? row[i - n] : 0, b = above[i], c = i >= std::size_t(n) ? above[i - n] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predicted[] = {0, a, b, (a + b) / 2, paeth, 0};
            data += char(row[i] - predicted[std::min(filter, 5)]);
        }
        above = row;
    }
    uLongf size = compressBound(uLong(data.size()));
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    deflated.resize(size);
    std::string ihdr = "IHDR";
    put32(ihdr, std::uint32_t(png.size.width()));
    put32(ihdr, std::uint32_t(png.size.height()));
    ihdr += {8, char(n == 4 ? 6 : 2), 0, 0, 0};
    return "\x89PNG\r\n\x1a\n" + chunk(ihdr) + png.before + chunk("IDAT" + deflated) + png.after + chunk("IEND");
}

// A PNG's half read with its data inflated ahead, and by libpng alone.
std::pair<QImage, QImage> bothWays(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << file;
    std::pair<QImage, QImage> read{readPngHalf(fd, "b.png", PngReading::InflatedAhead),
                                   readPngHalf(fd, "b.png", PngReading::OneThread)};
    ::close(fd);
    return read;
}

// The picture as it was loaded before: decoded whole, then halved.
PictureData decodedWhole(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(0);
    return PictureData(reader.read());
}

// The mean difference of two images of one size, per channel.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                   + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

QSize screenSize() { return QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio(); }

}  // namespace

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

TEST(PictureHalf, ShowsWhatDecodingWholeShowed)
{
    fixtures::ScratchDrive drive;
    // Larger than the screen both ways, of even and of odd sizes.
    const QSize even = screenSize() + QSize(10, 6);
    const QSize odd = screenSize() + QSize(11, 7);
    const auto bmp = [](QSize size, int bits, bool topDown) {
        return fixtures::bmpFile(size.width(), size.height(), bits, topDown, detail);
    };
    const struct {
        const char* name;
        std::string bytes;
        double tolerance;  // in levels of a channel, on average
    } rows[] = {
        {"bottom-up 24-bit BMP", bmp(even, 24, false), 0},
        {"top-down 24-bit BMP", bmp(even, 24, true), 0},
        {"odd-sized bottom-up BMP", bmp(odd, 24, false), 0},
        {"odd-sized top-down BMP", bmp(odd, 24, true), 0},
        {"32-bit BMP", bmp(odd, 32, false), 0},
        {"PNG", encoded(fromPattern(odd, detail), "PNG"), 0},
        {"even-sized PNG", encoded(fromPattern(even, detail), "PNG"), 0},
        {"PNG with transparency", encoded(withAlpha(fromPattern(even, detail)), "PNG"), 0},
        {"grey PNG", encoded(fromPattern(even, detail).convertToFormat(QImage::Format_Grayscale8), "PNG"), 0},
        {"palette PNG", encoded(scene(odd).convertToFormat(QImage::Format_Indexed8), "PNG"), 0},
        {"16-bit PNG", encoded(fromPattern(odd, detail).convertToFormat(QImage::Format_RGBX64), "PNG"), 0},
        {"PNG in small IDAT chunks", rechunked(encoded(fromPattern(odd, detail), "PNG"), 1000), 0},
        {"PNG in one large IDAT chunk", rechunked(encoded(fromPattern(odd, detail), "PNG"), 1 << 24), 0},
        {"JPEG", encoded(scene(even), "JPEG", 90), 2},
        {"odd-sized JPEG", encoded(scene(odd), "JPEG", 90), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = drive.write("b.bmp", row.bytes);
        const Picture picture = LoadPicture("x:\\b.bmp");
        const PictureData whole = decodedWhole(file);
        ASSERT_EQ(picture.data()->size(), whole.size());
        EXPECT_EQ(picture.data()->isOpaque(), whole.isOpaque());
        const auto& levels = picture.data()->levels();
        ASSERT_EQ(levels.size(), whole.levels().size());
        ASSERT_EQ(levels.front().size(), QSize(whole.size().width() / 2, whole.size().height() / 2));
        for (std::size_t level = 0; level < levels.size(); ++level) {
            ASSERT_EQ(levels[level].size(), whole.levels()[level].size()) << "level " << level;
            EXPECT_LE(meanDifference(levels[level], whole.levels()[level]), row.tolerance) << "level " << level;
        }
    }
}

// A PNG's data inflated ahead on a second thread gives what one thread
// alone gives, and every fault that one thread finds is found ahead too.
TEST(PictureHalf, APngInflatedAheadIsReadAsOnOneThread)
{
    fixtures::ScratchDrive drive;
    const QSize size = screenSize() + QSize(11, 7);
    const std::string rgb = encoded(fromPattern(size, detail), "PNG");
    const struct {
        const char* name;
        std::string bytes;
        bool sound;
    } rows[] = {
        {"RGB", rgb, true},
        {"with transparency", encoded(withAlpha(fromPattern(size, detail)), "PNG"), true},
        {"grey", encoded(fromPattern(size, detail).convertToFormat(QImage::Format_Grayscale8), "PNG"), true},
        {"palette", encoded(scene(size).convertToFormat(QImage::Format_Indexed8), "PNG"), true},
        {"16-bit", encoded(fromPattern(size, detail).convertToFormat(QImage::Format_RGBX64), "PNG"), true},
        {"in 1-byte IDAT chunks", rechunked(rgb, 1), true},
        {"in one IDAT chunk", rechunked(rgb, 1 << 24), true},
        {"cut", rgb.substr(0, rgb.size() / 2), false},
        {"a broken IDAT CRC", rechunked(rgb, 4096, Fault::Crc), false},
        {"a wrong Adler-32", rechunked(rgb, 4096, Fault::Adler), false},
        {"a broken IEND CRC", rechunked(rgb, 4096, Fault::IendCrc), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [ahead, alone] = bothWays(drive.write("b.png", row.bytes));
        if (row.sound) {
            ASSERT_FALSE(ahead.isNull());
            EXPECT_EQ(ahead, alone);
        } else {
            EXPECT_TRUE(ahead.isNull());
        }
    }
}

// Most PNGs (8-bit RGB or RGBA) have their rows unfiltered here rather
// than by libpng: each filter, on pixels of both sizes, at the smallest
// and at odd sizes, must give what libpng gives, and what libpng takes as
// a fault is one here too. What means more than IHDR says is left to it.
TEST(PictureHalf, PngRowsUnfilteredHereAreReadAsByLibpng)
{
    fixtures::ScratchDrive drive;
    const auto only = [](int filter) { return [filter](int) { return filter; }; };
    const struct {
        const char* name;
        HandMadePng png;
        bool sound;
    } rows[] = {
        {"no filter", {{37, 9}, 3, only(0)}, true},
        {"Sub", {{37, 9}, 3, only(1)}, true},
        {"Up", {{37, 9}, 3, only(2)}, true},
        {"Average", {{37, 9}, 3, only(3)}, true},
        {"Paeth", {{37, 9}, 3, only(4)}, true},
        {"RGBA, no filter", {{37, 9}, 4, only(0)}, true},
        {"RGBA, Sub", {{37, 9}, 4, only(1)}, true},
        {"RGBA, Up", {{37, 9}, 4, only(2)}, true},
        {"RGBA, Average", {{37, 9}, 4, only(3)}, true},
        {"RGBA, Paeth", {{37, 9}, 4, only(4)}, true},
        {"every filter in turn, even size", {{64, 40}}, true},
        {"one pixel", {{1, 1}}, true},
        {"one column", {{1, 7}, 4}, true},
        {"one row", {{7, 1}, 3, only(4)}, true},
        {"data past the last row", {{16, 8}, 3, only(4), 2}, true},
        {"transparent colour", {{16, 8}, 3, only(4), 0, chunk(std::string("tRNS\0\0\0\0\0\0", 10))}, true},
        {"a filter there is not", {{16, 8}, 3, [](int y) { return y == 5 ? 5 : 4; }}, false},
        {"a row too few", {{16, 8}, 3, only(4), -1}, false},
        {"an unknown critical chunk before the data", {{16, 8}, 3, only(4), 0, chunk("ZZZZ")}, false},
        {"an unknown critical chunk after it", {{16, 8}, 3, only(4), 0, "", chunk("ZZZZ")}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [here, byLibpng] = bothWays(drive.write("h.png", handMade(row.png)));
        if (row.sound) {
            ASSERT_FALSE(byLibpng.isNull());
            EXPECT_EQ(here, byLibpng);
        } else {
            EXPECT_TRUE(here.isNull());
        }
    }
}

// A one-pixel checkerboard is the finest detail there is: at half size it
// is an even grey, never a pattern of its own.
TEST(PictureHalf, AFineCheckerboardTurnsGrey)
{
    fixtures::ScratchDrive drive;
    const QImage checker =
        fromPattern(screenSize() + QSize(16, 16), [](int x, int y) { return (x + y) % 2 ? 0xffffffu : 0u; });
    const struct {
        const char* format;
        int spread;  // from mid-grey, in levels
    } rows[] = {{"BMP", 1}, {"PNG", 1}, {"JPEG", 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        drive.write("checker.bmp", encoded(checker, row.format, 95));
        const Picture picture = LoadPicture("x:\\checker.bmp");
        const QImage& half = picture.data()->image();
        ASSERT_EQ(half.size(), checker.size() / 2);
        int lowest = 255, highest = 0;
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x) {
                lowest = std::min(lowest, qGray(half.pixel(x, y)));
                highest = std::max(highest, qGray(half.pixel(x, y)));
            }
        EXPECT_GE(lowest, 128 - row.spread);
        EXPECT_LE(highest, 128 + row.spread);
    }
}

// A photo turned by its orientation tag is halved as it stands.
TEST(PictureHalf, APhotoIsHalvedAsItStands)
{
    fixtures::ScratchDrive drive;
    // Stored wide, red on the left; turned a quarter clockwise it is tall
    // and larger than the screen, red on top.
    const QSize stands = screenSize() + QSize(20, 40);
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
    const QImage& half = picture.data()->image();
    ASSERT_EQ(half.size(), stands / 2);
    const QRgb top = half.pixel(half.width() / 2, half.height() / 8);
    const QRgb bottom = half.pixel(half.width() / 2, half.height() * 7 / 8);
    EXPECT_GT(qRed(top), 200) << std::hex << top;
    EXPECT_GT(qBlue(bottom), 200) << std::hex << bottom;
}

// Broken files larger than the screen are told as before.
// A file cut short after its size was checked (another program writing
// it): the rows that are no longer there are the error, whole or halved,
// never a picture with rows that were never read.
TEST(PictureRows, ABmpCutShortWhileReadIsTheRuntimeError)
{
    fixtures::ScratchDrive drive;
    const auto file = drive.write("p.bmp", fixtures::bmpFile(300, 200, 24, false, detail));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string problem;
    const std::optional<BmpHeader> bmp = readBmpHeader(fd, problem);
    ASSERT_TRUE(bmp);
    ASSERT_EQ(::truncate(file.c_str(), 54 + 900 * 120), 0);  // 120 of 200 rows left
    const struct {
        const char* name;
        std::function<QImage()> read;
    } readers[] = {
        {"whole", [&] { return readBmpWhole(fd, *bmp, "p.bmp"); }},
        {"half", [&] { return readBmpHalf(fd, *bmp, "p.bmp"); }},
        {"corner of the bottom rows' end", [&] { return readBmpWhole(fd, *bmp, "p.bmp", QSize(50, 100)); }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const RuntimeError e = fixtures::errorOf([&] { reader.read(); });
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture);
        EXPECT_NE(std::string(e.what()).find("the file ends before its pixel data (108054 of 180054 bytes)"),
                  std::string::npos)
            << e.what();
    }
    ::close(fd);
}

TEST(PictureHalf, ABrokenLargeFileIsTheRuntimeError)
{
    fixtures::ScratchDrive drive;
    const QSize size = screenSize() + QSize(8, 8);
    const auto cut = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    const struct {
        const char* name;
        std::string bytes;
        const char* words;
    } rows[] = {
        {"cut BMP", cut(fixtures::bmpFile(size.width(), size.height(), 24, false, detail)),
         "ends before its pixel data"},
        {"cut PNG", cut(encoded(fromPattern(size, detail), "PNG")), "b.bmp"},
        {"PNG with a broken IDAT chunk", rechunked(encoded(fromPattern(size, detail), "PNG"), 4096, Fault::Crc), "b.bmp"},
        {"cut JPEG", cut(encoded(scene(size), "JPEG", 90)), "ends before its pixel data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drive.write("b.bmp", row.bytes);
        const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\b.bmp"); });
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
        EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
    }
}
