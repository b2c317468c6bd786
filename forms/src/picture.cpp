// Reading pictures: any format Qt reads, with the checks its decoder leaves
// out (a size bound before anything is allocated, and BMP pixel data that
// ends before the picture does).
#include "forms/picture.h"

#include <QImageReader>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "forms/drive.h"
#include "forms/error.h"
#include "picture_data.h"

namespace forms {

int Picture::pixelWidth() const { return data_ ? data_->image().width() : 0; }
int Picture::pixelHeight() const { return data_ ? data_->image().height() : 0; }

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
           | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

struct BmpHeader {
    std::int64_t width = 0, height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 0;
};

// The header of a BMP file, read by hand: Qt's decoder tells neither the
// size before decoding nor that the pixel data ends early.
std::optional<BmpHeader> readBmpHeader(const std::filesystem::path& host, std::string& problem)
{
    std::ifstream in(host, std::ios::binary);
    unsigned char header[54] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::streamsize got = in.gcount();
    if (got < 2 || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;  // not a BMP: the decoder decides
    BmpHeader bmp;
    const std::uint32_t infoSize = got >= 18 ? le32(header + 14) : 0;
    if (infoSize == 12 && got >= 26) {  // the old core header
        bmp.width = le16(header + 18);
        bmp.height = le16(header + 20);
        bmp.bitCount = le16(header + 24);
    } else if (infoSize >= 40 && got >= 34) {
        bmp.width = std::int32_t(le32(header + 18));
        bmp.height = std::int32_t(le32(header + 22));
        bmp.bitCount = le16(header + 28);
        bmp.compression = le32(header + 30);
    } else {
        problem = "the BMP header is incomplete";
        return std::nullopt;
    }
    bmp.dataOffset = le32(header + 10);
    if (bmp.height < 0)
        bmp.height = -bmp.height;
    return bmp;
}

// For a BMP whose rows are stored as they are, why its pixel data cannot
// all be there, if so.
std::optional<std::string> bmpShortfall(const BmpHeader& bmp, std::uintmax_t fileSize)
{
    // 0 is plain RGB, 3 and 6 are bit fields; the rest are compressed.
    if (bmp.compression != 0 && bmp.compression != 3 && bmp.compression != 6)
        return std::nullopt;
    const std::uint64_t rowBytes = (std::uint64_t(bmp.width) * bmp.bitCount + 31) / 32 * 4;
    const std::uint64_t needed = bmp.dataOffset + rowBytes * std::uint64_t(bmp.height);
    if (needed > fileSize)
        return "the file ends before its pixel data (" + std::to_string(fileSize) + " of "
               + std::to_string(needed) + " bytes)";
    return std::nullopt;
}

void checkSize(std::int64_t width, std::int64_t height, const std::string& description)
{
    if (width <= 0 || height <= 0)
        raise(ErrorCode::NotAPicture, description + ": the picture has no pixels");
    if (width * height > maxPicturePixels)
        raise(ErrorCode::PictureTooLarge, description + ": " + std::to_string(width) + " x "
                                              + std::to_string(height)
                                              + " pixels, more than 16384 x 16384");
}

}  // namespace

Picture LoadPicture(std::string_view path)
{
    const std::filesystem::path host = hostPath(path);
    const std::string description = describePath(path, host);

    std::error_code ec;
    const auto status = std::filesystem::status(host, ec);
    if (!std::filesystem::exists(status)) {
        const bool folderExists = std::filesystem::is_directory(host.parent_path(), ec);
        raise(folderExists ? ErrorCode::FileNotFound : ErrorCode::PathNotFound, description);
    }
    if (std::filesystem::is_directory(status))
        raise(ErrorCode::NotAPicture, description + ": a folder");
    {
        std::ifstream probe(host, std::ios::binary);
        if (!probe)
            raise(ErrorCode::FileNotFound, description + ": cannot be read");
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(host, ec);
    if (ec || fileSize == 0)
        raise(ErrorCode::NotAPicture, description + ": the file is empty");

    QImageReader reader(QString::fromStdString(host.string()));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        raise(ErrorCode::NotAPicture, description + ": " + reader.errorString().toStdString());

    if (reader.format() == "bmp") {
        std::string problem;
        const std::optional<BmpHeader> bmp = readBmpHeader(host, problem);
        if (!problem.empty())
            raise(ErrorCode::NotAPicture, description + ": " + problem);
        if (bmp) {
            checkSize(bmp->width, bmp->height, description);
            if (auto shortfall = bmpShortfall(*bmp, fileSize))
                raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
        }
    }
    if (const QSize size = reader.size(); size.isValid())
        checkSize(size.width(), size.height(), description);

    // Our own bound replaces Qt's default allocation limit.
    QImageReader::setAllocationLimit(int(maxPicturePixels * 4 / (1024 * 1024)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        raise(ErrorCode::NotAPicture, description + ": " + reader.errorString().toStdString());
    if (std::int64_t(image.width()) * image.height() > maxPicturePixels)
        raise(ErrorCode::PictureTooLarge, description);

    try {
        return Picture(std::make_shared<const PictureData>(std::move(image)));
    } catch (const std::bad_alloc&) {
        raise(ErrorCode::OutOfMemory, description);
    }
}

}  // namespace forms
