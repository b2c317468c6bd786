// Colour code points (ITU-T H.273) as an lcms2 profile: the primaries and
// transfers pictures use, high dynamic range ones brought down to sRGB's.
#pragma once

#include "pictures/colour/colour_description.h"
#include "pictures/colour/profiles.h"

namespace forms {

// What code points describe.
struct CodePointColours {
    enum Kind { Unknown, Srgb, Other } kind = Unknown;
    Profile profile;  // for Other
};
CodePointColours profileFor(const CodePoints& points);

}  // namespace forms
