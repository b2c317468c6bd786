// A read-only stream buffer over a file descriptor it owns, so that a file
// opened once (and checked then) is the file that is read.
#pragma once

#include <unistd.h>

#include <array>
#include <cerrno>
#include <ios>
#include <streambuf>

namespace forms {

class FdStreambuf : public std::streambuf {
public:
    explicit FdStreambuf(int fd) : fd_(fd) {}
    ~FdStreambuf() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdStreambuf(const FdStreambuf&) = delete;
    FdStreambuf& operator=(const FdStreambuf&) = delete;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        ssize_t got;
        do
            got = ::read(fd_, buffer_.data(), buffer_.size());
        while (got < 0 && errno == EINTR);
        if (got < 0)
            throw std::ios_base::failure("read error");  // the stream turns bad
        if (got == 0)
            return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    std::array<char, 65536> buffer_{};
};

}  // namespace forms
