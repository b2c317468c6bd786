#include "pictures/decoders/bmp_decoder.h"

#include <sys/stat.h>

#include <algorithm>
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

bool BmpHeader::hasPlainRows() const
{
    return infoSize == 40 && planes == 1 && compression == 0 && (bitCount == 24 || bitCount == 32) && dataOffset >= 54;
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
    } else if (bmp.infoSize >= 40 && got >= 34) {
        bmp.width = std::int32_t(littleEndian32(header + 18));
        bmp.height = std::int32_t(littleEndian32(header + 22));
        bmp.planes = littleEndian16(header + 26);
        bmp.bitCount = littleEndian16(header + 28);
        bmp.compression = littleEndian32(header + 30);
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
}

QImage BmpDecoder::decode(const DecodeRequest& request)
{
    const QSize whole = size();
    const QSize kept = request.corner.isValid() ? request.corner.boundedTo(whole) : request.reduction.of(whole);
    QImage image = requirePixels(newImage(kept, QImage::Format_RGB32), kept, description_);
    const bool reducing = !request.reduction.none() && !request.corner.isValid();
    std::optional<RowReducer> reducer;
    std::vector<std::uint32_t> row;
    if (reducing) {
        reducer.emplace(image, whole.width(), whole.height(), request.reduction);
        row.resize(std::size_t(whole.width()));
    }
    // Only the rows the picture keeps: a corner's, or every block's whole.
    const int height = whole.height();
    const int rowsUsed = reducing ? std::min(height, kept.height() << request.reduction.shiftY) : kept.height();
    const int width = reducing ? whole.width() : kept.width();
    const std::size_t rowBytes = std::size_t(rowBytesOf(header_));
    // Small enough for the allocator to hand the same memory to the next
    // picture: fresh memory costs a page fault for every 4 KiB.
    const int rowsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 16) / rowBytes));
    std::vector<unsigned char> chunk(std::size_t(rowsPerChunk) * rowBytes);
    // The file's rows from the first one used: a bottom-up file stores the
    // picture's top rows last.
    const int first = header_.topDown ? 0 : height - rowsUsed;
    std::uint64_t offset = header_.dataOffset + std::uint64_t(first) * rowBytes;
    for (int fileRow = first; fileRow < first + rowsUsed; fileRow += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, first + rowsUsed - fileRow);
        if (readAt(fd_, chunk.data(), std::size_t(rows) * rowBytes, offset) != std::size_t(rows) * rowBytes) {
            struct stat info {};
            ::fstat(fd_, &info);
            raise(ErrorCode::NotAPicture, description_ + ": " + endsBeforePixels(info.st_size, pixelDataEnd(header_)));
        }
        offset += std::size_t(rows) * rowBytes;
        for (int k = 0; k < rows; ++k) {
            const int y = header_.topDown ? fileRow + k : height - 1 - (fileRow + k);
            const unsigned char* in = chunk.data() + std::size_t(k) * rowBytes;
            if (!reducing) {
                convertRow(in, reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width, header_.bitCount / 8);
                continue;
            }
            convertRow(in, row.data(), width, header_.bitCount / 8);
            reducer->addRow(row.data(), y);
        }
    }
    return image;
}

}  // namespace forms
