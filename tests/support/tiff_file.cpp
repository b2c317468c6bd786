/*
 * Writes a little-endian TIFF of one directory and one strip, whose header fields repeat the
 * caller's claims whether or not the data bears them out.
 */
#include "tiff_file.h"

namespace support {

namespace {

std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8 & 0xff)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

}  // namespace

std::string tiffFile(const TiffClaims& f)
{
    const int count = f.photometric ? 9 : 8;
    // Header, entry count, 12 bytes an entry, next-directory offset: 110 with 8 entries, 122 with
    // 9.
    const std::uint32_t dataAt = 8 + 2 + 12 * count + 4;
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        // Little-endian order puts a 16-bit value in the field's first two bytes, where readers
        // expect it.
        return le16(tag) + le16(type) + le32(1) + le32(value);
    };
    std::string file = std::string("II*\0", 4) + le32(8) + le16(unsigned(count));
    file += entry(256, 4, f.width) + entry(257, 4, f.height) + entry(258, 3, 1) + entry(259, 3, f.compression);
    // Placed here because tags must ascend.
    if (f.photometric)
        file += entry(262, 3, 1);
    file += entry(273, 4, dataAt) + entry(277, 3, 1) + entry(278, 4, f.height) + entry(279, 4, f.stripBytes);
    file += le32(0);
    std::string data;
    while (data.size() < f.dataBytes)
        data += std::string("\x81\0", 2);  // PackBits: 128 zero bytes
    return file + data.substr(0, f.dataBytes);
}

}  // namespace support
