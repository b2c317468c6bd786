#include "pictures/colour/to_srgb.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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
    if (colours.cicp) {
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

// Each row of `image` through `convert(row, width)`, which converts
// unpremultiplied pixels in place; premultiplied ones are taken apart
// and put back together around it.
template <typename Convert>
void eachRow(QImage& image, Convert convert)
{
    const int width = image.width();
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    std::vector<QRgb> straight(premultiplied ? std::size_t(width) : 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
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

}  // namespace

void convertToSrgb(QImage& image, const ColourDescription& colours)
{
    const QImage::Format format = image.format();
    if (image.isNull()
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return;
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
        std::array<int, 256> level;
        for (std::size_t v = 0; v < 256; ++v)
            level[v] = int(std::lround(std::clamp(converted[v * 3 + 1], 0.0f, 1.0f) * 255));
        eachRow(image, [&](QRgb* row, int width) {
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                row[x] = qRgba(level[std::size_t(qRed(p))], level[std::size_t(qGreen(p))],
                               level[std::size_t(qBlue(p))], qAlpha(p));
            }
        });
        return;
    }
    if (const std::unique_ptr<RgbTables> tables = RgbTables::of(source.get(), pictureIntent)) {
        eachRow(image, [&](QRgb* row, int width) { tables->convert(row, width); });
        return;
    }
    // In place, lcms2 leaves the alpha byte as it is.
    Transform toSrgb(cmsCreateTransform(source.get(), rgbInMemory, srgb.get(), rgbInMemory, pictureIntent, 0));
    if (!toSrgb)
        return;
    eachRow(image, [&](QRgb* row, int width) { cmsDoTransform(toSrgb.get(), row, row, cmsUInt32Number(width)); });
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
