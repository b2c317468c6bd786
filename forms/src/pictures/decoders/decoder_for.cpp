#include "pictures/decoders/decoder_for.h"

#include "pictures/decoders/bmp_decoder.h"
#include "pictures/decoders/heif_decoder.h"
#include "pictures/decoders/icon_decoder.h"
#include "pictures/decoders/jpeg_decoder.h"
#include "pictures/decoders/jxl_decoder.h"
#include "pictures/decoders/png_decoder.h"
#include "pictures/decoders/qt_decoder.h"

namespace forms {

std::unique_ptr<Decoder> decoderFor(QFile& file, const std::string& format, std::uint64_t fileSize,
                                    const std::string& description)
{
    const int fd = int(file.handle());
    if (format == "bmp") {
        // The common variants' rows are read here, a block at a time, at a
        // fraction of what Qt's decoder takes for them.
        const BmpHeader header = readBmpHeader(fd, fileSize, description);
        if (header.readHere())
            return std::make_unique<BmpDecoder>(fd, header, description);
    }
    if (format == "png")
        return std::make_unique<PngDecoder>(fd, fileSize, description);
    if (format == "jpeg")
        return std::make_unique<JpegDecoder>(file, fileSize, description);
    if (format == "heif" || format == "avif")
        return std::make_unique<HeifDecoder>(fd, fileSize, format == "avif" ? "AVIF" : "HEIF", description);
    if (format == "jxl")
        return std::make_unique<JxlDecoder>(fd, fileSize, description);
    if (format == "ico" || format == "cur")
        return iconDecoder(file, format, fileSize, description);
    return std::make_unique<QtDecoder>(file, format, fileSize, description);
}

}  // namespace forms
