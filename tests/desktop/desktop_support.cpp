/*
 * Starts viewers, a private X server and a window manager as child processes, and inspects windows
 * from outside by parsing what xdotool, xwininfo and xprop print. Process keeps a long-lived child
 * and run() waits for a short one; both go through prepare(), which gives the child the process
 * group that signalGroup() ends. An XServer comes first, since its env() carries the display and
 * folders that startWindowManager(), startViewer() and grab() hand to their children. Windows
 * appear and change in their own time, so the waits poll through waitUntil().
 */
#include "desktop_support.h"

#include "drive.h"
#include "x_display.h"

#include <QImage>

#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A process for `argv` with `env` laid over the test's environment (an empty
// value removes the variable), reading nothing, in a process group of its own
// so that stop() reaches its children too.
void prepare(QProcess& process, const std::vector<std::string>& argv, const Env& env)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value.empty())
            all.remove(q(name));
        else
            all.insert(q(name), q(value));
    }
    process.setProcessEnvironment(all);
    // at() throws std::out_of_range for an empty argv, so a command needs at least the program's
    // name.
    process.setProgram(q(argv.at(0)));
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i)
        args << q(argv[i]);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before exec and makes its group id equal its pid, which is what lets
    // signalGroup() address the group as -pid.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

// Signals the process's group, or the process when it has none yet.
void signalGroup(const QProcess& process, int signal)
{
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own group,
    // hence the check for a positive pid.
    const pid_t pid = pid_t(process.processId());
    if (pid > 0 && ::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}

// The rest of the line after the first `label`, or empty when the label is absent. Blanks stay: "
// Width: 640\n" with "Width:" finds the label at 2 and the line end at 12, so 12 - 2 - 6 = 4
// characters, " 640".
std::string valueAfter(const std::string& text, const std::string& label)
{
    const auto at = text.find(label);
    if (at == std::string::npos)
        return {};
    const auto end = text.find('\n', at);
    return text.substr(at + label.size(), end == std::string::npos ? std::string::npos
                                                                   : end - at - label.size());
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const Env& env, const std::string& logFile)
    : process_(std::make_unique<QProcess>())
{
    prepare(*process_, argv, env);
    // Both streams go to one file, so each must append or they would overwrite each other's text.
    process_->setStandardOutputFile(q(logFile), QIODevice::Append);
    process_->setStandardErrorFile(q(logFile), QIODevice::Append);
    process_->start();
    // A failed start is not reported here; the caller sees it as running() being false.
    process_->waitForStarted(20000);
}

Process::~Process()
{
    stop();
}

// The moved-from object is left with a null process_, which is why running(), pid() and stop()
// test for it.
Process::Process(Process&& other) noexcept = default;

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The old child must end, with its group, before its QProcess is replaced. Moving an
        // object onto itself must not get here, as it would stop the child it is meant to keep.
        stop();
        process_ = std::move(other.process_);
    }
    return *this;
}

bool Process::running()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return false;
    process_->waitForFinished(0);  // lets QProcess notice an exit without an event loop
    return process_->state() != QProcess::NotRunning;
}

qint64 Process::pid() const { return process_ ? process_->processId() : 0; }

void Process::stop()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    signalGroup(*process_, SIGTERM);
    if (!process_->waitForFinished(5000)) {
        signalGroup(*process_, SIGKILL);
        process_->waitForFinished(5000);
    }
}

// The status is set only when the program exits normally in time; after a failed start, a timeout
// or a crash it keeps RunResult's initial value. Output printed before a timeout is still
// returned. The timeout applies to the start and to the run separately.
RunResult run(const std::vector<std::string>& argv, const Env& env, int timeoutMs)
{
    QProcess process;
    prepare(process, argv, env);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    RunResult result;
    if (!process.waitForStarted(timeoutMs))
        return result;
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        signalGroup(process, SIGKILL);
        process.waitForFinished(5000);
    }
    result.out = process.readAllStandardOutput().toStdString();
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    return result;
}

