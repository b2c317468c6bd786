#include "pictures/colour/profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/byte_order.h"

namespace forms {

Profile srgbProfile() { return Profile(cmsCreate_sRGBProfile()); }

Profile openIcc(const QByteArray& icc)
{
    // A profile cut short is broken, even where lcms2 would read what is
    // left; one padded to its segments' end is not.
    constexpr int header = 128;
    if (icc.size() < header)
        return nullptr;
    const std::uint32_t claimed = bigEndian32(reinterpret_cast<const unsigned char*>(icc.constData()));
    if (claimed < header || claimed > std::uint64_t(icc.size()))
        return nullptr;
    Profile profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!profile)
        return nullptr;
    // A device link or an abstract profile converts between spaces it
    // names itself; a named colour list has no pixels. None describe a
    // picture's colours.
    switch (std::uint32_t(cmsGetDeviceClass(profile.get()))) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
        break;
    default:
        return nullptr;
    }
    // Signatures as numbers: a file's may be none of the enumeration's.
    const auto pcs = std::uint32_t(cmsGetPCS(profile.get()));
    if (pcs != cmsSigXYZData && pcs != cmsSigLabData)
        return nullptr;
    return profile;
}

namespace {

// How far, in 8-bit levels, a profile may move a colour and still be
// sRGB's: the sRGB profiles in use differ from lcms2's by up to 1.4 (in
// saturated green, from their colorants' rounding); the nearest other
// space pictures carry, BT.709's, by 16, Adobe RGB's by 144.
constexpr float sameLevels = 1.5f;

}  // namespace

bool isSrgb(cmsHPROFILE profile)
{
    const bool gray = cmsGetColorSpace(profile) == cmsSigGrayData;
    Profile srgb = srgbProfile();
    Transform toSrgb(cmsCreateTransform(profile, gray ? TYPE_GRAY_FLT : TYPE_RGB_FLT, srgb.get(), TYPE_RGB_FLT,
                                        pictureIntent, cmsFLAGS_NOCACHE));
    if (!toSrgb)
        return false;
    // Every level of each primary and of gray, and a grid between them.
    std::vector<float> in, out;
    const auto add = [&](int r, int g, int b) {
        if (gray) {
            in.push_back(float(g) / 255);
        } else {
            in.push_back(float(r) / 255);
            in.push_back(float(g) / 255);
            in.push_back(float(b) / 255);
        }
        out.push_back(float(r));
        out.push_back(float(g));
        out.push_back(float(b));
    };
    for (int v = 0; v < 256; ++v) {
        add(v, v, v);
        if (!gray) {
            add(v, 0, 0);
            add(0, v, 0);
            add(0, 0, v);
        }
    }
    if (!gray)
        for (int r = 0; r < 256; r += 51)
            for (int g = 0; g < 256; g += 51)
                for (int b = 0; b < 256; b += 51)
                    add(r, g, b);
    const std::size_t pixels = out.size() / 3;
    std::vector<float> converted(out.size());
    cmsDoTransform(toSrgb.get(), in.data(), converted.data(), cmsUInt32Number(pixels));
    // As 8-bit pixels are, clipped to sRGB's gamut.
    for (std::size_t i = 0; i < converted.size(); ++i)
        if (!(std::fabs(std::clamp(converted[i], 0.0f, 1.0f) * 255 - out[i]) <= sameLevels))
            return false;
    return true;
}

}  // namespace forms
