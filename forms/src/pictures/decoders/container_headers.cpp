/*
 * Reads just enough of a WebP's or a TIFF's own structure, by positioned reads on the descriptor,
 * to tell what decoding will hold in memory or where the pixel data should end. The WebP side
 * walks the chunks until one settles the figure. The TIFF side loads the first directory whole,
 * then has TiffReader, which carries the file's byte order, decode its entries and fetch the lists
 * they point to. Neither raises an error of its own: an unclear WebP gets the highest figure, and
 * a TIFF's faults are told in the returned layout.
 */
#include "pictures/decoders/container_headers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/byte_order.h"
#include "pictures/buffered_file.h"

namespace forms {

int webpBytesPerPixel(int fd)
{
    // RIFF's chunks from byte 12: the picture's own is the first of these.
    std::uint64_t at = 12;
    // The bound keeps a file made of tiny chunks from costing a read for each of them; running out
    // of turns gives the highest figure, as a short read does.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char head[8] = {};
        if (readAt(fd, head, sizeof head, at) != sizeof head)
            break;
        if (std::memcmp(head, "VP8 ", 4) == 0)
            return 4;
        if (std::memcmp(head, "ALPH", 4) == 0)
            return 6;
        if (std::memcmp(head, "VP8L", 4) == 0 || std::memcmp(head, "ANMF", 4) == 0)
            break;
        const std::uint64_t size = littleEndian32(head + 4);
        // A chunk of odd length is followed by a padding byte: a size of 5 moves on by 8 + 5 + 1 =
        // 14. The sum is 64-bit, so a size near 4 GiB cannot wrap back to an earlier chunk.
        at += 8 + size + (size & 1);
    }
    return 8;
}

namespace {

class TiffReader {
public:
    TiffReader(int fd, std::uint64_t fileSize, bool big) : fd_(fd), fileSize_(fileSize), big_(big) {}

    std::uint32_t word(const unsigned char* p, int bytes) const
    {
        if (bytes == 2)
            return big_ ? std::uint32_t(p[0] << 8 | p[1]) : littleEndian16(p);
        return big_ ? bigEndian32(p) : littleEndian32(p);
    }

    // How many values a SHORT or LONG field, `entry` its 12 bytes, holds
    // (0 for another type); whether they lie inside the file.
    std::uint64_t count(const unsigned char* entry) const { return valueSize(entry) ? word(entry + 4, 4) : 0; }
    bool inFile(const unsigned char* entry) const
    {
        const std::uint64_t bytes = count(entry) * valueSize(entry);
        // Up to 4 bytes of values sit in the entry itself; more are in the file at the offset held
        // there. Three SHORTs take 6 bytes, so at offset 100 they need a file of at least 106. A
        // field of another type counts as 0 bytes and passes.
        return bytes <= 4 || word(entry + 8, 4) + bytes <= fileSize_;
    }

    // Its values from `first`, as many as `into` holds; false where the
    // file does not hold them.
    bool values(const unsigned char* entry, std::uint64_t first, std::vector<std::uint32_t>& into) const
    {
        const int size = valueSize(entry);
        // Nothing here checks `first` plus the size of `into` against the count, so the caller
        // must keep within it. Another type has size 0 and lands here, which is harmless only with
        // an empty `into`.
        if (count(entry) * size <= 4) {
            for (std::size_t i = 0; i < into.size(); ++i)
                into[i] = word(entry + 8 + (first + i) * size, size);
            return true;
        }
        std::vector<unsigned char> bytes(into.size() * size);
        if (readAt(fd_, bytes.data(), bytes.size(), word(entry + 8, 4) + first * size) != bytes.size())
            return false;
        for (std::size_t i = 0; i < into.size(); ++i)
            into[i] = word(bytes.data() + i * size, size);
        return true;
    }

private:
    int valueSize(const unsigned char* entry) const
    {
        const std::uint32_t type = word(entry + 2, 2);
        return type == 3 ? 2 : type == 4 ? 4 : 0;
    }

    int fd_;
    std::uint64_t fileSize_;
    bool big_;
};

}  // namespace

TiffLayout tiffLayout(int fd, std::uint64_t fileSize)
{
    TiffLayout layout;
    unsigned char header[8] = {};
    if (readAt(fd, header, sizeof header, 0) != sizeof header)
        return layout;
    const TiffReader tiff(fd, fileSize, header[0] == 'M');
    if (tiff.word(header + 2, 2) != 42)
        return layout;  // BigTIFF: left to the reader
    const std::uint64_t directory = tiff.word(header + 4, 4);
    unsigned char countBytes[2] = {};
    const bool counted = readAt(fd, countBytes, 2, directory) == 2;
    // The count is 16 bits wide, so a file can ask for no more than 65,535 × 12 = 786,420 bytes
    // here.
    std::vector<unsigned char> entries(counted ? std::size_t(tiff.word(countBytes, 2)) * 12 : 0);
    if (!counted || readAt(fd, entries.data(), entries.size(), directory + 2) != entries.size()) {
        layout.directoryCut = true;
        return layout;
    }

    std::int64_t width = -1, height = -1;
    // Both point into `entries`, which must not be resized while they are in use.
    const unsigned char* offsets = nullptr;
    const unsigned char* lengths = nullptr;
    for (std::size_t at = 0; at < entries.size(); at += 12) {
        const unsigned char* entry = entries.data() + at;
        const std::uint32_t tag = tiff.word(entry, 2);
        // Tested for each entry before its tag is looked at, so a list out of the file's reach
        // under an unrelated tag also marks the directory as cut.
        if (!tiff.inFile(entry)) {
            layout.directoryCut = true;
            return layout;
        }
        std::vector<std::uint32_t> first(tiff.count(entry) ? 1 : 0);
        if (tag == 256 && tiff.values(entry, 0, first) && !first.empty())
            width = first[0];
        else if (tag == 257 && tiff.values(entry, 0, first) && !first.empty())
            height = first[0];
        else if (tag == 273 || tag == 324)  // strip or tile offsets
            offsets = entry;
        else if (tag == 279 || tag == 325)  // their byte counts
            lengths = entry;
    }
    // A LONG can exceed what QSize's int holds; such a size stays invalid rather than turning
    // negative.
    if (width > 0 && height > 0 && width <= std::numeric_limits<int>::max()
        && height <= std::numeric_limits<int>::max())
        layout.size = QSize(int(width), int(height));
    if (!offsets || !lengths)
        return layout;
    // The two lists side by side, a block at a time: at most the file's
    // bytes are read, and little is held.
    const std::uint64_t count = std::min(tiff.count(offsets), tiff.count(lengths));
    for (std::uint64_t done = 0; done < count;) {
        // 2,500 strips are taken as 1,024, 1,024 and 452.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count - done, 1024));
        std::vector<std::uint32_t> starts(n), sizes(n);
        if (!tiff.values(offsets, done, starts) || !tiff.values(lengths, done, sizes)) {
            layout.directoryCut = true;
            return layout;
        }
        // Strips may lie in any order, so the furthest end counts, not the last: 100 bytes at 200
        // and 50 at 8 give 300.
        for (std::size_t i = 0; i < n; ++i)
            layout.pixelDataEnd = std::max(layout.pixelDataEnd, std::uint64_t(starts[i]) + sizes[i]);
        done += n;
    }
    return layout;
}

}  // namespace forms
