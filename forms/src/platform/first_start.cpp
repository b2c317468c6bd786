#include "platform/first_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/file_writes.h"
#include "core/installed.h"
#include "core/translation.h"
#include "forms/drive.h"
#include "forms/error.h"

namespace fs = std::filesystem;

namespace forms {

namespace {

std::error_code copyFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return lastSystemError();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::error_code ec = out < 0 ? lastSystemError() : std::error_code();
    char buffer[64 * 1024];
    while (!ec) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ec = got < 0 ? lastSystemError() : std::error_code();
            break;
        }
        ec = writeAll(out, buffer, std::size_t(got));
    }
    if (out >= 0 && ::close(out) != 0 && !ec)
        ec = lastSystemError();
    ::close(in);
    return ec;
}

// Copies the folder `from` into the new folder `to`, file by file: the
// reason a write fails (a full disk, a file size limit) is the system's own.
std::error_code copyFolder(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            if (fs::create_directory(target, ec); !ec)
                ec = copyFolder(entry.path(), target);
        } else if (entry.is_regular_file(ec)) {
            ec = copyFile(entry.path(), target);
        }
        if (ec)
            return ec;
    }
    return ec;
}

// Moves the new folder `from` to `to`, never over a folder that appeared
// meanwhile, even an empty one; a file system that cannot promise that gets
// a plain rename, which still never replaces a folder that holds anything.
std::error_code moveIntoPlace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EINVAL && ::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return lastSystemError();
}

[[noreturn]] void cannotMake(char letter, const fs::path& folder, const std::error_code& ec)
{
    const bool denied = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted
                        || ec == std::errc::read_only_file_system;
    const bool full = ec == std::errc::no_space_on_device || ec == std::errc::file_too_large
                      || ec.value() == EDQUOT;
    raise(denied ? ErrorCode::PermissionDenied : full ? ErrorCode::DiskFull : ErrorCode::PathNotFound,
          translatedText(QT_TRANSLATE_NOOP("forms", "drive %1: cannot be made at %2 (%3)"),
                         char(std::tolower(static_cast<unsigned char>(letter))), folder.string(),
                         systemReason(ec.value())));
}

}  // namespace

void makeDriveFolderWith(char letter, const fs::path& demo)
{
    std::error_code ec;
    if (!fs::is_directory(demo, ec))
        return;
    const fs::path root = driveFolderToMake(letter);
    if (root.empty())
        return;
    const fs::path parent = root.parent_path();
    fs::create_directories(parent, ec);
    if (ec)
        cannotMake(letter, root, ec);
    // Made private, as the data folders are.
    std::string pattern = (parent / ("." + root.filename().string() + ".new-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        cannotMake(letter, root, lastSystemError());
    const fs::path fresh = pattern;
    {
        const FileSizeLimitAsAnError asAnError;
        ec = copyFolder(demo, fresh);
    }
    if (!ec)
        ec = moveIntoPlace(fresh, root);
    std::error_code ignored;
    if (ec) {
        fs::remove_all(fresh, ignored);
        // Another start made it meanwhile: theirs stands.
        if (fs::is_directory(root, ignored))
            return;
        cannotMake(letter, root, ec);
    }
    // What starts killed while copying left: any copy still going on
    // finds the folder made and gives up quietly.
    const std::string stale = "." + root.filename().string() + ".new-";
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, ignored))
        if (entry.path().filename().string().starts_with(stale))
            fs::remove_all(entry.path(), ignored);
}

void makeDriveFolderWithDemo(char letter)
{
    makeDriveFolderWith(letter, installedData() / "demo"
                                    / std::string(1, char(std::tolower(static_cast<unsigned char>(letter)))));
}

}  // namespace forms
