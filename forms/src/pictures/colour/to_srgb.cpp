#include "pictures/colour/to_srgb.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/second_core.h"
#include "pictures/colour/code_point_profile.h"
#include "pictures/colour/profiles.h"
#include "pictures/colour/rgb_tables.h"
#include "pictures/huge_page_image.h"

namespace forms {

namespace {

// A QRgb as its bytes lie in memory, in lcms2's words.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number rgbInMemory = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number rgbInMemory = TYPE_ARGB_8;
#endif

// The profile the picture's pixels are in, null where they are sRGB's
// already or nothing usable describes them.
Profile sourceOf(const ColourDescription& colours)
{
    // Code points leaving the primaries or the transfer unspecified say
    // less than a profile beside them.
    const bool specified = colours.cicp && colours.cicp->primaries != 2 && colours.cicp->transfer != 2;
    if (colours.cicp && (specified || colours.icc.isEmpty())) {
        CodePointColours described = profileFor(*colours.cicp);
        if (described.kind == CodePointColours::Srgb)
            return nullptr;
        if (described.kind == CodePointColours::Other)
            return std::move(described.profile);
    }
    Profile profile = openIcc(colours.icc);
    if (!profile)
        return nullptr;
    const auto space = std::uint32_t(cmsGetColorSpace(profile.get()));
    if (space != cmsSigRgbData && space != cmsSigGrayData)
        return nullptr;  // a CMYK or Lab profile says nothing of RGB pixels
    if (isSrgb(profile.get()))
        return nullptr;
    return profile;
}

// Rows [top, bottom) of `image` through `convert(row, width)`, which
// converts unpremultiplied pixels in place; premultiplied ones are taken
// apart and put back together around it.
template <typename Convert>
void rowsOf(uchar* bits, qsizetype stride, int width, bool premultiplied, int top, int bottom,
            const Convert& convert)
{
    std::vector<QRgb> straight(premultiplied ? std::size_t(width) : 0);
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        if (!premultiplied) {
            convert(row, width);
            continue;
        }
        for (int x = 0; x < width; ++x)
            straight[std::size_t(x)] = qUnpremultiply(row[x]);
        convert(straight.data(), width);
        for (int x = 0; x < width; ++x)
            row[x] = qPremultiply(straight[std::size_t(x)]);
    }
}

// Every row of `image` so, the lower half on the second core when the
// picture is large enough to gain by it: a 12-megapixel Display P3 photo
// took 22 ms on one core, 13 ms to its last row on two
// (bench/colour_bench.cpp).
template <typename Convert>
void eachRow(QImage& image, const Convert& convert)
{
    // The pixels made the image's own once, here: QImage::scanLine would
    // check on each thread whether they are shared.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width(), height = image.height();
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    constexpr qint64 pixelsWorthSplitting = 256 * 1024;
    if (height < 2 || qint64(width) * height < pixelsWorthSplitting) {
        rowsOf(bits, stride, width, premultiplied, 0, height, convert);
        return;
    }
    const int middle = height / 2;
    auto lower = startOnSecondCore([&] { rowsOf(bits, stride, width, premultiplied, middle, height, convert); });
    rowsOf(bits, stride, width, premultiplied, 0, middle, convert);
    lower.get();
}

}  // namespace

