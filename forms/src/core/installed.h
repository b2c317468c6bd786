// Where the files installed beside a program are: found from the program's
// own place, so that an install under any prefix (and the build folder,
// which has the same layout) finds its own.
#pragma once

#include <filesystem>

namespace forms {

// share/<project>: the demo drive folders and the translations.
std::filesystem::path installedData();
// share/icons/hicolor.
std::filesystem::path installedIcons();

}  // namespace forms
