// JPEG files as libjpeg writes them for every scan script, entropy coding
// and colour space it has, and as they come cut, broken and forged: each
// must get its verdict, and what libjpeg will hold is told before it
// decodes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "colour_reference.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "jpeg.h"
#include "pictures/decoders/exif_orientation.h"
#include "pictures/decoders/jpeg_decoder.h"
#include "pictures/decoders/jpeg_reading.h"
#include "pictures/picture_data.h"
#include "test_support.h"

using namespace forms;
using support::JpegOptions;
using support::JpegScans;

namespace {

// What a camera sees: smooth shading, a hard edge and a little grain.
QImage photo(int width, int height, bool grain = true)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(30, 120, 40));
    painter.drawEllipse(QRectF(width * 0.1, height * 0.5, width * 0.8, height * 0.6));
    painter.end();
    unsigned seed = 7;
    for (int y = 0; grain && y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int d = int((seed >> 16) % 17) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                          std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return image;
}

std::string jpeg(QSize size, JpegOptions options, bool grain = true)
{
    return support::jpegBytes(photo(size.width(), size.height(), grain), options).toStdString();
}

std::string claiming(std::string bytes, int width, int height, qsizetype fileSize)
{
    return support::claimingSize(QByteArray::fromStdString(bytes), width, height, fileSize).toStdString();
}

std::string cutInHalf(std::string bytes) { return bytes.substr(0, bytes.size() / 2); }

// 40 bytes in the middle of the entropy-coded data overwritten as a disk
// or a transfer breaks them: what libjpeg can tell is not JPEG data.
std::string corrupted(std::string bytes)
{
    const std::size_t data = bytes.rfind("\xff\xda");
    const std::size_t at = data + (bytes.size() - data) / 2;
    for (std::size_t i = 0; i < 40; ++i)
        bytes[at + i] = char(i % 3 == 0 ? 0xff : 0x5a + i);
    return bytes;
}

// The mean difference of two images of one size, over every channel.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

