#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace e2e {

namespace {

QString g_runtimeDir;

// Children die with the test run, even when it crashes half-way.
void dieWithParent(QProcess& process, int signal)
{
    process.setChildProcessModifier([signal] { ::prctl(PR_SET_PDEATHSIG, signal); });
}

// xprop prints non-ASCII names as escapes unless the locale is UTF-8.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

}  // namespace

XSession::XSession() = default;
XSession::~XSession() = default;

void XSession::SetUp()
{
    // Xvfb writes the display number it picked to fd 1 once it accepts clients.
    xvfb_.setProgram("Xvfb");
    xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    xvfb_.setStandardErrorFile(QProcess::nullDevice());
    dieWithParent(xvfb_, SIGTERM);
    xvfb_.start();
    ASSERT_TRUE(xvfb_.waitForStarted(20000)) << "cannot start Xvfb: " << xvfb_.errorString().toStdString();

    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.contains('\n') && timer.elapsed() < 20000) {
        if (xvfb_.waitForReadyRead(1000))
            line += xvfb_.readAllStandardOutput();
        else if (xvfb_.state() == QProcess::NotRunning)
            break;
    }
    bool ok = false;
    const int display = line.trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << "Xvfb gave no display number: '" << line.toStdString() << "'";

    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    runtime_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(runtime_->isValid());
    g_runtimeDir = runtime_->path();
    qputenv("XDG_RUNTIME_DIR", g_runtimeDir.toLocal8Bit());

    static int argc = 1;
    static char name[] = "e2e_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
}

void XSession::TearDown()
{
    // The application's X connection must close before its server goes.
    app_.reset();
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
    runtime_.reset();
}

QString XSession::runtimeDir() { return g_runtimeDir; }

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(program, args);
    ToolResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.err = program + ": " + process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = program + ": timed out";
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

void pressKeys(const QStringList& keys, int delayMs)
{
    QStringList args{"key"};
    if (delayMs >= 0)
        args << "--delay" << QString::number(delayMs);
    args << keys;
    const ToolResult r = runTool("xdotool", args, 120000);
    ASSERT_EQ(r.exitCode, 0) << "xdotool key failed: " << r.err.toStdString();
}

void pressAndClick(const QStringList& steps, QPoint origin, int delayMs)
{
    QStringList keys;
    const auto flush = [&] {
        if (!keys.isEmpty())
            pressKeys(keys, delayMs);
        keys.clear();
    };
    for (const QString& step : steps) {
        if (!step.startsWith("click:")) {
            keys << step;
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(flush());
        const QStringList xy = step.mid(6).split(',');
        ASSERT_EQ(xy.size(), 2) << step.toStdString();
        const QPoint at = origin + QPoint(xy[0].toInt(), xy[1].toInt());
        const ToolResult r = runTool("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                                 QString::number(at.y()), "click", "1"});
        ASSERT_EQ(r.exitCode, 0) << "xdotool click failed: " << r.err.toStdString();
    }
    flush();
}

QStringList repeated(const QString& key, int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << key;
    return keys;
}

unsigned long waitForWindow(const QString& titleRegex, int timeoutMs)
{
    const ToolResult r = runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", titleRegex}, timeoutMs);
    if (r.exitCode != 0)
        return 0;
    return r.out.split('\n', Qt::SkipEmptyParts).value(0).trimmed().toULong();
}

bool visibleWindowExists(const QString& titleRegex)
{
    const ToolResult r = runTool("xdotool", {"search", "--onlyvisible", "--name", titleRegex});
    return r.exitCode == 0 && !r.out.trimmed().isEmpty();
}

bool waitForFocus(unsigned long window, int timeoutMs)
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

QRect windowGeometry(unsigned long window)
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

QString windowProperty(unsigned long window, const QString& property)
{
    const ToolResult r = runTool("xprop", {"-id", QString::number(window), property});
    const qsizetype at = r.out.indexOf(" = ");
    return at < 0 ? QString() : r.out.mid(at + 3).trimmed();
}

Program::Program(const QString& path, const QString& driveDir)
{
    process_.setProgram(path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FORMS_DRIVE_X", driveDir);
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", XSession::runtimeDir());
    process_.setProcessEnvironment(env);
    dieWithParent(process_, SIGKILL);
}

Program::~Program()
{
    // A failed test may leave a modifier or arrow held for the next one.
    runTool("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Up", "Down", "Return"});
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void Program::start()
{
    process_.start();
    ASSERT_TRUE(process_.waitForStarted(20000))
        << "cannot start " << process_.program().toStdString() << ": " << process_.errorString().toStdString();
}

bool Program::running()
{
    if (process_.state() == QProcess::NotRunning)
        return false;
    process_.waitForFinished(0);  // lets QProcess notice an exit without an event loop
    return process_.state() != QProcess::NotRunning;
}

bool Program::waitForExit(int timeoutMs)
{
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

int Program::exitCode() const
{
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString Program::standardError()
{
    stderr_ += QString::fromUtf8(process_.readAllStandardError());
    return stderr_;
}

QString Program::errorLineWith(const QString& needle)
{
    for (const QString& line : standardError().split('\n'))
        if (line.contains(needle))
            return line;
    return {};
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QString waitForScreen(const std::function<QString(const QImage&)>& mismatch, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QImage screen = grabScreen();
        const QString complaint = mismatch(screen);
        if (complaint.isEmpty())
            return complaint;
        if (timer.elapsed() > timeoutMs) {
            // Keep what was on the screen for whoever reads the failure.
            const QString shot = QDir::temp().filePath("e2e_tests-mismatch.png");
            screen.save(shot);
            return complaint + " (screen saved to " + shot + ")";
        }
        QThread::msleep(30);
    }
}

}  // namespace e2e
