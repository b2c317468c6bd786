/*
 * Runs a private headless sway in a scratch folder and starts tools and programs under test as its
 * clients. The constructor brings the compositor up or leaves the reason in failure_, which a test
 * has to check before it uses the rest. start() finds the names of the Wayland and IPC sockets,
 * and environment() hands them to the processes that prepare() sets up. Tools go through run():
 * swaymsg lists windows and sets the key repeat, wtype types, the click tool points and grim takes
 * the picture. When the tests run as root, these processes drop to nobody, so folder permissions
 * decide what they can reach.
 */
#include "session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace wayland {

namespace {

// Who runs the compositor and the programs: nobody when we are root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
bool asNobody() { return ::geteuid() == 0; }

// Drops to the session's user and dies with the test run. A change of user
// clears the death signal and makes the process undumpable, which would keep
// LeakSanitizer from inspecting a sanitized program's own threads: both are
// set again after it.
void runAsSessionUser(QProcess& process, int deathSignal)
{
    const bool drop = asNobody();
    // Runs in the child between fork and exec, where only plain system calls are in order. Groups
    // go before the user, since after setuid() the process may no longer change them. A failed
    // drop exits with 127 rather than going on as root.
    process.setChildProcessModifier([drop, deathSignal] {
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(127);
        ::prctl(PR_SET_DUMPABLE, 1);
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
    });
}

// Does nothing unless the tests run as root, as the folder then already belongs to the right user.
// A failure is only a warning here; it shows later, when sway cannot use the folder.
void ownBySessionUser(const QString& path)
{
    if (asNobody() && ::chown(QFile::encodeName(path).constData(), kNobody, kNogroup) != 0)
        qWarning("cannot hand %s to the session's user", qPrintable(path));
}

// Walks sway's tree depth first, parents before children. Nodes with a pid are windows; outputs,
// workspaces and plain containers have none, read as 0, and are just passed through.
void collectWindows(const QJsonObject& node, std::vector<Window>& out)
{
    if (node.value("pid").toInteger() > 0) {
        const QJsonObject r = node.value("rect").toObject();
        const QJsonObject w = node.value("window_rect").toObject();
        Window window;
        window.title = node.value("name").toString();
        window.appId = node.value("app_id").toString();
        window.shell = node.value("shell").toString();
        // `rect` is in layout coordinates and `window_rect` is relative to it, so the sum is the
        // window's inside: a rect at x 100 with a window_rect at x 2 gives 102.
        window.rect = QRect(r.value("x").toInt() + w.value("x").toInt(), r.value("y").toInt() + w.value("y").toInt(),
                            w.value("width").toInt(), w.value("height").toInt());
        window.focused = node.value("focused").toBool();
        window.floating = node.value("type").toString() == "floating_con";
        window.pid = node.value("pid").toInteger();
        out.push_back(window);
    }
    // sway lists floating windows apart from tiled ones, so both arrays are needed to find every
    // window.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(children).toArray())
            collectWindows(child.toObject(), out);
}

// "shift+Up" as wtype's arguments. A modifier is pressed as a key of its own,
// as on a real keyboard, and held as a modifier around the key.
QStringList wtypeArgs(const QString& key)
{
    // "shift+Down" becomes -P Shift_L -M shift -k Down -m shift -p Shift_L. A modifier missing
    // from this table is pressed under its own name.
    static const QHash<QString, QString> modifierKeys = {
        {"shift", "Shift_L"}, {"ctrl", "Control_L"}, {"alt", "Alt_L"}};
    QStringList parts = key.split('+');
    const QString name = parts.takeLast();
    QStringList args;
    for (const QString& modifier : parts)
        args << "-P" << modifierKeys.value(modifier, modifier) << "-M" << modifier;
    args << "-k" << name;
    for (const QString& modifier : parts)
        args << "-m" << modifier << "-p" << modifierKeys.value(modifier, modifier);
    return args;
}

// Where the scratch folder goes: the usual temporary folder, unless the
// session's user could not enter it (a TMPDIR under root's home).
QString scratchTemplate()
{
    const QString name = "/wayland-session-XXXXXX";
    // Checks each folder from the temporary one up to just below the root for the execute bit for
    // others. With TMPDIR=/root/tmp and /root at mode 0700, the scratch folder goes under /tmp.
    for (QFileInfo dir(QDir::tempPath()); !dir.isRoot(); dir = QFileInfo(dir.absolutePath()))
        if (!(dir.permissions() & QFile::ExeOther))
            return "/tmp" + name;
    return QDir::tempPath() + name;
}

}  // namespace

Session::Session() : Session(Options{}) {}

Session::Session(const Options& options) : options_(options), scratch_(scratchTemplate())
{
    start();
}

