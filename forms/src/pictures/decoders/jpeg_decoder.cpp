#include "pictures/decoders/jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/translation.h"
#include "forms/error.h"
#include "pictures/buffered_file.h"
#include "pictures/messages.h"
#include "pictures/row_reducer.h"

namespace forms {

// libjpeg goes over every block of the picture once for each scan of a
// progressive file, so a small file of thousands of scans takes seconds to
// decode (to grey). Encoders write one scan, or about ten for a progressive
// photo (libjpeg's own script has ten for colour); 100 leaves room for any
// script of an encoder's and holds a file to ten times a photo's work.
const int maxJpegScans = 100;

namespace {

constexpr std::int64_t maxPixelsScaled = (std::int64_t(48) << 20) / 4;

}  // namespace

int jpegScans(int fd, bool* progressive)
{
    // The whole file is walked, as the decoder will read it all: memchr over
    // the entropy-coded data and a few steps for each marker, all through
    // the buffer, so that no file costs more here than a photo of its size.
    BufferedFile file(fd);
    int scans = 0;
    for (std::uint64_t offset = 2;;) {  // past SOI
        // The next marker: past entropy-coded data (with its stuffed 0xFF00
        // and its RSTn markers), fill bytes 0xFF, and the stray bytes between
        // segments that libjpeg skips as well.
        const std::span<const unsigned char> bytes = file.view(offset, 2);
        if (bytes.size() < 2)
            return scans;
        const auto* ff = static_cast<const unsigned char*>(std::memchr(bytes.data(), 0xff, bytes.size()));
        if (!ff) {
            offset += bytes.size();
            continue;
        }
        std::size_t code = std::size_t(ff - bytes.data()) + 1;
        while (code < bytes.size() && bytes[code] == 0xff)
            ++code;
        if (code == bytes.size()) {  // the code lies past what is held
            offset += code - 1;
            continue;
        }
        const unsigned char marker = bytes[code];
        offset += code + 1;
        if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01 || marker == 0xd8)
            continue;  // stuffing, RSTn, TEM, SOI: no segment follows
        if (marker == 0xd9)
            return scans;  // EOI
        if (marker == 0xda)
            ++scans;
        // SOF2, 6, 10 and 14: the progressive frames.
        if (progressive && (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce))
            *progressive = true;
        // A segment, its length counting itself; its bytes are skipped, so a
        // thumbnail inside one is not counted.
        const std::span<const unsigned char> length = file.view(offset, 2);
        if (length.size() < 2)
            return scans;
        offset += std::max(2u, unsigned(length[0]) << 8 | length[1]);
    }
}

JpegDecoder::JpegDecoder(QFile& file, std::uint64_t fileSize, std::string description)
    : QtDecoder(file, "jpeg", fileSize, std::move(description))
{
    if (const int scans = jpegScans(fd_, &progressive_); scans > maxJpegScans)
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 scans, more than %2"), scans, maxJpegScans));
}

QImage JpegDecoder::decode(const DecodeRequest& request)
{
    DecoderMessages decoder;
    QImage image;
    const Reduction reduction = request.reduction;
    if (request.corner.isValid() || reduction.none() || !size_.isValid()) {
        image = QtDecoder::decode(request);
    } else {
        // libjpeg scales its blocks by 1/2, 1/4 or 1/8 on both sides alike
        // as it decodes (Qt turns the photo after that); what is left, on
        // the longer side of a panorama, is averaged after. A panorama whose
        // short side is not reduced is scaled down further all the same,
        // to hold no more than 48 MiB while it is decoded (twice that while
        // a photo is turned).
        // Asked for the sides rounded down: Qt picks the scale that the
        // larger side divides into, and for a size rounded up that is a
        // scale libjpeg cannot make, which Qt then makes by smoothing the
        // whole picture.
        const auto scaledBy = [&](int dct) {
            return QSize(std::max(1, size_.width() >> dct), std::max(1, size_.height() >> dct));
        };
        int dct = std::min({reduction.shiftX, reduction.shiftY, 3});
        while (dct < std::min(std::max(reduction.shiftX, reduction.shiftY), 3)
               && std::int64_t(scaledBy(dct).width()) * scaledBy(dct).height() > maxPixelsScaled)
            ++dct;
        const QSize scaled = scaledBy(dct);
        image = read(scaled);
        // The rest of the reduction only where it saves more than the pass
        // costs: a half of one side is kept rather than made anew.
        Reduction rest{std::max(0, reduction.shiftX - dct), std::max(0, reduction.shiftY - dct)};
        const QSize restSize = rest.of(image.size());
        if (std::int64_t(restSize.width()) * restSize.height() * 2 < std::int64_t(image.width()) * image.height())
            image = reduced(std::move(image), rest, description_);
        else
            rest = {};
        // The same picture is the same size whichever way it is read.
        const QSize shown = turned() ? size_.transposed() : size_;
        const QSize kept(std::max(1, shown.width() >> (dct + rest.shiftX)),
                         std::max(1, shown.height() >> (dct + rest.shiftY)));
        if (image.size() != kept)
            image = image.copy(QRect(QPoint(0, 0), kept.boundedTo(image.size())));
    }
    // libjpeg shows what it has of a cut file and fills the rest with grey;
    // only its warnings tell (not those about stray bytes between parts,
    // which real cameras write).
    if (decoder.contains("premature end"))
        raise(ErrorCode::NotAPicture,
              description_ + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data")));
    return image;
}

}  // namespace forms
