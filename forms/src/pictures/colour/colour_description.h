// What a picture says of its colours, as its decoder found it: an ICC
// profile, code points, both or neither.
#pragma once

#include <QByteArray>

#include <optional>

namespace forms {

// Colour code points as ITU-T H.273 numbers them; 2 is "unspecified".
// Only the primaries and the transfer matter here: the matrix and the
// range are for the decoder that turns YCbCr into RGB.
struct CodePoints {
    int primaries = 2, transfer = 2, matrix = 2;
    bool fullRange = true;
};

struct ColourDescription {
    QByteArray icc;                  // an ICC profile as stored; empty: none
    std::optional<CodePoints> cicp;  // PNG cICP / HEIF nclx / JPEG XL's encoded colour
};

}  // namespace forms
