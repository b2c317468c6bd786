// The orientation tag of a photo's Exif block, read by a small parser of
// our own: the block comes from the file, and every offset in it is checked
// against its end before it is followed.
#pragma once

#include <cstddef>

namespace forms {

// How the stored pixels are turned to stand as the camera was held: each
// of the eight Exif orientations as a mirror (left to right), a flip (top
// to bottom) and a quarter turn clockwise, applied in that order.
struct Orientation {
    bool mirror = false, flip = false, quarter = false;
    bool none() const { return !mirror && !flip && !quarter; }
    bool operator==(const Orientation&) const = default;
};

// The orientation of an APP1 segment's payload ("Exif\0\0" and a TIFF
// block); none where it is not Exif, has no orientation tag in its first
// directory, or gives a value outside 1 to 8.
Orientation exifOrientation(const unsigned char* payload, std::size_t length);

}  // namespace forms