// Asks sway to end, and kills it if it is still there after 5 seconds. This body runs before
// scratch_ is destroyed, so the folder goes after the compositor that uses it.
Session::~Session()
{
    if (sway_.state() != QProcess::NotRunning) {
        sway_.terminate();
        if (!sway_.waitForFinished(5000)) {
            sway_.kill();
            sway_.waitForFinished(5000);
        }
    }
}

void Session::start()
{
    if (!scratch_.isValid()) {
        failure_ = "no scratch folder: " + scratch_.errorString();
        return;
    }
    // The session's user reads its configuration, drives and copies here.
    QFile::setPermissions(scratch_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                               | QFile::ExeOther);
    runtimeDir_ = scratch_.filePath("runtime");
    home_ = scratch_.filePath("home");
    // These two are written by sway and its clients, so they are handed to the session's user, and
    // closed to others as a runtime folder has to be.
    for (const QString& dir : {runtimeDir_, home_}) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ownBySessionUser(dir);
    }

    const QString configPath = scratch_.filePath("sway.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        failure_ = "cannot write " + configPath;
        return;
    }
    QStringList lines = {
        QString("output HEADLESS-1 resolution %1x%2 position 0 0 scale %3")
            .arg(options_.screen.width())
            .arg(options_.screen.height())
            .arg(options_.scale),
        // Window insides line up with the output: no borders, no title bars.
        "default_border none",
        "default_floating_border none",
        "xwayland disable",
        "focus_follows_mouse no",
    };
    // The test's own lines come last, so they can override the defaults above.
    lines += options_.config;
    config.write(lines.join('\n').toUtf8() + '\n');
    config.close();

    // Built from nothing rather than from the test's environment, so that no outer display or sway
    // setting gets in. The headless backend and the pixman renderer need neither a screen nor a
    // GPU.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", home_);
    env.insert("XDG_RUNTIME_DIR", runtimeDir_);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_RENDERER", "pixman");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    sway_.setProcessEnvironment(env);
    sway_.setProgram("sway");
    sway_.setArguments({"-c", configPath});
    sway_.setStandardOutputFile(scratch_.filePath("sway.log"));
    sway_.setStandardErrorFile(scratch_.filePath("sway.log"));
    runAsSessionUser(sway_, SIGTERM);
    sway_.start();
    if (!sway_.waitForStarted(20000)) {
        failure_ = "cannot start sway: " + sway_.errorString();
        return;
    }

    // sway names its sockets itself; it is ready once it answers on IPC.
    QElapsedTimer timer;
    timer.start();
    // Ends early if sway exits, so a bad configuration does not cost the full 20 seconds.
    while (timer.elapsed() < 20000 && sway_.state() == QProcess::Running) {
        const QDir runtime(runtimeDir_);
        // Sockets are listed under QDir::System; the pattern keeps out names such as
        // wayland-1.lock.
        const QStringList displays = runtime.entryList({"wayland-*"}, QDir::System).filter(QRegularExpression("^wayland-\\d+$"));
        const QStringList sockets = runtime.entryList({"sway-ipc.*.sock"}, QDir::System);
        if (!displays.isEmpty() && !sockets.isEmpty()) {
            display_ = displays.first();
            swaySocket_ = runtime.filePath(sockets.first());
            // run() takes both names from environment(), so display_ and swaySocket_ must be set
            // before this call.
            if (run("swaymsg", {"-t", "get_outputs"}).exitCode == 0)
                return;
        }
        QThread::msleep(50);
    }
    QFile log(scratch_.filePath("sway.log"));
    log.open(QIODevice::ReadOnly);
    failure_ = "sway did not come up: " + QString::fromUtf8(log.readAll().right(2000));
}

QProcessEnvironment Session::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Variables that could send a program to the X11 display outside, or change its scale, and so
    // spoil the sizes and pixels the tests compare.
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
        env.remove(name);
    env.insert("WAYLAND_DISPLAY", display_);
    env.insert("XDG_RUNTIME_DIR", runtimeDir_);
    env.insert("SWAYSOCK", swaySocket_);
    env.insert("HOME", home_);
    env.insert("XDG_CONFIG_HOME", home_ + "/.config");
    env.insert("XDG_CACHE_HOME", home_ + "/.cache");
    env.insert("XDG_DATA_HOME", home_ + "/.local/share");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

// Clients get SIGKILL when the test run dies, where sway gets SIGTERM and can still shut down in
// order.
void Session::prepare(QProcess& process) const
{
    process.setProcessEnvironment(environment());
    runAsSessionUser(process, SIGKILL);
}

