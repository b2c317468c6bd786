// LoadPicture: a picture file of the drive opened, what it claims checked,
// decoded with every pixel allocation checked, and shared while in use.
#include "forms/picture.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/translation.h"
#include "files/drive_file.h"
#include "forms/error.h"
#include "pictures/huge_page_image.h"
#include "pictures/messages.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/picture_format.h"
#include "pictures/picture_half.h"
#include "pictures/picture_load.h"
#include "pictures/picture_share.h"

namespace forms {

int Picture::pixelWidth() const { return data_ ? data_->size().width() : 0; }
int Picture::pixelHeight() const { return data_ ? data_->size().height() : 0; }

namespace {

// The format a decoder of Qt knows a file that is not read as, if any.
// Qt's guess stops at the first decoder that says yes, and its icon decoder
// says yes to a TGA, which the first bytes have ruled out: then the
// decoders of the formats not read are asked one by one.
QByteArray formatNotRead(QFile& file)
{
    const QByteArray guess = QImageReader::imageFormat(&file);
    if (!isRasterFormat(guess.toStdString()))
        return guess;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        if (isRasterFormat(format.toStdString()))
            continue;
        QImageReader reader(&file, format);
        reader.setAutoDetectImageFormat(false);
        if (reader.canRead())
            return format;
    }
    return {};
}

// `corner`: only the top-left part of that size, at full resolution, not
// shared with other loads (see loadPictureCorner).
Picture loadPicture(std::string_view path, std::optional<QSize> corner)
{
    const std::string source(path);
    DriveFile opened(path);
    const std::string description = opened.description();
    const std::uint64_t fileSize = opened.size();
    if (fileSize == 0)
        raise(ErrorCode::NotAPicture,
              description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file is empty")));
    if (auto held = corner ? nullptr : pictureInUse(opened.fd()))
        return Picture(std::move(held), source);
    // Read through the descriptor: a host name that is not UTF-8 would not
    // survive the trip through QString.
    QFile file;
    if (!file.open(opened.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        raise(ErrorCode::FileNotFound,
              description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "cannot be read")));
    const int fd = opened.release();

    QImageReader reader(&file);
    DecoderMessages decoder;  // from the first look at the content on
    const std::string format = rasterFormat(fd);
    if (format.empty()) {
        // Named, when some decoder knows it, so that the message says why.
        const QByteArray other = formatNotRead(file);
        raise(ErrorCode::NotAPicture,
              description + ": "
                  + (other.isEmpty() ? translatedText(QT_TRANSLATE_NOOP("forms", "no picture format that is read"))
                                     : translatedText(QT_TRANSLATE_NOOP("forms", "%1 pictures are not read"),
                                                      other.toStdString())));
    }
    // Naming the format also spares loading every image plugin to ask each
    // whether it knows the file.
    reader.setFormat(QByteArray::fromStdString(format));
    reader.setAutoDetectImageFormat(false);
    // A photo stands as its camera's orientation tag says.
    reader.setAutoTransform(true);
    // Plain BMP rows are read without Qt's decoder (see below), so nothing
    // here asks it about them: finding a decoder looks at every image plugin.
    std::optional<BmpHeader> plainBmp;
    if (format == "bmp") {
        std::string problem;
        plainBmp = readBmpHeader(fd, problem);
        if (plainBmp && !hasPlainRows(*plainBmp))
            plainBmp.reset();
    }
    // The decoder's own words, unless the file is plainly cut short.
    const auto refused = [&]() {
        if (format == "png")
            if (const auto shortfall = pngShortfall(fd, fileSize))
                raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
        raise(ErrorCode::NotAPicture, description + ": " + reader.errorString().toStdString());
    };
    if (!plainBmp && !reader.canRead()) {
        if (!QImageReader::supportedImageFormats().contains(QByteArray::fromStdString(format)))
            raise(ErrorCode::NotAPicture,
                  description + ": "
                      + translatedText(
                          QT_TRANSLATE_NOOP("forms", "%1 pictures cannot be read here (no decoder is installed)"),
                          format));
        refused();
    }

    if (format == "tiff")
        routeLibtiffMessages();  // loaded with the reader, by now
    checkClaims(fd, format, fileSize, description);
    if (plainBmp) {
        checkSize(plainBmp->width, plainBmp->height, description);
        checkDensity(plainBmp->width, plainBmp->height, fileSize, description);
    } else if (const QSize size = reader.size(); size.isValid()) {
        checkSize(size.width(), size.height(), description);
        checkDensity(size.width(), size.height(), fileSize, description);
    }

    // Our own bound replaces Qt's default allocation limit, and holds each
    // decoder to what the file can hold even where it does not tell its size
    // first: 4 bytes for each pixel allowed.
    std::int64_t allowedPixels = maxPicturePixels;
    if (fileSize < std::uint64_t(maxPicturePixels / maxPixelsPerByte))
        allowedPixels = std::max(pixelsAlwaysAllowed, std::int64_t(fileSize) * maxPixelsPerByte);
    QImageReader::setAllocationLimit(int((allowedPixels * 4 + (1 << 20) - 1) >> 20));
    const QSize size = plainBmp ? QSize(int(plainBmp->width), int(plainBmp->height)) : reader.size();
    const auto share = [&](auto&&... pictureData) {
        try {
            auto data = std::make_shared<const PictureData>(std::forward<decltype(pictureData)>(pictureData)...,
                                                            description);
            if (!corner)
                keepInUse(fd, data);
            return Picture(std::move(data), source);
        } catch (const std::bad_alloc&) {
            raise(ErrorCode::OutOfMemory, description);
        }
    };

    // A picture larger than every screen keeps only its half (see
    // PictureData): decoded straight to it, the full-size image is never
    // built. A photo is turned after decoding, so its half is asked for as
    // stored.
    const QSize shown =
        !plainBmp && reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    const QSize halfShown(std::max(1, shown.width() / 2), std::max(1, shown.height() / 2));
    const bool halfOnly = !corner && size.isValid() && largerThanEveryScreen(shown);
    // A corner of a turned photo is cut after turning: it is read whole.
    const QSize kept = corner && size.isValid() && shown == size ? size.boundedTo(*corner) : size;
    const bool cut = kept != size && !kept.isEmpty();
    if (halfOnly) {
        // Whether a picture loads stays apart from the screen it is shown
        // on: it is refused when its full size would not fit, as ever.
        // Nothing is touched, so this costs no memory.
        if (QImage(shown, QImage::Format_RGB32).isNull())
            raise(ErrorCode::OutOfMemory, description + ": " + pixelsNeeded(shown, 32));
        QImage half;
        try {
            if (plainBmp) {
                half = readBmpHalf(fd, *plainBmp, description);
            } else if (format == "png") {
                half = readPngHalf(fd, description);
            }
        } catch (const std::bad_alloc&) {
            raise(ErrorCode::OutOfMemory, description);
        }
        if (!half.isNull() && half.size() == halfShown)
            return share(shown, std::move(half));
        // libjpeg shrinks by a half as it decodes (scaling its blocks);
        // Qt turns the photo after that.
        if (format == "jpeg")
            reader.setScaledSize(QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2)));
    }

