#include "pictures/decoders/bmp_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <cstring>
#include <vector>

#include "core/byte_order.h"
#include "core/translation.h"
#include "forms/error.h"
#include "pictures/buffered_file.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

std::uint64_t rowBytesOf(const BmpHeader& bmp) { return (std::uint64_t(bmp.width) * bmp.bitCount + 31) / 32 * 4; }

// Whether the rows are stored as they are: 0 is plain RGB, 3 and 6 are bit
// fields; the rest are compressed.
bool storedAsTheyAre(const BmpHeader& bmp) { return bmp.compression == 0 || bmp.compression == 3 || bmp.compression == 6; }

std::uint64_t pixelDataEnd(const BmpHeader& bmp)
{
    return bmp.dataOffset + rowBytesOf(bmp) * std::uint64_t(bmp.height);
}

// A file row of 24- or 32-bit pixels, blue-green-red, as RGB32.
void convertRow(const unsigned char* in, std::uint32_t* out, int width, int bytesPerPixel)
{
    int x = 0;
    if (bytesPerPixel == 3) {
        // Four pixels from three little-endian words at a time.
        for (; x + 4 <= width; x += 4, in += 12) {
            std::uint32_t w[3];
            std::memcpy(w, in, sizeof w);
            out[x] = 0xff000000u | w[0];
            out[x + 1] = 0xff000000u | w[0] >> 24 | w[1] << 8;
            out[x + 2] = 0xff000000u | w[1] >> 16 | w[2] << 16;
            out[x + 3] = 0xff000000u | w[2] >> 8;
        }
    }
    for (; x < width; ++x, in += bytesPerPixel)
        out[x] = 0xff000000u | std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0];
}

}  // namespace

bool BmpHeader::readHere() const
{
    const bool indexed = bitCount == 1 || bitCount == 4 || bitCount == 8;
    const bool plain = compression == 0 && (indexed || bitCount == 24 || (bitCount == 32 && infoSize == 40));
    const bool encoded = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
    return (infoSize == 12 || infoSize >= 40) && planes == 1 && (plain || encoded)
           && dataOffset >= 14 + std::uint64_t(infoSize);
}

BmpHeader readBmpHeader(int fd, std::uint64_t fileSize, const std::string& description)
{
    unsigned char header[54] = {};
    const std::size_t got = readAt(fd, header, sizeof header, 0);
    BmpHeader bmp;
    bmp.infoSize = got >= 18 ? littleEndian32(header + 14) : 0;
    if (bmp.infoSize == 12 && got >= 26) {  // the old core header
        bmp.width = littleEndian16(header + 18);
        bmp.height = littleEndian16(header + 20);
        bmp.planes = littleEndian16(header + 22);
        bmp.bitCount = littleEndian16(header + 24);
    } else if (bmp.infoSize >= 40 && got >= 50) {
        bmp.width = std::int32_t(littleEndian32(header + 18));
        bmp.height = std::int32_t(littleEndian32(header + 22));
        bmp.planes = littleEndian16(header + 26);
        bmp.bitCount = littleEndian16(header + 28);
        bmp.compression = littleEndian32(header + 30);
        bmp.coloursUsed = littleEndian32(header + 46);
    } else {
        raise(ErrorCode::NotAPicture,
              description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the BMP header is incomplete")));
    }
    bmp.dataOffset = littleEndian32(header + 10);
    if (bmp.height < 0) {
        bmp.height = -bmp.height;
        bmp.topDown = true;
    }
    checkSize(bmp.width, bmp.height, description);
    if (storedAsTheyAre(bmp) && pixelDataEnd(bmp) > fileSize)
        raise(ErrorCode::NotAPicture, description + ": " + endsBeforePixels(fileSize, pixelDataEnd(bmp)));
    return bmp;
}

BmpDecoder::BmpDecoder(int fd, const BmpHeader& header, std::string description)
    : fd_(fd), header_(header), description_(std::move(description))
{
    std::fill(std::begin(palette_), std::end(palette_), 0xff000000u);
    if (header_.bitCount > 8)
        return;
    // Blue, green, red and a byte unused; three bytes in the core header.
    const int entryBytes = header_.infoSize == 12 ? 3 : 4;
    const std::uint32_t depthAllows = 1u << header_.bitCount;
    std::uint32_t entries = header_.coloursUsed == 0 ? depthAllows : std::min(header_.coloursUsed, depthAllows);
    entries = std::min<std::uint32_t>(entries, (header_.dataOffset - 14 - header_.infoSize) / entryBytes);
    unsigned char bytes[256 * 4];
    const std::size_t got = readAt(fd_, bytes, entries * entryBytes, 14 + header_.infoSize);
    for (std::uint32_t i = 0; i < got / entryBytes; ++i) {
        const unsigned char* e = bytes + i * entryBytes;
        palette_[i] = 0xff000000u | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    }
}

void BmpDecoder::cutShort()
{
    struct stat info {};
    ::fstat(fd_, &info);
    if (header_.runLength())
        raise(ErrorCode::NotAPicture, description_ + ": "
                                          + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data")));
    raise(ErrorCode::NotAPicture, description_ + ": " + endsBeforePixels(info.st_size, pixelDataEnd(header_)));
}

template <typename Into, typename Take>
void BmpDecoder::readRows(int first, int count, int width, Into into, Take take)
{
    const std::size_t rowBytes = std::size_t(rowBytesOf(header_));
    // Small enough for the allocator to hand the same memory to the next
    // picture: fresh memory costs a page fault for every 4 KiB.
    const int rowsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 16) / rowBytes));
    std::vector<unsigned char> chunk(std::size_t(rowsPerChunk) * rowBytes);
    const int bits = header_.bitCount;
    std::uint64_t offset = header_.dataOffset + std::uint64_t(first) * rowBytes;
    for (int fileRow = first; fileRow < first + count; fileRow += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, first + count - fileRow);
        if (readAt(fd_, chunk.data(), std::size_t(rows) * rowBytes, offset) != std::size_t(rows) * rowBytes)
            cutShort();
        offset += std::size_t(rows) * rowBytes;
        for (int k = 0; k < rows; ++k) {
            const unsigned char* in = chunk.data() + std::size_t(k) * rowBytes;
            std::uint32_t* out = into(fileRow + k);
            if (bits >= 24) {
                convertRow(in, out, width, bits / 8);
            } else {
                // Indices packed from the high bits of each byte.
                const int perByte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (int x = 0; x < width; ++x)
                    out[x] = palette_[in[x / perByte] >> ((perByte - 1 - x % perByte) * bits) & mask];
            }
            take(fileRow + k);
        }
    }
}

