// HEIF, AVIF and JPEG XL pictures that carry an ICC profile or colour code
// points are shown in sRGB: what the reference decoder (heif-convert, djxl)
// gives, converted by lcms2's own transicc through the profile the file
// carries, within 2 levels a sample on average. Untagged ones stay as the
// reference decodes them.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libheif/heif.h>

#include "colour_reference.h"
#include "forms/picture.h"
#include "pictures/picture_data.h"
#include "test_support.h"

using namespace forms;
using namespace forms::colour_reference;

namespace {

// Saturated ramps, where a profile moves colours far.
QImage ramps(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(30 + 200 * x / size.width(), 220 - 180 * y / size.height(), 90));
    return image;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<Rgb> coloursOf(const QImage& image)
{
    std::vector<Rgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            colours.push_back({qRed(p), qGreen(p), qBlue(p)});
        }
    return colours;
}

double meanDifference(const QImage& ours, const std::vector<Rgb>& expected)
{
    const std::vector<Rgb> got = coloursOf(ours);
    EXPECT_EQ(got.size(), expected.size());
    if (got.size() != expected.size())
        return 255;
    double sum = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(got[i][c] - expected[i][c]);
    return sum / (3.0 * double(got.size()));
}

// A HEIC written through libheif's encoder with nclx code points: heif-enc
// of Debian 12 writes none from a PNG.
void writeHeicWithCodePoints(const std::string& path, const QImage& source, int primaries, int transfer, int matrix,
                             bool fullRange)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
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
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(transfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(matrix));
    nclx->full_range_flag = fullRange ? 1 : 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;  // on by default: no nclx at all
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    EXPECT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

}  // namespace

TEST(HeifJxlColours, AProfileOrCodePointsAreHonouredAsTheReferenceConvertsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = dir.path().toStdString() + "/";
    const QByteArray adobe = fileBytes(colord + "AdobeRGB1998.icc");
    const QByteArray proPhoto = fileBytes(colord + "ProPhotoRGB.icc");
    struct Row {
        const char* name;
        QByteArray embedded;  // in the source PNG, which the encoder carries over
        std::string encoder;  // its output named at the end
        bool jxl = false;
        QByteArray shownThrough;  // what the reference's pixels are converted through; empty: as they are
        bool fromSource = false;  // the source's pixels are the reference (libjxl converts lossy ones itself)
        std::array<int, 4> codePoints{};  // written through libheif's API: primaries, transfer, matrix, full range
    };
    const Row rows[] = {
        {"heic_adobe_rgb_profile", adobe, "heif-enc -q 95 -o", false, adobe},
        {"avif_prophoto_profile", proPhoto, "heif-enc -A -q 95 -o", false, proPhoto},
        {"heic_display_p3_code_points", {}, "", false, displayP3(), false, {12, 13, 6, 1}},
        // Its samples' range and matrix only: its colours are sRGB's.
        {"heic_limited_range_bt709", {}, "", false, {}, false, {1, 13, 1, 0}},
        {"heic_untagged", {}, "heif-enc -q 95 -o", false, {}},
        {"jxl_lossless_adobe_rgb_profile", adobe, "cjxl -d 0", true, adobe},
        {"jxl_lossy_adobe_rgb_profile", adobe, "cjxl -d 0.3", true, adobe, true},
        {"jxl_untagged", {}, "cjxl -d 0", true, {}},
    };
    fixtures::ScratchDrive drive;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage source = ramps(QSize(40, 24));
        if (!row.embedded.isEmpty())
            source.setColorSpace(QColorSpace::fromIccProfile(row.embedded));
        const std::string png = at + "source.png", file = at + (row.jxl ? "p.jxl" : "p.heif"),
                          reference = at + "reference.png";
        ASSERT_TRUE(source.save(QString::fromStdString(png)));
        if (row.encoder.empty())
            writeHeicWithCodePoints(file, source, row.codePoints[0], row.codePoints[1], row.codePoints[2],
                                    row.codePoints[3] != 0);
        else
            ASSERT_EQ(run(row.jxl ? row.encoder + " " + png + " " + file : row.encoder + " " + file + " " + png), 0);
        ASSERT_EQ(run(row.jxl ? "djxl " + file + " " + reference : "heif-convert " + file + " " + reference), 0);
        const QImage decoded(QString::fromStdString(row.fromSource ? png : reference));
        ASSERT_FALSE(decoded.isNull());
        const std::vector<Rgb> pixels = coloursOf(decoded.convertToFormat(QImage::Format_RGB32));
        const std::vector<Rgb> expected = row.shownThrough.isEmpty() ? pixels : referenceOf(row.shownThrough, pixels, false);

        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string name = "p" + std::to_string(n++) + ".pic";
        drive.write(name, bytes);
        const QImage ours = LoadPicture("x:\\" + name).data()->image();
        EXPECT_LE(meanDifference(ours, expected), 2.0);
        // The profile moves these colours far: a picture shown as stored fails.
        if (!row.shownThrough.isEmpty()) {
            EXPECT_GT(meanDifference(ours, pixels), 4.0);
        }
    }
}
