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
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pictures/decoders/heif_decoder.h"
#include "pictures/decoders/jxl_decoder.h"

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

enum class Maker { HeifEnc, HeifApi, Cjxl, JxlApi };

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
        {"jxl_with_alpha", Maker::Cjxl, "-d 1", true},
        {"jxl_16_bits", Maker::Cjxl, "-d 0", false, true},
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        all.push_back({"heic_orientation", Maker::HeifApi, "", false, false, orientation});
        all.push_back({"jxl_orientation", Maker::JxlApi, "", false, false, orientation});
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
        const QImage source = photoLike(QSize(48, 80), row.alpha, row.deep);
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

}  // namespace
