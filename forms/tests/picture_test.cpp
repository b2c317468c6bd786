/*
 * Checks how pictures are loaded from files and drawn at other sizes. The loading tests put image
 * bytes on a scratch drive, load them through a path on x:, and check size and pixels, or the code
 * and words of the runtime error. The drawing tests skip files: they build PictureData from a
 * QImage, draw it through PictureCopies onto another QImage, and compare the result with a
 * computed grey, a reference scaling or a second drawing. A painter on a test surface is mostly
 * kept in its own block, so that it has ended before the pixels are judged. The last part catches
 * the process's standard error to show what a failing decoder lets through.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QPainter>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

#include "forms/error.h"
#include "forms/picture.h"
#include "jpeg.h"
#include "pictures/messages.h"
#include "pictures/decoders/jpeg_decoder.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "window/picture_copies.h"
#include "pictures/smooth_scale.h"
#include "test_support.h"

using namespace forms;

namespace {

// Gives a palette index, not a colour. The two corners the BMP test reads differ: (0, 0) is index
// 0 and (4, 3), with sum 7, is index 1.
std::uint32_t greyIndexPattern(int x, int y) { return std::uint32_t((x + y) % 2); }
// Red fills the two left columns; right of them the top two rows are green and the rest blue. On a
// 5 x 4 picture a file read upside down shows green instead of blue at (4, 3), and a mirrored one
// loses the red at (0, 0).
std::uint32_t colourPattern(int x, int y) { return x < 2 ? 0xff0000u : (y < 2 ? 0x00ff00u : 0x0000ffu); }

RuntimeError loadError(const char* path)
{
    return fixtures::errorOf([&] { LoadPicture(path); });
}

// Reads the decoded image that the picture holds, not a drawn copy. The coordinates must lie
// inside it, so check the size first where it is in doubt.
QRgb pixel(const Picture& picture, int x, int y)
{
    return picture.data()->image().pixel(x, y);
}

}  // namespace

TEST(LoadPicture, ReadsTheCommonBmpVariants)
{
    fixtures::ScratchDrive drive;
    struct Row {
        const char* name;
        std::string bytes;
        QRgb topLeft, bottomRight;
    };
    // The expected values follow from the depth. Index 1 of an even grey palette is 255 / 1 = 255
    // at 1 bit, 255 / 15 = 17 at 4 bits and 255 / 255 = 1 at 8 bits. At 16 bits a full channel is
    // 31, which becomes 31 * 8 = 248. The RLE rows are y * 80, so the last row is 3 * 80 = 240.
    const Row rows[] = {
        {"1bit.bmp", fixtures::bmpFile(5, 4, 1, false, greyIndexPattern), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"4bit.bmp", fixtures::bmpFile(5, 4, 4, false, greyIndexPattern), qRgb(0, 0, 0), qRgb(17, 17, 17)},
        {"8bit.bmp", fixtures::bmpFile(5, 4, 8, false, greyIndexPattern), qRgb(0, 0, 0), qRgb(1, 1, 1)},
        {"16bit.bmp", fixtures::bmpFile(5, 4, 16, false, colourPattern), qRgb(248, 0, 0), qRgb(0, 0, 248)},
        {"24bit.bmp", fixtures::bmpFile(5, 4, 24, false, colourPattern), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"32bit.bmp", fixtures::bmpFile(5, 4, 32, false, colourPattern), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"topdown.bmp", fixtures::bmpFile(5, 4, 24, true, colourPattern), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"rle8.bmp", fixtures::rle8File(5, 4, [](int y) { return std::uint8_t(y * 80); }), qRgb(0, 0, 0),
         qRgb(240, 240, 240)},
    };
    for (const Row& row : rows) {
        drive.write(row.name, row.bytes);
        const Picture picture = LoadPicture(std::string("x:\\") + row.name);
        ASSERT_EQ(picture.pixelWidth(), 5) << row.name;
        ASSERT_EQ(picture.pixelHeight(), 4) << row.name;
        EXPECT_EQ(pixel(picture, 0, 0), row.topLeft) << row.name;
        // Alpha is forced to opaque on both sides, so that this corner is compared by colour
        // alone.
        EXPECT_EQ(pixel(picture, 4, 3) | 0xff000000u, row.bottomRight | 0xff000000u) << row.name;
        // Width and Height are not in pixels: each pixel counts 15 units, so 5 x 4 pixels give 75
        // x 60.
        EXPECT_EQ(picture.Width(), 75.0f);
        EXPECT_EQ(picture.Height(), 60.0f);
    }
}

TEST(LoadPicture, ReadsOtherFormatsWhateverTheName)
{
    fixtures::ScratchDrive drive;
    // PNG data under a .bmp name: it can load only if the format is taken from the bytes rather
    // than from the extension.
    drive.writeImage("really_a_png.bmp", fixtures::solidImage(3, 2, Qt::green), "PNG");
    const Picture picture = LoadPicture("x:\\really_a_png.bmp");
    EXPECT_EQ(picture.pixelWidth(), 3);
    EXPECT_EQ(pixel(picture, 2, 1), qRgb(0, 255, 0));
}

// A JPEG as a phone writes it: the pixels as the sensor lay, and an Exif
// orientation tag saying how to turn them (6: a quarter turn clockwise).
namespace {
// Encodes the pixels as they lie and then splices in an APP1 segment with the tag, so the stored
// image itself is not turned.
std::string jpegWithOrientation(const QImage& stored, std::uint16_t orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the lossy colours close enough to the originals for the limits tested
    // later.
    EXPECT_TRUE(stored.save(&buffer, "JPEG", 100));
    // Exif header, a big-endian TIFF header and one IFD entry: tag 0x0112, SHORT, 1.
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, char(orientation >> 8), char(orientation),
                         0, 0, 0, 0, 0, 0};
    // A JPEG segment's length counts its own two bytes but not the marker. The 32 bytes of Exif
    // data therefore give 34, written high byte first as 0x00 0x22.
    const int length = int(sizeof exif) + 2;
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff)
                            + QByteArray(exif, sizeof exif);
    // The start-of-image marker takes the first two bytes, hence offset 2.
    jpeg.insert(2, app1);  // right after the start-of-image marker
    return jpeg.toStdString();
}
}  // namespace

TEST(LoadPicture, APhotoStandsAsItsOrientationTagSays)
{
    fixtures::ScratchDrive drive;
    // Stored 40 x 20: red on the left half, blue on the right. Turned a
    // quarter clockwise it is 20 x 40, red on top.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so the image is finished before it
    // is encoded.
    QPainter(&stored).fillRect(0, 0, 20, 20, Qt::red);
    drive.write("photo.jpg", jpegWithOrientation(stored, 6));

    const Picture picture = LoadPicture("x:\\photo.jpg");
    ASSERT_EQ(picture.pixelWidth(), 20);
    ASSERT_EQ(picture.pixelHeight(), 40);
    // Rows 5 and 35 lie well away from the colour change at row 20, where JPEG blurs the edge. A
    // turn the other way would put blue on top and fail, and an unturned picture would already
    // fail on its size.
    const QRgb top = pixel(picture, 10, 5), bottom = pixel(picture, 10, 35);
    EXPECT_GT(qRed(top), 200) << std::hex << top;
    EXPECT_LT(qBlue(top), 60) << std::hex << top;
    EXPECT_GT(qBlue(bottom), 200) << std::hex << bottom;
    EXPECT_LT(qRed(bottom), 60) << std::hex << bottom;
}

// The formats beyond Qt's own come from its image-format plugins, which the
// programs need installed.
TEST(LoadPicture, ReadsTiffAndWebP)
{
    fixtures::ScratchDrive drive;
    for (const char* format : {"TIFF", "WEBP"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string("picture_") + format;
        // The name has no extension, so here too the content has to tell the format.
        drive.writeImage(name, fixtures::solidImage(6, 4, QColor(0, 160, 0)), format);
        const Picture picture = LoadPicture("x:\\" + name);
        ASSERT_EQ(picture.pixelWidth(), 6);
        ASSERT_EQ(picture.pixelHeight(), 4);
        const QRgb middle = pixel(picture, 3, 2);
        // Sums how far the three channels are from (0, 160, 0). Red and blue should be zero, so
        // their values are their own errors; the limit of 12 leaves room for lossy compression.
        EXPECT_LT(std::abs(qGreen(middle) - 160) + qRed(middle) + qBlue(middle), 12) << std::hex << middle;
    }
}

// An animated picture is one still picture, its first frame: two frames of
// 2 x 2 pixels, red then blue, as ImageMagick writes them.
TEST(LoadPicture, AnAnimatedPictureIsItsFirstFrame)
{
    fixtures::ScratchDrive drive;
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The byte counts are passed explicitly because the data holds zero bytes, at the first of
    // which a string made from a plain literal would end. Change the count along with the bytes.
    const Row rows[] = {
        {"animated.gif", std::string(
        "\x47\x49\x46\x38\x39\x61\x02\x00\x02\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04\x00\x00"
        "\x00\x00\x00\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00\x2c\x00"
        "\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00"
        "\x00\x00\x02\x00\x02\x00\x80\x00\x00\xff\x00\x00\x00\x02\x02\x84\x51\x00\x3b",
            91)},
        {"animated.webp", std::string(
        "\x52\x49\x46\x46\xc0\x00\x00\x00\x57\x45\x42\x50\x56\x50\x38\x58\x0a\x00\x00\x00\x02\x00\x00\x00"
        "\x01\x00\x00\x01\x00\x00\x41\x4e\x49\x4d\x06\x00\x00\x00\xff\xff\xff\xff\x00\x00\x41\x4e\x4d\x46"
        "\x48\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x01\x00\x00\x64\x00\x00\x02\x56\x50\x38\x20"
        "\x30\x00\x00\x00\xd0\x01\x00\x9d\x01\x2a\x02\x00\x02\x00\x02\x00\x34\x25\xa0\x02\x74\xba\x01\xf8"
        "\x00\x03\xb0\x00\xfe\xf0\xc4\x0b\xff\x20\xb9\x61\x75\xc8\xd7\xff\x20\x3f\xe4\x07\xfc\x80\xff\xf8"
        "\xf2\x00\x00\x00\x41\x4e\x4d\x46\x44\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x01\x00\x00"
        "\x64\x00\x00\x00\x56\x50\x38\x20\x2c\x00\x00\x00\x94\x01\x00\x9d\x01\x2a\x02\x00\x02\x00\x00\x00"
        "\x34\x25\xa0\x02\x74\xba\x00\x03\x98\x00\xfe\xf9\x93\x6f\xff\x90\x1f\xff\x90\x1f\xff\x90\x1f\xff"
        "\x20\x3f\xe2\x17\x7b\x20\x30\x00\x52\x49\x46\x46\x3c\x00\x00\x00\x57\x45\x42\x50\x56\x50\x38\x20"
        "\x30\x00\x00\x00\xd0\x01\x00\x9d\x01\x2a\x02\x00\x02\x00\x02\x00\x34\x25\xa0\x02\x74\xba\x01\xf8"
        "\x00\x03\xb0\x00\xfe\xf0\xc4\x0b\xff\x20\xb9\x61\x75\xc8\xd7\xff\x20\x3f\xe4\x07\xfc\x80\xff\xf8"
        "\xf2\x00\x00\x00",
            268)},
    };
    for (const Row& row : rows) {
        drive.write(row.name, row.bytes);
        const Picture picture = LoadPicture(std::string("x:\\") + row.name);
        ASSERT_EQ(picture.pixelWidth(), 2) << row.name;
        const QRgb corner = pixel(picture, 1, 1);  // WebP's are lossy: near red
        // The distance from pure red is 255 - red + green + blue. Exact red gives 0, while the
        // blue second frame would give 255 + 255 = 510.
        EXPECT_LT(255 - qRed(corner) + qGreen(corner) + qBlue(corner), 12) << row.name << std::hex << " " << corner;
    }
}

// Builds files that are damaged in different ways, then checks that each gets its own code and
// wording rather than one general failure.
TEST(LoadPicture, ReportsEachBadFileInItsOwnWords)
{
    fixtures::ScratchDrive drive;
    // A row of 50 pixels at 24 bits is 150 bytes, padded to 152, so 50 rows need 7600 bytes. The
    // 200 left cannot hold them.
    std::string cut = fixtures::bmpFile(50, 50, 24, false, colourPattern);
    cut.resize(200);
    std::string huge = fixtures::bmpFile(2, 2, 24, false, colourPattern);
    // A BMP keeps width and height at offset 18 as two 32-bit little-endian numbers. The length 8
    // is given because the replacement itself contains zero bytes.
    huge.replace(18, 8, std::string("\x00\x00\x01\x00\x00\x00\x01\x00", 8));  // 65536 x 65536
    std::string claims = fixtures::bmpFile(2, 2, 24, false, colourPattern);
    // 0x1388 is 5000. This size is expected to fail for its missing pixel data and not as too
    // large, unlike the file above.
    claims.replace(18, 8, std::string("\x88\x13\x00\x00\x88\x13\x00\x00", 8));  // 5000 x 5000
    drive.write("cut.bmp", cut);
    drive.write("huge.bmp", huge);
    drive.write("claims.bmp", claims);
    drive.write("empty.bmp", "");
    drive.write("text.bmp", "this is not a picture\n");
    drive.write("garbage.bmp", std::string("BM\xff\xff\xff\xff\x00\x01\x02", 9));
    // Writing a file inside it makes folder.bmp a directory, which the table expects to be
    // reported as a folder.
    drive.write("folder.bmp/inside", "");
    // A PNG cut in its image data, in its header, and just before the chunk
    // that closes it: Qt's words for all three are "Unable to read image data".
    const QImage noise = fixtures::noiseImage(64, 64);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    drive.write("cut.png", png.left(png.size() / 2).toStdString());
    // A PNG begins with an 8-byte signature and a 25-byte IHDR chunk, which is where the 33 in the
    // expected message comes from.
    drive.write("cut_header.png", png.left(20).toStdString());
    // The closing IEND chunk is 12 bytes: length, type and CRC of four bytes each, with no data.
    // Removing it leaves the image data whole.
    drive.write("unclosed.png", png.left(png.size() - 12).toStdString());

    const struct {
        const char* path;
        ErrorCode code;
        const char* words;
    } rows[] = {
        {"x:\\missing.bmp", ErrorCode::FileNotFound, "missing.bmp"},
        {"x:\\nodir\\b.bmp", ErrorCode::PathNotFound, "nodir"},
        {"x:\\cut.bmp", ErrorCode::NotAPicture, "ends before its pixel data"},
        {"x:\\claims.bmp", ErrorCode::NotAPicture, "ends before its pixel data"},
        {"x:\\cut.png", ErrorCode::NotAPicture, "ends before its pixel data"},
        {"x:\\cut_header.png", ErrorCode::NotAPicture, "ends before its pixel data (20 of at least 33 bytes)"},
        {"x:\\unclosed.png", ErrorCode::NotAPicture, "ends before its closing chunk"},
        {"x:\\huge.bmp", ErrorCode::PictureTooLarge, "65536 x 65536"},
        {"x:\\empty.bmp", ErrorCode::NotAPicture, "empty"},
        {"x:\\text.bmp", ErrorCode::NotAPicture, "text.bmp"},
        {"x:\\garbage.bmp", ErrorCode::NotAPicture, "garbage.bmp"},
        {"x:\\folder.bmp", ErrorCode::FileNotFound, "a folder"},
    };
    for (const auto& row : rows) {
        const RuntimeError e = loadError(row.path);
        EXPECT_EQ(e.code(), row.code) << row.path << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
        // Besides the row's words, each message must name the real folder behind the drive letter,
        // so that the reader can find the file.
        EXPECT_NE(std::string(e.what()).find(drive.root().string()), std::string::npos) << e.what();
    }
}

TEST(PicturePyramid, EachLevelAveragesTheOneAbove)
{
    QImage checker(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Each level halves the one above, and a side that has reached 1 stays there: 64x32, 32x16,
    // 16x8, 8x4, 4x2, 2x1, 1x1, seven in all.
    const PictureData data(checker);
    ASSERT_EQ(data.levels().size(), 7u);  // 64x32 down to 1x1
    EXPECT_EQ(data.levels()[1].size(), QSize(32, 16));
    EXPECT_EQ(data.levels().back().size(), QSize(1, 1));
    // Equal parts of black and white average 127.5. The tolerance of 1 accepts either rounding,
    // but not an error that grows from level to level.
    for (std::size_t level = 1; level < data.levels().size(); ++level)
        EXPECT_NEAR(qRed(data.levels()[level].pixel(0, 0)), 128, 1) << "level " << level;
    // The level chosen is the smallest that still covers the wanted size in both directions. For
    // 20 x 10 that is 32 x 16, as 16 x 8 is too small; for 33 x 5 the width alone forces the full
    // image; beyond the full size there is nothing larger to take. Addresses are compared, so
    // levelFor must hand out the stored level and not a copy.
    EXPECT_EQ(&data.levelFor(20, 10), &data.levels()[1]);
    EXPECT_EQ(&data.levelFor(33, 5), &data.levels()[0]);
    EXPECT_EQ(&data.levelFor(500, 500), &data.levels()[0]);
}

// A one-pixel checkerboard is the hardest pattern to shrink: sampling it without enough averaging
// leaves bands of light and dark that change with the factor.
TEST(PictureDrawing, ShrinkingAFineCheckerboardGivesAnEvenGreyAtAnyFactor)
{
    QImage checker(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const PictureData data(checker);
    PictureCopies copies;
    // The factors lie just above 1, on both sides of 2, on exact powers of two and far beyond, so
    // that a fault at the change from one level to the next would show.
    for (double factor : {1.07, 1.3, 1.5, 1.93, 2.0, 2.7, 4.4, 7.3, 16.0, 60.0}) {
        QImage surface(700, 500, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::blue);
        {
            QPainter painter(&surface);
            // The fractional position keeps the target off the pixel grid, so its outer pixels are
            // blended with the blue behind.
            copies.draw(data, painter, QRectF(10.3, 20.6, 600 / factor, 400 / factor));
        }
        // Leaves out those blended edges. At factor 2 the target spans x from 10.3 to 310.3 while
        // the pixels read run from 12 to 308.
        const QRect inside(12, 23, int(600 / factor) - 3, int(400 / factor) - 3);
        int lowest = 255, highest = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                lowest = std::min(lowest, qGray(surface.pixel(x, y)));
                highest = std::max(highest, qGray(surface.pixel(x, y)));
            }
        // True grey is 127.5, so the limits of 120 and 136 allow about 8 levels either way for the
        // darkest and the lightest pixel.
        EXPECT_GE(lowest, 120) << "factor " << factor;
        EXPECT_LE(highest, 136) << "factor " << factor;
    }
}

TEST(PictureDrawing, ShrinkingComesWithinTwoLevelsOfAveragingByArea)
{
    // Sharp edges and smooth shades, as photos have.
    QImage scene(900, 600, QImage::Format_RGB32);
    {
        QPainter painter(&scene);
        QLinearGradient shade(0, 0, 900, 600);
        shade.setColorAt(0, QColor(20, 60, 200));
        shade.setColorAt(1, QColor(250, 210, 90));
        painter.fillRect(scene.rect(), shade);
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(QColor(200, 30, 30));
        painter.drawEllipse(QRect(100, 80, 500, 380));
        // A bar 7 pixels wide is little more than one pixel at factor 6.1, so a scaler that skips
        // source pixels would misdraw it.
        painter.fillRect(QRect(650, 100, 7, 400), Qt::white);
    }
    const PictureData data(scene);
    PictureCopies copies;
    for (double factor : {1.3, 1.9, 3.7, 6.1}) {
        // The size is cut to whole pixels so that the drawing and the reference share one grid.
        // Factor 1.3 gives 692 x 461.
        const QSize size(int(900 / factor), int(600 / factor));
        QImage drawn(size, QImage::Format_RGB32);
        {
            QPainter painter(&drawn);
            copies.draw(data, painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // When shrinking, Qt's smooth transformation averages the source area under each pixel,
        // which makes it the reference here.
        const QImage exact = scene.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = exact.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                              + std::abs(qBlue(a) - qBlue(b));
            }
        // This is the mean error per channel and pixel. It bounds the whole picture, and single
        // pixels on sharp edges may differ by more than 2.
        EXPECT_LE(difference / (3.0 * size.width() * size.height()), 2.0) << "factor " << factor;
    }
}

// Each source pixel becomes 100 wide, with the centres at x = 50 and x = 150. Outside the centres
// the colour should stay almost pure, and between them it should pass gradually from black to
// white.
TEST(PictureDrawing, EnlargingInterpolatesSmoothly)
{
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    const PictureData data(two);
    PictureCopies copies;
    QImage surface(200, 10, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&surface);
        copies.draw(data, painter, QRectF(0, 0, 200, 10));
    }
    EXPECT_LT(qGray(surface.pixel(10, 5)), 10);
    EXPECT_GT(qGray(surface.pixel(190, 5)), 245);
    // x = 100 is halfway between the two centres, so about 127 is right. Repeating the nearest
    // pixel would give 0 or 255 here.
    const int middle = qGray(surface.pixel(100, 5));
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 155);
}

// The scaling a key press draws with: at the picture's own size it copies
// every pixel exactly, and a translucent picture stays a valid
// premultiplied one (no channel above its alpha) at any size.
TEST(PictureDrawing, SmoothScalingCopiesAtItsOwnSizeAndKeepsAlphaPremultiplied)
{
    QImage noise = fixtures::noiseImage(37, 23).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            const QRgb p = noise.pixel(x, y);
            // Alpha varies from pixel to pixel, starting at 0 in the corner. QImage stores the
            // value as given in this format, so it must be premultiplied first: a channel of 200
            // at alpha 128 is stored as 100.
            noise.setPixel(x, y, qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), (x * 7 + y * 11) % 256)));
        }
    // These are its own size, a shrink, an enlargement, a single pixel, and a case where only the
    // height changes.
    for (const QSize size : {QSize(37, 23), QSize(20, 11), QSize(80, 61), QSize(1, 1), QSize(37, 1)}) {
        QImage scaled(size, noise.format());
        // The target is allocated by the caller, and its size sets the scale.
        smoothScale(noise, scaled);
        if (size == noise.size()) {
            EXPECT_EQ(scaled, noise);
        }
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = scaled.pixel(x, y);
                // Rounding colour and alpha differently could push a channel one above its alpha,
                // which premultiplied blending does not allow for. The check has no tolerance for
                // that reason.
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p))
                    << size.width() << " x " << size.height() << " at " << x << ", " << y;
            }
    }
}

// Drawn straight onto a surface's pixels, a picture lands exactly where and
// as a painter would draw it, whatever part of it is off the image and at
// any pixel ratio; a target far larger than the image costs what shows.
TEST(PictureDrawing, DrawnStraightOntoAnImageMatchesThePainterAndClips)
{
    const PictureData data(fixtures::noiseImage(53, 37));
    PictureCopies copies;
    // On a surface of 100 x 60 units these are a fractional target wholly inside, one cut at the
    // left and top by a fraction, one cut at the right and bottom, one cut by whole units, and one
    // at the picture's own size.
    const QRectF targets[] = {
        {10.3, 7.6, 31.2, 20.5}, {-12.4, -6.1, 60, 40}, {70, 40, 60, 50}, {-30, -20, 80, 70}, {5, 5, 53, 37},
    };
    for (const double ratio : {1.0, 1.5, 2.0})
        for (const QRectF& target : targets) {
            // The pixel size grows with the ratio, so the surface stays 100 x 60 in the units the
            // targets use.
            QImage straight(int(100 * ratio), int(60 * ratio), QImage::Format_RGB32);
            straight.setDevicePixelRatio(ratio);
            straight.fill(Qt::blue);
            QImage painted = straight;
            // Copies of a QImage share their pixels until one is written. Detaching now gives this
            // one its own, so the final comparison is between two separate drawings.
            painted.detach();
            // A false result would leave nothing to compare, so the test stops here instead of
            // reporting a difference in pixels.
            ASSERT_TRUE(copies.drawOver(data, straight, target));
            {
                QPainter painter(&painted);
                copies.draw(data, painter, target);
            }
            // Equality is exact and covers the whole surface, including the blue outside the
            // target that neither way of drawing may touch.
            EXPECT_EQ(straight, painted) << "ratio " << ratio << ", target " << target.x() << ", " << target.y()
                                         << ", " << target.width() << " x " << target.height();
        }
    QImage small(50, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    // Scaling the full width would take 4e8 pixels, or 1.6 GB at four bytes each, though only 50
    // of them show.
    EXPECT_TRUE(copies.drawOver(data, small, QRectF(-10, 0, 4e8, 1)));
    EXPECT_NE(small.pixel(0, 0), QColor(Qt::blue).rgb());
    // The target is one unit high, so the second row must keep its blue.
    EXPECT_EQ(small.pixel(0, 1), QColor(Qt::blue).rgb());
}

// The scaled copy kept for a redraw is the same whatever sizes of other
// shapes were drawn before it, with room reserved or not.
TEST(PictureDrawing, AScaledCopyDoesNotDependOnTheSizesDrawnBefore)
{
    const QImage noise = fixtures::noiseImage(64, 48).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Wide, tall and square sizes follow one another, with 120 x 90 beyond the reserved 50 x 50
    // and a small size after it, so that room left over from an earlier copy is tried both too
    // small and too large.
    const QSize sizes[] = {{40, 10}, {10, 40}, {30, 30}, {45, 5}, {120, 90}, {20, 20}};
    // Held as a loaded picture is, so that its copies are kept between drawings.
    const auto reused = std::make_shared<const PictureData>(noise);
    const auto reserved = std::make_shared<const PictureData>(noise);
    PictureCopies copies;
    // Reserved for one of the two pictures only, so that both cases run through the same sizes.
    copies.reserveScaledCopy(*reserved, QSize(50, 50));
    for (const QSize size : sizes) {
        const auto drawn = [&](const PictureData& data, PictureCopies& with) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            with.draw(data, painter, QRectF(QPointF(0, 0), QSizeF(size)));
            return image;
        };
        // A new picture and an empty PictureCopies for each size have no earlier drawings to be
        // affected by, so they serve as the reference.
        const PictureData fresh(noise);
        PictureCopies none;
        EXPECT_EQ(drawn(*reused, copies), drawn(fresh, none)) << size.width() << " x " << size.height();
        EXPECT_EQ(drawn(*reserved, copies), drawn(fresh, none)) << size.width() << " x " << size.height();
    }
}

// The copies made to draw a picture go with it: a picture loaded later at
// the same address is drawn from its own pixels.
TEST(PictureDrawing, APictureGoneTakesItsCopiesWithIt)
{
    PictureCopies copies;
    // Going from 64 x 64 to 10 x 10 needs a scaled copy, which is what might outlive its picture.
    // The target covers the whole image, so it needs no fill beforehand.
    const auto drawnShrunk = [&](const PictureData& data) {
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter painter(&image);
        copies.draw(data, painter, QRectF(0, 0, 10, 10));
        return image.pixelColor(5, 5);
    };
    // Both made in one place, as the allocator may well make them.
    alignas(PictureData) unsigned char place[sizeof(PictureData)];
    const auto madeAt = [&](QColor color) {
        // The storage belongs to the test, so the deleter runs the destructor and frees nothing;
        // the default deleter would try to free memory that new never allocated.
        return std::shared_ptr<const PictureData>(new (place) PictureData(fixtures::solidImage(64, 64, color)),
                                                  [](const PictureData* data) { data->~PictureData(); });
    };
    auto red = madeAt(Qt::red);
    EXPECT_EQ(drawnShrunk(*red), QColor(Qt::red));
    // The first picture has to be destroyed before the second is built in the same storage. The
    // address is then the same, and a copy still filed under it would come out red.
    red.reset();
    const auto green = madeAt(Qt::green);
    EXPECT_EQ(drawnShrunk(*green), QColor(Qt::green));
}

// No memory for the scaled copy is the runtime error, and the painter it
// was drawn with goes on as it was: its saved state is taken back.
TEST(PictureDrawing, ADrawingThatRunsOutOfMemoryLeavesThePainterAsItWas)
{
    // Static because the message handler is a plain function pointer, so its lambda cannot capture
    // a local. It is cleared so that a repeated run starts empty.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    const PictureData data(fixtures::solidImage(2, 2, Qt::red));
    PictureCopies copies;
    QImage surface(10, 10, QImage::Format_RGB32);
    {
        QPainter painter(&surface);
        // A transform that is not the default shows whether the saved state came back: a painter
        // left with the drawing's own scaling would differ from this translation.
        painter.translate(3, 4);
        // Shrunk in height, 600 million pixels wide: a copy no image can hold.
        EXPECT_EQ(fixtures::errorOf([&] { copies.draw(data, painter, QRectF(0, 0, 6e8, 1)); }).code(),
                  ErrorCode::OutOfMemory);
        EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
    }
    // The handler is put back only after the block above, because QPainter warns about states left
    // saved when it ends, and that warning has to be caught.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
}

TEST(LoadPicture, AFileLoadedAgainSharesItsPixelsUntilItChanges)
{
    fixtures::ScratchDrive drive;
    drive.writeImage("p2.bmp", fixtures::solidImage(8, 8, Qt::green));
    const Picture first = LoadPicture("x:\\p2.bmp");
    // The same file in other letter case must lead to the same pixel data, so the two pointers are
    // equal.
    const Picture second = LoadPicture("x:\\P2.BMP");
    EXPECT_EQ(first.data(), second.data());

    drive.writeImage("p2.bmp", fixtures::solidImage(9, 9, Qt::red));
    const Picture changed = LoadPicture("x:\\p2.bmp");
    // The first picture is still alive and keeps its data, so the new data cannot have landed at
    // the old address, and different pointers do mean a new load.
    EXPECT_NE(changed.data(), first.data());
    EXPECT_EQ(changed.pixelWidth(), 9);
}

TEST(LoadPicture, ATinyFileCannotClaimAHugePicture)
{
    // An RLE bitmap that says 16000 x 16000 and ends at once: decoding it
    // would allocate a gigabyte from a few bytes.
    fixtures::ScratchDrive drive;
    // Starts as a valid 4 x 4 file, so the forged size is the only thing wrong with it.
    std::string forged = fixtures::rle8File(4, 4, [](int) { return std::uint8_t(1); });
    // The bytes 80 3e 00 00 are 16000 in little-endian order, once for the width and once for the
    // height.
    forged.replace(18, 8, std::string("\x80\x3e\x00\x00\x80\x3e\x00\x00", 8));
    drive.write("forged.bmp", forged);
    const RuntimeError e = fixtures::errorOf([] { LoadPicture("x:\\forged.bmp"); });
    EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
    EXPECT_NE(std::string(e.what()).find("cannot hold 16000 x 16000"), std::string::npos) << e.what();
}

TEST(LoadPicture, ASmallPictureIsNeverHeldToWhatItsBytesCanHold)
{
    // 64 bytes, an RLE bitmap that ends at once, claiming 4096 x 4096
    // pixels (the most that is always allowed, 256 times what 64 bytes are
    // held to) and one column more.
    fixtures::ScratchDrive drive;
    // 4096 x 4096 is 16,777,216 pixels, and a 256th of that is 65,536, or 1024 for each of the 64
    // bytes. One column more passes the allowance, so the two widths stand on either side of the
    // limit.
    for (const int width : {4096, 4097}) {
        SCOPED_TRACE(width);
        // The size is 14 + 40 bytes of headers, 8 for two palette entries and 2 of data. Those
        // two, 0 and 1, are the RLE code for the end of the bitmap.
        const std::string claim =
            support::bmpHeader(
                {.width = width, .height = 4096, .bitCount = 8, .compression = 1, .paletteSize = 2, .dataSize = 2})
            + std::string("\0\1", 2);
        ASSERT_EQ(claim.size(), 64u);
        drive.write("claim.bmp", claim);
        // Stands for a load without an error. At 4096 either outcome is accepted, as long as the
        // refusal is not the one about what the bytes can hold.
        std::string verdict = "loaded";
        try {
            LoadPicture("x:\\claim.bmp");
        } catch (const RuntimeError& e) {
            verdict = e.what();
        }
        if (width == 4097)
            EXPECT_NE(verdict.find("64 bytes cannot hold 4097 x 4096 pixels"), std::string::npos) << verdict;
        else
            EXPECT_EQ(verdict.find("cannot hold"), std::string::npos) << verdict;
    }
}

// Counts scans in JPEGs whose bytes could mislead a simple search for markers, then checks that
// the loader accepts or refuses them by that count.
TEST(LoadPicture, AJpegIsHeldToAHundredScans)
{
    // Noise, so that the entropy-coded data holds stuffed 0xFF00 bytes.
    const QImage noise = fixtures::noiseImage(64, 48);
    using support::JpegScans;
    const auto jpeg = [&](JpegScans scans, int restartInterval = 0) {
        return support::jpegBytes(noise, scans, restartInterval).toStdString();
    };
    const std::string baseline = jpeg(JpegScans::Baseline), progressive = jpeg(JpegScans::Progressive);
    const std::string restarts = jpeg(JpegScans::Baseline, 1);
    // These two checks are on the test data itself. Without a stuffed 0xFF00 after the start of
    // the scan, and without a restart marker, the rows below would pass without trying those
    // cases.
    ASSERT_NE(restarts.find(std::string("\xff\x00", 2), restarts.find("\xff\xda")), std::string::npos);
    ASSERT_NE(restarts.find("\xff\xd3"), std::string::npos);
    // Fill bytes before markers, inside the data and before its end.
    std::string filled = baseline;
    // JPEG allows extra 0xFF bytes before a marker. They go in before the start of the scan, and
    // below before the two-byte end marker.
    filled.insert(filled.find("\xff\xda"), "\xff\xff\xff");
    filled.insert(filled.size() - 2, "\xff\xff");
    // A thumbnail of 190 scans inside an APP1 segment, which is skipped.
    const std::string thumbnail = support::jpegBytes(noise.copy(0, 0, 16, 16), JpegScans::EveryCoefficient)
                                      .toStdString();
    // A segment's length field has 16 bits and includes itself, so the thumbnail must stay under
    // about 65,533 bytes to fit.
    ASSERT_LT(thumbnail.size(), 65000u);
    const std::size_t length = thumbnail.size() + 2;
    std::string withThumbnail = baseline;
    // If the segment were searched rather than skipped, the thumbnail's 190 scans would be added
    // to the single real one and the file refused.
    withThumbnail.insert(2, "\xff\xe1" + std::string{char(length >> 8), char(length & 0xff)} + thumbnail);
    // Cut after the SOS marker of its fifth scan, and inside a table.
    std::size_t fifth = 0;
    // Each search begins one byte after the last hit, so five rounds end on the fifth marker.
    for (int k = 0; k < 5; ++k)
        fifth = progressive.find("\xff\xda", fifth + 1);
    // Keeps the two marker bytes and one byte of the segment length, so the fifth scan is counted
    // although nothing of it can be decoded.
    const std::string cutInScan = progressive.substr(0, fifth + 3);
    // Ten bytes are the marker, the length and six more, which ends inside the 16 code counts that
    // open a Huffman table.
    const std::string cutInTable = progressive.substr(0, progressive.find("\xff\xc4") + 10);

    const struct {
        const char* name;
        std::string bytes;
        int scans;
        const char* refused;  // words of the runtime error; nullptr when it loads
    } rows[] = {
        {"baseline", baseline, 1, nullptr},
        {"progressive", progressive, 10, nullptr},
        {"restarts", restarts, 1, nullptr},
        {"progressive_restarts", jpeg(JpegScans::Progressive, 2), 10, nullptr},
        {"fill_bytes", filled, 1, nullptr},
        {"thumbnail", withThumbnail, 1, nullptr},
        {"cut_in_scan", cutInScan, 5, "the file ends before the picture is complete"},
        {"cut_in_table", cutInTable, 0, "the file ends inside its header"},
        {"every_coefficient", jpeg(JpegScans::EveryCoefficient), 190, "190 scans, more than 100"},
    };
    fixtures::ScratchDrive drive;
    for (const auto& row : rows) {
        const std::string name = std::string(row.name) + ".jpg";
        // The scan counter takes a descriptor, so the file is opened by the real path that write
        // returns and not by its x: path.
        const int fd = ::open(drive.write(name, row.bytes).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The count is checked for refused files too: a cut file reports the scans begun before
        // the cut, and the last row the full 190, not a count stopped at 100.
        EXPECT_EQ(jpegScans(fd), row.scans) << row.name;
        ::close(fd);
        const std::string path = "x:\\" + name;
        if (!row.refused) {
            EXPECT_EQ(LoadPicture(path).pixelWidth(), 64) << row.name;
            continue;
        }
        const RuntimeError e = loadError(path.c_str());
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
        EXPECT_NE(std::string(e.what()).find(row.refused), std::string::npos) << e.what();
    }
}

namespace {

// Standard error, the descriptor itself, caught in memory while alive.
class StandardErrorCaught {
public:
    StandardErrorCaught()
    {
        // Text already buffered belongs to the real standard error, so it is flushed before the
        // switch. Both descriptors are open by now, as members are initialised before this body
        // runs.
        std::fflush(stderr);
        ::dup2(caught_, STDERR_FILENO);
    }
    ~StandardErrorCaught() { release(); }
    // What arrived, standard error given back.
    std::string release()
    {
        // Restores only once: after the first call saved_ is -1, so the destructor does not switch
        // the descriptor again.
        if (saved_ >= 0) {
            // Flushed while descriptor 2 still leads to the memory file, or buffered text would
            // come out on the real standard error and be missing here.
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        // Seeking to the end gives the length, and pread then reads from offset 0 whatever the
        // file position is.
        std::string text(std::size_t(::lseek(caught_, 0, SEEK_END)), '\0');
        EXPECT_EQ(::pread(caught_, text.data(), text.size(), 0), ssize_t(text.size()));
        return text;
    }

private:
    // Duplicates the real standard error before the constructor replaces it; -1 once it has been
    // given back.
    int saved_ = ::dup(STDERR_FILENO);
    int caught_ = ::memfd_create("caught", MFD_CLOEXEC);
};

int count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

}  // namespace

// A failing decoder must add nothing to standard error, while what other threads write there
// during the load must still arrive. The reason has to reach the runtime error instead.
TEST(LoadPicture, KeepsOnlyTheDecodersOwnWordsOffStandardError)
{
    const QImage noise = fixtures::noiseImage(64, 64);
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(noise.save(&buffer, format));
        return bytes.toStdString();
    };
    std::string badCrc = encoded("PNG");
    // The signature takes 8 bytes, the chunk's length and type 8 more, and the IHDR data 13, so
    // the CRC starts at offset 29. Flipping one bit spoils it.
    badCrc[29] = char(badCrc[29] ^ 1);  // the header's CRC
    // An icon file of one picture, that PNG: Qt's icon reader would give it
    // to Qt's PNG reader, under which libpng writes its errors itself.
    const auto le32 = [](std::size_t v) {
        return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
    };
    // The icon's header is 6 bytes and its one entry 16, so the PNG starts at offset 22. Fourteen
    // bytes are spelled out and the entry ends with the PNG's size and that offset, both
    // little-endian.
    const std::string badCrcIcon =
        std::string("\0\0\1\0\1\0\x40\x40\0\0\1\0\x20\0", 14) + le32(badCrc.size()) + le32(22) + badCrc;
    const std::string tiff = encoded("TIFF");
    std::string unknownCompression = tiff;
    // Qt's writer puts the directory after the pixels, Compression (259)
    // among its first entries; libtiff refuses a scheme it does not know.
    const std::size_t compression = unknownCompression.find(std::string("\x03\x01\x03\0\x01\0\0\0", 8));
    ASSERT_NE(compression, std::string::npos);
    // The entry's value follows its tag, type and count, 8 bytes in. The two bytes make 0x3039, or
    // 12345, in place of the real scheme.
    unknownCompression[compression + 8] = char(0x39);
    unknownCompression[compression + 9] = char(0x30);

    fixtures::ScratchDrive drive;
    drive.write("crc.png", badCrc);
    drive.write("crc.ico", badCrcIcon);
    // With the directory written after the pixels, the first half of the file holds none of it,
    // hence the reason expected below.
    drive.write("cut.tif", tiff.substr(0, tiff.size() / 2));
    drive.write("scheme.tif", unknownCompression);
    const struct {
        const char* path;
        const char* reason;  // the one line's words after the path
        bool libtiffSays;    // libtiff's own words reach Qt's messages
    } rows[] = {
        {"x:\\crc.png", "bad CRC in chunk IHDR", false},
        {"x:\\crc.ico", "bad CRC in chunk IHDR", false},
        {"x:\\cut.tif", "the file ends inside its directory", true},
        {"x:\\scheme.tif", "the image data is broken", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Another thread says its lines all along: each arrives.
        StandardErrorCaught caught;
        std::atomic<bool> loaded = false;
        // A plain int is enough, as only the other thread changes it and this one reads it after
        // the join.
        int said = 0;
        std::thread other([&] {
            // Goes on until the load is over and writes at least three times, so there are lines
            // to count even when the load ends at once.
            for (; said < 3 || !loaded; ++said) {
                std::fprintf(stderr, "through stderr\n");
                EXPECT_EQ(::write(STDERR_FILENO, "to the descriptor\n", 18), 18);
            }
        });
        // Set up before the load so that it gathers the messages Qt is given meanwhile.
        const DecoderMessages heard;
        const RuntimeError e = loadError(row.path);
        loaded = true;
        other.join();
        EXPECT_EQ(e.code(), ErrorCode::NotAPicture) << e.what();
        // The reason must be the end of the message, so text added after it fails as well.
        EXPECT_TRUE(std::string(e.what()).ends_with(std::string(": ") + row.reason)) << e.what();
        const std::string text = caught.release();
        EXPECT_EQ(count(text, "through stderr\n"), said);
        EXPECT_EQ(count(text, "to the descriptor\n"), said);
        // The two lines are 15 and 18 bytes, so three rounds make 99. An exact total shows that
        // nothing else arrived, whatever a decoder might have said.
        EXPECT_EQ(text.size(), std::size_t(said) * (15 + 18)) << text;
        const bool libtiffHeard = std::any_of(heard.messages().begin(), heard.messages().end(),
                                              [](const QString& m) { return m.startsWith("libtiff: "); });
        // Checked both ways: libtiff's words must appear among Qt's messages for the TIFF rows and
        // must be absent for the PNG and icon rows.
        EXPECT_EQ(libtiffHeard, row.libtiffSays) << heard.messages().join('\n').toStdString();
    }
}
