// One harness for the tests that run the real programs on a real display.
//
// How to start a program on a display, press a key, click and read the screen:
//
//   // main(): ::testing::AddGlobalTestEnvironment(new support::XSession("my_tests"));
//   support::XDisplay& x = support::XSession::display();  // Xvfb, see x_display.h
//   // or a display of the test's own: XDisplay x; x.start({.screen = ..., .windowManager = true});
//   support::Program viewer = x.program(VANTAGE_PATH, driveFolder);
//   ASSERT_TRUE(viewer.start());
//   const unsigned long window = x.waitForWindow("^Form1$");
//   x.pressKeys({"Up", "shift+Down"});            // key names as xkb spells them
//   x.pressAndClick({"Up", "click:20,30"}, x.windowGeometry(window).topLeft());
//   const QImage screen = x.grab();               // or x.waitForScreen(mismatch)
//   viewer.waitForExit(); viewer.exitCode(); viewer.standardError();
//
// Pictures and grid files for the program's drive are written by drive.h.
// Every backend is a Display: keys, clicks and the screen; what windows are
// and where they lie is the backend's own (X window ids, the compositor's
// tree). The Wayland backend is wayland::Session (tests/wayland/session.h).
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <cstdint>
#include <vector>

namespace support {

// A finished command-line tool.
struct ToolResult {
    int exitCode = -1;  // -1 when it crashed, could not start or timed out
    QString out;
    QString err;
};

// Runs a prepared `process` (environment, child set-up) to its end.
ToolResult runTool(QProcess& process, const QString& program, const QStringList& args, int timeoutMs = 20000);
// A tool of the test's own environment, in a UTF-8 locale (xprop and xdotool
// escape non-ASCII names otherwise).
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 20000);

// Polls `done` until it holds or `timeoutMs` passes; returns its last answer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The same key `n` times, for building key sequences.
QStringList repeated(const QString& key, int n);

// How a display server is set up, whichever it is.
struct DisplayOptions {
    QSize screen{1280, 800};  // in device pixels
    // Device pixels per logical pixel: an X11 program is started with it as
    // QT_SCALE_FACTOR, a Wayland output has it.
    double scale = 1;
    // X11: openbox manages the windows (frames, focus, maximizing); a
    // Wayland compositor always does.
    bool windowManager = false;
};

// How a held key repeats: the first repeat after `delayMs`, then
// `perSecond` repeats a second.
struct KeyRepeat {
    int delayMs = 250;
    int perSecond = 30;
};

// What holding a key down showed. An X server repeats the key itself, and
// its timestamps tell when each press reached the window and when each
// drawing in the window reached the screen; on Wayland the program repeats
// the key itself, unseen by the display.
struct HeldKey {
    QString failure;            // empty when the key was held and let go
    bool watched = false;       // whether `presses` and `frames` were seen
    std::vector<long> presses;  // the display's milliseconds, in order
    std::vector<long> frames;   // the same clock, in order
    // From each of the first `firstPresses` presses to the first drawing
    // after it, in order. A press that the next one overtook before any
    // drawing is left out (its frame was replaced before it could show); a
    // press that got no drawing at all ends the list with -1.
    std::vector<long> delays(std::size_t firstPresses = SIZE_MAX) const;
    // The longest of those; -1 when a press got no drawing at all.
    long worstDelay(std::size_t firstPresses) const;
};

// Keys, clicks and the screen of one display server.
class Display {
public:
    virtual ~Display() = default;

    // Keys as xkb names, each optionally with modifiers ("shift+Up"); a
    // negative delay keeps the tool's own pace.
    virtual ToolResult keys(const QStringList& keys, int delayMs) const = 0;
    // `key` held down for `ms` and let go, as a finger does, with the
    // display's autorepeat set to `repeat` (and set back afterwards).
    virtual HeldKey holdKey(const QString& key, int ms, KeyRepeat repeat) const = 0;
    // A left click at `at`, in (logical) pixels of the screen.
    virtual ToolResult click(QPoint at) const = 0;
    // The whole screen, one pixel per device pixel (null on failure).
    virtual QImage grab() const = 0;

    // keys(), failing the test when the tool failed.
    void pressKeys(const QStringList& keys, int delayMs = -1) const;
    // Keys and clicks in turn: "click:X,Y" clicks the left button at X, Y
    // from `origin` (a window's inside), anything else is a key.
    void pressAndClick(const QStringList& steps, QPoint origin, int delayMs = -1) const;
    // Grabs until `mismatch` finds nothing wrong (returns empty) or the
    // timeout passes; returns the last complaint, and saves that screen.
    QString waitForScreen(const std::function<QString(const QImage&)>& mismatch, int timeoutMs = 10000) const;
};

// The program under test. Killed when it goes out of scope if it is still
// running; it dies with the test run too.
class Program {
public:
    Program(const QString& path, const QProcessEnvironment& env);
    ~Program();
    Program(Program&&) noexcept;
    Program& operator=(Program&&) noexcept;

    // For what must be set before start(): arguments, a child set-up.
    QProcess& process() { return *process_; }
    void setEnv(const QString& name, const QString& value);
    void removeEnv(const QString& name);

    // False when it could not start; errorString() says why.
    bool start();
    QString errorString() const { return process_->errorString(); }
    bool running();
    // True when it ended within the timeout; then exitCode() holds its status.
    bool waitForExit(int timeoutMs = 20000);
    int exitCode() const;  // -1 when it crashed or was killed
    // All it wrote to standard error, and to standard output, so far.
    QString standardError();
    QString standardOutput();
    // The line of standard error that mentions `needle` (Qt may add others).
    QString errorLineWith(const QString& needle);
    void kill();

private:
    std::unique_ptr<QProcess> process_;
    QString stderr_;
    QString stdout_;
};

}  // namespace support
