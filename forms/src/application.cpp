#include "forms/application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include "dispatch.h"
#include "first_start.h"
#include "forms/drive.h"
#include "installed.h"
#include "program_files.h"
#include "translation.h"

namespace forms {

namespace {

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
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

Application::Application(int& argc, char** argv, const Program& program)
    : impl_(std::make_unique<Impl>(argc, argv))
{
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
    if (ensureDriveFolder('x'))
        fillNewDriveFolder('x');
    return runForm(startup);
}

}  // namespace forms
