// Program paths on arbitrary strings, over a drive with a few files and
// folders. A path either fails with the runtime error or names a place the
// system would find inside its drive's folder.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "forms/drive.h"
#include "forms/error.h"
#include "scratch.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

// Whether `path`, as the system reads it, is `root` or lies below it.
bool inside(const std::string& path, const fs::path& root)
{
    // The system stops reading a name at a NUL byte.
    const fs::path seen = fs::path(path.substr(0, path.find('\0'))).lexically_normal();
    const fs::path base = root.lexically_normal();
    auto s = seen.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++s) {
        if (b->empty())  // the trailing separator of a folder
            continue;
        if (s == seen.end() || *s != *b)
            return false;
    }
    for (; s != seen.end(); ++s)
        if (*s == "..")
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const fs::path& root = fuzz::scratch();
    const fs::path x = root / "x";
    for (const char* name : {"p2.bmp", "B.BMP", "Sub/Deeper/file.txt",
                             "Игровые проекты/Rockpool/library/tarn1.pic", "a b/c..d/...",
                             "odd\xff\xfe/\xc3\x28.bmp"}) {
        const std::uint8_t byte = 'x';
        fuzz::writeFile(std::string("x/") + name, &byte, 1);
    }
    fs::create_directories(x / "empty");
    setenv("FORMS_DRIVE_X", x.c_str(), 1);
    // The other letters map below XDG_DATA_HOME, kept inside the scratch folder.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    fs::path host;
    try {
        host = hostPath(path);
    } catch (const RuntimeError& e) {
        if (e.code() != ErrorCode::PathNotFound || e.subject().empty())
            std::abort();
        return 0;
    }
    (void)describePath(path, host);
    const bool drive = size >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (drive && !inside(host.string(), driveRoot(path[0])))
        std::abort();
    return 0;
}
