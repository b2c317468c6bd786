#include "desktop_support.h"

#include <QImage>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

extern char** environ;

namespace fs = std::filesystem;

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// environ with `env` laid over it; an empty value removes the variable.
std::vector<std::string> mergedEnvironment(const Env& env)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty())
            all.erase(name);
        else
            all[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// fork + exec with stdin from /dev/null and the given output descriptors.
// `passFd`, when set, arrives in the child as descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const Env& env, int outFd, int errFd,
            int passFd = -1)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = mergedEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(vars);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // its own group, so that stop() reaches its children too
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (passFd >= 0)
            dup2(passFd, 3);  // dup2 clears close-on-exec on the copy
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);  // here too, so that no stop() can come before it
    return pid;
}

bool reap(pid_t pid, int* status, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid || r < 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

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

Process::Process(const std::vector<std::string>& argv, const Env& env, const std::string& logFile,
                 int passFd)
{
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_ = spawn(argv, env, log, log, passFd);
    close(log);
}

Process::~Process()
{
    stop();
}

Process::Process(Process&& other) noexcept : pid_(other.pid_)
{
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

bool Process::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void Process::stop()
{
    if (pid_ <= 0)
        return;
    if (kill(-pid_, SIGTERM) != 0)
        kill(pid_, SIGTERM);
    int status = 0;
    if (!reap(pid_, &status, 5000)) {
        if (kill(-pid_, SIGKILL) != 0)
            kill(pid_, SIGKILL);
        reap(pid_, &status, 5000);
    }
    pid_ = -1;
}

RunResult run(const std::vector<std::string>& argv, const Env& env, int timeoutMs)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(argv, env, out[1], devnull);
    close(out[1]);
    close(devnull);

    RunResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.out.append(buffer, std::size_t(n));
    }
    close(out[0]);
    if (timedOut)
        kill(-pid, SIGKILL);
    int status = 0;
    if (!reap(pid, &status, 5000)) {
        kill(-pid, SIGKILL);
        reap(pid, &status, 5000);
    }
    result.status = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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
    char pattern[] = "/tmp/desktop-test-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    scratch_ = pattern;
    fs::create_directories(scratch_ + "/runtime");
    fs::permissions(scratch_ + "/runtime", fs::perms::owner_all);
    fs::create_directories(scratch_ + "/config");

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    // Xvfb writes the number of the display it took to descriptor 3. Without
    // -noreset it restarts, refusing connections meanwhile, whenever the last
    // program on it ends.
    xvfb_ = Process({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp",
                     "-noreset"},
                    {}, scratch_ + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos)
        display_ = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer()
{
    windowManager_.stop();
    xvfb_.stop();
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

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
    const auto value = [&](const char* label) { return std::atoi(valueAfter(r.out, label).c_str()); };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
}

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
    if (eq != std::string::npos)
        return valueAfter(r.out, " = ");
    // Window-typed properties read "NAME(WINDOW): window id # 0x...".
    return valueAfter(r.out, ": ");
}

bool XServer::keys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return tool(argv).status == 0;
}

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
    QImage image(QString::fromStdString(file));
    std::remove(file.c_str());
    return image.convertToFormat(QImage::Format_RGB32);
}

std::string viewerLog(const XServer& x, const std::string& program)
{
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
    const std::string log = x.scratch() + "/" + fs::path(program).filename().string() + ".log";
    std::remove(log.c_str());  // the log of this run only
    return Process({program}, env, log);
}

void saveSolid(const std::string& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    fs::create_directories(fs::path(path).parent_path());
    image.save(QString::fromStdString(path), "BMP");
}

void saveHorizontalGradient(const std::string& path, QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGB32);
    const int last = std::max(1, size.width() - 1);
    for (int x = 0; x < size.width(); ++x) {
        const auto mix = [&](int a, int b) { return (a * (last - x) + b * x + last / 2) / last; };
        const QRgb c = qRgb(mix(from.red(), to.red()), mix(from.green(), to.green()),
                            mix(from.blue(), to.blue()));
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, c);
    }
    fs::create_directories(fs::path(path).parent_path());
    image.save(QString::fromStdString(path), "BMP");
}

void saveGrid(const std::string& driveDir)
{
    const fs::path dir = fs::path(driveDir) / "Игровые проекты" / "Rockpool" / "library";
    fs::create_directories(dir);
    std::ofstream out(dir / "tarn1.pic");
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 40; ++col)
            out << (col ? "," : "") << "0";
        out << "\r\n";
    }
}

QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    QRect box;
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
    static const std::regex number("(0x[0-9a-fA-F]+|[0-9]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        out.push_back(std::strtol(it->str().c_str(), nullptr, 0));
    return out;
}

std::string describe(const QRect& r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

}  // namespace desktop
