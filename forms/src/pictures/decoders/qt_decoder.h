// Every format the runtime reads but PNG, JPEG and the BMP rows read here,
// through Qt's image readers: GIF, the bitmaps of ICO and CUR, TIFF, WebP
// and the BMPs of bit fields or 16-bit pixels. They build the whole picture before
// anything can be made smaller, so the caller holds them to a bound.
#pragma once

#include <QFile>
#include <QImageReader>

#include <cstdint>
#include <string>

#include "pictures/decoders/container_headers.h"
#include "pictures/decoders/decoder.h"
#include "pictures/picture_format.h"

namespace forms {

class QtDecoder : public Decoder {
public:
    // `format` as rasterFormat() tells it from the content; the checks of
    // the format's own header are made here (a GIF's canvas, a TIFF's
    // directory). A format no decoder is installed for, or a file the
    // decoder refuses at once, is the runtime error.
    QtDecoder(QFile& file, PictureFormat format, std::uint64_t fileSize, std::string description);
    QSize size() const override { return size_; }
    bool turned() const override;
    bool reducesWhileReading() const override { return false; }
    std::uint64_t bytesDecodedWhole() const override;
    std::string kind() const override { return formatNameShown(format_); }
    QImage decode(const DecodeRequest& request) override;

private:
    // The whole picture read, turned as its tag says; `scaled`, when valid,
    // asks the decoder for that size (as stored) instead.
    QImage read(QSize scaled = QSize());
    // The runtime error in the decoder's own words.
    [[noreturn]] void refused();
    void shownInSrgb(QImage& image) const;
    // A TIFF whose directory, or the strips or tiles it lists, the file
    // does not hold is the runtime error "the file ends ...".
    void requireTiffData() const;

    QImageReader reader_;
    PictureFormat format_;
    std::string description_;
    int fd_;
    QSize size_;
    QByteArray icc_;  // the profile the reader found, as the file stores it
    std::uint64_t fileSize_ = 0;
    TiffLayout tiff_;  // of a TIFF
};

}  // namespace forms
