// Pictures loaded in their true colours: a PNG's cICP, iCCP and sRGB
// chunks and the profiles of TIFF and WebP pictures honoured, each
// compared with lcms2's own converter on the pixels as stored; untagged
// and sRGB pictures loaded exactly as stored.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "colour_reference.h"
#include "forms/picture.h"
#include "pictures/decoders/png_decoder.h"
#include "pictures/picture_data.h"
#include "test_support.h"

using namespace forms;
using namespace forms::colour_reference;

namespace {

// Test pictures are built in memory by pngFile or qtFile from the pattern in stored, written to a
// scratch drive, loaded back and measured against expected, which runs the same pattern through
// the reference converter. Both sides call stored with the same coordinates and gray flag, so a
// change to the pattern reaches file and expectation together. The table test covers formats and
// tags through LoadPicture; the last test drives PngDecoder directly to compare a partial decode
// with a whole one. A width of 37 gives 111 bytes in an RGB row, not a multiple of four, so
// mistakes with row padding show.
constexpr int width = 37, height = 5;

// The colours a test picture stores: every kind, pixel by pixel.
Rgb stored(int x, int y, bool gray)
{
    // Wraps within a row: x = 36, y = 1 gives 252 + 61 = 313, stored as 57.
    const int v = (x * 7 + y * 61) % 256;
    if (gray)
        return {v, v, v};
    // The channels have different steps and offsets, so swapped channels cannot pass: the first
    // pixel is 0, 40, 200.
    return {v, (x * 29 + y * 3 + 40) % 256, (x * 11 + y * 97 + 200) % 256};
}
constexpr int storedAlpha = 200;

// The test table fills this by position, so the order of the fields matters: {{}, true} means no
// profile but an sRGB chunk.
struct PngTags {
    QByteArray icc;
    bool srgbChunk = false;
    std::optional<std::array<png_byte, 4>> cicp;
};

// libpng requires that an error handler never returns. The jump lands in pngFile's setjmp branch,
// which gives back an empty string.
void failWriting(png_structp png, png_const_charp message)
{
    ADD_FAILURE() << "writing the test PNG: " << message;
    png_longjmp(png, 1);
}
// Warnings are dropped, among them the complaints about a profile that png_set_benign_errors turns
// from errors into warnings.
void ignore(png_structp, png_const_charp) {}
void append(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string pngFile(const PngTags& tags, int colour, bool interlaced = false)
{
    // Any type other than gray or RGB is written with four channels, so gray with alpha must not
    // be passed in.
    const int channels = colour == PNG_COLOR_TYPE_GRAY ? 1 : colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < width; ++x) {
            const Rgb c = stored(x, y, colour == PNG_COLOR_TYPE_GRAY);
            for (int i = 0; i < std::min(channels, 3); ++i)
                row.push_back(png_byte(c[std::size_t(channels == 1 ? 1 : i)]));
            if (channels == 4)
                row.push_back(png_byte(storedAlpha));
        }
        rows.push_back(row);
    }
    // The pointers go to the copies kept in rows, which live until the image is written; the
    // loop's own row is already gone.
    for (auto& row : rows)
        pointers.push_back(row.data());
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWriting, ignore);
    png_infop info = png_create_info_struct(png);
    // The vectors and the string are built before this point. A jump back from libpng must not
    // skip the destructor of a C++ object created after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, width, height, 8, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Written as the file has it, whatever libpng thinks of the profile.
    png_set_benign_errors(png, 1);
    if (!tags.icc.isEmpty())
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(tags.icc.constData()), png_uint_32(tags.icc.size()));
    if (tags.srgbChunk)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Declared outside the if so that the bytes chunk.data points to last through the writing.
    std::array<png_byte, 4> cicp{};
    png_unknown_chunk chunk{};
    if (tags.cicp) {
        cicp = *tags.cicp;
        // Five bytes: the four letters and the terminating zero.
        std::memcpy(chunk.name, "cICP", 5);
        chunk.data = cicp.data();
        chunk.size = 4;
        // Places the chunk between IHDR and the image data; colour information has to come before
        // the pixels.
        chunk.location = PNG_HAVE_IHDR;
        // The capital P marks the chunk as unsafe to copy, and libpng leaves such unknown chunks
        // out unless told to keep them.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("cICP"), 1);
        png_set_unknown_chunks(png, info, &chunk, 1);
    }
    png_write_info(png, info);
    // Takes full rows even for Adam7, as libpng makes the interlacing passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A TIFF or WebP picture of the stored colours, opaque, with `icc` embedded
// by Qt's writer.
std::string qtFile(const char* format, const QByteArray& icc, bool gray = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = stored(x, y, gray);
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    if (gray)
        image.convertTo(QImage::Format_Grayscale8);
    // This only labels the pixels and converts nothing. It follows the change to gray so that a
    // gray profile is attached to a gray image.
    if (!icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(icc));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);  // WebP without loss
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes.toStdString();
}

// The stored colours through `icc` by lcms2's converter, as the loaded
// picture must show them (premultiplied where it has alpha); with no
// profile, as stored.
QImage expected(const QByteArray& icc, bool gray, bool alpha)
{
    // Collected row by row, the order in which the loop below indexes them: x = 3, y = 2 is entry
    // 2 * 37 + 3 = 77.
    std::vector<Rgb> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.push_back(stored(x, y, gray));
    const std::vector<Rgb> converted = icc.isEmpty() ? colours : referenceOf(icc, colours, gray);
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = converted[std::size_t(y * width + x)];
            const QRgb straight = qRgba(c[0], c[1], c[2], alpha ? storedAlpha : 255);
            // setPixel stores the value as given in a premultiplied image, so the multiplication
            // is done here: a channel of 255 at alpha 200 becomes 200.
            image.setPixel(x, y, alpha ? qPremultiply(straight) : straight);
        }
    return image;
}