SrgbConversion::SrgbConversion(const ColourDescription& colours)
{
    Profile source = sourceOf(colours);
    if (!source)
        return;
    Profile srgb = srgbProfile();
    if (cmsGetColorSpace(source.get()) == cmsSigGrayData) {
        // A gray picture's pixels are gray (each decoder repeats its level
        // in red, green and blue): its 256 levels converted once, then
        // looked up for each channel, which keeps the colours of a picture
        // wrongly tagged gray. In floating point: lcms2's 8-bit path for
        // gray is off by up to 7 levels near black on a steep curve.
        Transform toSrgb(cmsCreateTransform(source.get(), TYPE_GRAY_FLT, srgb.get(), TYPE_RGB_FLT, pictureIntent,
                                            cmsFLAGS_NOCACHE));
        if (!toSrgb)
            return;
        std::array<float, 256> levels;
        std::array<float, 256 * 3> converted;
        for (int v = 0; v < 256; ++v)
            levels[std::size_t(v)] = float(v) / 255;
        cmsDoTransform(toSrgb.get(), levels.data(), converted.data(), 256);
        grayLevels_ = std::make_unique<std::array<std::uint8_t, 256>>();
        for (std::size_t v = 0; v < 256; ++v)
            (*grayLevels_)[v] = std::uint8_t(std::lround(std::clamp(converted[v * 3 + 1], 0.0f, 1.0f) * 255));
        return;
    }
    tables_ = RgbTables::of(source.get(), pictureIntent);
    if (tables_)
        return;
    // In place, lcms2 leaves the alpha byte as it is. Without its cache of
    // the last pixel, two threads may use it at once.
    transform_ = Transform(
        cmsCreateTransform(source.get(), rgbInMemory, srgb.get(), rgbInMemory, pictureIntent, cmsFLAGS_NOCACHE));
}

SrgbConversion::~SrgbConversion() = default;
SrgbConversion::SrgbConversion(SrgbConversion&&) noexcept = default;
SrgbConversion& SrgbConversion::operator=(SrgbConversion&&) noexcept = default;

bool SrgbConversion::none() const { return !grayLevels_ && !tables_ && !transform_; }

void SrgbConversion::apply(QImage& image) const
{
    const QImage::Format format = image.format();
    if (none() || image.isNull()
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return;
    if (grayLevels_) {
        const std::array<std::uint8_t, 256>& level = *grayLevels_;
        eachRow(image, [&level](QRgb* row, int width) {
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                row[x] = qRgba(level[std::size_t(qRed(p))], level[std::size_t(qGreen(p))],
                               level[std::size_t(qBlue(p))], qAlpha(p));
            }
        });
    } else if (tables_) {
        const RgbTables& tables = *tables_;
        eachRow(image, [&tables](QRgb* row, int width) { tables.convert(row, width); });
    } else {
        void* const transform = transform_.get();
        eachRow(image, [transform](QRgb* row, int width) {
            cmsDoTransform(transform, row, row, cmsUInt32Number(width));
        });
    }
}

void convertToSrgb(QImage& image, const ColourDescription& colours)
{
    const QImage::Format format = image.format();
    if (image.isNull()
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return;
    SrgbConversion(colours).apply(image);
}

QImage cmykToSrgb(const uchar* cmyk, int width, int height, qsizetype stride, const QByteArray& icc, bool inverted)
{
    QImage image = newImage(QSize(width, height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    Profile profile = openIcc(icc);
    if (profile && cmsGetColorSpace(profile.get()) == cmsSigCmykData) {
        Profile srgb = srgbProfile();
        // lcms2's table of a press profile, made once for the picture, at
        // its finer grid: the usual one is 4 levels off in places.
        Transform toSrgb(cmsCreateTransform(profile.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(),
                                            rgbInMemory, pictureIntent, cmsFLAGS_HIGHRESPRECALC));
        if (toSrgb) {
            // lcms2 leaves the alpha byte it does not make as it is.
            image.fill(0xff000000u);
            for (int y = 0; y < height; ++y)
                cmsDoTransform(toSrgb.get(), cmyk + y * stride, image.scanLine(y), cmsUInt32Number(width));
            return image;
        }
    }
    // The ink of each colour and of black taken away from white.
    const auto kept = [inverted](uchar ink) { return unsigned(inverted ? ink : 255 - ink); };
    for (int y = 0; y < height; ++y) {
        const uchar* in = cmyk + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned white = kept(in[3]);
            const auto channel = [white](unsigned c) { return int((c * white + 127) / 255); };
            out[x] = qRgb(channel(kept(in[0])), channel(kept(in[1])), channel(kept(in[2])));
        }
    }
    return image;
}

}  // namespace forms
