// JPEG photos through libjpeg (Qt's reader), reduced while decoding by
// scaling its blocks: a photo far larger than the screen is decoded at an
// eighth of its size or less, never whole.
#pragma once

#include "pictures/decoders/qt_decoder.h"

namespace forms {

// The most scans a JPEG may have (see jpeg_decoder.cpp).
extern const int maxJpegScans;
// How many scans the JPEG open on `fd` has: its SOS markers, found by
// following its marker segments and skipping the entropy-coded data
// between them, up to its EOI marker or its end.
// With `progressive`, whether its frame is progressive (libjpeg then keeps
// every block's coefficients until the last scan).
int jpegScans(int fd, bool* progressive = nullptr);

class JpegDecoder : public QtDecoder {
public:
    // A photo of more scans than maxJpegScans is the runtime error.
    JpegDecoder(QFile& file, std::uint64_t fileSize, std::string description);
    // A progressive photo is held whole as coefficients before any pixel
    // comes, at least as large as its pixels: it counts as decoded whole.
    bool reducesWhileReading() const override { return !progressive_; }
    std::uint64_t bytesDecodedWhole() const override
    {
        return 4 * std::uint64_t(size().width()) * std::uint64_t(size().height());
    }
    std::string kind() const override { return progressive_ ? "progressive JPEG" : "JPEG"; }
    // A photo cut short is the runtime error "the file ends before its
    // pixel data": libjpeg would show grey for what is missing.
    QImage decode(const DecodeRequest& request) override;

private:
    bool progressive_ = false;
};

}  // namespace forms
