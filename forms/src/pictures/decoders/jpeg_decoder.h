// JPEG photos through libjpeg, reduced while decoding by scaling its
// blocks: a photo far larger than the screen is decoded at an eighth of its
// size or less, never whole. A JPEG whose first scan does not hold every
// component (progressive, or sequential one component at a time) makes
// libjpeg keep every coefficient of the picture until its last scan: such a
// file counts as decoded whole, at what those coefficients take.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRect>

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/decoder.h"
#include "pictures/decoders/exif_orientation.h"
#include "pictures/decoders/jpeg_markers.h"

namespace forms {

class JpegReading;

// The most blocks of 8 x 8 coefficients libjpeg decodes for a file of
// `fileSize` bytes, counted over every scan: what keeps a small file of
// many scans over a large picture from taking seconds.
std::uint64_t jpegWorkBudget(std::uint64_t fileSize);

class JpegDecoder : public Decoder {
public:
    // Reads the markers up to the first scan. A photo of more scans than
    // maxJpegScans, or a header libjpeg refuses, is the runtime error.
    JpegDecoder(QFile& file, std::uint64_t fileSize, std::string description);
    ~JpegDecoder() override;

    QSize size() const override { return size_; }
    bool turned() const override { return orientation_.quarter; }
    bool reducesWhileReading() const override { return !wholeCoefficients_; }
    // The decoded pixels (twice for CMYK, converted into a copy), and for
    // a file of many scans libjpeg's buffer of every coefficient besides.
    std::uint64_t bytesDecodedWhole() const override;
    std::string kind() const override;
    // A file cut short is "the file ends before the picture is complete", broken
    // entropy-coded data "the image data is broken": libjpeg would fill
    // what it cannot decode with grey.
    QImage decode(const DecodeRequest& request) override;

private:
    // libjpeg started on the picture scaled by 1 / 2^`dct`.
    void start(int dct);
    // The output's next rows up to the bottom of `keep`, and of them the
    // part `keep` (its top the next row) as an RGB32 image, turned as `how`
    // says.
    QImage readRows(QRect keep, Orientation how);
    // The rows libjpeg still has to give, decoded and let go: where the
    // reduction's rounding leaves out its last row, the data behind that
    // row is judged as a whole picture's is.
    void readTheRest();
    QImage corner(QSize corner);
    // The pixels kept, in sRGB: CMYK samples converted, and RGB or grey
    // through the photo's profile.
    // The conversion of an RGB photo's colours through its profile, made on
    // the second core while libjpeg decodes; none without a profile.
    std::future<SrgbConversion> coloursWhileDecoding() const;
    QImage inSrgb(QImage image, std::future<SrgbConversion> colours) const;
    [[noreturn]] void refuse() const;

    std::unique_ptr<JpegReading> reading_;
    std::string description_;
    std::uint64_t fileSize_;
    JpegMarkers markers_;
    QSize size_;
    Orientation orientation_;
    bool progressive_ = false;
    bool wholeCoefficients_ = false;
    std::uint64_t coefficientBytes_ = 0;
    bool cmyk_ = false;  // the output holds CMYK samples until inSrgb
    QByteArray icc_;
    bool inHeader_ = true;
};

}  // namespace forms
