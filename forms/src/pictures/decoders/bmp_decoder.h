// BMP files: the header read once, and the rows of the common variants
// (24- or 32-bit, or 1-, 4- or 8-bit with a palette, plain or run-length
// encoded) read here a block at a time, at a fraction of the cost of Qt's
// decoder and reduced as they stream. Bit fields and 16-bit pixels are Qt's
// decoder's (see decoderFor).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pictures/decoders/decoder.h"

namespace forms {

// What a BMP file's header says; the height is made positive.
struct BmpHeader {
    std::uint32_t infoSize = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t coloursUsed = 0;  // 0: as many as the depth allows

    // Whether its rows are read here: Qt takes 32-bit pixels as opaque only
    // with the common header (others may carry an alpha mask).
    bool readHere() const;
    bool runLength() const { return compression == 1 || compression == 2; }
};

// The header of the BMP file open on `fd`, its size and pixel data checked
// against the file's; a header cut short is the runtime error.
BmpHeader readBmpHeader(int fd, std::uint64_t fileSize, const std::string& description);

class BmpDecoder : public Decoder {
public:
    // A BMP whose rows are read here; its palette is read now.
    BmpDecoder(int fd, const BmpHeader& header, std::string description);
    QSize size() const override { return {int(header_.width), int(header_.height)}; }
    bool reducesWhileReading() const override { return true; }
    // The image its rows are read into, 4 bytes a pixel.
    std::uint64_t bytesDecodedWhole() const override
    {
        return 4 * std::uint64_t(size().width()) * std::uint64_t(size().height());
    }
    std::string kind() const override { return "BMP"; }
    // A file cut short since its size was checked is the runtime error
    // "the file ends before its pixel data": Qt's decoder would stop quietly
    // and show rows it never read.
    QImage decode(const DecodeRequest& request) override;

private:
    // Each row the picture uses, in the file's order from `first`, handed
    // to `take` as RGB32 pixels at `into(fileRow)`.
    template <typename Into, typename Take>
    void readRows(int first, int count, int width, Into into, Take take);
    template <typename Into, typename Take>
    void readRunLength(int first, int count, int width, Into into, Take take);
    [[noreturn]] void cutShort();

    int fd_;
    BmpHeader header_;
    std::string description_;
    std::uint32_t palette_[256] = {};
};

}  // namespace forms