// The largest gap in any one channel, alpha included, so a single bad pixel is not averaged away.
// A differing format is reported but the pixels are still compared.
int largestDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(a.format(), b.format());
    // 255 exceeds every tolerance used here, and returning early keeps b.pixel from being asked
    // for points outside b.
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// The table test names its files .pic whatever their format, so the name does not tell the loader
// what is inside. The image is returned by value and outlives the temporary Picture.
QImage loaded(const fixtures::ScratchDrive& drive, const std::string& name, const std::string& bytes)
{
    drive.write(name, bytes);
    return LoadPicture("x:\\" + name).data()->image();
}

}  // namespace

TEST(PictureColours, EachFormatsProfileIsHonouredAndUntaggedPicturesKeptAsStored)
{
    fixtures::ScratchDrive drive;
    const QByteArray adobe = fileBytes(colord + "AdobeRGB1998.icc");
    const QByteArray proPhoto = fileBytes(colord + "ProPhotoRGB.icc");
    const QByteArray srgb = fileBytes(colord + "sRGB.icc");
    const QByteArray gray = grayProfile(cmsBuildGamma(nullptr, 1.8));
    QByteArray scrambled = adobe;
    // An ICC profile has a 128-byte header and a 4-byte tag count, then 12 bytes per tag.
    // Inverting 120 bytes from 132 ruins ten entries' names, offsets and sizes but leaves the
    // header intact.
    for (qsizetype i = 132; i < 132 + 120; ++i)
        scrambled[i] = char(0xff - scrambled[i]);
    // In order: primaries, transfer curve, matrix and full-range flag. The two differ only in the
    // primaries, 12 for P3 and 1 for sRGB; 13 is the sRGB curve.
    const std::array<png_byte, 4> p3Points{12, 13, 0, 1}, srgbPoints{1, 13, 0, 1};
    struct Case {
        const char* name;
        std::string file;
        QByteArray shownThrough;  // empty: exactly as stored
        bool gray = false, alpha = false;
    };
    // The rows with both code points and Adobe RGB settle precedence: the code points must win,
    // even when they say sRGB and the pixels therefore stay untouched.
    const Case cases[] = {
        {"PNG, Adobe RGB", pngFile({adobe}, PNG_COLOR_TYPE_RGB), adobe},
        {"PNG with alpha, ProPhoto", pngFile({proPhoto}, PNG_COLOR_TYPE_RGB_ALPHA), proPhoto, false, true},
        {"interlaced PNG, Adobe RGB", pngFile({adobe}, PNG_COLOR_TYPE_RGB, true), adobe},
        {"gray PNG, gray profile", pngFile({gray}, PNG_COLOR_TYPE_GRAY), gray, true},
        {"PNG, Display P3 code points", pngFile({{}, false, p3Points}, PNG_COLOR_TYPE_RGB), displayP3()},
        {"PNG, code points over a profile", pngFile({adobe, false, p3Points}, PNG_COLOR_TYPE_RGB), displayP3()},
        {"PNG, sRGB code points over a profile", pngFile({adobe, false, srgbPoints}, PNG_COLOR_TYPE_RGB), {}},
        {"PNG, sRGB chunk", pngFile({{}, true}, PNG_COLOR_TYPE_RGB), {}},
        {"PNG, sRGB profile", pngFile({srgb}, PNG_COLOR_TYPE_RGB_ALPHA), {}, false, true},
        {"PNG, untagged", pngFile({}, PNG_COLOR_TYPE_RGB), {}},
        {"PNG, broken profile", pngFile({scrambled}, PNG_COLOR_TYPE_RGB), {}},
        {"TIFF, Adobe RGB", qtFile("tiff", adobe), adobe},
        {"gray TIFF, gray profile", qtFile("tiff", gray, true), gray, true},
        {"TIFF, sRGB profile", qtFile("tiff", srgb), {}},
        {"TIFF, untagged", qtFile("tiff", {}), {}},
        {"WebP, ProPhoto", qtFile("webp", proPhoto), proPhoto},
        {"WebP, untagged", qtFile("webp", {}), {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const QImage image = loaded(drive, "p" + std::to_string(n++) + ".pic", c.file);
        // Converted colours may differ from lcms2's by two levels in a channel through rounding;
        // pictures shown as stored must match exactly.
        const int allowed = c.shownThrough.isEmpty() ? 0 : 2;
        EXPECT_LE(largestDifference(image, expected(c.shownThrough, c.gray, c.alpha)), allowed);
    }
}

TEST(PictureColours, APngsCornerIsShownInTheSameColoursAsTheWhole)
{
    fixtures::ScratchDrive drive;
    const QByteArray adobe = fileBytes(colord + "AdobeRGB1998.icc");
    const std::string bytes = pngFile({adobe}, PNG_COLOR_TYPE_RGB);
    const std::string path = drive.write("p.png", bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    PngDecoder decoder(fd, bytes.size(), "p.png");
    const QImage whole = decoder.decode({});
    // Smaller than the picture in both directions, and decoded second from the same decoder and
    // descriptor, so the first decode must not affect it.
    const QImage corner = decoder.decode({QSize(9, 3), {}});
    ::close(fd);
    EXPECT_EQ(corner, whole.copy(0, 0, 9, 3));
    // Equality alone would also hold if both decodes ignored the profile; this ties the whole
    // picture to the reference.
    EXPECT_LE(largestDifference(whole, expected(adobe, false, false)), 2);
}
