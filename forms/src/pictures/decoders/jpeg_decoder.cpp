#include "pictures/decoders/jpeg_decoder.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/second_core.h"
#include "core/translation.h"
#include "forms/error.h"
#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/jpeg_reading.h"
#include "pictures/decoders/turned_pixels.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

constexpr std::int64_t maxPixelsScaled = (std::int64_t(48) << 20) / 4;

// A photo's scans cover each block about five times: a 4000 x 3000
// progressive photo of 3 MB decodes 1.8 million blocks, under one for each
// byte, and a picture up to 4096 x 4096 in three components fits in what is
// always allowed several times over. libjpeg takes 7 to 14 ns a block here
// (99 scans of 4096 x 4096, Huffman and arithmetic, grey and CMYK), so the
// budget holds a file under 1 MB to about 50 million blocks, under a second:
// a 213 KB CMYK file of 99 scans over 4096 x 4096 is refused after 0.33 s.
constexpr std::uint64_t workAlwaysAllowed = std::uint64_t(1) << 24;
constexpr std::uint64_t workPerByte = 32;

std::uint64_t roundedUp(std::uint64_t n, std::uint64_t to) { return (n + to - 1) / to * to; }

// libjpeg writes 0xff into the fourth byte: RGB32 as it lies in memory.
constexpr J_COLOR_SPACE rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The rows [top, bottom) of the output, held in `band` (`width` pixels a
// row, its first row `top`), put where they stand in `image`: the part
// `keep` of the output, mirrored, flipped and turned as `how` says.
void place(QImage& image, const std::uint32_t* band, int width, int top, int bottom, QRect keep, Orientation how)
{
    const int from = std::max(top, keep.top()), to = std::min(bottom, keep.bottom() + 1);
    if (from >= to)
        return;
    const int keptWidth = keep.width(), keptHeight = keep.height();
    auto* const out = reinterpret_cast<std::uint32_t*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    if (!how.quarter) {
        for (int y = from; y < to; ++y) {
            const std::uint32_t* in = band + std::size_t(y - top) * std::size_t(width) + keep.x();
            const int shownY = how.flip ? keptHeight - 1 - (y - keep.y()) : y - keep.y();
            std::uint32_t* row = out + shownY * stride;
            if (how.mirror)
                std::reverse_copy(in, in + keptWidth, row);
            else
                std::copy(in, in + keptWidth, row);
        }
        return;
    }
    // A quarter clockwise: the stored column x (once mirrored) is the
    // shown row x, and the stored row y (once flipped) the shown column
    // keptHeight - 1 - y. Each shown row takes the band's pixels at once.
    for (int x = 0; x < keptWidth; ++x) {
        const int storedX = keep.x() + (how.mirror ? keptWidth - 1 - x : x);
        std::uint32_t* row = out + x * stride;
        for (int y = from; y < to; ++y) {
            const int flipped = how.flip ? keptHeight - 1 - (y - keep.y()) : y - keep.y();
            row[keptHeight - 1 - flipped] = band[std::size_t(y - top) * std::size_t(width) + std::size_t(storedX)];
        }
    }
}

}  // namespace

std::uint64_t jpegWorkBudget(std::uint64_t fileSize)
{
    return workAlwaysAllowed + workPerByte * std::min<std::uint64_t>(fileSize, std::uint64_t(1) << 40);
}

