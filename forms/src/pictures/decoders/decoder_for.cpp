/*
 * Chooses the decoder for a format already told from the content, and makes it over the open file.
 * Cases that return have a decoder of their own; those that break out of the switch, among them
 * the BMP variants BmpDecoder does not take, share the Qt decoder at the end.
 */
#include "pictures/decoders/decoder_for.h"

#include "pictures/decoders/bmp_decoder.h"
#include "pictures/decoders/heif_decoder.h"
#include "pictures/decoders/icon_decoder.h"
#include "pictures/decoders/jpeg_decoder.h"
#include "pictures/decoders/jxl_decoder.h"
#include "pictures/decoders/png_decoder.h"
#include "pictures/decoders/qt_decoder.h"

namespace forms {

std::unique_ptr<Decoder> decoderFor(QFile& file, PictureFormat format, std::uint64_t fileSize,
                                    const std::string& description)
{
    // The descriptor still belongs to `file`: BmpDecoder keeps it and reads from it in decode(),
    // so `file` must stay open as long as the decoder is used.
    const int fd = int(file.handle());
    switch (format) {
    case PictureFormat::Bmp: {
        // The common variants' rows are read here, a block at a time, at a
        // fraction of what Qt's decoder takes for them.
        const BmpHeader header = readBmpHeader(fd, fileSize, description);
        // The header has been checked by now, so a bit-field BMP too short for its rows is refused
        // before Qt's decoder is made.
        if (header.readHere())
            return std::make_unique<BmpDecoder>(fd, header, description);
        break;
    }
    case PictureFormat::Png:
        return std::make_unique<PngDecoder>(fd, fileSize, description);
    case PictureFormat::Jpeg:
        return std::make_unique<JpegDecoder>(file, fileSize, description);
    case PictureFormat::Heif:
    case PictureFormat::Avif:
        return std::make_unique<HeifDecoder>(fd, fileSize, formatNameShown(format), description);
    case PictureFormat::Jxl:
        return std::make_unique<JxlDecoder>(fd, fileSize, description);
    case PictureFormat::Ico:
    case PictureFormat::Cur:
        return iconDecoder(file, format, fileSize, description);
    case PictureFormat::Gif:
    case PictureFormat::Tiff:
    case PictureFormat::Webp:
        break;
    }
    return std::make_unique<QtDecoder>(file, format, fileSize, description);
}

}  // namespace forms
