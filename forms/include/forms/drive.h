// Drive letters. A program path such as "x:\dir\file" names a file on drive
// X, which maps onto a host directory: $FORMS_DRIVE_X when set, otherwise
// $XDG_DATA_HOME/forms/drives/x (~/.local/share/forms/drives/x).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace forms {

// The host directory that drive `letter` maps onto.
std::filesystem::path driveRoot(char letter);

// Makes the default folder of drive `letter` on first use, so that the user
// has a place to put the files. A folder named by FORMS_DRIVE_<L> is never
// made and an existing one is left as it is; failing is not an error, as the
// missing file is reported when it is read. True when it made the folder.
bool ensureDriveFolder(char letter);

// The host path of a program path. Backslashes and slashes separate
// components; a component that does not exist as written is matched without
// regard to case; "." is skipped and ".." goes up one level, but never above
// the drive's directory (that is the runtime error "path not found").
// A path without a drive letter is a host path and is returned as it is.
std::filesystem::path hostPath(std::string_view programPath);

// "x:\b.bmp (/home/me/.local/share/forms/drives/x/b.bmp)", for messages.
std::string describePath(std::string_view programPath, const std::filesystem::path& host);

}  // namespace forms
