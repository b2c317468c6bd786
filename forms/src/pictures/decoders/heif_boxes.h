// What a HEIF file's boxes say, read by hand where libheif does not tell:
// the coding of its primary image, for the message that refuses one not
// read ("HEIF pictures with JPEG 2000 images are not read"), and the
// largest picture any of its items claims, which libheif allocates for
// whole (a grid's or an overlay's canvas, an alpha plane) whatever the
// primary image's own size says.
#pragma once

#include <cstdint>
#include <string>

namespace forms {

struct ItemClaim {
    std::uint64_t width = 0, height = 0;
    std::uint64_t pixels() const { return width * height; }
};

// The item claiming the most pixels, from its ispe box or its grid's or
// overlay's data; none where the boxes say nothing they can be held to.
ItemClaim heifLargestClaim(int fd, std::uint64_t fileSize);

// The four characters of the type of the primary item's coding ("hvc1",
// "av01", "j2k1"): its own, or where it is made of others (a grid of tiles,
// a turned copy, an overlay) the first coded item's; empty where the boxes
// do not say, or say it past the file's end.
std::string heifPrimaryCoding(int fd, std::uint64_t fileSize);

// Whether the primary image is made of others: a grid of tiles, a turned
// copy, an overlay.
bool heifPrimaryIsDerived(int fd, std::uint64_t fileSize);

// How the coded images sample their colour, as their hvcC or av1C boxes
// say, where all say the same: libheif converts what it is not asked for
// as it is (a 4:2:0 image asked for with no chroma comes as 4:4:4).
enum class CodedChroma { Unknown, Monochrome, Chroma420, Chroma422, Chroma444 };
CodedChroma heifCodedChroma(int fd, std::uint64_t fileSize);

// What a message calls the images of that type: "JPEG 2000", "VVC"; the
// four characters themselves for a type it does not know.
std::string heifCodingName(const std::string& itemType);

}  // namespace forms
