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
#include "translation.h"

namespace forms {

namespace {

// The system's reason in the user's language. strerror would follow the C
// locale, which the program never sets, and a machine need not have the
// system's Russian messages; these are the reasons opening a file gives.
std::string systemReason(int error)
{
    switch (error) {
    case ELOOP: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many levels of symbolic links"));
    case ENAMETOOLONG: return translatedText(QT_TRANSLATE_NOOP("forms", "File name too long"));
    case EMFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files"));
    case ENFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files in system"));
    case EIO: return translatedText(QT_TRANSLATE_NOOP("forms", "Input/output error"));
    case ENOMEM: return translatedText(QT_TRANSLATE_NOOP("forms", "Cannot allocate memory"));
    case EOVERFLOW: return translatedText(QT_TRANSLATE_NOOP("forms", "Value too large for defined data type"));
    case EPERM: return translatedText(QT_TRANSLATE_NOOP("forms", "Operation not permitted"));
    case ENODEV: return translatedText(QT_TRANSLATE_NOOP("forms", "No such device"));
    case EAGAIN: return translatedText(QT_TRANSLATE_NOOP("forms", "Resource temporarily unavailable"));
    }
    return std::strerror(error);
}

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
