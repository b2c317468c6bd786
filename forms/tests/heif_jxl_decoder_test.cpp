// HEIF, AVIF and JPEG XL pictures, made at test time by the libraries'
// own encoders (heif-enc and cjxl, or their APIs where a file must say how
// it is turned), must come out as the reference decoders heif-convert and
// djxl give them: within 2 levels a sample on average, turned alike.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "forms/error.h"
#include "forms/picture.h"
#include "forged_pictures.h"
#include "heif_grid.h"
#include "pictures/decoders/heif_decoder.h"
#include "pictures/decoders/jxl_decoder.h"
#include "test_support.h"

using namespace forms;

namespace {

// Smooth ramps with a little texture, as a photo has, and a tall shape: a
// side turned or mirrored shows at once.
QImage photoLike(QSize size, bool alpha, bool deep)
{
    QImage image(size, deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64) : alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            const double texture = 12 * std::sin(x * 0.7) * std::cos(y * 0.5);
            const auto level = [&](double value) { return std::clamp(value + texture, 0.0, 255.0) / 255.0; };
            QColor colour = QColor::fromRgbF(float(level(40 + 200 * u)), float(level(220 - 180 * v)),
                                             float(level(60 + 150 * u * v)), float(alpha ? 0.2 + 0.8 * u : 1.0));
            image.setPixelColor(x, y, colour);
        }
    return image;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct OpenFile {
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st = {};
        ::fstat(fd, &st);
        size = std::uint64_t(st.st_size);
    }
    ~OpenFile() { ::close(fd); }
    int fd;
    std::uint64_t size = 0;
};

// The mean difference a sample between two images of one size, in levels.
double meanDifference(const QImage& ours, const QImage& reference)
{
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                   + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

// A HEVC HEIF written through libheif's encoder, which says `orientation`
// (as EXIF numbers it) with irot and imir boxes.
void writeTurnedHeif(const std::string& path, const QImage& source, int orientation)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 92);
    heif_image* image = nullptr;
    heif_image_create(source.width(), source.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, source.width(), source.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            uint8_t* out = plane + y * stride + 3 * x;
            out[0] = uint8_t(qRed(p)), out[1] = uint8_t(qGreen(p)), out[2] = uint8_t(qBlue(p));
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    EXPECT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

// A lossless JPEG XL written through libjxl's encoder, its header giving `orientation`.
void writeTurnedJxl(const std::string& path, const QImage& source, int orientation)
{
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(source.width());
    info.ysize = std::uint32_t(source.height());
    info.bits_per_sample = 8;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = JxlOrientation(orientation);
    ASSERT_EQ(JxlEncoderSetBasicInfo(encoder, &info), JXL_ENC_SUCCESS);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    ASSERT_EQ(JxlEncoderSetColorEncoding(encoder, &srgb), JXL_ENC_SUCCESS);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.insert(pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width());
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    ASSERT_EQ(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()), JXL_ENC_SUCCESS);
    JxlEncoderCloseInput(encoder);
    std::vector<std::uint8_t> out(1 << 16);
    std::uint8_t* next = out.data();
    std::size_t room = out.size();
    while (JxlEncoderProcessOutput(encoder, &next, &room) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = std::size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), next - out.data());
    JxlEncoderDestroy(encoder);
}

// The turns libheif's encoder writes for `orientation`, taken from a file it wrote.
std::vector<std::string> turnsFor(int orientation, const std::string& scratch)
{
    writeTurnedHeif(scratch, photoLike(QSize(64, 64), false, false), orientation);
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return support::heifBoxesOf(bytes, {"irot", "imir"});
}

// A grid of 64-pixel tiles, three by two, its last ones running past the
// picture's sides, turned as `orientation` says.
void writeGridHeif(const std::string& path, const QImage& source, int orientation)
{
    const std::string grid =
        support::heifGrid(source, QSize(64, 64), 92, orientation == 1 ? std::vector<std::string>{} : turnsFor(orientation, path));
    ASSERT_FALSE(grid.empty());
    std::ofstream(path, std::ios::binary).write(grid.data(), std::streamsize(grid.size()));
}