// Which files libjpeg holds whole as coefficients, what that takes (its
// coefficient buffer of 128 bytes a block, each component's blocks rounded
// up to its sampling factors, besides 4 bytes a pixel), and the verdict on
// each.
TEST(JpegFiles, GetTheVerdictOfWhatLibjpegHolds)
{
    const QSize small(320, 240);
    const JpegOptions arithmetic{.arithmetic = true};
    const struct {
        const char* name;
        std::string bytes;
        bool heldWhole;           // libjpeg keeps every coefficient
        std::uint64_t bytesHeld;  // decoding it whole, worked out by hand
        const char* refused;      // words of the refusal; nullptr: it loads
        ErrorCode code = ErrorCode::NotAPicture;
    } rows[] = {
        // 320 x 240 in YCbCr 4:2:0: 40 x 30 blocks of Y, 20 x 15 of each
        // colour: 1800 blocks, 230400 bytes, besides 307200 of pixels.
        {"baseline", jpeg(small, {}), false, 307200, nullptr},
        {"arithmetic baseline", jpeg(small, arithmetic), false, 307200, nullptr},
        {"arithmetic progressive", jpeg(small, {.scans = JpegScans::Progressive, .arithmetic = true}), true,
         537600, nullptr},
        {"one component first", jpeg(small, {.scans = JpegScans::ByComponent}), true, 537600, nullptr},
        {"arithmetic, one component first", jpeg(small, {.scans = JpegScans::ByComponent, .arithmetic = true}),
         true, 537600, nullptr},
        {"99 scans", jpeg(small, {.scans = JpegScans::NinetyNine}), true, 537600, nullptr},
        // CMYK 64 x 48: four components of 8 x 6 blocks; its samples and
        // their conversion take 4 bytes a pixel each.
        {"progressive CMYK", jpeg({64, 48}, {.scans = JpegScans::Progressive, .components = 4}), true,
         24576 + 2 * 12288, nullptr},
        // 16384 x 16384: 2048 x 2048 blocks of Y and 1024 x 1024 of each
        // colour, 768 MiB of coefficients besides 1 GiB of pixels.
        {"16384 x 16384, one component first, arithmetic",
         claiming(jpeg({64, 48}, {.scans = JpegScans::ByComponent, .arithmetic = true}), 16384, 16384, 20000), true,
         805306368 + 1073741824,
         "16384 x 16384 pixels, more than 256 MiB: multi-scan JPEG pictures are decoded whole",
         ErrorCode::PictureTooLarge},
        // 8192 x 8192 CMYK: 512 MiB of coefficients besides 256 MiB of
        // samples and as much converted.
        {"8192 x 8192 progressive CMYK, arithmetic",
         claiming(jpeg({64, 48}, {.scans = JpegScans::Progressive, .arithmetic = true, .components = 4}), 8192,
                  8192, 6000),
         true, 536870912 + 2 * 268435456,
         "8192 x 8192 pixels, more than 256 MiB: progressive JPEG pictures are decoded whole",
         ErrorCode::PictureTooLarge},
        // 4096 x 4096 CMYK: 128 MiB and twice 64 MiB, just inside the
        // bound; its scans hold 64 x 48 pixels.
        {"4096 x 4096 progressive CMYK holding 64 x 48",
         claiming(jpeg({64, 48}, {.scans = JpegScans::Progressive, .components = 4}), 4096, 4096, 2000), true,
         134217728 + 2 * 67108864, "the image data is broken"},
        // 99 scans over 4096 x 4096 of smooth grey: 26 million blocks
        // decoded from about 50 KB.
        {"99 scans over 4096 x 4096",
         jpeg({4096, 4096}, {.scans = JpegScans::NinetyNine, .arithmetic = true, .components = 1}, false), true,
         (std::uint64_t(512) * 512 * 128 + std::uint64_t(4096) * 4096 * 4), "takes more work than"},
        {"baseline cut", cutInHalf(jpeg({1600, 1200}, {})), false, 7680000, "the file ends before the picture is complete"},
        {"progressive cut", cutInHalf(jpeg(small, {.scans = JpegScans::Progressive})), true, 537600,
         "the file ends before the picture is complete"},
        {"arithmetic cut", cutInHalf(jpeg(small, arithmetic)), false, 307200, "the file ends before the picture is complete"},
        {"baseline corrupt", corrupted(jpeg({640, 480}, {})), false, 1228800, "the image data is broken"},
        {"progressive corrupt", corrupted(jpeg(small, {.scans = JpegScans::Progressive})), true, 537600,
         "the image data is broken"},
    };
    fixtures::ScratchDrive drive;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = drive.write("p.jpg", row.bytes);
        {
            QFile opened(QString::fromStdString(file.string()));
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            const JpegDecoder decoder(opened, row.bytes.size(), "p.jpg");
            EXPECT_EQ(decoder.reducesWhileReading(), !row.heldWhole);
            EXPECT_EQ(decoder.bytesDecodedWhole(), row.bytesHeld);
        }
        if (!row.refused) {
            const Picture picture = LoadPicture("x:\\p.jpg");
            // Libjpeg's pixels as Qt's own reader of libjpeg makes them.
            QImageReader reader(QString::fromStdString(file.string()));
            const QImage reference = reader.read().convertToFormat(QImage::Format_RGB32);
            const QImage& image = picture.data()->image();
            ASSERT_EQ(image.size(), reference.size());
            EXPECT_LE(meanDifference(image, reference), 1.0);
            continue;
        }
        const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\p.jpg"); });
        EXPECT_EQ(e.code(), row.code) << e.what();
        EXPECT_NE(std::string(e.what()).find(row.refused), std::string::npos) << e.what();
    }
}

