// Reading pictures: any format Qt reads, with the checks its decoder leaves
// out (a size bound before anything is allocated, and BMP pixel data that
// ends before the picture does).
#include "forms/picture.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "forms/drive.h"
#include "forms/error.h"
#include "picture_data.h"

namespace forms {

int Picture::pixelWidth() const { return data_ ? data_->size().width() : 0; }
int Picture::pixelHeight() const { return data_ ? data_->size().height() : 0; }

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
           | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

// No decoder gets more pixels out of a file than this per byte of it:
// deflate stops near 1032:1 and a pixel takes at least one bit, so a PNG
// tops out near 8300; twice that leaves room for the other formats. Only a
// forged header (an RLE bitmap that ends at once, a truncated PNG) claims
// more, and it would have the decoder allocate up to the full bound from a
// few bytes. Small pictures are never held to it.
constexpr std::int64_t maxPixelsPerByte = 16384;
constexpr std::int64_t pixelsAlwaysAllowed = 4096LL * 4096LL;

struct BmpHeader {
    std::int64_t width = 0, height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 0;
};

// The header of a BMP file, read by hand: Qt's decoder tells neither the
// size before decoding nor that the pixel data ends early.
std::optional<BmpHeader> readBmpHeader(int fd, std::string& problem)
{
    unsigned char header[54] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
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
std::optional<std::string> bmpShortfall(const BmpHeader& bmp, std::uint64_t fileSize)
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

// Whether the file is large enough for the pixels its header claims.
void checkDensity(std::int64_t width, std::int64_t height, std::uint64_t fileSize,
                  const std::string& description)
{
    // Both are at most maxPicturePixels and fstat's size, far from overflowing.
    const std::int64_t pixels = width * height;
    if (pixels > pixelsAlwaysAllowed && pixels > std::int64_t(fileSize) * maxPixelsPerByte)
        raise(ErrorCode::NotAPicture, description + ": " + std::to_string(fileSize)
                                          + " bytes cannot hold " + std::to_string(width) + " x "
                                          + std::to_string(height) + " pixels");
}

// Owns a descriptor until a QFile takes it over.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the file without following it into a pipe's or a device's endless
// wait, and refuses anything that is not a plain file.
int openPicture(const std::filesystem::path& host, const std::string& description,
                std::uint64_t& fileSize)
{
    Descriptor file;
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    file.fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        const int error = errno;
        std::error_code ec;
        if (error == ENOENT || error == ENOTDIR) {
            const bool folderExists = std::filesystem::is_directory(host.parent_path(), ec);
            raise(folderExists && error == ENOENT ? ErrorCode::FileNotFound
                                                  : ErrorCode::PathNotFound,
                  description);
        }
        raise(ErrorCode::FileNotFound, description + ": cannot be read (" + std::strerror(error) + ")");
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        raise(ErrorCode::FileNotFound, description + ": cannot be read (" + std::strerror(errno) + ")");
    if (S_ISDIR(info.st_mode))
        raise(ErrorCode::NotAPicture, description + ": a folder");
    if (!S_ISREG(info.st_mode))
        raise(ErrorCode::NotAPicture, description + ": not a plain file");
    if (info.st_size <= 0)
        raise(ErrorCode::NotAPicture, description + ": the file is empty");
    // A plain file never blocks; reads stay as they would be without the flag.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    fileSize = std::uint64_t(info.st_size);
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

// A file as it is on disk: the same name, place, size and time of change.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t changedNs;
    auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity identityOf(int fd)
{
    struct stat info {};
    ::fstat(fd, &info);
    return {info.st_dev, info.st_ino, info.st_size,
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Pictures in use, by the file they came from: a file loaded again while an
// earlier load of it is still held (a backdrop for each of two surfaces)
// shares the decoded pixels instead of decoding and keeping them twice.
std::map<FileIdentity, std::weak_ptr<const PictureData>>& picturesInUse()
{
    static std::map<FileIdentity, std::weak_ptr<const PictureData>> pictures;
    return pictures;
}

}  // namespace

Picture LoadPicture(std::string_view path)
{
    const std::filesystem::path host = hostPath(path);
    const std::string description = describePath(path, host);

    std::uint64_t fileSize = 0;
    const int fd = openPicture(host, description, fileSize);
    // Read through the descriptor: a host name that is not UTF-8 would not
    // survive the trip through QString.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(ErrorCode::FileNotFound, description + ": cannot be read");
    }
    const FileIdentity identity = identityOf(fd);
    if (auto held = picturesInUse()[identity].lock())
        return Picture(std::move(held));

    QImageReader reader(&file);
    unsigned char magic[2] = {};
    if (::pread(fd, magic, sizeof magic, 0) == sizeof magic && magic[0] == 'B' && magic[1] == 'M') {
        // Qt reads BMP itself: naming the format spares loading every image
        // plugin to ask each whether it knows the file.
        reader.setFormat("bmp");
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    // A photo stands as its camera's orientation tag says.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        raise(ErrorCode::NotAPicture, description + ": " + reader.errorString().toStdString());

    if (reader.format() == "bmp") {
        std::string problem;
        const std::optional<BmpHeader> bmp = readBmpHeader(fd, problem);
        if (!problem.empty())
            raise(ErrorCode::NotAPicture, description + ": " + problem);
        if (bmp) {
            checkSize(bmp->width, bmp->height, description);
            if (auto shortfall = bmpShortfall(*bmp, fileSize))
                raise(ErrorCode::NotAPicture, description + ": " + *shortfall);
        }
    }
    if (reader.format() == "gif") {
        // The decoder paints every frame on a canvas of the screen size the
        // header gives, which the size it reports leaves out.
        unsigned char screen[10] = {};
        if (::pread(fd, screen, sizeof screen, 0) == sizeof screen) {
            checkSize(le16(screen + 6), le16(screen + 8), description);
            checkDensity(le16(screen + 6), le16(screen + 8), fileSize, description);
        }
    }
    if (const QSize size = reader.size(); size.isValid()) {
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
    QImage image;
    if (!reader.read(&image) || image.isNull())
        raise(ErrorCode::NotAPicture, description + ": " + reader.errorString().toStdString());
    if (std::int64_t(image.width()) * image.height() > maxPicturePixels)
        raise(ErrorCode::PictureTooLarge, description);

    try {
        auto data = std::make_shared<const PictureData>(std::move(image));
        std::erase_if(picturesInUse(), [](const auto& entry) { return entry.second.expired(); });
        picturesInUse()[identity] = data;
        return Picture(std::move(data));
    } catch (const std::bad_alloc&) {
        raise(ErrorCode::OutOfMemory, description);
    }
}

}  // namespace forms
