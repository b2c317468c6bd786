// The type of a HEIF file's primary item, read from its boxes by hand: the
// library only says that it cannot show it, and the message should say what
// it is ("HEIF pictures with JPEG 2000 images are not read").
#pragma once

#include <cstdint>
#include <string>

namespace forms {

// The four characters of the primary item's type ("hvc1", "av01", "grid",
// "j2k1"); empty where the boxes do not say, or say it past the file's end.
std::string heifPrimaryItemType(int fd, std::uint64_t fileSize);

// What a message calls the images of that type: "JPEG 2000", "VVC"; the
// four characters themselves for a type it does not know.
std::string heifCodingName(const std::string& itemType);

}  // namespace forms
