#include "files/drive_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/file_writes.h"
#include "core/translation.h"
#include "forms/drive.h"
#include "forms/error.h"

namespace forms {

namespace {

[[noreturn]] void cannotBeRead(const std::string& description, int error)
{
    raise(ErrorCode::FileNotFound,
          description + ": " + translatedText(QT_TRANSLATE_NOOP("forms", "cannot be read (%1)"), systemReason(error)));
}

}  // namespace

DriveFile::DriveFile(std::string_view programPath)
{
    const std::filesystem::path host = hostPath(programPath);
    description_ = describePath(programPath, host);
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    const char* const notPlain = QT_TRANSLATE_NOOP("forms", "not a plain file");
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
            raise(ErrorCode::FileNotFound, description_ + ": " + translatedText(notPlain));
        cannotBeRead(description_, error);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        cannotBeRead(description_, error);
    }
    const char* refused = S_ISDIR(info.st_mode)    ? QT_TRANSLATE_NOOP("forms", "a folder")
                          : !S_ISREG(info.st_mode) ? notPlain
                                                   : nullptr;
    if (refused) {
        ::close(fd_);
        raise(ErrorCode::FileNotFound, description_ + ": " + translatedText(refused));
    }
    size_ = std::uint64_t(info.st_size);
    // Still without blocking: a file of /proc may wait for ever for more.
    if (size_ == 0)
        readWhatTheSizeLeavesOut();
    // A plain file never blocks; reads stay as they would be without the flag.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

void DriveFile::readWhatTheSizeLeavesOut()
{
    // The files of /proc and /sys say they are empty and are not: what such
    // a file holds is read to its end into memory, which then stands in for
    // it, so that every reader sees its true size.
    char buffer[64 * 1024];
    // Nothing more to read at once is its end: what waits for more (the
    // kernel's log) is not a file to wait on.
    const auto readSome = [&] {
        ssize_t got;
        while ((got = ::read(fd_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : got;
    };
    ssize_t got = readSome();
    if (got == 0)
        return;  // truly empty
    std::error_code ec = got < 0 ? lastSystemError() : std::error_code();
    const int copy = ec ? -1 : ::memfd_create("drive file", MFD_CLOEXEC);
    if (!ec && copy < 0)
        ec = lastSystemError();
    std::uint64_t total = 0;
    {
        const FileSizeLimitAsAnError asAnError;  // a memory file counts too
        for (; !ec && got > 0 && total <= maxUnsizedBytes; got = readSome()) {
            total += std::uint64_t(got);
            ec = writeAll(copy, buffer, std::size_t(got));
        }
    }
    if (!ec && got < 0)
        ec = lastSystemError();
    ::close(fd_);
    fd_ = -1;
    if (ec || total > maxUnsizedBytes) {
        if (copy >= 0)
            ::close(copy);
        if (ec)
            cannotBeRead(description_, ec.value());
        raise(ErrorCode::FileNotFound,
              description_ + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "its size is not told, and it goes on past %1 MiB"),
                                   maxUnsizedBytes >> 20));
    }
    ::lseek(copy, 0, SEEK_SET);  // read from its start, as a file just opened
    fd_ = copy;
    size_ = total;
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