enum class Maker { HeifEnc, HeifApi, HeifGrid, Cjxl, JxlApi };

struct Row {
    const char* name;
    Maker maker;
    std::string options;  // for heif-enc or cjxl
    bool alpha = false;
    bool deep = false;    // a 16-bit source: 10 or 12 bits in the file
    int orientation = 1;  // for the API makers
};

bool isJxl(const Row& row) { return row.maker == Maker::Cjxl || row.maker == Maker::JxlApi; }

std::vector<Row> rows()
{
    std::vector<Row> all = {
        {"heic_8_bits", Maker::HeifEnc, "-q 92"},
        {"heic_10_bits", Maker::HeifEnc, "-q 92 -b 10", false, true},
        {"heic_with_alpha", Maker::HeifEnc, "-q 92", true},
        {"heic_lossless_rgb", Maker::HeifEnc, "-L -p chroma=444 --matrix_coefficients=0"},
        {"avif_8_bits", Maker::HeifEnc, "-A -q 92"},
        // aom of Debian 12 cannot write 10 bits through libheif; 12 it can.
        {"avif_12_bits", Maker::HeifEnc, "-A -q 92 -b 12", false, true},
        {"avif_with_alpha", Maker::HeifEnc, "-A -q 92", true},
        {"jxl_lossy", Maker::Cjxl, "-d 1"},
        {"jxl_lossless", Maker::Cjxl, "-d 0"},
        {"jxl_in_its_container", Maker::Cjxl, "-d 1 --container=1"},
        {"jxl_with_alpha", Maker::Cjxl, "-d 1", true},
        {"jxl_16_bits", Maker::Cjxl, "-d 0", false, true},
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        all.push_back({"heic_orientation", Maker::HeifApi, "", false, false, orientation});
        all.push_back({"jxl_orientation", Maker::JxlApi, "", false, false, orientation});
        all.push_back({"heic_grid_orientation", Maker::HeifGrid, "", false, false, orientation});
    }
    return all;
}

TEST(HeifJxlDecoders, EveryPictureComesOutAsTheReferenceDecoderGivesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = dir.path().toStdString() + "/";
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::string(row.name) + " orientation " + std::to_string(row.orientation));
        const QImage source = photoLike(row.maker == Maker::HeifGrid ? QSize(151, 101) : QSize(48, 80), row.alpha, row.deep);
        const std::string png = at + "source.png", file = at + (isJxl(row) ? "picture.jxl" : "picture.heif"),
                          reference = at + "reference.png";
        ASSERT_TRUE(source.save(QString::fromStdString(png)));
        std::remove(file.c_str());
        std::remove(reference.c_str());
        switch (row.maker) {
        case Maker::HeifEnc: ASSERT_EQ(run("heif-enc " + row.options + " -o " + file + " " + png), 0); break;
        case Maker::Cjxl: ASSERT_EQ(run("cjxl " + row.options + " " + png + " " + file), 0); break;
        case Maker::HeifApi: writeTurnedHeif(file, source, row.orientation); break;
        case Maker::JxlApi: writeTurnedJxl(file, source, row.orientation); break;
        case Maker::HeifGrid: writeGridHeif(file, source, row.orientation); break;
        }
        ASSERT_EQ(run(isJxl(row) ? "djxl " + file + " " + reference : "heif-convert " + file + " " + reference), 0);
        const QImage expected(QString::fromStdString(reference));
        ASSERT_FALSE(expected.isNull());

        OpenFile opened(file);
        std::unique_ptr<Decoder> decoder;
        if (isJxl(row))
            decoder = std::make_unique<JxlDecoder>(opened.fd, opened.size, "p.jxl");
        else
            decoder = std::make_unique<HeifDecoder>(opened.fd, opened.size, "HEIF", "p.heif");
        const QSize shown = decoder->turned() ? decoder->size().transposed() : decoder->size();
        EXPECT_EQ(shown, expected.size());
        const QImage ours = decoder->decode({});
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_EQ(ours.format(), row.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        EXPECT_LE(meanDifference(ours, expected), 2.0);
    }
}

