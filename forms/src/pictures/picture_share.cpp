#include "pictures/picture_share.h"

#include <sys/stat.h>

#include <compare>
#include <cstdint>
#include <map>

#include "core/program_state.h"

namespace forms {

namespace {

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

}  // namespace

// The running program's pictures in use, by the file they came from.
struct PicturesInUse {
    std::map<FileIdentity, std::weak_ptr<const PictureData>> byFile;
};

namespace {

std::map<FileIdentity, std::weak_ptr<const PictureData>>& picturesInUse()
{
    std::shared_ptr<PicturesInUse>& pictures = programState().pictures;
    if (!pictures)
        pictures = std::make_shared<PicturesInUse>();
    return pictures->byFile;
}

}  // namespace

std::shared_ptr<const PictureData> pictureInUse(int fd)
{
    const auto found = picturesInUse().find(identityOf(fd));
    return found == picturesInUse().end() ? nullptr : found->second.lock();
}

void keepInUse(int fd, const std::shared_ptr<const PictureData>& picture)
{
    std::erase_if(picturesInUse(), [](const auto& entry) { return entry.second.expired(); });
    picturesInUse()[identityOf(fd)] = picture;
}

}  // namespace forms
