// Drive letters. A program path such as "x:\dir\file" names a file on drive
// X, which maps onto a host directory: $FORMS_DRIVE_X when set (a relative
// one from the folder the program started in), otherwise
// $XDG_DATA_HOME/forms/drives/x (~/.local/share/forms/drives/x), where
// those are absolute paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace forms {

// The host directory that drive `letter` maps onto; empty when it has none
// (no FORMS_DRIVE_<L>, and neither XDG_DATA_HOME nor HOME is absolute).
std::filesystem::path driveRoot(char letter);

// The default folder of drive `letter` while it is still to be made: empty
// when FORMS_DRIVE_<L> names a folder (the user's to make), when it is
// there already, or when HOME or XDG_DATA_HOME, which is never made, is not.
std::filesystem::path driveFolderToMake(char letter);

// The host path of a program path. Backslashes and slashes separate
// components; a component that does not exist as written is matched without
// regard to case; "." is skipped and ".." goes up one level, but never above
// the drive's directory (that is the runtime error "path not found"), and
// when more than one name matches without regard to case, none is chosen.
// A path without a drive letter is a host path and is returned as it is.
std::filesystem::path hostPath(std::string_view programPath);

// "x:\b.bmp (/home/me/.local/share/forms/drives/x/b.bmp)", for messages.
std::string describePath(std::string_view programPath, const std::filesystem::path& host);

}  // namespace forms
