#include "drive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "forms/drive.h"
#include "forms/error.h"

namespace forms {

DriveFile::DriveFile(std::string_view programPath)
{
    const std::filesystem::path host = hostPath(programPath);
    description_ = describePath(programPath, host);
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    fd_ = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            std::error_code ec;
            const bool folderExists = std::filesystem::is_directory(host.parent_path(), ec);
            raise(folderExists && error == ENOENT ? ErrorCode::FileNotFound : ErrorCode::PathNotFound,
                  description_);
        }
        if (error == EACCES)
            raise(ErrorCode::PermissionDenied, description_);
        // The file may well be there: the process, or the system, has no
        // descriptor left to open it with.
        if (error == EMFILE || error == ENFILE)
            raise(ErrorCode::TooManyOpenFiles, description_);
        if (error == ENXIO)  // a socket, or a device with nothing behind it
            raise(ErrorCode::FileNotFound, description_ + ": not a plain file");
        raise(ErrorCode::FileNotFound, description_ + ": cannot be read (" + std::strerror(error) + ")");
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        raise(ErrorCode::FileNotFound, description_ + ": cannot be read (" + std::strerror(error) + ")");
    }
    const char* refused = S_ISDIR(info.st_mode) ? "a folder" : !S_ISREG(info.st_mode) ? "not a plain file" : nullptr;
    if (refused) {
        ::close(fd_);
        raise(ErrorCode::FileNotFound, description_ + ": " + refused);
    }
    // A plain file never blocks; reads stay as they would be without the flag.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = std::uint64_t(info.st_size);
}

DriveFile::~DriveFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int DriveFile::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

}  // namespace forms