JpegDecoder::JpegDecoder(QFile& file, std::uint64_t fileSize, std::string description)
    : description_(std::move(description)), fileSize_(fileSize)
{
    const int fd = int(file.handle());
    markers_ = jpegMarkers(fd);
    if (markers_.scans > maxJpegScans)
        raise(ErrorCode::NotAPicture,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "%1 scans, more than %2"), markers_.scans,
                                   maxJpegScans));
    // libjpeg's buffers are held to the bound of pictures decoded whole,
    // which the header is checked against before they are made.
    reading_ = std::make_unique<JpegReading>(fd, jpegWorkBudget(fileSize), long(maxBytesDecodedWhole));
    if (reading_->fault() != JpegReading::Fault::None)
        refuse();
    jpeg_decompress_struct& info = reading_->info();
    if (!reading_->run([&] {
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
            jpeg_read_header(&info, TRUE);
        }))
        refuse();
    size_ = QSize(int(info.image_width), int(info.image_height));
    progressive_ = info.progressive_mode;
    // libjpeg's own rule: a first scan that is not every component
    // interleaved, or any progressive one, and it keeps every coefficient,
    // each component's blocks rounded up to whole sampling units.
    wholeCoefficients_ = info.progressive_mode || info.comps_in_scan < info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        coefficientBytes_ += roundedUp(component.width_in_blocks, std::uint64_t(component.h_samp_factor))
                             * roundedUp(component.height_in_blocks, std::uint64_t(component.v_samp_factor))
                             * sizeof(JBLOCK);
    }
    cmyk_ = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // The profile, from as many APP2 segments as it was split into; one
    // that is not whole is no profile.
    JOCTET* icc = nullptr;
    unsigned iccLength = 0;
    if (reading_->run([&] { jpeg_read_icc_profile(&info, &icc, &iccLength); }) && icc)
        icc_ = QByteArray(reinterpret_cast<const char*>(icc), qsizetype(iccLength));
    std::free(icc);
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            orientation_ = exifOrientation(m->data, m->data_length);
            break;  // the first Exif block is the photo's
        }
    }
    inHeader_ = false;
}

JpegDecoder::~JpegDecoder() = default;

std::uint64_t JpegDecoder::bytesDecodedWhole() const
{
    const std::uint64_t pixels = std::uint64_t(size_.width()) * std::uint64_t(size_.height());
    // CMYK samples come out 4 bytes a pixel and are converted into a copy.
    return 4 * pixels * (cmyk_ ? 2 : 1) + (wholeCoefficients_ ? coefficientBytes_ : 0);
}

std::string JpegDecoder::kind() const
{
    // In the words of a message: "%1 pictures are decoded whole".
    if (progressive_)
        return translatedText(QT_TRANSLATE_NOOP("forms", "progressive JPEG"));
    return wholeCoefficients_ ? translatedText(QT_TRANSLATE_NOOP("forms", "multi-scan JPEG")) : "JPEG";
}

void JpegDecoder::refuse() const
{
    using Fault = JpegReading::Fault;
    std::string reason;
    switch (reading_ ? reading_->fault() : Fault::OutOfMemory) {
    case Fault::OutOfMemory: raise(ErrorCode::OutOfMemory, description_);
    case Fault::OverBudget:
        reason = translatedText(QT_TRANSLATE_NOOP("forms", "decoding it takes more work than %1 bytes may ask for"),
                                fileSize_);
        break;
    case Fault::Ended:
        reason = inHeader_ ? translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its header"))
                           : translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before the picture is complete"));
        break;
    case Fault::Unsupported: {
        const int frame = markers_.frame;
        const bool lossless = frame == 0xc3 || frame == 0xc7 || frame == 0xcb || frame == 0xcf;
        const bool hierarchical = (frame >= 0xc5 && frame <= 0xc7) || (frame >= 0xcd && frame <= 0xcf);
        const std::string what = lossless ? translatedText(QT_TRANSLATE_NOOP("forms", "lossless JPEG"))
                                 : hierarchical
                                     ? translatedText(QT_TRANSLATE_NOOP("forms", "hierarchical JPEG"))
                                     : translatedText(QT_TRANSLATE_NOOP("forms", "%1-bit JPEG"), markers_.precision);
        reason = translatedText(QT_TRANSLATE_NOOP("forms", "%1 pictures are not read"), what);
        break;
    }
    case Fault::Broken:
    case Fault::None:
        reason = inHeader_ ? translatedText(QT_TRANSLATE_NOOP("forms", "the JPEG header is broken"))
                           : translatedText(QT_TRANSLATE_NOOP("forms", "the image data is broken"));
        break;
    }
    raise(ErrorCode::NotAPicture, description_ + ": " + reason);
}

