// Helpers for the desktop tests: a private Xvfb (optionally with a window
// manager on it), the viewers and X tools run on it, and the screen read back
// through the project's capture tool.
#pragma once

#include <QColor>
#include <QPoint>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

using Env = std::map<std::string, std::string>;

// A child process, ended (TERM, then KILL, to its whole group) when it goes
// out of scope.
class Process {
public:
    Process() = default;
    // Output and errors go to `logFile`.
    Process(const std::vector<std::string>& argv, const Env& env, const std::string& logFile);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running();
    void stop();
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> process_;
};

struct RunResult {
    int status = -1;  // exit status; -1 when it died or timed out
    std::string out;
};

// Runs a command to the end (killed after `timeoutMs`), with its output.
RunResult run(const std::vector<std::string>& argv, const Env& env, int timeoutMs = 20000);

// Polls `done` until it holds or `timeoutMs` passes; returns its last answer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// An Xvfb of its own, on the display number it picks (-displayfd).
class XServer {
public:
    explicit XServer(QSize screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    QSize screenSize() const { return screen_; }
    // The environment for programs on this server: DISPLAY, no session bus,
    // a runtime folder of their own.
    Env env() const;
    const std::string& scratch() const { return scratch_; }

    // Starts openbox and waits until it has taken the screen.
    bool startWindowManager();

    RunResult tool(const std::vector<std::string>& argv) const { return run(argv, env()); }

    // The first window whose name matches the regular expression, waiting
    // for it to be mapped; 0 when none came.
    unsigned long waitForWindow(const std::string& nameRegex, int timeoutMs = 20000) const;
    // The window's inside, in screen pixels (xwininfo).
    QRect geometry(unsigned long window) const;
    // `xprop` of one property, the text after '=' ("" when unset).
    std::string property(unsigned long window, const std::string& name) const;
    std::string rootProperty(const std::string& name) const;
    // Keys through XTEST to whatever has the focus.
    bool keys(const std::vector<std::string>& keys) const;
    // Moves the pointer to a point of the screen and clicks the left button.
    bool click(QPoint at) const;
    // The whole screen as the capture tool sees it (null on failure).
    QImage grab() const;

private:
    std::string scratch_;
    std::string display_;
    QSize screen_;
    QProcess xvfb_;
    Process windowManager_;
};

// What a program started with startViewer wrote to its output and errors.
std::string viewerLog(const XServer& x, const std::string& program);

// A viewer started on the server with a drive folder and a scale factor.
Process startViewer(const XServer& x, const std::string& program, const std::string& drive,
                    double scale = 1.0);

// Writes a 24-bit BMP of one colour, or of a left-to-right gradient.
void saveSolid(const std::string& path, QSize size, QColor colour);
void saveHorizontalGradient(const std::string& path, QSize size, QColor from, QColor to);
// Writes the grid file glimpse reads at start-up, all zeros.
void saveGrid(const std::string& driveDir);

// The bounding box of the pixels of `area` that `match` accepts.
QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match);

// Numbers out of text such as xprop's "0, 0, 1920, 1200".
std::vector<long> numbers(const std::string& text);

std::string describe(const QRect& r);

}  // namespace desktop
