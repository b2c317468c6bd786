// PNG pictures read with libpng, every check of its own left on: the
// whole picture, its top-left corner, or reduced row by row as it is read.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

#include "pictures/colour/colour_description.h"
#include "pictures/decoders/decoder.h"

namespace forms {

class PngDecoder : public Decoder {
public:
    // Whether libpng may run on the second core while the rows it gives
    // are converted and reduced on this one (where a thread can be
    // started). Tests ask for each way.
    enum class Cores { Two, One };

    // The PNG open on `fd`, `fileSize` bytes long: its header is read here,
    // and a fault in it is the runtime error naming `description`.
    PngDecoder(int fd, std::uint64_t fileSize, std::string description, Cores cores = Cores::Two);
    // The PNG held in `length` bytes of the file from `offset` (an icon
    // file's picture): nothing outside them is read, and a PNG longer
    // than they are is told as broken image data.
    PngDecoder(int fd, std::uint64_t offset, std::uint64_t length, std::string description);
    ~PngDecoder() override;
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    QSize size() const override { return size_; }
    // An interlaced PNG gives its rows only once all its passes are read:
    // it is read whole, and reduced after that.
    bool reducesWhileReading() const override { return !interlaced_; }
    // The image libpng fills, 4 bytes a pixel, and for an interlaced one a
    // pointer to each of its rows (measured: within 0.2 bytes a pixel).
    std::uint64_t bytesDecodedWhole() const override
    {
        return 4 * std::uint64_t(size_.width()) * std::uint64_t(size_.height())
               + (interlaced_ ? sizeof(void*) * std::uint64_t(size_.height()) : 0);
    }
    std::string kind() const override { return interlaced_ ? "interlaced PNG" : "PNG"; }
    QImage decode(const DecodeRequest& request) override;
    // What the file says of its colours (the pixels decode() gives are
    // converted from them to sRGB).
    const ColourDescription& colours() const { return colours_; }

    // libpng's state for one reading of the file, from its first byte.
    struct Reading;
    // How libpng gives the rows: as QRgb in memory, or as stored.
    enum class RowForm { Bgra, Rgb, Rgba };

private:
    void start();
    // The pixels asked for, as the file stores their colours.
    QImage read(const DecodeRequest& request);
    // `straight`: with alpha, not premultiplied yet.
    QImage readWhole(bool longLived, bool straight);
    QImage readCorner(QSize corner);
    QImage readReduced(Reduction reduction);
    std::size_t rowBytes() const;  // of a row as libpng gives it
    // The reason libpng stopped, in the runtime's words.
    [[noreturn]] void refuse() const;

    int fd_;
    std::uint64_t begin_ = 0;  // of the PNG in the file
    std::uint64_t fileSize_;   // of the PNG
    bool inRange_ = false;     // the PNG is part of the file
    Cores cores_;
    std::string description_;
    std::unique_ptr<Reading> reading_;
    QSize size_;
    bool interlaced_ = false;
    bool alpha_ = false;
    RowForm form_ = RowForm::Bgra;
    ColourDescription colours_;  // its cICP and iCCP chunks
    bool straightFirst_ = false;
};

}  // namespace forms
