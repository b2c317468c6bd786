// JPEG XL pictures, bare codestreams and containers, read with libjxl: the
// first frame, turned as the file's orientation says (once: an EXIF tag
// inside is not read). libjxl gives the picture whole, so the caller holds
// it to the bound.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/colour/colour_description.h"
#include "pictures/decoders/decoder.h"

struct JxlDecoderStruct;

namespace forms {

class JxlDecoder : public Decoder {
public:
    // The file open on `fd`, `fileSize` bytes long; its header is read here,
    // and a fault in it is the runtime error naming `description`.
    JxlDecoder(int fd, std::uint64_t fileSize, std::string description);
    JxlDecoder(const JxlDecoder&) = delete;
    JxlDecoder& operator=(const JxlDecoder&) = delete;

    QSize size() const override { return size_; }
    bool turned() const override { return turned_; }
    bool reducesWhileReading() const override { return false; }
    std::uint64_t bytesDecodedWhole() const override;
    std::string kind() const override { return "JPEG XL"; }
    QImage decode(const DecodeRequest& request) override;

private:
    // libjxl run until it reports `event` (one it was asked for), with
    // more of the file given whenever it asks; each fault is the runtime error.
    int runUntil(int event);
    void giveMoreInput();
    [[noreturn]] void refuse(const std::string& why) const;
    ColourDescription pixelColours() const;

    int fd_;
    std::uint64_t fileSize_;
    std::string description_;
    // Owned here, so that a constructor that refuses the file frees it.
    struct Free {
        void operator()(JxlDecoderStruct* decoder) const;
    };
    std::unique_ptr<JxlDecoderStruct, Free> decoder_;
    std::vector<std::uint8_t> input_;
    std::size_t inputHeld_ = 0;
    std::uint64_t readTo_ = 0;
    QSize size_;
    bool turned_ = false;
    bool alpha_ = false;
    bool originalColours_ = false;
};

}  // namespace forms
