#include "forms/application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>

#include "core/installed.h"
#include "core/program_state.h"
#include "core/room_for_the_box.h"
#include "core/second_core.h"
#include "desktop/window_system.h"
#include "files/program_end.h"
#include "files/translator.h"
#include "forms/drive.h"
#include "pictures/messages.h"
#include "platform/first_start.h"
#include "platform/process_limits.h"
#include "window/dispatch.h"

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

// The program's installed hicolor PNGs, every size there is, read as PNG
// by name: finding the format by asking every image plugin would load them
// all, and their libraries, at start-up. Other packages' programs fill
// hicolor with sizes we install no icon in: those are skipped, as a reader
// given a file it cannot open complains on standard error.
QList<QImage> readIconImages(const QString& name)
{
    QList<QImage> images;
    const QDir hicolor(QString::fromStdString(installedIcons().string()));
    for (const QString& size : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        QFile file(hicolor.filePath(size + "/apps/" + name + ".png"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QImageReader reader(&file, "png");
        reader.setAutoDetectImageFormat(false);
        if (QImage image = reader.read(); !image.isNull())
            images << image;
    }
    return images;
}

// The program's icon is not needed for the first frame: it is read on the
// second core once a window first shows (so it never competes with the
// start-up) and handed to the windows when ready (the icon theme's when
// none is installed beside the program).
class ProgramIcon : public QObject {
public:
    explicit ProgramIcon(const QString& name) : name_(name) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !reading_.valid()) {
            qApp->removeEventFilter(this);
            reading_ = startOnSecondCore([name = name_] {
                QList<QImage> images = readIconImages(name);
                QMetaObject::invokeMethod(
                    qApp,
                    [images, name] {
                        QIcon icon;
                        for (const QImage& image : images)
                            icon.addPixmap(QPixmap::fromImage(image));
                        QApplication::setWindowIcon(icon.isNull() ? QIcon::fromTheme(name) : icon);
                    },
                    Qt::QueuedConnection);
            });
            // Without a thread of its own the reading waits for the event loop.
            if (reading_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
                QTimer::singleShot(0, this, [this] { reading_.get(); });
        }
        return false;
    }

private:
    QString name_;
    // Destroyed before the application, waiting for the reading thread: it
    // never posts to an application that is gone.
    std::future<void> reading_;
};

}  // namespace

struct Application::Impl {
    Impl(int& argc, char** argv) : started(argc, argv) {}
    // First made, last gone: the program's state outlives Qt's application.
    OwnedProgramState state;
    StartedApplication started;
    std::unique_ptr<ProgramIcon> icon;
    int status = 1;  // until run() says otherwise
};

Application::Application(int& argc, char** argv, const Program& program)
{
    openStandardStreams();  // before anything opens a file
    // A file size limit ends a process that writes past it with SIGXFSZ,
    // and standard error may be a file at that limit: every write then
    // fails with EFBIG instead (the runtime checks each of its own), and a
    // runtime error still shows its box and ends with status 1.
    std::signal(SIGXFSZ, SIG_IGN);
    requireProcessLimits(programName(argv));
    holdRoomForTheBox();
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
    impl_->icon = std::make_unique<ProgramIcon>(name);
    installTranslations();
    impl_->state.state.program = &program;
}

Application::~Application()
{
    // Where Qt's teardown can hang, the program ends here, with its
    // windows gone and its status, and leaves the rest to the system.
    if (teardownCanHang())
        endWithoutTeardown(impl_->status);
}

int Application::run(Form& startup)
{
    // A failure to make the drive's folder ends the program as any runtime
    // error does; runForm then shows nothing.
    dispatch([] { makeDriveFolderWithDemo('x'); });
    impl_->status = runForm(startup);
    return impl_->status;
}

}  // namespace forms
