// Files opened for sequential input, by file number.
#include "forms/textinput.h"

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/fd_streambuf.h"
#include "core/program_state.h"
#include "core/translation.h"
#include "files/drive_file.h"
#include "forms/error.h"

namespace forms {

namespace {

// Member order matters: the stream is built on the buffer and the reader on the stream, so each
// must come after what it uses. Held by unique_ptr, since the stream keeps the buffer's address.
struct InputFile {
    InputFile(std::string description, int fd) : description(std::move(description)), buffer(fd) {}
    std::string description;  // program path and host path, for messages
    FdStreambuf buffer;
    std::istream stream{&buffer};
    ItemReader reader{stream};
};

}  // namespace

// The running program's, closed when it ends.
struct OpenFiles {
    std::map<int, std::unique_ptr<InputFile>> byNumber;
};

namespace {

std::map<int, std::unique_ptr<InputFile>>& openFiles()
{
    // A reference, so that the table made on first use stays in the program state.
    std::shared_ptr<OpenFiles>& files = programState().openFiles;
    if (!files)
        files = std::make_shared<OpenFiles>();
    return files->byNumber;
}

std::string fileNumberText(int fileNumber)
{
    return translatedText(QT_TRANSLATE_NOOP("forms", "file number %1"), fileNumber);
}

}  // namespace

void Open(std::string_view path, int fileNumber)
{
    // 1 and 511 are accepted; 0 and 512 raise.
    if (fileNumber < 1 || fileNumber > 511)
        raise(ErrorCode::BadFileNumber, fileNumberText(fileNumber));
    if (openFiles().contains(fileNumber))
        raise(ErrorCode::FileAlreadyOpen, fileNumberText(fileNumber));

    // Raises if the file cannot be opened, before the number is taken.
    DriveFile opened(path);
    auto file = std::make_unique<InputFile>(opened.description(), opened.fd());
    // Without this, the destructor of `opened` would close the descriptor the stream still reads
    // from.
    opened.release();
    openFiles().emplace(fileNumber, std::move(file));
}

void Input(int fileNumber, Variant& item)
{
    const auto found = openFiles().find(fileNumber);
    if (found == openFiles().end())
        raise(ErrorCode::BadFileNumber,
              translatedText(QT_TRANSLATE_NOOP("forms", "file number %1 is not open"), fileNumber));
    InputFile& file = *found->second;
    std::optional<Variant> next;
    try {
        next = file.reader.next();
    } catch (const RuntimeError& error) {
        // Keeps the reader's error code and puts the file's description before its subject.
        raise(error.code(), file.description + ": " + error.subject());
    }
    // Tested before `next`, so that a failed read is not reported as a plain end of file.
    if (file.stream.bad())
        raise(ErrorCode::InputPastEndOfFile,
              translatedText(QT_TRANSLATE_NOOP("forms", "%1 could not be read"), file.description));
    if (!next)
        raise(ErrorCode::InputPastEndOfFile, file.description);
    // Reached only on success: after an error `item` keeps its old value.
    item = std::move(*next);
}

void Close(int fileNumber)
{
    // A number that is not open is ignored; a closed one can be opened again.
    openFiles().erase(fileNumber);
}

}  // namespace forms
