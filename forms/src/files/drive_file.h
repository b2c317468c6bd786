// Opening a file of a drive for reading: the one way pictures and text
// input open their files, so both refuse the same things with the same
// reasons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

class DriveFile {
public:
    // Opens the file a program path names. A missing file or folder, a
    // folder, a pipe or a device (which would block or never end) and a file
    // that may not be read are each the runtime error, named in its message.
    explicit DriveFile(std::string_view programPath);
    ~DriveFile();
    DriveFile(const DriveFile&) = delete;
    DriveFile& operator=(const DriveFile&) = delete;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // "x:\b.bmp (/home/me/.local/share/forms/drives/x/b.bmp)", for messages.
    const std::string& description() const { return description_; }
    // Hands the descriptor over to whoever closes it from now on.
    int release();

    // What a file whose size the system does not tell may hold.
    static constexpr std::uint64_t maxUnsizedBytes = std::uint64_t(64) << 20;

private:
    void readWhatTheSizeLeavesOut();

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string description_;
};

}  // namespace forms