// Tests before looking at the clock, so `done` runs at least once even with a timeout of 0, and
// once more after the last sleep. With 250 ms and a quick `done`, it is tried at about 0, 100, 200
// and 300 ms.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

XServer::XServer(QSize screen) : screen_(screen)
{
    // mkdtemp() writes the final name into this array, so it cannot be a string constant. If it
    // fails, no server is started and scratch_ and display_ stay empty.
    char pattern[] = "/tmp/desktop-test-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    scratch_ = pattern;
    fs::create_directories(scratch_ + "/runtime");
    fs::permissions(scratch_ + "/runtime", fs::perms::owner_all);
    fs::create_directories(scratch_ + "/config");

    display_ = support::startXvfb(xvfb_, screen).toStdString();
}

XServer::~XServer()
{
    // The window manager is a client of the server and logs into the scratch folder, so it goes
    // first and the folder last. Viewers from startViewer() belong to the caller and should be
    // destroyed before this object.
    windowManager_.stop();
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
    if (!scratch_.empty()) {
        // With an error code remove_all() reports failure without throwing a filesystem error out
        // of the destructor.
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

// The empty values make prepare() remove Qt's scaling variables, so the developer's own scaling
// does not change window sizes; startViewer() sets one again when asked for a scale.
Env XServer::env() const
{
    return {
        {"DISPLAY", display_},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        {"XDG_RUNTIME_DIR", scratch_ + "/runtime"},
        // Nobody's own settings (openbox's rc.xml, Qt's) reach the tests.
        {"XDG_CONFIG_HOME", scratch_ + "/config"},
        {"QT_SCALE_FACTOR", ""},
        {"QT_SCREEN_SCALE_FACTORS", ""},
        {"QT_AUTO_SCREEN_SCALE_FACTOR", ""},
    };
}

bool XServer::startWindowManager()
{
    windowManager_ = Process({"openbox", "--sm-disable"}, env(), scratch_ + "/openbox.log");
    // A started process does not yet manage windows: the check property holds a window id only
    // once a manager has announced itself.
    return waitUntil([&] {
        return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos
               && !rootProperty("_NET_WORKAREA").empty();
    });
}

unsigned long XServer::waitForWindow(const std::string& nameRegex, int timeoutMs) const
{
    unsigned long id = 0;
    waitUntil(
        [&] {
            const RunResult r = tool({"xdotool", "search", "--onlyvisible", "--name", nameRegex});
            // xdotool prints one id a line and strtoul() stops at the line break, so the first
            // match wins: "4194311\n6291463\n" gives 4194311.
            id = r.status == 0 ? std::strtoul(r.out.c_str(), nullptr, 10) : 0;
            return id != 0;
        },
        timeoutMs);
    return id;
}

QRect XServer::geometry(unsigned long window) const
{
    const RunResult r = tool({"xwininfo", "-id", std::to_string(window)});
    if (r.status != 0)
        return {};
    // atoi() skips the blanks valueAfter() leaves, and reads a missing label as 0.
    const auto value = [&](const char* label) { return std::atoi(valueAfter(r.out, label).c_str()); };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
}

// Empty when xprop fails or prints no " = ", as for a property that is not set. Text keeps xprop's
// quotes: WM_NAME(STRING) = "Form1" gives "Form1" with them.
std::string XServer::property(unsigned long window, const std::string& name) const
{
    const RunResult r = tool({"xprop", "-id", std::to_string(window), name});
    const auto eq = r.out.find(" = ");
    return r.status == 0 && eq != std::string::npos ? valueAfter(r.out, " = ") : std::string();
}

std::string XServer::rootProperty(const std::string& name) const
{
    const RunResult r = tool({"xprop", "-root", name});
    const auto eq = r.out.find(" = ");
    if (r.status != 0)
        return {};
    // " = " is tried first because a value may itself contain ": ".
    if (eq != std::string::npos)
        return valueAfter(r.out, " = ");
    // Window-typed properties read "NAME(WINDOW): window id # 0x...".
    return valueAfter(r.out, ": ");
}

// No window is named, so the keys go to whichever has the focus. True means xdotool succeeded, not
// that the viewer has handled them yet.
bool XServer::keys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return tool(argv).status == 0;
}

// `at` is in screen coordinates. --sync waits for the pointer to move, so that the click does not
// land at its old place.
bool XServer::click(QPoint at) const
{
    return tool({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()),
                 "click", "1"})
               .status
           == 0;
}

