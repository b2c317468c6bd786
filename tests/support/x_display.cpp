/*
 * Runs a private X server, and openbox when asked, as child processes, and works it with
 * command-line tools whose printed text is parsed for the answers. start() has to come first: it
 * learns the display number that environment() then hands to each tool and program. XSession keeps
 * one such display for the whole test run and creates a QGuiApplication on it, which lets grab()
 * read the screen without starting another process.
 */
#include "x_display.h"
#include "x_held_key.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace support {

// Returns the display as ":N", or an empty string with the reason in `why` if that is not null.
// The caller owns `xvfb` and has to stop it, after a failure as well.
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
    // Runs in the child before Xvfb is loaded, and the setting survives that. Linux sends the
    // signal when the thread that started the child ends, so start it from a thread that outlives
    // the server.
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    xvfb.start();
    if (!xvfb.waitForStarted(20000))
        return fail("cannot start Xvfb: " + xvfb.errorString());
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    // The number may come in pieces, so only the newline shows that it is whole: "1" followed by
    // "2\n" is display 12. Waiting a second at a time lets the loop notice early that the server
    // has ended.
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

QString XDisplay::start(const DisplayOptions& options)
{
    options_ = options;
    if (!scratch_.isValid())
        return "no scratch folder: " + scratch_.errorString();
    for (const char* dir : {"runtime", "config"})
        QDir().mkpath(scratch_.filePath(dir));
    // The runtime folder must be open to its owner alone; Qt warns about other permissions.
    QFile::setPermissions(scratch_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString why;
    display_ = startXvfb(xvfb_, options.screen, &why);
    if (display_.isEmpty())
        return why;
    return options.windowManager ? startWindowManager() : QString();
}

QString XDisplay::startWindowManager()
{
    // environment() reads display_, so the server must already have its number here.
    windowManager_.setProcessEnvironment(environment());
    windowManager_.setStandardOutputFile(scratch_.filePath("openbox.log"));
    windowManager_.setStandardErrorFile(scratch_.filePath("openbox.log"));
    windowManager_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    windowManager_.start("openbox", {"--sm-disable"});
    if (!windowManager_.waitForStarted(20000))
        return "cannot start openbox: " + windowManager_.errorString();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        // A started openbox is not yet managing the screen. The text "window id" appears only once
        // the property names a real window, not when xprop reports it as absent.
        if (rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id") && !rootProperty("_NET_WORKAREA").isEmpty())
            return {};
        QThread::msleep(100);
    }
    return "openbox did not take the screen";
}

void XDisplay::stop()
{
    // The window manager goes first because it is a client of the X server. Processes that are not
    // running are skipped, so stop() may be called twice or after a failed start.
    for (QProcess* server : {&windowManager_, &xvfb_}) {
        if (server->state() == QProcess::NotRunning)
            continue;
        server->terminate();
        if (!server->waitForFinished(5000)) {
            server->kill();
            server->waitForFinished(5000);
        }
    }
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", scratch_.filePath("runtime"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Nobody's own settings (openbox's rc.xml, Qt's) reach the tests.
    env.insert("XDG_CONFIG_HOME", scratch_.filePath("config"));
    // Scaling inherited from the developer's desktop would change window sizes and pixels, so only
    // options_.scale decides.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        env.remove(name);
    if (options_.scale != 1)
        env.insert("QT_SCALE_FACTOR", QString::number(options_.scale));
    return env;
}

Program XDisplay::program(const QString& path, const QString& driveDir) const
{
    Program program(path, environment());
    // With no folder given, the program inherits FORMS_DRIVE_X from this process, for instance the
    // one a ScratchDrive has set.
    if (!driveDir.isEmpty())
        program.setEnv("FORMS_DRIVE_X", driveDir);
    return program;
}

ToolResult XDisplay::run(const QString& program, const QStringList& args, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert("LC_ALL", "C.UTF-8");  // xprop and xdotool escape non-ASCII names otherwise
    process.setProcessEnvironment(env);
    return runTool(process, program, args, timeoutMs);
}

QString XDisplay::newFolder(const QString& name) const
{
    const QString path = scratch_.filePath(name);
    QDir().mkpath(path);
    return path;
}

ToolResult XDisplay::keys(const QStringList& keys, int delayMs) const
{
    QStringList args{"key"};
    if (delayMs >= 0)
        args << "--delay" << QString::number(delayMs);
    args << keys;
    // Long sequences need more than the usual 20 seconds: 1000 keys at a delay of 50 ms take about
    // 50.
    return run("xdotool", args, 120000);
}

HeldKey XDisplay::holdKey(const QString& key, int ms, KeyRepeat repeat) const
{
    return holdKeyWatched(display_, key, ms, repeat);
}

ToolResult XDisplay::click(QPoint at) const
{
    return run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

QImage XDisplay::grab() const
{
    // The application's own connection serves only if it is on this same display, as XSession
    // arranges. A display of the test's own has another number and goes through the capture
    // program. Both ways end in RGB32, so callers can compare pixels alike.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && qgetenv("DISPLAY") == display_.toLocal8Bit())
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = scratch_.filePath("grab.png");
    if (run(CAPTURE_PATH, {file}).exitCode != 0)
        return {};
    QImage image(file);
    // The next grab uses the same name, so no old picture may stay behind.
    QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

void XDisplay::releaseKeys() const
{
    // Lets go of keys a test may have left down. Only the keys listed are released, so a test that
    // holds another one has to release it itself.
    run("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Up", "Down", "Return"});
}

unsigned long XDisplay::waitForWindow(const QString& titleRegex, int timeoutMs) const
{
    // With --sync the search blocks until a window matches, so `timeoutMs` is what ends it;
    // runTool then gives exit code -1 and this returns 0.
    const ToolResult r = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", titleRegex}, timeoutMs);
    if (r.exitCode != 0)
        return 0;
    // If several windows match, the first one printed is taken. No output gives 0 as well.
    return r.out.split('\n', Qt::SkipEmptyParts).value(0).trimmed().toULong();
}

bool XDisplay::visibleWindowExists(const QString& titleRegex) const
{
    const ToolResult r = run("xdotool", {"search", "--onlyvisible", "--name", titleRegex});
    return r.exitCode == 0 && !r.out.trimmed().isEmpty();
}

QStringList XDisplay::visibleWindowNames() const
{
    QStringList names;
    // The pattern "." needs at least one character, so windows without a name are left out.
    for (const QString& id : run("xdotool", {"search", "--onlyvisible", "--name", "."}).out.split('\n', Qt::SkipEmptyParts))
        names << run("xdotool", {"getwindowname", id}).out.trimmed();
    return names;
}

bool XDisplay::waitForFocus(unsigned long window, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // The condition comes last, so the focus is asked for at least once, even with a timeout of 0.
    do {
        const ToolResult r = run("xdotool", {"getwindowfocus"});
        if (r.out.trimmed().toULong() == window)
            return true;
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

QRect XDisplay::windowGeometry(unsigned long window) const
{
    const ToolResult r = run("xwininfo", {"-id", QString::number(window)});
    const auto value = [&](const QString& label) {
        // Takes the rest of the line after the label: "Width: 640" gives 640, a missing label 0.
        // The full "Absolute" labels matter because xwininfo prints relative positions too.
        const qsizetype at = r.out.indexOf(label);
        return at < 0 ? 0 : r.out.mid(at + label.size()).section('\n', 0, 0).trimmed().toInt();
    };
    if (r.exitCode != 0)
        return {};
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:"));
}

QString XDisplay::windowProperty(unsigned long window, const QString& property) const
{
    const ToolResult r = run("xprop", {"-id", QString::number(window), property});
    // xprop prints "NAME(TYPE) = value"; without " = " there is no value to return, and the result
    // is empty.
    const qsizetype at = r.out.indexOf(" = ");
    return at < 0 ? QString() : r.out.mid(at + 3).trimmed();
}

QString XDisplay::rootProperty(const QString& property) const
{
    const ToolResult r = run("xprop", {"-root", property});
    if (r.exitCode != 0)
        return {};
    // Tried first, since a value may itself contain ": ". For example "_NET_WORKAREA(CARDINAL) =
    // 0, 0, 1280, 800" gives "0, 0, 1280, 800".
    const qsizetype at = r.out.indexOf(" = ");
    if (at >= 0)
        return r.out.mid(at + 3).trimmed();
    // Window-typed properties read "NAME(WINDOW): window id # 0x...".
    const qsizetype colon = r.out.indexOf(": ");
    return colon < 0 ? QString() : r.out.mid(colon + 2).trimmed();
}

// The active window is a property that the window manager keeps, so this needs a display started
// with windowManager. waitForFocus asks the X server itself and works without one.
bool XDisplay::waitUntilActive(unsigned long window, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (run("xdotool", {"getactivewindow"}).out.trimmed().toULong() == window)
            return true;
        QThread::msleep(100);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

namespace {
XDisplay* g_display = nullptr;
}

// Only the pointer is kept, and it later becomes argv[0], so the string must outlive the
// application; a literal does.
XSession::XSession(const char* name) : name_(name) {}
XSession::~XSession() = default;

void XSession::SetUp()
{
    display_ = std::make_unique<XDisplay>();
    const QString failure = display_->start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Set only after a successful start. After a failed one gtest runs no tests, so display() is
    // not reached with a null pointer.
    g_display = display_.get();
    // The application below, and so grab(), is on this display.
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        qputenv(name, display_->environment().value(name).toLocal8Bit());

    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they cannot be
    // plain locals.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    // Must follow the qputenv calls, because the platform and the display are read from the
    // environment on construction.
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
