#include "core/installed.h"

#include <system_error>

namespace fs = std::filesystem;

namespace forms {

namespace {

fs::path programFolder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

}  // namespace

// The relative paths come from the build's install layout.
fs::path installedData() { return (programFolder() / FORMS_DATA_FROM_BIN).lexically_normal(); }
fs::path installedIcons() { return (programFolder() / FORMS_ICONS_FROM_BIN).lexically_normal(); }

}  // namespace forms
