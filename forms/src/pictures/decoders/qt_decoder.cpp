#include "pictures/decoders/qt_decoder.h"

#include <QColorSpace>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/byte_order.h"
#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"
#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/container_headers.h"
#include "pictures/huge_page_image.h"
#include "pictures/messages.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

QtDecoder::QtDecoder(QFile& file, PictureFormat format, std::uint64_t fileSize, std::string description)
    : reader_(&file)
    , format_(format)
    , description_(std::move(description))
    , fd_(int(file.handle()))
    , fileSize_(fileSize)
{
    // Naming the format spares loading every image plugin to ask each
    // whether it knows the file.
    const QByteArray qtName(qtFormatName(format));
    reader_.setFormat(qtName);
    reader_.setAutoDetectImageFormat(false);
    // A picture stands as its orientation tag says (a TIFF may have one).
    reader_.setAutoTransform(true);
    if (format == PictureFormat::Tiff)
        routeLibtiffMessages();
    if (!reader_.canRead()) {
        if (!QImageReader::supportedImageFormats().contains(qtName))
            raise(ErrorCode::NotAPicture,
                  description_ + ": "
                      + translatedText(
                          QT_TRANSLATE_NOOP("forms", "%1 pictures cannot be read here (no decoder is installed)"),
                          qtName.toStdString()));
        refused();
    }
    if (format == PictureFormat::Gif) {
        // The decoder paints every frame on a canvas of the screen size the
        // header gives, which the size it reports leaves out.
        unsigned char screen[10] = {};
        if (readAt(fd_, screen, sizeof screen, 0) == sizeof screen)
            checkClaimedSize(littleEndian16(screen + 6), littleEndian16(screen + 8), fileSize, description_);
    }
    size_ = reader_.size();
    // Qt's TIFF reader tells no size for a directory it will not read, and
    // the bounds need one.
    if (format == PictureFormat::Tiff) {
        tiff_ = tiffLayout(fd_, fileSize);
        if (!size_.isValid())
            size_ = tiff_.size;
    }
    // Our own bound replaces Qt's default allocation limit, and holds each
    // decoder to what the file can hold even where it does not tell its
    // size first: 4 bytes for each pixel allowed.
    const std::uint64_t allowedBytes = std::min(4 * std::uint64_t(mostPixelsHeld(fileSize)), maxBytesDecodedWhole);
    QImageReader::setAllocationLimit(int((allowedBytes + (1 << 20) - 1) >> 20));
}

// Measured with heaptrack on 4096 x 4096 pictures of each kind, each
// within 0.2 bytes a pixel of this: the reader's own image (GIF's and an
// icon's PNG are decoded straight into 32 bits); where that has fewer bits
// a pixel than the 32 kept, the copy converted into (Qt converts a deeper
// one in place: a 16-bit TIFF costs its 8 bytes only); a picture its tag
// turns a quarter, the turned copy.
std::uint64_t QtDecoder::bytesDecodedWhole() const
{
    const std::uint64_t pixels = std::uint64_t(std::max(size_.width(), 0)) * std::uint64_t(std::max(size_.height(), 0));
    if (format_ == PictureFormat::Webp)
        return pixels * std::uint64_t(webpBytesPerPixel(fd_));
    const QImage::Format read = reader_.imageFormat();
    const int bits = read == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(read).bitsPerPixel();
    std::uint64_t bytes = (pixels * std::uint64_t(bits) + 7) / 8;
    if (bits < 32)
        bytes += 4 * pixels;
    if (turned())
        bytes += 4 * pixels;
    return bytes;
}

bool QtDecoder::turned() const { return reader_.transformation() & QImageIOHandler::TransformationRotate90; }

