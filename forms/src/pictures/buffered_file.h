// Reading a file at offsets, as many bytes as there are: one call, or
// through a buffer where the reads are small and follow one another.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace forms {

// Reads `length` bytes at `offset`, as many as there are.
inline std::size_t readAt(int fd, unsigned char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// A file read through a buffer: a PNG may come as millions of chunks of a
// few bytes, and a system call for each would take seconds where libpng
// takes a fraction of one.
class BufferedFile {
public:
    explicit BufferedFile(int fd) : fd_(fd) {}
    // As many of `length` bytes at `offset` as there are.
    std::size_t read(unsigned char* into, std::size_t length, std::uint64_t offset)
    {
        if (length >= buffer_.size())
            return readAt(fd_, into, length, offset);
        if (offset < start_ || offset + length > start_ + held_) {
            start_ = offset;
            held_ = readAt(fd_, buffer_.data(), buffer_.size(), offset);
        }
        const std::size_t n =
            offset - start_ >= held_ ? 0 : std::min<std::size_t>(length, held_ - std::size_t(offset - start_));
        std::memcpy(into, buffer_.data() + (offset - start_), n);
        return n;
    }
    // The bytes held from `offset` on, without copying them: at least
    // `wanted` (no more than the buffer holds) unless the file ends first,
    // none past its end. Valid until the next call.
    std::span<const unsigned char> view(std::uint64_t offset, std::size_t wanted)
    {
        if (offset < start_ || offset - start_ > held_ || start_ + held_ - offset < wanted) {
            start_ = offset;
            held_ = readAt(fd_, buffer_.data(), buffer_.size(), offset);
        }
        return {buffer_.data() + (offset - start_), held_ - std::size_t(offset - start_)};
    }

private:
    const int fd_;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 16);
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
};

}  // namespace forms
