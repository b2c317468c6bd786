// Pictures shown in sRGB, converted once when they are decoded from the
// colours their file describes (lcms2).
#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>

#include "pictures/colour/colour_description.h"
#include "pictures/colour/profiles.h"

namespace forms {

class RgbTables;

// What converting pixels from what `colours` describes to sRGB takes,
// made once (the profile read, its tables made and checked), so that a
// decoder can make it on the second core while it decodes, then apply it
// to the pixels it keeps. Applied, it converts as convertToSrgb does.
class SrgbConversion {
public:
    explicit SrgbConversion(const ColourDescription& colours);
    ~SrgbConversion();
    SrgbConversion(SrgbConversion&&) noexcept;
    SrgbConversion& operator=(SrgbConversion&&) noexcept;

    // Nothing to convert: sRGB already, nothing described, or a profile
    // broken or of no use.
    bool none() const;
    // `image` (RGB32, ARGB32 or ARGB32_Premultiplied) converted in place;
    // any other format, or none(), leaves it untouched.
    void apply(QImage& image) const;

private:
    std::unique_ptr<std::array<std::uint8_t, 256>> grayLevels_;  // a gray profile's levels
    std::unique_ptr<RgbTables> tables_;                          // a matrix and curves
    Transform transform_;                                        // anything else, through lcms2
};

// `image` (RGB32, ARGB32 or ARGB32_Premultiplied) converted in place from
// what `colours` describes to sRGB. Nothing described, or sRGB itself: the
// image is not touched at all. A profile that is broken or of no use is
// ignored (the picture shows as sRGB), never an error. Code points whose
// primaries and transfer are known win over the profile, as PNG says (an
// unspecified one leaves it to the profile); a decoder whose format says
// otherwise passes only the one that counts.
void convertToSrgb(QImage& image, const ColourDescription& colours);

// CMYK samples (4 bytes a pixel, rows of `stride` bytes) to an RGB32 image
// in sRGB, through `icc` when it is a CMYK profile, else through the
// runtime's standard CMYK conversion (ink taken away from white:
// R = (1 - C)(1 - K), no press profile guessed); `inverted`: Adobe's
// inverted CMYK (APP14 with transform 0/2 as libjpeg reports it), 255 for
// no ink. A null image when its pixels do not fit in memory.
QImage cmykToSrgb(const uchar* cmyk, int width, int height, qsizetype stride, const QByteArray& icc,
                  bool inverted);

}  // namespace forms