    // Plain BMP rows are read directly: Qt's decoder takes several times as
    // long for the same pixels, which start-up waits for. Anything else, a
    // file cut short among them, goes to the decoder and its own words.
    if (!halfOnly && plainBmp)
        if (QImage whole = readBmpWhole(fd, *plainBmp, description, kept); !whole.isNull() && whole.size() == kept)
            return share(std::move(whole));
    if (cut)
        reader.setClipRect(QRect(QPoint(0, 0), kept));

    // The pixels are allocated here, where running out of memory can be
    // told from a broken file; these decoders fill an image of the right
    // size and format in place (GIF's would take it for the frame before).
    QImage image;
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : size;
    const bool fillsInPlace = format == "bmp" || format == "png" || format == "jpeg";
    if (fillsInPlace && !cut && size.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
        // In memory of our own only where it keeps its format: Qt converts
        // such an image by copying it.
        const QImage::Format pixels = reader.imageFormat();
        const bool staysAsIs = pixels == QImage::Format_RGB32 || pixels == QImage::Format_ARGB32_Premultiplied;
        image = staysAsIs ? newImage(decoded, pixels) : QImage(decoded, pixels);
        if (image.isNull())
            raise(ErrorCode::OutOfMemory,
                  description + ": " + pixelsNeeded(size, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
    }
    if (!reader.read(&image) || image.isNull()) {
        if (size.isValid() && QImage(size, QImage::Format_ARGB32).isNull())
            raise(ErrorCode::OutOfMemory, description + ": " + pixelsNeeded(size, 32));
        refused();
    }
    // libjpeg shows what it has of a cut file and fills the rest with grey;
    // only its warnings tell (not those about stray bytes between parts,
    // which real cameras write).
    if (format == "jpeg" && decoder.contains("premature end"))
        raise(ErrorCode::NotAPicture,
              description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data")));
    checkSize(image.width(), image.height(), description);
    if (std::int64_t(image.width()) * image.height() > maxPicturePixels)
        raise(ErrorCode::PictureTooLarge, description);

    if (halfOnly && image.size() == halfShown)
        return share(shown, std::move(image));
    return share(std::move(image));
}

}  // namespace

Picture LoadPicture(std::string_view path) { return loadPicture(path, std::nullopt); }

Picture loadPictureCorner(std::string_view path, QSize corner) { return loadPicture(path, corner); }

}  // namespace forms