// The folder stays with the user running the tests, and others may read and enter it but not
// write. A name used before gives the same folder again.
QString Session::newFolder(const QString& name) const
{
    const QString path = scratch_.filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

QString Session::reachable(const QString& program) const
{
    // The check runs as the session's user, so it covers each folder on the way as well as the
    // file. A build under root's home fails it and is copied into the scratch folder, once per
    // file name.
    if (run("test", {"-x", program}).exitCode == 0)
        return program;
    const QString copy = QDir(newFolder("bin")).filePath(QFileInfo(program).fileName());
    if (!QFile::exists(copy))
        QFile::copy(program, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return copy;
}

ToolResult Session::run(const QString& program, const QStringList& args, int timeoutMs) const
{
    return run(program, args, timeoutMs, environment());
}

ToolResult Session::run(const QString& program, const QStringList& args, int timeoutMs,
                        const QProcessEnvironment& env) const
{
    QProcess process;
    prepare(process);
    // Replaces the environment prepare() has just set; click() uses this to add variables of its
    // own.
    process.setProcessEnvironment(env);
    return support::runTool(process, program, args, timeoutMs);
}

// A failed swaymsg gives an empty list, the same as no windows; the waiting methods then simply
// ask again.
std::vector<Window> Session::windows() const
{
    std::vector<Window> found;
    const ToolResult tree = run("swaymsg", {"-r", "-t", "get_tree"});
    if (tree.exitCode == 0)
        collectWindows(QJsonDocument::fromJson(tree.out.toUtf8()).object(), found);
    return found;
}

std::optional<Window> Session::waitForWindow(const std::function<bool(const Window&)>& match, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Looks at least once, even with a timeout of 0. The time is checked between looks, so a slow
    // swaymsg can carry the wait past timeoutMs.
    do {
        for (const Window& window : windows())
            if (match(window))
                return window;
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return std::nullopt;
}

bool Session::waitForFocus(const QString& title, int timeoutMs) const
{
    // Title and focus are tested on the same window of one snapshot, so a focused window with
    // another title does not count.
    return waitForWindow([&](const Window& w) { return w.title == title && w.focused; }, timeoutMs).has_value();
}

ToolResult Session::keys(const QStringList& keys, int delayMs) const
{
    // Each run makes a new virtual keyboard, and keys sent before the client
    // has its keymap are lost: wait a moment, then send them all in one run.
    QStringList args{"-s", "600"};
    for (const QString& key : keys) {
        args += wtypeArgs(key);
        // The pause follows each key, the last one included; with 0 or less the keys go out back
        // to back.
        if (delayMs > 0)
            args << "-s" << QString::number(delayMs);
    }
    return run("wtype", args, 120000);
}

support::HeldKey Session::holdKey(const QString& key, int ms, support::KeyRepeat repeat) const
{
    // The compositor only tells the program the rate; the program repeats
    // the key itself, so nothing here sees the presses.
    support::HeldKey held;
    // Sends the rate only if the delay was accepted, and returns the result of the last command
    // run, so a failure of either reaches the caller.
    const auto setRepeat = [&](int delayMs, int perSecond) {
        ToolResult r = run("swaymsg", {"input", "type:keyboard", "repeat_delay", QString::number(delayMs)});
        if (r.exitCode == 0)
            r = run("swaymsg", {"input", "type:keyboard", "repeat_rate", QString::number(perSecond)});
        return r;
    };
    if (const ToolResult set = setRepeat(repeat.delayMs, repeat.perSecond); set.exitCode != 0) {
        held.failure = "swaymsg: " + set.err + set.out;
        return held;
    }
    // The wait before it as keys() keeps, for the new keyboard's keymap.
    const ToolResult r = run("wtype", {"-s", "600", "-P", key, "-s", QString::number(ms), "-p", key}, 120000);
    if (r.exitCode != 0)
        held.failure = "wtype: " + r.err;
    // Also done after a failed wtype, as the setting belongs to the compositor and would carry
    // over to later keys.
    setRepeat(600, 25);  // sway's own
    return held;
}

ToolResult Session::click(QPoint at) const
{
    const QStringList args{QString::number(at.x()), QString::number(at.y())};
    QProcessEnvironment env = environment();
    // The click tool wants logical pixels: a screen 2560 wide at scale 2 gives 1280.
    env.insert("WL_CLICK_WIDTH", QString::number(int(options_.screen.width() / options_.scale)));
    env.insert("WL_CLICK_HEIGHT", QString::number(int(options_.screen.height() / options_.scale)));
    return run(reachable(WL_CLICK_PATH), args, 20000, env);
}

QImage Session::grab() const
{
    // grim runs as the session's user, who can write in the runtime folder but not in the scratch
    // folder around it. When grim fails, the caller gets a null image.
    const QString file = runtimeDir_ + "/grab.ppm";
    if (run("grim", {"-t", "ppm", file}).exitCode != 0)
        return {};
    QImage image(file);
    QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

support::Program Session::program(const QString& path, const QString& driveDir) const
{
    support::Program program(reachable(path), environment());
    // prepare() sets the whole environment of the process, so the drive variable has to be added
    // after it.
    prepare(program.process());
    program.setEnv("FORMS_DRIVE_X", driveDir);
    return program;
}

}  // namespace wayland
