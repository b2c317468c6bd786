/*
 * Writes a buffer to a descriptor until nothing is left or the system refuses, and swaps the
 * handling of SIGXFSZ for the lifetime of a guard object.
 */
#include "core/file_writes.h"

#include <unistd.h>

#include <cerrno>

namespace forms {

std::error_code writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so EIO is given rather than looping for ever.
        if (put <= 0)
            return std::error_code(put < 0 ? errno : EIO, std::generic_category());
        data += put;
        size -= std::size_t(put);
    }
    return {};
}

FileSizeLimitAsAnError::FileSizeLimitAsAnError()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous_);
}

FileSizeLimitAsAnError::~FileSizeLimitAsAnError() { ::sigaction(SIGXFSZ, &previous_, nullptr); }

}  // namespace forms