QImage XServer::grab() const
{
    const std::string file = scratch_ + "/grab.png";
    if (run({DESKTOP_CAPTURE, file}, env()).status != 0)
        return {};
    // The constructor has read the whole file when it returns, so the file can be removed at once.
    // A failed load gives a null image, as a failed capture does.
    QImage image(QString::fromStdString(file));
    std::remove(file.c_str());
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string viewerLog(const XServer& x, const std::string& program)
{
    // Must build the same path as startViewer() does. A log that is not there reads as empty.
    std::ifstream in(x.scratch() + "/" + fs::path(program).filename().string() + ".log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Process startViewer(const XServer& x, const std::string& program, const std::string& drive,
                    double scale)
{
    Env env = x.env();
    env["FORMS_DRIVE_X"] = drive;
    if (scale != 1.0)
        env["QT_SCALE_FACTOR"] = std::to_string(scale);
    // Named after the program's file alone, so two runs of one program on the same server share a
    // log. Process appends, so the old file has to go first.
    const std::string log = x.scratch() + "/" + fs::path(program).filename().string() + ".log";
    std::remove(log.c_str());  // the log of this run only
    return Process({program}, env, log);
}

void saveSolid(const std::string& path, QSize size, QColor colour)
{
    support::saveSolidBmp(QString::fromStdString(path), size, colour);
}

void saveHorizontalGradient(const std::string& path, QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGB32);
    // At least 1, so that a picture one pixel wide does not divide by zero; it gets `from`.
    const int last = std::max(1, size.width() - 1);
    for (int x = 0; x < size.width(); ++x) {
        // Adding last / 2 rounds to the nearest value. From 0 to 100 over 4 columns, last is 3 and
        // the columns are 0, 101 / 3 = 33, 201 / 3 = 67 and 100: both ends are exact.
        const auto mix = [&](int a, int b) { return (a * (last - x) + b * x + last / 2) / last; };
        const QRgb c = qRgb(mix(from.red(), to.red()), mix(from.green(), to.green()),
                            mix(from.blue(), to.blue()));
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, c);
    }
    support::writeFile(QString::fromStdString(path), support::encoded(image, "BMP"));
}

void saveGrid(const std::string& driveDir)
{
    support::writeFile(QString::fromStdString(driveDir) + "/" + support::kGridFile,
                       support::gridText(1600, "\r\n", [](int) { return QByteArray("0"); }));
}

// The smallest rectangle around the matching pixels, in the image's coordinates, not the area's; a
// null one when nothing matches. Matches at (3, 5) and (7, 6) give 5 x 2 at (3, 5).
QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    QRect box;
    // Cut to the image, as pixel() must not be asked for a point outside it.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

std::vector<long> numbers(const std::string& text)
{
    std::vector<long> out;
    // The hexadecimal form stands first, or "0x1f" would match as 0 and then 1. Base 0 below lets
    // strtol() honour the prefix: "window id # 0x400007" gives 4194311.
    static const std::regex number("(0x[0-9a-fA-F]+|[0-9]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        out.push_back(std::strtol(it->str().c_str(), nullptr, 0));
    return out;
}

// X's geometry notation: 640 by 480 at (10, 20) reads "640x480+10+20".
std::string describe(const QRect& r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

}  // namespace desktop
