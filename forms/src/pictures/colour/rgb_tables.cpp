#include "pictures/colour/rgb_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures/colour/profiles.h"

namespace forms {

namespace {

constexpr int curveSteps = 65535;  // near black, a step is 0.05 of an 8-bit level

// sRGB's curve from linear light, in curveSteps steps, to 8 bits: the same
// for every picture, made once.
const std::array<std::uint8_t, curveSteps + 1>& srgbCurve()
{
    static const auto curve = [] {
        std::array<std::uint8_t, curveSteps + 1> table;
        for (int i = 0; i <= curveSteps; ++i) {
            const double light = double(i) / curveSteps;
            const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
            table[std::size_t(i)] = std::uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return table;
    }();
    return curve;
}

// sRGB with a straight curve: the space the shares are added in.
Profile linearSrgb()
{
    const cmsCIExyY d65{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* straight = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {straight, straight, straight};
    Profile profile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(straight);
    return profile;
}

}  // namespace

std::unique_ptr<RgbTables> RgbTables::of(cmsHPROFILE source, cmsUInt32Number intent)
{
    if (!cmsIsMatrixShaper(source) || cmsIsCLUT(source, intent, LCMS_USED_AS_INPUT))
        return nullptr;
    Profile linear = linearSrgb();
    if (!linear)
        return nullptr;
    // In floating point lcms2 does not clip: shares beyond sRGB's gamut
    // add up as they should, and the sum is clipped once.
    Transform toLinear(
        cmsCreateTransform(source, TYPE_RGB_FLT, linear.get(), TYPE_RGB_FLT, intent, cmsFLAGS_NOCACHE));
    if (!toLinear)
        return nullptr;
    std::unique_ptr<RgbTables> tables(new RgbTables);
    for (Shares* shares : {&tables->red_, &tables->green_, &tables->blue_})
        for (Share& share : *shares)
            share.light[3] = 0;
    std::vector<float> in(256 * 3 * 3, 0.0f), out(in.size());
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            in[std::size_t((c * 256 + v) * 3 + c)] = float(v) / 255;
    cmsDoTransform(toLinear.get(), in.data(), out.data(), 256 * 3);
    Shares* shares[3] = {&tables->red_, &tables->green_, &tables->blue_};
    // Black's own light (0 for most profiles) counted once, with red.
    const float* black = &out[0];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 3; ++k)
                (*shares[c])[std::size_t(v)].light[k] = std::int32_t(std::lround(
                    std::clamp(out[std::size_t((c * 256 + v) * 3 + k)] - (c == 0 ? 0.0f : black[k]), -4.0f, 4.0f)
                    * curveSteps));
    // A matrix and curves add up so; anything else lcms2 does would show
    // here, and the tables are not used.
    Profile srgb = srgbProfile();
    Transform toSrgb(cmsCreateTransform(source, TYPE_RGB_FLT, srgb.get(), TYPE_RGB_FLT, intent, cmsFLAGS_NOCACHE));
    if (!toSrgb)
        return nullptr;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 512; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int r = int(seed >> 24), g = int(seed >> 16 & 255), b = int(seed >> 8 & 255);
        float colour[3] = {float(r) / 255, float(g) / 255, float(b) / 255}, expected[3];
        cmsDoTransform(toSrgb.get(), colour, expected, 1);
        QRgb pixel = qRgb(r, g, b);
        tables->convert(&pixel, 1);
        const int got[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - std::clamp(expected[k], 0.0f, 1.0f) * 255) > 0.6f)
                return nullptr;
    }
    return tables;
}

void RgbTables::convert(QRgb* row, int width) const
{
    const std::array<std::uint8_t, curveSteps + 1>& curve = srgbCurve();
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        const Share& r = red_[std::size_t(qRed(p))];
        const Share& g = green_[std::size_t(qGreen(p))];
        const Share& b = blue_[std::size_t(qBlue(p))];
        // All four lanes alike, so that they are added and clamped as one.
        std::int32_t light[4];
        for (int k = 0; k < 4; ++k)
            light[k] = std::clamp(r.light[k] + g.light[k] + b.light[k], 0, curveSteps);
        row[x] = (p & 0xff000000u) | std::uint32_t(curve[std::size_t(light[0])]) << 16
                 | std::uint32_t(curve[std::size_t(light[1])]) << 8 | curve[std::size_t(light[2])];
    }
}

}  // namespace forms