void JpegDecoder::start(int dct)
{
    jpeg_decompress_struct& info = reading_->info();
    info.scale_num = 1;
    info.scale_denom = 1u << dct;
    info.out_color_space = cmyk_ ? JCS_CMYK : rgb32;
    // A file of many scans is taken in whole here.
    if (!reading_->run([&] { jpeg_start_decompress(&info); }))
        refuse();
}

QImage JpegDecoder::readRows(QRect keep, Orientation how)
{
    jpeg_decompress_struct& info = reading_->info();
    const int width = int(info.output_width);
    const QSize size = how.quarter ? keep.size().transposed() : keep.size();
    // In memory of our own: it keeps its format from here on.
    QImage image = newImage(size, QImage::Format_RGB32);
    if (image.isNull())
        raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(size));
    // Straight into the image where it is all the rows as they come;
    // otherwise a band of rows at a time, from which the part kept is put
    // in its place turned: a turned photo then costs no pass of its own
    // over memory. A 4000 x 3000 photo turned by its tag, for a 1600 x 1000
    // screen: 53 ms of CPU where the same photo stored upright takes 51
    // (Qt's reader turning it after took 107 ms against 58); for 800 x 600,
    // 40 ms against 36 (52 against 38). Bands of 32 or 64 rows gain nothing.
    const bool straight = how.none() && keep == QRect(0, 0, width, keep.height());
    constexpr int bandRows = 16;
    std::vector<std::uint32_t> band;
    if (!straight)
        band.resize(std::size_t(width) * bandRows);
    uchar* const bits = straight ? image.bits() : reinterpret_cast<uchar*>(band.data());
    const qsizetype stride = straight ? image.bytesPerLine() : qsizetype(width) * 4;
    const int rows = keep.y() + keep.height();
    reading_->beginOutput();
    for (int top = 0; top < rows; top += straight ? rows : bandRows) {
        const int bottom = straight ? rows : std::min(top + bandRows, rows);
        const JDIMENSION first = info.output_scanline, end = first + JDIMENSION(bottom - top);
        if (!reading_->run([&] {
                while (info.output_scanline < end) {
                    JSAMPROW at[4];
                    const JDIMENSION n = std::min<JDIMENSION>(4, end - info.output_scanline);
                    for (JDIMENSION i = 0; i < n; ++i)
                        at[i] = bits + qsizetype(info.output_scanline - first + i) * stride;
                    jpeg_read_scanlines(&info, at, n);
                }
            }))
            refuse();
        if (!straight)
            place(image, band.data(), width, top, bottom, keep, how);
    }
    // A file of many scans that ends between them was taken in as far as
    // it goes, and libjpeg's arithmetic decoder fills what is missing with
    // no word: either picture is not all there. (Huffman's decoder says so
    // when it needs data past the end, which is then the fault above.)
    if ((wholeCoefficients_ || info.arith_code) && reading_->ended())
        raise(ErrorCode::NotAPicture,
              description_ + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before the picture is complete")));
    return image;
}

void JpegDecoder::readTheRest()
{
    jpeg_decompress_struct& info = reading_->info();
    std::vector<std::uint32_t> row(info.output_width);  // 4 bytes a pixel, RGB or CMYK
    if (!reading_->run([&] {
            JSAMPROW at[1] = {reinterpret_cast<JSAMPROW>(row.data())};
            while (info.output_scanline < info.output_height)
                jpeg_read_scanlines(&info, at, 1);
        }))
        refuse();
}

QImage JpegDecoder::corner(QSize corner)
{
    // Cut while decoding, from the part of the picture as stored that the
    // orientation tag turns into the top-left corner: columns left of it
    // and right of it are not decoded, rows above it not turned into pixels.
    const QSize shown = turned() ? size_.transposed() : size_;
    const QRect part = storedPartOf(size_, shown.boundedTo(corner), orientation_);
    start(0);
    std::future<SrgbConversion> colours = coloursWhileDecoding();
    jpeg_decompress_struct& info = reading_->info();
    JDIMENSION left = JDIMENSION(part.x()), width = JDIMENSION(part.width());
    if (!reading_->run([&] {
            if (width < info.output_width)
                jpeg_crop_scanline(&info, &left, &width);
            if (part.y() > 0)
                jpeg_skip_scanlines(&info, JDIMENSION(part.y()));
        }))
        refuse();
    return inSrgb(readRows(QRect(part.x() - int(left), 0, part.width(), part.height()), orientation_),
                  std::move(colours));
}