// A profile, whole in one APP2 segment or split over several, is honoured
// as lcms2's own converter applies it to the pixels as stored; CMYK goes
// through its press profile, or ink taken from white without one; and a
// photo without a profile (or with an sRGB or broken one) is exactly what
// libjpeg makes of it.
TEST(JpegFiles, AreShownThroughTheirProfileAndUntaggedOnesAsLibjpegMakesThem)
{
    using namespace colour_reference;
    const QByteArray adobe = fileBytes(colord + "AdobeRGB1998.icc");
    const QByteArray proPhoto = fileBytes(colord + "ProPhotoRGB.icc");
    const QByteArray srgb = fileBytes(colord + "sRGB.icc");
    const QByteArray press = fileBytes(ghostscript + "default_cmyk.icc");
    QByteArray scrambled = adobe;
    for (qsizetype i = 132; i < 132 + 120; ++i)
        scrambled[i] = char(0xff - scrambled[i]);
    const QImage stored = photo(37, 10);
    const struct {
        const char* name;
        JpegOptions options;
        QByteArray through;  // empty: exactly as libjpeg decodes it
        bool cmyk = false;
        int worstCmyk = 2;
    } rows[] = {
        {"untagged", {}, {}},
        {"untagged, progressive", {.scans = JpegScans::Progressive}, {}},
        {"untagged grey", {.components = 1}, {}},
        {"untagged CMYK", {.components = 4}, {}, true},
        {"Adobe RGB", {.icc = adobe}, adobe},
        {"ProPhoto in three segments", {.icc = proPhoto, .iccSegments = 3}, proPhoto},
        {"ProPhoto, progressive", {.scans = JpegScans::Progressive, .icc = proPhoto}, proPhoto},
        {"sRGB", {.icc = srgb}, {}},
        {"broken profile", {.icc = scrambled}, {}},
        // lcms2's 8-bit table of the press profile, against its converter in
        // floating point, is up to 7 levels off where the green of the
        // picture leaves sRGB's gamut; within 1 on average.
        {"CMYK, a press profile", {.components = 4, .icc = press}, press, true, 8},
    };
    fixtures::ScratchDrive drive;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = support::jpegBytes(stored, row.options);
        const auto file = drive.write("p.jpg", bytes.toStdString());
        const QImage image = LoadPicture("x:\\p.jpg").data()->image();
        ASSERT_EQ(image.size(), stored.size());
        std::vector<Rgb> expected;
        if (row.cmyk) {
            // Adobe's samples, inverted: as percent of ink.
            const QByteArray inks = support::cmykSamples(bytes);
            std::vector<std::string> percent;
            for (qsizetype i = 0; i < inks.size(); i += 4) {
                std::string line;
                for (int c = 0; c < 4; ++c)
                    line += std::to_string((255 - uchar(inks[i + c])) * 100.0 / 255) + " ";
                percent.push_back(line);
            }
            if (!row.through.isEmpty()) {
                expected = transicc(row.through, percent);
            } else {
                // Ink taken away from white: each colour's share of what
                // black leaves.
                for (qsizetype i = 0; i < inks.size(); i += 4) {
                    const auto left = [&](int c) { return uchar(inks[i + c]) * uchar(inks[i + 3]) / 255.0; };
                    expected.push_back({int(std::lround(left(0))), int(std::lround(left(1))), int(std::lround(left(2)))});
                }
            }
        } else {
            // libjpeg's own pixels, through Qt's reader, which leaves the
            // profile to the caller.
            QImageReader reader(QString::fromStdString(file.string()));
            const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
            std::vector<Rgb> colours;
            for (int y = 0; y < decoded.height(); ++y)
                for (int x = 0; x < decoded.width(); ++x)
                    colours.push_back({qRed(decoded.pixel(x, y)), qGreen(decoded.pixel(x, y)), qBlue(decoded.pixel(x, y))});
            expected = row.through.isEmpty() ? colours : referenceOf(row.through, colours, false);
        }
        ASSERT_EQ(expected.size(), std::size_t(image.width() * image.height()));
        int worst = 0;
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const Rgb& e = expected[std::size_t(y * image.width() + x)];
                worst = std::max({worst, std::abs(qRed(p) - e[0]), std::abs(qGreen(p) - e[1]), std::abs(qBlue(p) - e[2])});
                sum += std::abs(qRed(p) - e[0]) + std::abs(qGreen(p) - e[1]) + std::abs(qBlue(p) - e[2]);
            }
        EXPECT_LE(worst, row.through.isEmpty() && !row.cmyk ? 0 : row.cmyk ? row.worstCmyk : 2);
        EXPECT_LE(sum / (3.0 * image.width() * image.height()), row.through.isEmpty() && !row.cmyk ? 0 : 1);
    }
}

