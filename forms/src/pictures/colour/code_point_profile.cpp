#include "pictures/colour/code_point_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace forms {

namespace {

struct Primaries {
    cmsCIExyY red, green, blue, white;
};

constexpr cmsCIExyY d65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY illuminantC{0.310, 0.316, 1.0};

std::optional<Primaries> primariesOf(int code)
{
    switch (code) {
    case 1:  // BT.709, sRGB's
    case 2:  // unspecified: taken as sRGB's, as an untagged picture is
        return Primaries{{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}, d65};
    case 4:  // BT.470 System M
        return Primaries{{0.670, 0.330, 1}, {0.210, 0.710, 1}, {0.140, 0.080, 1}, illuminantC};
    case 5:  // BT.601 625 lines, BT.470 System B/G
        return Primaries{{0.640, 0.330, 1}, {0.290, 0.600, 1}, {0.150, 0.060, 1}, d65};
    case 6:  // BT.601 525 lines
    case 7:  // SMPTE 240M
        return Primaries{{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}, d65};
    case 9:  // BT.2020 and BT.2100
        return Primaries{{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}, d65};
    case 11:  // SMPTE RP 431-2, the cinema's P3 white
        return Primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, {0.314, 0.351, 1}};
    case 12:  // SMPTE EG 432-1, Display P3
        return Primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, d65};
    case 22:  // EBU Tech. 3213-E
        return Primaries{{0.630, 0.340, 1}, {0.295, 0.605, 1}, {0.155, 0.077, 1}, d65};
    default:
        return std::nullopt;
    }
}

// Light above sRGB's white (1.0) brought below it: kept as it is up to
// the knee, then rolled off smoothly (no step in slope) towards white, so
// that highlights keep some shape instead of clipping flat, and the rest
// of the picture keeps its brightness.
double rolledOff(double light)
{
    constexpr double knee = 0.75;
    if (light <= knee)
        return std::max(light, 0.0);
    return knee + (1 - knee) * (1 - std::exp(-(light - knee) / (1 - knee)));
}

// Reference white of high dynamic range pictures, in cd/m² (BT.2408):
// it becomes sRGB's white before the roll-off.
constexpr double referenceWhite = 203;

double pqToLight(double signal)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096,
                     c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(signal, 1 / m2);
    const double nits = 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    return nits / referenceWhite;
}

// HLG's signal to the light of a 1000 cd/m² display: the inverse of its
// camera curve, then its system gamma of 1.2 (on each channel, which keeps
// neutrals neutral and is near enough for showing it in sRGB).
double hlgToLight(double signal)
{
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    const double scene = signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - c) / a) + b) / 12;
    return 1000 * std::pow(scene, 1.2) / referenceWhite;
}

using CurveHandle = std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)>;

CurveHandle tabulated(double (*toLight)(double))
{
    constexpr int entries = 4096;
    std::vector<float> table(entries);
    for (int i = 0; i < entries; ++i)
        table[std::size_t(i)] = float(rolledOff(toLight(double(i) / (entries - 1))));
    return CurveHandle(cmsBuildTabulatedToneCurveFloat(nullptr, entries, table.data()), cmsFreeToneCurve);
}

CurveHandle parametric(const std::array<double, 5>& p)
{
    return CurveHandle(cmsBuildParametricToneCurve(nullptr, 4, p.data()), cmsFreeToneCurve);
}

// The transfer's curve from signal to light, null for one not known.
// The video curves (BT.709, BT.601, BT.2020) are cameras' curves for
// pictures graded to be seen as sRGB's are: they are shown through sRGB's
// own curve, as browsers show them, which leaves such a picture of sRGB's
// primaries exactly as stored.
CurveHandle curveOf(int code, bool* srgbCurve)
{
    *srgbCurve = false;
    switch (code) {
    case 1:   // BT.709
    case 2:   // unspecified
    case 6:   // BT.601
    case 13:  // IEC 61966-2-1, sRGB
    case 14:  // BT.2020, 10 bits
    case 15:  // BT.2020, 12 bits
        *srgbCurve = true;
        return parametric({2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
    case 4:  // gamma 2.2
        return CurveHandle(cmsBuildGamma(nullptr, 2.2), cmsFreeToneCurve);
    case 5:  // gamma 2.8
        return CurveHandle(cmsBuildGamma(nullptr, 2.8), cmsFreeToneCurve);
    case 8:  // linear
        return CurveHandle(cmsBuildGamma(nullptr, 1.0), cmsFreeToneCurve);
    case 16:  // SMPTE ST 2084, PQ
        return tabulated(pqToLight);
    case 18:  // ARIB STD-B67, HLG
        return tabulated(hlgToLight);
    default:
        return CurveHandle(nullptr, cmsFreeToneCurve);
    }
}

}  // namespace

CodePointColours profileFor(const CodePoints& points)
{
    const std::optional<Primaries> primaries = primariesOf(points.primaries);
    bool srgbCurve = false;
    CurveHandle curve = curveOf(points.transfer, &srgbCurve);
    if (!primaries || !curve)
        return {};
    const bool srgbPrimaries = points.primaries == 1 || points.primaries == 2;
    if (srgbPrimaries && srgbCurve)
        return {CodePointColours::Srgb, nullptr};
    const cmsCIExyYTRIPLE triple{primaries->red, primaries->green, primaries->blue};
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    Profile profile(cmsCreateRGBProfile(&primaries->white, &triple, curves));
    if (!profile)
        return {};
    return {CodePointColours::Other, std::move(profile)};
}

}  // namespace forms
