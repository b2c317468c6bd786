#include "forms/application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "dispatch.h"
#include "first_start.h"
#include "forms/drive.h"
#include "installed.h"
#include "messages.h"
#include "program_files.h"
#include "translation.h"

namespace forms {

namespace {

// A program started with standard input, output or error closed would
// hand that descriptor to the first file it opens (the X connection), and
// its messages would go there. /dev/null takes the place first.
void openStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd)
                ::close(opened);  // cannot happen: open takes the lowest free number
        }
}

const char* programName(char** argv)
{
    const char* name = argv && argv[0] ? argv[0] : "forms";
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// A QApplication that could not reach its display says so in one line and
// ends the program with status 1 (see PlatformStart).
struct StartedApplication {
    StartedApplication(int& argc, char** argv)
        : start(std::make_unique<PlatformStart>(programName(argv))), app(argc, argv)
    {
        start.reset();
    }
    std::unique_ptr<PlatformStart> start;
    QApplication app;
};

// The program's icon from the installed hicolor PNGs, every size there is;
// the icon theme's when none is installed beside the program.
QIcon programIcon(const QString& name)
{
    QIcon icon;
    const QDir hicolor(QString::fromStdString(installedIcons().string()));
    for (const QString& size : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QString png = hicolor.filePath(size + "/apps/" + name + ".png");
        if (QFile::exists(png))
            icon.addFile(png);
    }
    return icon.isNull() ? QIcon::fromTheme(name) : icon;
}

}  // namespace

struct Application::Impl {
    Impl(int& argc, char** argv) : started(argc, argv) {}
    StartedApplication started;
};

Application::Application(int& argc, char** argv, const Program& program)
{
    openStandardStreams();  // before anything opens a file
    // Standard error may be a pipe nobody reads any more: the message box
    // and the exit status must still follow a runtime error.
    std::signal(SIGPIPE, SIG_IGN);
    installMessageFilter();
    impl_ = std::make_unique<Impl>(argc, argv);
    const QString name = QString::fromUtf8(program.name.data(), qsizetype(program.name.size()));
    // The name makes X11's WM_CLASS, the desktop file name Wayland's app id:
    // both tie the window to its menu entry.
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(QStringLiteral(FORMS_VERSION));
    QGuiApplication::setDesktopFileName(name);
    QApplication::setWindowIcon(programIcon(name));
    installTranslations();
    setRunningProgram(&program);
}

Application::~Application() { setRunningProgram(nullptr); }

int Application::run(Form& startup)
{
    makeDriveFolderWithDemo('x');
    return runForm(startup);
}

}  // namespace forms
