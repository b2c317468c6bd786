// lcms2's profiles owned, opened from what a file holds or made from
// code points; and sRGB told by what a profile does, not by its name.
#pragma once

#include <lcms2.h>

#include <QByteArray>

#include <memory>

#include "pictures/colour/colour_description.h"

namespace forms {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// The intent every picture is converted with. Perceptual: for the matrix
// and curve profiles of almost every photo it is relative colorimetric
// (lcms2 has nothing else for them), and a profile with tables of its own
// (a press's CMYK, a camera's LUT) gives its maker's mapping of colours
// sRGB cannot show rather than clipping them one by one.
constexpr cmsUInt32Number pictureIntent = INTENT_PERCEPTUAL;

Profile srgbProfile();

// The profile `icc` holds, when lcms2 can read it and it describes a
// picture's colours (an input, display, output or colour space profile);
// null otherwise.
Profile openIcc(const QByteArray& icc);

// Whether converting through `profile` (RGB or gray) to sRGB would change
// no 8-bit pixel by more than the sRGB profiles in use differ from one
// another: those profiles, whatever their name, version or curve tables.
bool isSrgb(cmsHPROFILE profile);

}  // namespace forms