// Each pixel the mean of its block of `image`, the last that do not fill one left out.
QImage blockMeans(const QImage& image, Reduction reduction)
{
    const QSize size = reduction.of(image.size());
    const int w = 1 << reduction.shiftX, h = 1 << reduction.shiftY;
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < h; ++dy)
                for (int dx = 0; dx < w; ++dx) {
                    const QRgb p = image.pixel(x * w + dx, y * h + dy);
                    r += qRed(p), g += qGreen(p), b += qBlue(p);
                }
            out.setPixel(x, y, qRgb(r / (w * h), g / (w * h), b / (w * h)));
        }
    return out;
}

// A grid larger than the screen is reduced as its tiles are read, never
// built whole, and comes out as heif-convert's picture so reduced: turned
// (its sides odd, so what is left out is the picture as shown's last
// rows), or only a corner of it.
TEST(HeifJxlDecoders, AGridIsReducedOrCutAsItsTilesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.path().toStdString() + "/grid.heic", reference = dir.path().toStdString() + "/ref.png";
    const QImage source = photoLike(QSize(151, 101), false, false);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        writeGridHeif(file, source, orientation);
        std::remove(reference.c_str());
        ASSERT_EQ(run("heif-convert " + file + " " + reference), 0);
        const QImage expected = QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        const struct {
            const char* name;
            DecodeRequest request;
            QImage wanted;
        } cases[] = {
            {"halved", {QSize(), Reduction{1, 1}}, blockMeans(expected, Reduction{1, 1})},
            {"a quarter across, half down", {QSize(), Reduction{2, 1}}, blockMeans(expected, Reduction{2, 1})},
            {"a corner", {QSize(70, 45), Reduction{}}, expected.copy(0, 0, 70, 45)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            OpenFile opened(file);
            HeifDecoder decoder(opened.fd, opened.size, "HEIF", "p.heic");
            EXPECT_TRUE(decoder.reducesWhileReading());
            EXPECT_EQ(decoder.size(), expected.size());
            const QImage ours = decoder.decode(c.request);
            ASSERT_EQ(ours.size(), c.wanted.size());
            EXPECT_LE(meanDifference(ours, c.wanted), 2.0);
        }
    }
}

// A picture coded whole is reduced as its rows are converted, in halves
// side by side (split where a block ends, one half a block taller): as
// heif-convert's picture so reduced.
TEST(HeifJxlDecoders, APictureCodedWholeIsReducedAsItsRowsAreConverted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string png = dir.path().toStdString() + "/p.png", file = dir.path().toStdString() + "/p.heic",
                      reference = dir.path().toStdString() + "/ref.png";
    // Sides of whole 8-pixel blocks: heif-enc wraps any other in a grid.
    ASSERT_TRUE(photoLike(QSize(160, 104), false, false).save(QString::fromStdString(png)));
    ASSERT_EQ(run("heif-enc -q 92 -o " + file + " " + png), 0);
    ASSERT_EQ(run("heif-convert " + file + " " + reference), 0);
    const QImage expected = QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32);
    for (const Reduction reduction : {Reduction{1, 1}, Reduction{2, 2}, Reduction{1, 3}}) {
        SCOPED_TRACE(std::to_string(reduction.shiftX) + " " + std::to_string(reduction.shiftY));
        OpenFile opened(file);
        HeifDecoder decoder(opened.fd, opened.size, "HEIF", "p.heic");
        EXPECT_FALSE(decoder.reducesWhileReading());
        const QImage ours = decoder.decode({QSize(), reduction});
        const QImage wanted = blockMeans(expected, reduction);
        ASSERT_EQ(ours.size(), wanted.size());
        EXPECT_LE(meanDifference(ours, wanted), 2.0);
    }
}