QImage JpegDecoder::decode(const DecodeRequest& request)
{
    if (request.corner.isValid())
        return corner(request.corner);
    // libjpeg scales its blocks by 1/2, 1/4 or 1/8 on both sides alike as
    // it decodes; what is left, on the longer side of a panorama, is
    // averaged after, and only then is the photo turned. A panorama whose
    // short side is not reduced is scaled down further all the same, to
    // hold no more than 48 MiB while it is decoded.
    const Reduction reduction = orientation_.quarter
                                    ? Reduction{request.reduction.shiftY, request.reduction.shiftX}
                                    : request.reduction;  // as stored
    const auto scaledBy = [&](int dct) {
        return QSize(std::max(1, size_.width() >> dct), std::max(1, size_.height() >> dct));
    };
    int dct = std::min({reduction.shiftX, reduction.shiftY, 3});
    while (dct < std::min(std::max(reduction.shiftX, reduction.shiftY), 3)
           && std::int64_t(scaledBy(dct).width()) * scaledBy(dct).height() > maxPixelsScaled)
        ++dct;
    start(dct);
    std::future<SrgbConversion> colours = coloursWhileDecoding();
    const jpeg_decompress_struct& info = reading_->info();
    const QSize scaled(int(info.output_width), int(info.output_height));
    // The rest of the reduction only where it saves more than the pass
    // costs: a half of one side is kept rather than made anew.
    const Reduction rest{std::max(0, reduction.shiftX - dct), std::max(0, reduction.shiftY - dct)};
    const QSize restSize = rest.of(scaled);
    const bool reducedAfter =
        std::int64_t(restSize.width()) * restSize.height() * 2 < std::int64_t(scaled.width()) * scaled.height();
    // The same picture is the same size whichever way it is read: libjpeg
    // rounds a scaled side up, the reduction rounds it down.
    const Reduction made = reducedAfter ? rest : Reduction{};
    const QSize kept(std::max(1, size_.width() >> (dct + made.shiftX)),
                     std::max(1, size_.height() >> (dct + made.shiftY)));
    if (!reducedAfter) {
        QImage image = readRows(QRect(QPoint(0, 0), kept.boundedTo(scaled)), orientation_);
        readTheRest();
        return inSrgb(std::move(image), std::move(colours));
    }
    // CMYK samples are averaged as they are, each ink apart.
    QImage image = reduced(readRows(QRect(QPoint(0, 0), scaled), {}), rest, description_);
    if (image.size() != kept)
        image = image.copy(QRect(QPoint(0, 0), kept.boundedTo(image.size())));
    const QSize shown = orientation_.quarter ? image.size().transposed() : image.size();
    return inSrgb(requirePixels(turnedPixels(std::move(image), orientation_), shown, description_),
                  std::move(colours));
}

std::future<SrgbConversion> JpegDecoder::coloursWhileDecoding() const
{
    if (cmyk_ || icc_.isEmpty())
        return {};
    // Made while the pixels are decoded, it costs a shown photo no time of
    // its own: 1.5 to 1.9 ms for a Display P3 profile, beside 55 ms from
    // exec to the window of a 4000 x 3000 photo (scripts/bench-pictures).
    return startOnSecondCore([icc = icc_] { return SrgbConversion(ColourDescription{icc, std::nullopt}); });
}

QImage JpegDecoder::inSrgb(QImage image, std::future<SrgbConversion> colours) const
{
    // Once, on the pixels kept. A photo without a profile is left exactly
    // as libjpeg made it.
    if (cmyk_) {
        const QSize size = image.size();
        return requirePixels(cmykToSrgb(image.constBits(), size.width(), size.height(), image.bytesPerLine(), icc_,
                                        reading_->info().saw_Adobe_marker),
                             size, description_);
    }
    if (colours.valid())
        colours.get().apply(image);
    return image;
}

}  // namespace forms
