#include "first_start.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "forms/drive.h"
#include "installed.h"

namespace fs = std::filesystem;

namespace forms {

void makeDriveFolderWithDemo(char letter)
{
    const fs::path demo =
        installedData() / "demo" / std::string(1, char(std::tolower(static_cast<unsigned char>(letter))));
    std::error_code ec;
    if (!fs::is_directory(demo, ec) || !ensureDriveFolder(letter))
        return;
    // skip_existing: should anything have appeared in the folder meanwhile,
    // it stays as the user left it.
    fs::copy(demo, driveRoot(letter), fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
}

}  // namespace forms
