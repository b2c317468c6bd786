// --help and --version, answered before any window or drive folder is made;
// any other argument refused the same way, for the programs take none.
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstring>

#include "core/printable.h"
#include "files/translator.h"
#include "forms/application.h"
#include "forms/drive.h"
#include "forms/error.h"
#include "forms_help.h"
#include "window/program_files.h"

namespace forms {

namespace {

QString helpText(const Program& program)
{
    const QString name = QString::fromUtf8(program.name.data(), qsizetype(program.name.size()));
    QString folder;
    try {
        const std::filesystem::path root = driveRoot('x');
        folder = root.empty() ? translated(QT_TRANSLATE_NOOP(
                                    "forms", "(none: set FORMS_DRIVE_X to a folder, or HOME to an absolute path)"))
                              : QString::fromStdString(root.string());
    } catch (const RuntimeError& error) {
        folder = QString::fromUtf8(error.what());
    }
    // The words come from forms/help/viewer.help, as the manual's do.
    QString text = translated(help::usage).arg(name);
    text += "\n\n" + translated(std::string(program.summary).c_str()) + "\n\n";
    text += translated(help::drawn) + "\n";
    for (const std::string_view sentence : program.drawn)
        text += "  " + translated(std::string(sentence).c_str()) + "\n";
    text += "  " + translated(help::corner) + "\n  " + translated(help::animated) + "\n\n";
    text += translated(help::drive).arg(folder) + "\n";
    qsizetype width = 0;
    for (const ProgramFile& file : program.files)
        width = std::max(width, QString::fromUtf8(file.path.data(), qsizetype(file.path.size())).size());
    for (const ProgramFile& file : program.files)
        text += "  "
                + QString::fromUtf8(file.path.data(), qsizetype(file.path.size())).leftJustified(width)
                + "  " + fileUseText(file.use) + "\n";
    text += "\n" + translated(help::keys) + "\n";
    return text;
}

// The exit status: a write that fails (a full disk) is not an answer
// given, and says why on standard error. Into a pipe closed early the
// program ends by SIGPIPE, as a command-line tool does.
int writeAnswer(std::string_view program, const QString& text)
{
    // Started with standard output closed, the answer goes nowhere, as the
    // window's program would send it to /dev/null.
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF)
        return 0;
    errno = 0;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const std::string line = translatedText(QT_TRANSLATE_NOOP("forms", "%1: cannot write the answer: %2"), program,
                                            systemReason(errno ? errno : EIO));
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

// An argument as said back: a long one is cut, so that the line stays a line.
std::string shortened(std::string_view argument)
{
    constexpr std::size_t most = 200;
    return argument.size() <= most ? std::string(argument) : std::string(argument.substr(0, most)) + "...";
}

// A file name given on the command line would otherwise be passed over in
// silence while the program shows the drive's pictures: one line says where
// they come from instead, and nothing starts.
int refuseArgument(std::string_view program, std::string_view argument)
{
    std::string folder;
    try {
        const std::filesystem::path root = driveRoot('x');
        folder = root.empty() ? translatedText(QT_TRANSLATE_NOOP(
                                    "forms", "(none: set FORMS_DRIVE_X to a folder, or HOME to an absolute path)"))
                              : printable(root.string());
    } catch (const RuntimeError& error) {
        folder = error.what();
    }
    const std::string line = translatedText(
        QT_TRANSLATE_NOOP("forms", "%1: takes no arguments (\"%2\"): it reads its pictures from drive x:, the folder %3; %1 --help says more"),
        program, printable(shortened(argument)), folder);
    std::fprintf(stderr, "%s\n", line.c_str());
    return 2;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char** argv, const Program& program)
{
    // The first argument decides, as it does for a command-line tool that
    // stops at its first answer.
    if (argc < 2 || !argv[1])
        return std::nullopt;
    // Standard output or error may be a file at the file size limit: the
    // write then fails with EFBIG and is told, instead of SIGXFSZ ending
    // the program with no word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return writeAnswer(program.name, helpText(program));
    if (std::strcmp(argv[1], "--version") == 0)
        return writeAnswer(program.name, QString::fromUtf8(program.name.data(), qsizetype(program.name.size()))
                                             + " " + FORMS_VERSION + "\n");
    return refuseArgument(program.name, argv[1]);
}

}  // namespace forms
