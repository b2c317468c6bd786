// What a HEIF file's boxes say, read by hand where libheif does not tell:
// the coding of its primary image, for the message that refuses one not
// read ("HEIF pictures with JPEG 2000 images are not read"), and the
// largest picture any of its items claims, which libheif allocates for
// whole (a grid's or an overlay's canvas, an alpha plane) whatever the
// primary image's own size says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One step of the turns and mirrors a HEIF item's properties ask for:
// `quarterTurns` counter-clockwise (irot), or a mirror (imir): as libheif
// reads and writes its `axis`, 1 left for right, 0 top for bottom.
struct HeifTurn {
    bool mirror = false;
    int quarterTurns = 0;
    int axis = 0;
    bool operator==(const HeifTurn&) const = default;
};

// A primary image that is a grid of coded tiles, as the boxes say it.
struct HeifGrid {
    std::uint32_t rows = 0, columns = 0;
    std::uint32_t width = 0, height = 0;  // the canvas, before its turns
    std::vector<std::uint32_t> tiles;     // the items, row by row, as referenced
    // Every tile referenced is listed as a HEVC or AV1 image, as many as
    // the rows and columns say.
    bool complete = false;
    // Where in the file the byte holding each tile's hidden flag is:
    // libheif gives handles only to images that are not hidden.
    std::vector<std::uint64_t> hiddenFlags;
    // The grid's turns and mirrors, in the order its properties list them.
    std::vector<HeifTurn> turns;
    // A cut (clap) of the grid, or a turn or cut of a tile's own: left to
    // libheif, which applies them on the canvas it builds whole.
    bool transformedOtherwise = false;
};

// The primary image's grid; none where it is not a grid or the boxes that
// say it cannot be read (libheif then reads, or refuses, the file itself).
std::optional<HeifGrid> heifPrimaryGrid(int fd, std::uint64_t fileSize);

// What a message calls the images of that type: "JPEG 2000", "VVC"; the
// four characters themselves for a type it does not know.
std::string heifCodingName(const std::string& itemType);

}  // namespace forms
