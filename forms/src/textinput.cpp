// Files opened for sequential input, by file number.
#include "forms/textinput.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "forms/drive.h"
#include "forms/error.h"

namespace forms {

namespace {

// Keeps one process-wide table of files being read, keyed by file number. Open adds an entry only
// after the number, the path and the stream have passed its checks; Input finds the entry and
// takes the next item from its reader; Close drops the entry, which closes the stream. The reader
// is built from the stream, so the stream must stay declared before it.
struct InputFile {
    std::string description;  // program path and host path, for messages
    std::ifstream stream;
    ItemReader reader{stream};
};

std::map<int, std::unique_ptr<InputFile>>& openFiles()
{
    static std::map<int, std::unique_ptr<InputFile>> files;
    return files;
}

std::string fileNumberText(int fileNumber) { return "file number " + std::to_string(fileNumber); }

}  // namespace

void Open(std::string_view path, int fileNumber)
{
    if (fileNumber < 1 || fileNumber > 511)
        raise(ErrorCode::BadFileNumber, fileNumberText(fileNumber));
    if (openFiles().contains(fileNumber))
        raise(ErrorCode::FileAlreadyOpen, fileNumberText(fileNumber));

    const std::filesystem::path host = hostPath(path);
    const std::string description = describePath(path, host);
    std::error_code ec;
    const auto status = std::filesystem::status(host, ec);
    // Tested before existence: a failed status has no known type, so exists() would be false and a
    // denied path would be reported as missing.
    if (ec == std::errc::permission_denied)
        raise(ErrorCode::PermissionDenied, description);
    if (!std::filesystem::exists(status)) {
        const bool folderExists = std::filesystem::is_directory(host.parent_path(), ec);
        raise(folderExists ? ErrorCode::FileNotFound : ErrorCode::PathNotFound, description);
    }
    if (std::filesystem::is_directory(status))
        raise(ErrorCode::FileNotFound, description + " is a folder");
    // Opening a pipe or a device would wait for a writer or never end.
    if (!std::filesystem::is_regular_file(status))
        raise(ErrorCode::FileNotFound, description + " is not a plain file");

    // Enters the table only once the stream is open, so a failed open leaves the number free for
    // another try.
    auto file = std::make_unique<InputFile>();
    file->description = description;
    file->stream.open(host, std::ios::binary);
    if (!file->stream)
        raise(errno == EACCES ? ErrorCode::PermissionDenied : ErrorCode::FileNotFound,
              description + " cannot be read");
    openFiles().emplace(fileNumber, std::move(file));
}

void Input(int fileNumber, Variant& item)
{
    const auto found = openFiles().find(fileNumber);
    if (found == openFiles().end())
        raise(ErrorCode::BadFileNumber, fileNumberText(fileNumber) + " is not open");
    InputFile& file = *found->second;
    std::optional<Variant> next;
    try {
        next = file.reader.next();
    } catch (const RuntimeError& error) {
        // The same code goes on to the caller, with the file's description put before the reader's
        // subject.
        raise(error.code(), file.description + ": " + error.subject());
    }
    // Tested before the missing item, since both raise the same code and only the message tells a
    // failed read from the plain end.
    if (file.stream.bad())
        raise(ErrorCode::InputPastEndOfFile, file.description + " could not be read");
    if (!next)
        raise(ErrorCode::InputPastEndOfFile, file.description);
    item = std::move(*next);
}

void Close(int fileNumber)
{
    // Erasing a number that is not open does nothing.
    openFiles().erase(fileNumber);
}

}  // namespace forms
