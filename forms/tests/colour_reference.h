// Profiles made here or taken from Debian's packages, and lcms2's own
// converter (transicc) run on colours: the references that pictures'
// colours are checked against.
#pragma once

#include <lcms2.h>

#include <QByteArray>

#include <array>
#include <string>
#include <vector>

namespace forms::colour_reference {

using Rgb = std::array<int, 3>;

extern const std::string colord;       // colord's profiles (colord-data)
extern const std::string ghostscript;  // ghostscript's (libgs-common)

QByteArray fileBytes(const std::string& path);
// A profile saved as a file holds it, and closed.
QByteArray saved(cmsHPROFILE profile);
cmsToneCurve* srgbCurve();
// An RGB profile of these primaries (D65 white) and one curve, which it frees.
QByteArray rgbProfile(cmsCIExyYTRIPLE primaries, cmsToneCurve* curve);
QByteArray displayP3();
QByteArray bt2020WithSrgbCurve();
QByteArray linearSrgb();
// `rgb` (a profile's bytes) made into a profile of a table (A2B0, 33
// points a side, to Lab) instead of a matrix and curves.
QByteArray asTable(const QByteArray& rgb);
// A gray profile (D50) of one curve, which it frees.
QByteArray grayProfile(cmsToneCurve* curve);

// lcms2's converter, in floating point, clipped to sRGB's gamut:
// `inputs` are lines of numbers as it reads them.
std::vector<Rgb> transicc(const QByteArray& profile, const std::vector<std::string>& inputs);
// `colours` (gray: their green only) through `profile` by transicc.
std::vector<Rgb> referenceOf(const QByteArray& profile, const std::vector<Rgb>& colours, bool gray);

}  // namespace forms::colour_reference
