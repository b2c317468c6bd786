// Writing whole buffers to a descriptor, with the system's own reason when
// it cannot: what copying the demo onto the drive and holding a file of
// unknown size in memory share.
#pragma once

#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace forms {

// errno as an error code, for what the calls below give back.
inline std::error_code lastSystemError() { return std::error_code(errno, std::generic_category()); }

// Writes all `size` bytes, again after a short write or a signal.
std::error_code writeAll(int fd, const char* data, std::size_t size);

// A file size limit (ulimit -f) ends a process that writes past it with
// SIGXFSZ. While one of these is alive, the write fails with EFBIG instead,
// so that what was begun can be undone and the reason said.
class FileSizeLimitAsAnError {
public:
    FileSizeLimitAsAnError();
    ~FileSizeLimitAsAnError();
    FileSizeLimitAsAnError(const FileSizeLimitAsAnError&) = delete;
    FileSizeLimitAsAnError& operator=(const FileSizeLimitAsAnError&) = delete;

private:
    struct sigaction previous_ {};
};

}  // namespace forms
