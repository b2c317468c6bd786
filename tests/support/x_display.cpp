#include "x_display.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace support {

QString startXvfb(QProcess& xvfb, QSize screen, QString* why)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    // Xvfb writes the display number it picked to fd 1 once it accepts
    // clients. Without -noreset it restarts, refusing connections meanwhile,
    // whenever the last program on it ends.
    xvfb.setProgram("Xvfb");
    xvfb.setArguments({"-displayfd", "1", "-screen", "0",
                       QString("%1x%2x24").arg(screen.width()).arg(screen.height()), "-nolisten", "tcp",
                       "-noreset"});
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    xvfb.start();
    if (!xvfb.waitForStarted(20000))
        return fail("cannot start Xvfb: " + xvfb.errorString());
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.contains('\n') && timer.elapsed() < 20000) {
        if (xvfb.waitForReadyRead(1000))
            line += xvfb.readAllStandardOutput();
        else if (xvfb.state() == QProcess::NotRunning)
            break;
    }
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (!ok)
        return fail("Xvfb gave no display number: '" + QString::fromLatin1(line) + "'");
    return ":" + QString::number(number);
}

XDisplay::XDisplay() = default;

XDisplay::~XDisplay() { stop(); }

QString XDisplay::start(QSize screen)
{
    if (!runtime_.isValid())
        return "no runtime folder: " + runtime_.errorString();
    QString why;
    display_ = startXvfb(xvfb_, screen, &why);
    if (display_.isEmpty())
        return why;
    qputenv("DISPLAY", display_.toLocal8Bit());
    return {};
}

void XDisplay::stop()
{
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return env;
}

Program XDisplay::program(const QString& path, const QString& driveDir) const
{
    Program program(path, environment());
    if (!driveDir.isEmpty())
        program.setEnv("FORMS_DRIVE_X", driveDir);
    return program;
}

ToolResult XDisplay::keys(const QStringList& keys, int delayMs) const
{
    QStringList args{"key"};
    if (delayMs >= 0)
        args << "--delay" << QString::number(delayMs);
    args << keys;
    return runTool("xdotool", args, 120000);
}

ToolResult XDisplay::click(QPoint at) const
{
    return runTool("xdotool",
                   {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

QImage XDisplay::grab() const
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void XDisplay::releaseKeys() const
{
    runTool("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Up", "Down", "Return"});
}

unsigned long XDisplay::waitForWindow(const QString& titleRegex, int timeoutMs) const
{
    const ToolResult r = runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", titleRegex}, timeoutMs);
    if (r.exitCode != 0)
        return 0;
    return r.out.split('\n', Qt::SkipEmptyParts).value(0).trimmed().toULong();
}

bool XDisplay::visibleWindowExists(const QString& titleRegex) const
{
    const ToolResult r = runTool("xdotool", {"search", "--onlyvisible", "--name", titleRegex});
    return r.exitCode == 0 && !r.out.trimmed().isEmpty();
}

QStringList XDisplay::visibleWindowNames() const
{
    QStringList names;
    for (const QString& id : runTool("xdotool", {"search", "--onlyvisible", "--name", "."}).out.split('\n', Qt::SkipEmptyParts))
        names << runTool("xdotool", {"getwindowname", id}).out.trimmed();
    return names;
}

bool XDisplay::waitForFocus(unsigned long window, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        const ToolResult r = runTool("xdotool", {"getwindowfocus"});
        if (r.out.trimmed().toULong() == window)
            return true;
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

QRect XDisplay::windowGeometry(unsigned long window) const
{
    const ToolResult r = runTool("xdotool", {"getwindowgeometry", "--shell", QString::number(window)});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section('=', 0, 0);
        const int value = line.section('=', 1).toInt();
        if (key == "X") x = value;
        else if (key == "Y") y = value;
        else if (key == "WIDTH") w = value;
        else if (key == "HEIGHT") h = value;
    }
    return QRect(x, y, w, h);
}

QString XDisplay::windowProperty(unsigned long window, const QString& property) const
{
    const ToolResult r = runTool("xprop", {"-id", QString::number(window), property});
    const qsizetype at = r.out.indexOf(" = ");
    return at < 0 ? QString() : r.out.mid(at + 3).trimmed();
}

namespace {
XDisplay* g_display = nullptr;
}

XSession::XSession(const char* name) : name_(name) {}
XSession::~XSession() = default;

void XSession::SetUp()
{
    display_ = std::make_unique<XDisplay>();
    const QString failure = display_->start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    g_display = display_.get();
    for (const char* name : {"QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        qputenv(name, display_->environment().value(name).toLocal8Bit());

    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
}

void XSession::TearDown()
{
    // The application's X connection must close before its server goes.
    app_.reset();
    g_display = nullptr;
    display_.reset();
}

XDisplay& XSession::display() { return *g_display; }

}  // namespace support
