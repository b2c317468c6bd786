// BMP files: the header read once, and the plain rows (uncompressed 24- or
// 32-bit with the common header) read here a block of rows at a time, at a
// fraction of the cost of Qt's decoder and reduced as they stream. The
// other variants are Qt's decoder's (see openDecoder).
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

    // Whether its pixels are plain rows read here: Qt takes those of the
    // common header as opaque (other headers may carry an alpha mask).
    bool hasPlainRows() const;
};

// The header of the BMP file open on `fd`, its size and pixel data checked
// against the file's; a header cut short is the runtime error.
BmpHeader readBmpHeader(int fd, std::uint64_t fileSize, const std::string& description);

class BmpDecoder : public Decoder {
public:
    // A BMP with plain rows.
    BmpDecoder(int fd, const BmpHeader& header, std::string description);
    QSize size() const override { return {int(header_.width), int(header_.height)}; }
    bool reducesWhileReading() const override { return true; }
    // A file cut short since its size was checked is the runtime error
    // "the file ends before its pixel data": Qt's decoder would stop quietly
    // and show rows it never read.
    QImage decode(const DecodeRequest& request) override;

private:
    int fd_;
    BmpHeader header_;
    std::string description_;
};

}  // namespace forms
