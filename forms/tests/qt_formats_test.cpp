// The formats read through Qt's readers: what a file holds is measured
// from its own headers, not taken from a container's claim, and every
// refusal is in the runtime's words.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/decoders/decoder_for.h"
#include "pictures/decoders/qt_decoder.h"
#include "pictures/picture_data.h"
#include "test_support.h"
#include "tiff_file.h"

using namespace forms;

namespace {

std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8 & 0xff)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// An icon file's directory entry for a picture of `bytes` at `offset`,
// claiming `claimed` pixels.
std::string iconEntry(std::size_t bytes, std::size_t offset, int claimed)
{
    return std::string{char(claimed), char(claimed)} + std::string(2, '\0') + le16(1) + le16(32)
           + le32(std::uint32_t(bytes)) + le32(std::uint32_t(offset));
}

// An icon file of one picture whose directory claims `claimed` pixels.
std::string iconFile(const std::string& picture, int claimed)
{
    return std::string("\0\0\1\0\1\0", 6) + iconEntry(picture.size(), 22, claimed) + picture;
}

// An icon file of two pictures, in this order.
std::string iconFile(const std::string& first, int firstSide, const std::string& second, int secondSide)
{
    return std::string("\0\0\1\0\2\0", 6) + iconEntry(first.size(), 38, firstSide)
           + iconEntry(second.size(), 38 + first.size(), secondSide) + first + second;
}

// What Qt's writer puts after the directory of an icon file of one bitmap.
std::string iconBitmap(const QImage& image) { return encoded(image, "ICO").substr(22); }

}  // namespace

// An icon's directory may claim any size: the picture inside is measured
// from its own header before the bounds and the reduction are chosen.
TEST(QtFormats, AnIconsPictureIsMeasuredFromItsOwnHeader)
{
    fixtures::ScratchDrive drive;
    // A PNG of 8192 x 8192 inside an entry that claims 16 x 16 is reduced
    // for the screen as it is read, not kept whole.
    QImage large(8192, 8192, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const std::string icon = iconFile(encoded(large, "PNG"), 16);
    large = QImage();
    const int fd = ::open(drive.write("large.ico", icon).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QFile file;
    ASSERT_TRUE(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const std::unique_ptr<Decoder> decoder = decoderFor(file, PictureFormat::Ico, icon.size(), "large.ico");
    EXPECT_EQ(decoder->size(), QSize(8192, 8192));
    EXPECT_TRUE(decoder->reducesWhileReading());
    const Picture shown = LoadPicture("x:\\large.ico");
    EXPECT_EQ(shown.data()->size(), QSize(8192, 8192));
    EXPECT_TRUE(shown.data()->keepsReduced());
    EXPECT_LT(shown.data()->image().width(), 8192);
    EXPECT_EQ(QColor(shown.data()->image().pixel(0, 0)), QColor(Qt::darkCyan));
}

// Of an icon file's pictures the first its directory lists is shown, as
// Qt's icon reader shows it, a PNG or a bitmap, whatever the others.
TEST(QtFormats, AnIconShowsTheFirstPictureItsDirectoryLists)
{
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const struct {
        const char* name;
        std::string bytes;
        QSize size;
        QColor colour;
    } rows[] = {
        {"bitmap_then_png", iconFile(iconBitmap(red), 16, encoded(blue, "PNG"), 32), {16, 16}, Qt::red},
        {"png_then_bitmap", iconFile(encoded(blue, "PNG"), 32, iconBitmap(red), 16), {32, 32}, Qt::blue},
    };
    fixtures::ScratchDrive drive;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drive.write("b.ico", row.bytes);
        const Picture shown = LoadPicture("x:\\b.ico");
        EXPECT_EQ(shown.data()->size(), row.size);
        EXPECT_EQ(QColor(shown.data()->image().pixel(0, 0)), row.colour);
    }
}

// Each refusal of a file Qt's readers decode is the runtime's: too large,
// too dense, cut or broken; never a reader's "Unable to read image data".
TEST(QtFormats, RefusalsAreInTheRuntimesWords)
{
    const bool tiff = QImageReader::supportedImageFormats().contains("tiff");
    QImage larger(16400, 16400, QImage::Format_Mono);
    larger.fill(1);
    const std::string largerIcon = iconFile(encoded(larger, "PNG"), 16);
    larger = QImage();
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const std::string png = encoded(small, "PNG");
    // The whole PNG is in the file, but its entry gives it 20 bytes fewer:
    // what follows an entry's bytes is not its picture's.
    std::string shortEntry = iconFile(png, 64);
    shortEntry.replace(14, 4, le32(std::uint32_t(png.size() - 20)));
    const struct {
        const char* name;
        bool needsTiff;
        std::string bytes;
        ErrorCode code;
        std::string words;
    } rows[] = {
        {"icon_understating_its_png", false, largerIcon, ErrorCode::PictureTooLarge,
         "16400 x 16400 pixels, more than 16384 x 16384"},
        {"icon_entry_shorter_than_its_png", false, shortEntry, ErrorCode::NotAPicture, "the image data is broken"},
        // Qt's reader tells no size for a directory without its photometric
        // interpretation.
        {"tiff_without_photometric", true,
         support::tiffFile({.width = 8192, .height = 8192, .photometric = false, .dataBytes = 142}), ErrorCode::NotAPicture,
         "252 bytes cannot hold 8192 x 8192 pixels"},
        // 64 rows of 8 bytes, of which 78 are there after the directory.
        {"tiff_cut_in_its_strip", true,
         support::tiffFile({.width = 64, .height = 64, .compression = 1, .stripBytes = 512, .dataBytes = 78}),
         ErrorCode::NotAPicture, "the file ends before its pixel data (200 of 634 bytes)"},
        {"tiff_cut_in_its_directory", true, support::tiffFile({.width = 64, .height = 64}).substr(0, 60),
         ErrorCode::NotAPicture, "the file ends inside its directory"},
        {"tiff_of_unknown_compression", true, support::tiffFile({.width = 64, .height = 64, .compression = 12345}),
         ErrorCode::NotAPicture, "the image data is broken"},
    };
    fixtures::ScratchDrive drive;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsTiff && !tiff)
            continue;
        drive.write("b.bmp", row.bytes);
        const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\b.bmp"); });
        EXPECT_EQ(e.code(), row.code) << e.what();
        EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Unable to read"), std::string::npos) << e.what();
    }
}

