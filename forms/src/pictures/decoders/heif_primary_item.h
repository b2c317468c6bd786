// The type of a HEIF file's primary item, read from its boxes by hand: the
// library only says that it cannot show it, and the message should say what
// it is ("HEIF pictures with JPEG 2000 images are not read").
#pragma once

#include <cstdint>
#include <string>

namespace forms {

// The four characters of the type of the primary item's coding ("hvc1",
// "av01", "j2k1"): its own, or where it is made of others (a grid of tiles,
// a turned copy, an overlay) the first coded item's; empty where the boxes
// do not say, or say it past the file's end.
std::string heifPrimaryCoding(int fd, std::uint64_t fileSize);

// What a message calls the images of that type: "JPEG 2000", "VVC"; the
// four characters themselves for a type it does not know.
std::string heifCodingName(const std::string& itemType);

}  // namespace forms