void QtDecoder::refused()
{
    // Qt's readers say "Unable to read image data" whatever the fault; what
    // the file's own headers tell says more.
    if (format_ == PictureFormat::Tiff)
        requireTiffData();
    raise(ErrorCode::NotAPicture,
          description_ + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the image data is broken")));
}

void QtDecoder::requireTiffData() const
{
    if (tiff_.directoryCut)
        raise(ErrorCode::NotAPicture,
              description_ + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends inside its directory")));
    // As the file is now: it may have been cut since it was opened.
    struct stat now {};
    const std::uint64_t size = ::fstat(fd_, &now) == 0 ? std::uint64_t(now.st_size) : fileSize_;
    if (tiff_.pixelDataEnd > size)
        raise(ErrorCode::NotAPicture, description_ + ": " + endsBeforePixels(size, tiff_.pixelDataEnd));
}

QImage QtDecoder::read(QSize scaled)
{
    if (scaled.isValid())
        reader_.setScaledSize(scaled);
    const QSize decoded = scaled.isValid()              ? scaled
                          : reader_.clipRect().isValid() ? reader_.clipRect().size()
                                                         : size_;
    // Where the picture is turned, the decoder fills an image as stored and
    // Qt turns a copy: nothing is allocated for it here.
    const bool turnedAfter = reader_.transformation() & QImageIOHandler::TransformationRotate90;
    // The pixels are allocated here, where running out of memory can be
    // told from a broken file; these decoders fill an image of the right
    // size and format in place (GIF's would take it for the frame before).
    QImage image;
    const bool fillsInPlace = format_ == PictureFormat::Bmp;
    if (fillsInPlace && !turnedAfter && decoded.isValid() && reader_.imageFormat() != QImage::Format_Invalid) {
        // In memory of our own only where it keeps its format: Qt converts
        // such an image by copying it.
        const QImage::Format pixels = reader_.imageFormat();
        const bool staysAsIs = pixels == QImage::Format_RGB32 || pixels == QImage::Format_ARGB32_Premultiplied;
        image = staysAsIs ? newImage(decoded, pixels) : QImage(decoded, pixels);
        if (image.isNull())
            raise(ErrorCode::OutOfMemory,
                  description_ + ": "
                      + pixelsNeeded(decoded, QImage::toPixelFormat(reader_.imageFormat()).bitsPerPixel()));
    }
    if (!reader_.read(&image) || image.isNull()) {
        if (decoded.isValid() && QImage(decoded, QImage::Format_ARGB32).isNull())
            raise(ErrorCode::OutOfMemory, description_ + ": " + pixelsNeeded(decoded, 32));
        refused();
    }
    // A decoder that did not tell its size first is held to the bounds now.
    checkSize(image.width(), image.height(), description_);
    icc_ = image.colorSpace().iccProfile();
    const QImage::Format format = keptFormat(image);
    const QSize size = image.size();  // said when the copy cannot be had
    return requirePixels(std::move(image).convertToFormat(format), size, description_);
}

namespace {

// The part of a picture as stored that becomes the top-left `corner` of the
// picture as shown, once mirrored, flipped and turned a quarter clockwise
// (in that order) as `how` says.
QRect storedPartOf(QSize stored, QSize corner, QImageIOHandler::Transformations how)
{
    const bool quarter = how & QImageIOHandler::TransformationRotate90;
    // Before the quarter turn, the shown top-left corner is the bottom-left
    // part, its sides swapped.
    QRect part = quarter ? QRect(0, stored.height() - corner.width(), corner.height(), corner.width())
                         : QRect(QPoint(0, 0), corner);
    if (how & QImageIOHandler::TransformationMirror)
        part.moveLeft(stored.width() - part.right() - 1);
    if (how & QImageIOHandler::TransformationFlip)
        part.moveTop(stored.height() - part.bottom() - 1);
    return part;
}

}  // namespace

QImage QtDecoder::decode(const DecodeRequest& request)
{
    // libtiff fills what a cut file lacks with nothing, and says so only
    // as a warning.
    if (format_ == PictureFormat::Tiff)
        requireTiffData();
    // A corner is cut while decoding, from the part of the picture as
    // stored that the orientation tag turns into it.
    if (request.corner.isValid() && size_.isValid()) {
        const QSize shown = turned() ? size_.transposed() : size_;
        const QSize kept = shown.boundedTo(request.corner);
        if (kept != shown)
            reader_.setClipRect(storedPartOf(size_, kept, reader_.transformation()));
        QImage image = read();
        shownInSrgb(image);
        return image;
    }
    QImage image = read();
    if (request.corner.isValid())
        image = image.copy(QRect(QPoint(0, 0), request.corner.boundedTo(image.size())));
    else
        image = reduced(std::move(image), request.reduction, description_);
    shownInSrgb(image);
    return image;
}

// TIFF and WebP pictures in sRGB, from the profile the reader found (JPEG
// is converted by its own decoder; GIF and BMP carry none that is used).
void QtDecoder::shownInSrgb(QImage& image) const
{
    if (format_ == PictureFormat::Tiff || format_ == PictureFormat::Webp)
        convertToSrgb(image, {icc_, {}});
}

}  // namespace forms