// Broken and forged files are refused through LoadPicture, before a pixel
// is allocated, each with one reason that names what is wrong.
TEST(HeifJxlDecoders, ABrokenOrForgedFileIsRefusedWithItsReason)
{
    const QImage picture = photoLike(QSize(64, 48), false, false);
    const std::string heic = support::encodedWith(picture, "heif-enc -q 80");
    const std::string avif = support::encodedWith(picture, "heif-enc -A -q 80");
    const std::string jxl = support::encodedWith(picture, "cjxl -d 1");
    ASSERT_FALSE(heic.empty());
    ASSERT_FALSE(avif.empty());
    ASSERT_FALSE(jxl.empty());
    // The coded data of a JPEG 2000 item, of which only its type is read.
    std::string j2k = heic;
    for (std::size_t at = j2k.find("hvc1"); at != std::string::npos; at = j2k.find("hvc1", at + 4))
        if (at < j2k.find("mdat"))
            j2k.replace(at, 4, "j2k1");
    // A grid of three by two tiles of 64 pixels, as phones write them.
    const std::string grid = support::heifGrid(photoLike(QSize(151, 101), false, false), QSize(64, 64), 80);
    ASSERT_FALSE(grid.empty());
    // A grid of one tile that claims to be as large as its canvas, which
    // would hold as much as a picture coded whole; a box of nothing after
    // it, so that its bytes could hold as many pixels.
    std::string oneTile = support::withIspe(
        support::withGridCanvas(support::heifGrid(photoLike(QSize(64, 64), false, false), QSize(64, 64), 80), 7000,
                                7000),
        7000, 7000);
    ASSERT_FALSE(oneTile.empty());
    oneTile += std::string("\0\0\x10\0free", 8) + std::string(4096 - 8, '\0');
    // Its item type made bytes that are no name at all.
    std::string garbled = j2k;
    for (std::size_t at = garbled.find("j2k1"); at != std::string::npos; at = garbled.find("j2k1", at + 4))
        garbled.replace(at, 4, "\xff\xff\xff\xf0");
    const struct {
        const char* name;
        std::string bytes;
        ErrorCode code;
        const char* words;  // what the reason says
    } rows[] = {
        {"heic_of_a_garbled_item_type", garbled, ErrorCode::NotAPicture, "the tiles of its grid are not all there"},
        {"heic_cut_in_its_data", heic.substr(0, heic.size() * 2 / 3), ErrorCode::NotAPicture,
         "the file ends before the picture is complete"},
        {"heic_cut_in_its_boxes", heic.substr(0, 200), ErrorCode::NotAPicture, "a part every HEIF file has is missing"},
        {"heic_cut_after_its_brand", heic.substr(0, 12), ErrorCode::NotAPicture, "a part every HEIF file has is missing"},
        {"avif_cut_in_its_data", avif.substr(0, avif.size() * 2 / 3), ErrorCode::NotAPicture,
         "the file ends before the picture is complete"},
        {"jxl_cut_in_its_data", jxl.substr(0, jxl.size() * 2 / 3), ErrorCode::NotAPicture,
         "the file ends before the picture is complete"},
        {"jxl_cut_in_its_header", jxl.substr(0, 3), ErrorCode::NotAPicture,
         "the file ends before the picture is complete"},
        {"heic_forged_item_sizes", support::withForgedItemSizes(heic), ErrorCode::NotAPicture,
         "the file claims more than the decoder's limits allow"},
        {"heic_ispe_60000_square", support::withIspe(heic, 60000, 60000), ErrorCode::PictureTooLarge,
         "60000 x 60000 pixels, more than 16384 x 16384"},
        {"heic_ispe_100000_square", support::withIspe(heic, 100000, 100000), ErrorCode::NotAPicture,
         "the file claims more than the decoder's limits allow"},
        {"avif_ispe_12000_square", support::withIspe(avif, 12000, 12000), ErrorCode::NotAPicture,
         "cannot hold 12000 x 12000 pixels"},
        {"heic_grid_canvas_30000_square", support::withGridCanvas(heic, 30000, 30000), ErrorCode::PictureTooLarge,
         "30000 x 30000 pixels, more than 16384 x 16384"},
        {"heic_grid_canvas_9000_square", support::withGridCanvas(heic, 9000, 9000), ErrorCode::NotAPicture,
         "cannot hold 9000 x 9000 pixels"},
        {"heic_grid_of_65536_tiles", support::withGridOfTiles(heic, 64, 48), ErrorCode::NotAPicture,
         "the tiles of its grid are not all there as it says"},
        {"heic_grid_past_its_tiles", support::withIspe(support::withGridCanvas(grid, 400, 300), 400, 300),
         ErrorCode::NotAPicture, "the tiles of its grid are not all there as it says"},
        {"heic_grid_of_one_tile_as_large_as_it", oneTile, ErrorCode::PictureTooLarge,
         "7000 x 7000 pixels, more than 256 MiB: HEIF pictures are decoded whole"},
        {"heic_grid_cut_in_its_tiles", grid.substr(0, grid.size() * 2 / 3), ErrorCode::NotAPicture,
         "the file ends before the picture is complete"},
        {"heic_of_jpeg_2000", j2k, ErrorCode::NotAPicture, "HEIF pictures with JPEG 2000 images are not read"},
        {"jxl_claiming_1000000_square", support::jxlClaiming(1000000, 1000000), ErrorCode::PictureTooLarge,
         "1000000 x 1000000 pixels, a side longer than 65535"},
        {"jxl_claiming_16000_square", support::jxlClaiming(16000, 16000), ErrorCode::NotAPicture,
         "cannot hold 16000 x 16000 pixels"},
    };
    support::ScratchDrive drive;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drive.write("p.pic", row.bytes);
        const RuntimeError error = fixtures::errorOf([] { LoadPicture("x:\\p.pic"); });
        const std::string what = error.what();
        EXPECT_EQ(error.code(), row.code) << what;
        EXPECT_NE(what.find(row.words), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

// A file cut while it is read, after its size was taken (here: read with
// the size it had whole). libheif, told its bytes are there, asserts when
// a read fails: the program aborted. It ends in the reason instead, for a
// grid read by tiles and for a picture coded whole alike.
TEST(HeifJxlDecoders, AFileCutWhileItIsReadEndsBeforeThePictureIsComplete)
{
    const std::string grid = support::heifGrid(photoLike(QSize(151, 101), false, false), QSize(64, 64), 80);
    const std::string whole = support::encodedWith(photoLike(QSize(64, 48), false, false), "heif-enc -q 80");
    ASSERT_FALSE(grid.empty());
    ASSERT_FALSE(whole.empty());
    support::ScratchDrive drive;
    for (const std::string* file : {&grid, &whole}) {
        const std::filesystem::path path = drive.write("p.pic", file->substr(0, file->size() * 2 / 3));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const RuntimeError error = fixtures::errorOf([&] {
            HeifDecoder decoder(fd, file->size(), "HEIF", "p.pic");
            (void)decoder.decode({});
        });
        ::close(fd);
        EXPECT_EQ(error.code(), ErrorCode::NotAPicture);
        EXPECT_STREQ(error.what(), "not a picture: p.pic: the file ends before the picture is complete");
    }
}

// libjxl, as Debian builds it, traces each failure on standard error: a
// broken file must still say only the runtime's one line.
TEST(HeifJxlDecoders, ABrokenJpegXlSaysNothingOnStandardError)
{
    const std::string jxl = support::encodedWith(photoLike(QSize(64, 48), false, false), "cjxl -d 1");
    ASSERT_FALSE(jxl.empty());
    support::ScratchDrive drive;
    int broken = 0;
    for (int tenth = 3; tenth <= 9; ++tenth) {
        std::string bytes = jxl;
        bytes[bytes.size() * std::size_t(tenth) / 10] ^= char(0xff);
        drive.write("p.pic", bytes);
        std::FILE* said = std::tmpfile();
        ASSERT_NE(said, nullptr);
        std::fflush(stderr);
        const int kept = ::dup(STDERR_FILENO);
        ::dup2(::fileno(said), STDERR_FILENO);
        std::string what;
        try {
            LoadPicture("x:\\p.pic");
        } catch (const RuntimeError& error) {
            what = error.what();
        }
        std::fflush(stderr);
        ::dup2(kept, STDERR_FILENO);
        ::close(kept);
        struct stat file {};
        ::fstat(::fileno(said), &file);
        const long written = long(file.st_size);
        std::fclose(said);
        if (what.find("the JPEG XL codestream is broken") == std::string::npos)
            continue;
        ++broken;
        EXPECT_EQ(written, 0) << "byte at " << tenth << " tenths";
    }
    EXPECT_GT(broken, 0) << "no flipped byte made a broken codestream";
}

}  // namespace