template <typename Into, typename Take>
void BmpDecoder::readRunLength(int first, int count, int width, Into into, Take take)
{
    // Runs of one index, or of two alternating in RLE4; escapes for the end
    // of a row, of the picture, a jump ahead, and a run of indices as they
    // are. What no run reaches keeps the first colour of the palette.
    const bool four = header_.compression == 2;
    const int fullWidth = int(header_.width);
    std::vector<unsigned char> indices(std::size_t(fullWidth), 0);
    BufferedFile file(fd_);
    std::uint64_t offset = header_.dataOffset;
    const auto byte = [&]() {
        unsigned char b;
        if (file.read(&b, 1, offset) != 1)
            cutShort();
        ++offset;
        return b;
    };
    int row = 0, x = 0;
    const int end = int(header_.height);
    const auto endRow = [&]() {
        if (row >= first && row < first + count) {
            std::uint32_t* out = into(row);
            for (int i = 0; i < width; ++i)
                out[i] = palette_[indices[std::size_t(i)]];
            take(row);
        }
        std::fill(indices.begin(), indices.end(), 0);
        ++row;
    };
    // Past the row's end nothing is written and the column stays there: a
    // row of endless runs costs no more than its bytes.
    const auto put = [&](unsigned index) {
        if (x < fullWidth)
            indices[std::size_t(x++)] = (unsigned char)index;
    };
    while (row < end) {
        const unsigned n = byte(), value = byte();
        if (n > 0) {
            const unsigned room = unsigned(fullWidth - x);
            for (unsigned i = 0; i < std::min(n, room); ++i)
                put(four ? (i % 2 ? value & 0xfu : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // the end of the row
            endRow();
            x = 0;
        } else if (value == 1) {  // the end of the picture
            while (row < end)
                endRow();
        } else if (value == 2) {  // a jump right and down
            x = std::min(fullWidth, x + int(byte()));
            for (unsigned down = byte(); down > 0 && row < end; --down)
                endRow();
        } else {  // `value` indices as they are, to a 16-bit boundary
            const unsigned bytes = four ? (value + 1) / 2 : value;
            for (unsigned i = 0; i < bytes; ++i) {
                const unsigned b = byte();
                if (four) {
                    put(b >> 4);
                    if (2 * i + 1 < value)
                        put(b & 0xfu);
                } else {
                    put(b);
                }
            }
            if (bytes % 2)
                byte();
        }
    }
}

QImage BmpDecoder::decode(const DecodeRequest& request)
{
    const QSize whole = size();
    const Reduction reduction = request.reduction.within(whole);
    const QSize kept = request.corner.isValid() ? request.corner.boundedTo(whole) : reduction.of(whole);
    QImage image = requirePixels(newImage(kept, QImage::Format_RGB32), kept, description_);
    const bool reducing = !reduction.none() && !request.corner.isValid();
    std::optional<RowReducer> reducer;
    std::vector<std::uint32_t> row;
    if (reducing) {
        reducer.emplace(image, whole.width(), whole.height(), reduction);
        row.resize(std::size_t(whole.width()));
    }
    // Only the rows the picture keeps: a corner's, or every block's whole.
    const int height = whole.height();
    const int rowsUsed = reducing ? kept.height() << reduction.shiftY : kept.height();
    const int width = reducing ? whole.width() : kept.width();
    // The file's rows from the first one used: a bottom-up file stores the
    // picture's top rows last.
    const int first = header_.topDown ? 0 : height - rowsUsed;
    const auto pictureRow = [&](int fileRow) { return header_.topDown ? fileRow : height - 1 - fileRow; };
    const auto into = [&](int fileRow) {
        return reducing ? row.data() : reinterpret_cast<std::uint32_t*>(image.scanLine(pictureRow(fileRow)));
    };
    const auto take = [&](int fileRow) {
        if (reducing)
            reducer->addRow(row.data(), pictureRow(fileRow));
    };
    // Run-length encoded rows are found only by decoding those before them,
    // and are decoded to the end whatever is kept: the file's verdict is the
    // same on every route.
    if (header_.runLength())
        readRunLength(first, rowsUsed, width, into, take);
    else
        readRows(first, rowsUsed, width, into, take);
    return image;
}

}  // namespace forms
