// Drive letters onto host directories, with the desktop's case-insensitive
// matching of names, and no way to climb out of the drive's directory.
#include "forms/drive.h"

#include <QDir>
#include <QString>

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "forms/error.h"

namespace fs = std::filesystem;

namespace forms {

// The first of three sources wins: FORMS_DRIVE_ plus the capital letter, then XDG_DATA_HOME, then
// HOME. The first two count as unset when empty. With only HOME=/home/u set, both 'C' and 'c' give
// /home/u/.local/share/forms/drives/c.
fs::path driveRoot(char letter)
{
    // The cast matters where char is signed: tolower is undefined for a negative value other than
    // EOF.
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    const std::string variable = std::string("FORMS_DRIVE_") + char(std::toupper(lower));
    if (const char* mapped = std::getenv(variable.c_str()); mapped && *mapped)
        return fs::path(mapped);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "forms" / "drives" / std::string(1, lower);
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".local" / "share" / "forms" / "drives"
           / std::string(1, lower);
}

namespace {

bool hasDrive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Splits at either slash and drops empty parts, so leading, doubled and trailing separators
// vanish: \a\\b/ gives "a" and "b".
std::vector<std::string> components(std::string_view rest)
{
    std::vector<std::string> parts;
    std::string current;
    for (char ch : rest) {
        if (ch == '\\' || ch == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            // A moved-from string has no specified content, so it is emptied before the next part
            // is gathered.
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// The entry of `dir` whose name equals `name` without regard to case, or
// `name` itself when there is none (the caller then finds it missing).
std::string matchName(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    if (fs::exists(dir / name, ec))
        return name;
    const QString wanted = QString::fromStdString(name).toCaseFolded();
    // A folder that cannot be listed sets ec, which ends the loop and leaves the name as the
    // program wrote it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (QString::fromStdString(candidate).toCaseFolded() == wanted)
            return candidate;
    }
    return name;
}

}  // namespace

// A path without a drive letter goes to the host unchanged. Otherwise the parts are settled as
// text first and only then matched against the disk.
fs::path hostPath(std::string_view programPath)
{
    if (!hasDrive(programPath))
        return fs::path(std::string(programPath));

    const fs::path root = driveRoot(programPath[0]);
    std::vector<std::string> resolved;
    for (std::string& part : components(programPath.substr(2))) {
        if (part == ".")
            continue;
        // ".." removes the part before it without looking at the disk, so x:\a\..\b means b in the
        // root even when there is no a.
        if (part == "..") {
            if (resolved.empty())
                raise(ErrorCode::PathNotFound,
                      std::string(programPath) + " (climbs above the drive's directory "
                          + root.string() + ")");
            resolved.pop_back();
            continue;
        }
        resolved.push_back(std::move(part));
    }

    fs::path host = root;
    // Goes from the root down, because each name is looked up in the folder already matched: with
    // Pics/A.bmp on disk under /d, x:\pics\a.bmp becomes /d/Pics/A.bmp.
    for (const std::string& part : resolved)
        host /= matchName(host, part);
    return host;
}

// Gives both spellings when they differ, as in x:\a (/d/a), and a single one when the path had no
// drive.
std::string describePath(std::string_view programPath, const fs::path& host)
{
    if (host.string() == programPath)
        return host.string();
    return std::string(programPath) + " (" + host.string() + ")";
}

}  // namespace forms