// libjpeg's own buffers are held to a limit: past it, the picture is out
// of memory, not broken.
TEST(JpegFiles, LibjpegPastItsMemoryLimitIsOutOfMemory)
{
    fixtures::ScratchDrive drive;
    const auto file = drive.write("p.jpg", jpeg({640, 480}, {.scans = JpegScans::Progressive}));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const long limit : {long(64) << 20, long(256) << 10}) {
        SCOPED_TRACE(limit);
        JpegReading reading(fd, jpegWorkBudget(1 << 20), limit);
        jpeg_decompress_struct& info = reading.info();
        const bool read = reading.run([&] {
            jpeg_read_header(&info, TRUE);
            jpeg_start_decompress(&info);
        });
        // 640 x 480 in 4:2:0 holds 7200 blocks, 900 KiB of coefficients.
        EXPECT_EQ(read, limit > (1 << 20));
        EXPECT_EQ(reading.fault(),
                  limit > (1 << 20) ? JpegReading::Fault::None : JpegReading::Fault::OutOfMemory);
    }
    ::close(fd);
}

// The Exif block comes from the file: every offset it gives is checked.
TEST(ExifOrientation, IsReadFromTheFirstDirectoryOnly)
{
    // "Exif\0\0", a TIFF header, then the first directory at `directory`.
    const auto exif = [](bool little, std::uint32_t directory, std::string entries, int count) {
        std::string b = "Exif" + std::string(2, '\0');
        const auto u16 = [&](unsigned v) {
            b += little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
        };
        const auto u32 = [&](std::uint32_t v) {
            little ? (u16(v & 0xffff), u16(v >> 16)) : (u16(v >> 16), u16(v & 0xffff));
        };
        b += little ? "II" : "MM";
        u16(42);
        u32(directory);
        if (directory < 1000)
            b += std::string(directory > 8 ? directory - 8 : 0, '\0');
        u16(unsigned(count));
        return b + entries;
    };
    const auto entry = [](bool little, unsigned tag, unsigned type, std::uint32_t count, unsigned value) {
        std::string e;
        const auto u16 = [&](unsigned v) {
            e += little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
        };
        u16(tag);
        u16(type);
        little ? (u16(count & 0xffff), u16(count >> 16)) : (u16(count >> 16), u16(count & 0xffff));
        u16(value);
        u16(0);
        return e;
    };
    const Orientation quarter{false, false, true}, mirrored{true, false, false}, upsideDown{true, true, false},
        transposed{false, true, true}, none{};
    const struct {
        const char* name;
        std::string payload;
        Orientation expected;
    } rows[] = {
        {"big-endian 6", exif(false, 8, entry(false, 0x112, 3, 1, 6), 1), quarter},
        {"little-endian 2", exif(true, 8, entry(true, 0x112, 3, 1, 2), 1), mirrored},
        {"3 after another tag", exif(true, 8, entry(true, 0x10f, 2, 4, 0) + entry(true, 0x112, 3, 1, 3), 2),
         upsideDown},
        {"5 past a gap", exif(false, 20, entry(false, 0x112, 3, 1, 5), 1), transposed},
        {"0", exif(false, 8, entry(false, 0x112, 3, 1, 0), 1), none},
        {"9", exif(false, 8, entry(false, 0x112, 3, 1, 9), 1), none},
        {"not a SHORT", exif(false, 8, entry(false, 0x112, 4, 1, 6), 1), none},
        {"two values", exif(false, 8, entry(false, 0x112, 3, 2, 6), 1), none},
        {"a directory past the end", exif(false, 0xfffffff0u, entry(false, 0x112, 3, 1, 6), 1), none},
        {"more entries than there are", exif(false, 8, entry(false, 0x10f, 3, 1, 6), 0xffff), none},
        {"an entry cut short", exif(false, 8, entry(false, 0x112, 3, 1, 6).substr(0, 11), 1), none},
        {"not 42", exif(false, 8, entry(false, 0x112, 3, 1, 6), 1).replace(8, 2, std::string("\0\x2b", 2)), none},
        {"not Exif", "Exir" + exif(false, 8, entry(false, 0x112, 3, 1, 6), 1).substr(4), none},
        {"nothing after the header", "Exif" + std::string(2, '\0'), none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(exifOrientation(reinterpret_cast<const unsigned char*>(row.payload.data()), row.payload.size()),
                  row.expected);
    }
}
