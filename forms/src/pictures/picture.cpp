// LoadPicture: a picture file of the drive opened, what it claims checked,
// its format's decoder chosen, decoded with every pixel allocation checked
// and no more pixels than a screen can show, and shared while in use.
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
#include "pictures/decoders/decoder_for.h"
#include "pictures/messages.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/picture_format.h"
#include "pictures/picture_load.h"
#include "pictures/picture_share.h"
#include "pictures/reduction.h"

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

// What the picture file open on `fd` is read as; a file of no format that
// is read is the runtime error, naming the format when some decoder of Qt
// knows it, so that the message says why.
PictureFormat formatRead(QFile& file, int fd, const std::string& description)
{
    if (const std::optional<PictureFormat> format = rasterFormat(fd))
        return *format;
    const std::string named = formatNotReadNamed(fd);
    const QByteArray other = named.empty() ? formatNotRead(file) : QByteArray::fromStdString(named);
    raise(ErrorCode::NotAPicture,
          description + ": "
              + (other.isEmpty() ? translatedText(QT_TRANSLATE_NOOP("forms", "no picture format that is read"))
                                 : translatedText(QT_TRANSLATE_NOOP("forms", "%1 pictures are not read"),
                                                  other.toStdString())));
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

    DecoderMessages decoderWords;  // from the first look at the content on
    const std::unique_ptr<Decoder> decoder = decoderFor(file, formatRead(file, fd, description), fileSize, description);
    checkClaims(*decoder, fileSize, description);
    const QSize stored = decoder->size();
    const QSize shown = decoder->turned() ? stored.transposed() : stored;

    // A picture larger than the screens keeps no more pixels than they can
    // show of it, reduced as it is read. Whether it loads stays apart from
    // the screen: the bounds above are the picture's own.
    DecodeRequest request;
    if (corner)
        request.corner = *corner;
    else if (stored.isValid())
        request.reduction = reductionFor(shown);
    try {
        QImage image = decoder->decode(request);
        auto data = request.reduction.none()
                        ? std::make_shared<const PictureData>(std::move(image), description)
                        : std::make_shared<const PictureData>(shown, std::move(image), description);
        if (!corner)
            keepInUse(fd, data);
        return Picture(std::move(data), source);
    } catch (const std::bad_alloc&) {
        raise(ErrorCode::OutOfMemory, description);
    }
}

}  // namespace

Picture LoadPicture(std::string_view path) { return loadPicture(path, std::nullopt); }

Picture loadPictureCorner(std::string_view path, QSize corner) { return loadPicture(path, corner); }

}  // namespace forms
