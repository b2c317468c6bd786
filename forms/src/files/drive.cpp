// Drive letters onto host directories, with the desktop's case-insensitive
// matching of names, and no way to climb out of the drive's directory.
#include "forms/drive.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/printable.h"
#include "core/translation.h"
#include "forms/error.h"

namespace fs = std::filesystem;

namespace forms {

namespace {

// The folder the user named for the drive, if any.
const char* namedFolder(char letter)
{
    const std::string variable =
        std::string("FORMS_DRIVE_") + char(std::toupper(static_cast<unsigned char>(letter)));
    const char* mapped = std::getenv(variable.c_str());
    return mapped && *mapped ? mapped : nullptr;
}

}  // namespace

fs::path driveRoot(char letter)
{
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    // A relative folder is taken from where the program started, and
    // messages name it in full.
    if (const char* mapped = namedFolder(letter)) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(mapped, ec);
        return ec ? fs::path(mapped) : absolute;
    }
    // As the XDG rules say: a relative XDG_DATA_HOME is ignored, and without
    // an absolute HOME there is no default folder at all (not "/" or ".").
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        data = fs::path(home) / ".local" / "share";
    else
        return {};
    return data / "forms" / "drives" / std::string(1, lower);
}

fs::path driveFolderToMake(char letter)
{
    if (namedFolder(letter))
        return {};
    std::error_code ec;
    const fs::path root = driveRoot(letter);
    if (root.empty() || fs::exists(fs::symlink_status(root, ec)))
        return {};
    // HOME or XDG_DATA_HOME itself is never made: one that is not there is
    // a mistake in the environment, not a place to fill.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const fs::path anchor = xdg && *xdg == '/' ? fs::path(xdg) : fs::path(std::getenv("HOME"));
    if (!fs::is_directory(anchor, ec))
        return {};
    return root;
}

namespace {

bool hasDrive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::vector<std::string> components(std::string_view rest)
{
    std::vector<std::string> parts;
    std::string current;
    for (char ch : rest) {
        if (ch == '\\' || ch == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// A name as compared without regard to case. Decoding a name that is not
// UTF-8 turns every odd byte into the same replacement character, so a name
// ending in byte FE would open the one ending in FF: such names fold their
// ASCII letters only.
struct FoldedName {
    bool utf8;
    QString text;
    std::string bytes;
    friend bool operator==(const FoldedName&, const FoldedName&) = default;
};

FoldedName fold(const std::string& name)
{
    const QByteArray bytes(name.data(), qsizetype(name.size()));
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        return {true, text.toCaseFolded(), {}};
    std::string lower = name;
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return {false, {}, lower};
}

// The entry of `dir` whose name equals `name` without regard to case, or
// `name` itself when there is none (the caller then finds it missing). A
// name that exists as written wins; more than one other match is an error,
// as which one a listing gives first is chance.
std::string matchName(const fs::path& dir, const std::string& name, std::string_view programPath,
                      bool last)
{
    std::error_code ec;
    if (fs::exists(dir / name, ec))
        return name;
    const FoldedName wanted = fold(name);
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (fold(candidate) == wanted)
            matches.push_back(candidate);
    }
    if (matches.size() > 1) {
        std::sort(matches.begin(), matches.end());
        std::string listed;
        for (const std::string& match : matches)
            listed += (listed.empty() ? "" : ", ") + printable(match);
        raise(last ? ErrorCode::FileNotFound : ErrorCode::PathNotFound,
              describePath(programPath, dir / name) + ": "
                  + translatedText(QT_TRANSLATE_NOOP("forms", "more than one name matches without regard to case: %1"),
                                   listed));
    }
    return matches.empty() ? name : matches.front();
}

}  // namespace

fs::path hostPath(std::string_view programPath)
{
    // The system ends a name at a NUL byte: "x:\\..\0" would be the folder
    // above the drive and "b.bmp\0junk" would be b.bmp.
    if (programPath.find('\0') != std::string_view::npos)
        raise(ErrorCode::PathNotFound,
              translatedText(QT_TRANSLATE_NOOP("forms", "%1 (a name holds a NUL byte)"), printable(programPath)));
    if (!hasDrive(programPath))
        return fs::path(std::string(programPath));

    const fs::path root = driveRoot(programPath[0]);
    if (root.empty()) {
        const char letter = char(std::toupper(static_cast<unsigned char>(programPath[0])));
        raise(ErrorCode::PathNotFound,
              translatedText(QT_TRANSLATE_NOOP("forms", "%1 (drive %2: has no folder: set FORMS_DRIVE_%3 to one, "
                                                        "or HOME to an absolute path)"),
                             printable(programPath), char(std::tolower(letter)), letter));
    }
    std::vector<std::string> resolved;
    for (std::string& part : components(programPath.substr(2))) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (resolved.empty())
                raise(ErrorCode::PathNotFound,
                      translatedText(QT_TRANSLATE_NOOP("forms", "%1 (climbs above the drive's directory %2)"),
                                     printable(programPath), printable(root.string())));
            resolved.pop_back();
            continue;
        }
        resolved.push_back(std::move(part));
    }

    fs::path host = root;
    for (std::size_t i = 0; i < resolved.size(); ++i)
        host /= matchName(host, resolved[i], programPath, i + 1 == resolved.size());
    return host;
}

std::string describePath(std::string_view programPath, const fs::path& host)
{
    if (host.string() == programPath)
        return printable(host.string());
    return printable(programPath) + " (" + printable(host.string()) + ")";
}

}  // namespace forms