// What decoding whole holds, the figure the bound of pictures decoded whole
// is on, as heaptrack measured it on 4096 x 4096 pictures of each kind
// (bytes a pixel, within 0.2).
TEST(QtFormats, WhatDecodingWholeHoldsIsWhatWasMeasured)
{
    const auto written = [](const QImage& image, const char* format, int quality = -1,
                            QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        writer.setTransformation(turn);
        EXPECT_TRUE(writer.write(image)) << format;
        return bytes.toStdString();
    };
    QImage colour(64, 48, QImage::Format_RGB32);
    colour.fill(Qt::darkCyan);
    QImage translucent = colour.convertToFormat(QImage::Format_ARGB32);
    translucent.fill(QColor(0, 128, 128, 100));
    const struct {
        const char* name;
        PictureFormat format;
        std::string bytes;
        double bytesPerPixel;
    } rows[] = {
        {"colour TIFF", PictureFormat::Tiff, written(colour, "TIFF"), 4},
        {"grey TIFF", PictureFormat::Tiff, written(colour.convertToFormat(QImage::Format_Grayscale8), "TIFF"), 5},
        {"one-bit TIFF", PictureFormat::Tiff, written(colour.convertToFormat(QImage::Format_Mono), "TIFF"), 4.125},
        {"16-bit TIFF", PictureFormat::Tiff, written(colour.convertToFormat(QImage::Format_RGBX64), "TIFF"), 8},
        {"turned TIFF", PictureFormat::Tiff, written(colour, "TIFF", -1, QImageIOHandler::TransformationRotate90), 8},
        {"lossy WebP", PictureFormat::Webp, written(colour, "WEBP", 80), 4},
        {"lossy WebP with alpha", PictureFormat::Webp, written(translucent, "WEBP", 80), 6},
        {"lossless WebP", PictureFormat::Webp, written(colour, "WEBP", 100), 8},
    };
    fixtures::ScratchDrive drive;
    const auto formats = QImageReader::supportedImageFormats();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!formats.contains(qtFormatName(row.format)))
            continue;
        const int fd = ::open(drive.write("b.bmp", row.bytes).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QFile file;
        ASSERT_TRUE(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QtDecoder decoder(file, row.format, row.bytes.size(), "b.bmp");
        ASSERT_EQ(decoder.size(), QSize(64, 48));
        EXPECT_EQ(decoder.bytesDecodedWhole(), std::uint64_t(row.bytesPerPixel * 64 * 48));
    }
}

// A TIFF cut after it was opened: where it ends is told as it is then.
TEST(QtFormats, ATiffCutWhileReadSaysWhereItEndsNow)
{
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF decoder installed";
    fixtures::ScratchDrive drive;
    // 64 rows of 8 bytes after a directory that ends at byte 122.
    const std::string whole = support::tiffFile({.width = 64, .height = 64, .compression = 1, .stripBytes = 512,
                                                 .dataBytes = 512});
    const auto path = drive.write("b.tif", whole);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QFile file;
    ASSERT_TRUE(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QtDecoder decoder(file, PictureFormat::Tiff, whole.size(), "b.tif");
    ASSERT_EQ(::truncate(path.c_str(), 300), 0);
    const RuntimeError e = fixtures::errorOf([&] { decoder.decode({}); });
    EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
    EXPECT_NE(std::string(e.what()).find("the file ends before its pixel data (300 of 634 bytes)"), std::string::npos)
        << e.what();
}
