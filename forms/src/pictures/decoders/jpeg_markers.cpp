#include "pictures/decoders/jpeg_markers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "pictures/buffered_file.h"

namespace forms {

// libjpeg goes over every block of the picture once for each scan of a
// progressive file, so a small file of thousands of scans takes seconds to
// decode (to grey). Encoders write one scan, or about ten for a progressive
// photo (libjpeg's own script has ten for colour); 100 leaves room for any
// script of an encoder's and holds a file to ten times a photo's work.
const int maxJpegScans = 100;

JpegMarkers jpegMarkers(int fd)
{
    // The whole file is walked, as the decoder will read it all: memchr over
    // the entropy-coded data and a few steps for each marker, all through
    // the buffer, so that no file costs more here than a photo of its size.
    BufferedFile file(fd);
    JpegMarkers markers;
    for (std::uint64_t offset = 2;;) {  // past SOI
        // The next marker: past entropy-coded data (with its stuffed 0xFF00
        // and its RSTn markers), fill bytes 0xFF, and the stray bytes between
        // segments that libjpeg skips as well.
        const std::span<const unsigned char> bytes = file.view(offset, 2);
        if (bytes.size() < 2)
            return markers;
        const auto* ff = static_cast<const unsigned char*>(std::memchr(bytes.data(), 0xff, bytes.size()));
        if (!ff) {
            offset += bytes.size();
            continue;
        }
        std::size_t code = std::size_t(ff - bytes.data()) + 1;
        while (code < bytes.size() && bytes[code] == 0xff)
            ++code;
        if (code == bytes.size()) {  // the code lies past what is held
            offset += code - 1;
            continue;
        }
        const unsigned char marker = bytes[code];
        offset += code + 1;
        if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01 || marker == 0xd8)
            continue;  // stuffing, RSTn, TEM, SOI: no segment follows
        if (marker == 0xd9)
            return markers;  // EOI
        if (marker == 0xda)
            ++markers.scans;
        // A segment, its length counting itself; its bytes are skipped, so a
        // thumbnail inside one is not counted.
        const std::span<const unsigned char> length = file.view(offset, 3);
        if (length.size() < 2)
            return markers;
        // SOF0 to SOF15 but DHT (0xc4), JPG (0xc8) and DAC (0xcc).
        if (markers.frame == 0 && marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
            && marker != 0xcc && length.size() >= 3) {
            markers.frame = marker;
            markers.precision = length[2];
        }
        offset += std::max(2u, unsigned(length[0]) << 8 | length[1]);
    }
}

}  // namespace forms
