// Helpers for the real-window tests: a private X server for the whole run,
// the program under test, xdotool/xprop calls and reading the screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "scene.h"

class QGuiApplication;

namespace e2e {

// Starts Xvfb once for all tests and a QGuiApplication on it, so that the
// tests read the real screen; both go away in TearDown, even after failures.
class XSession : public ::testing::Environment {
public:
    XSession();
    ~XSession() override;
    void SetUp() override;
    void TearDown() override;

    // Where the programs may keep their runtime files (keeps Qt quiet).
    static QString runtimeDir();

private:
    QProcess xvfb_;
    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<QGuiApplication> app_;
};

// A finished command-line tool.
struct ToolResult {
    int exitCode = -1;  // -1 when it crashed or had to be killed
    QString out;
    QString err;
};

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 20000);

// `xdotool key [--delay ms] keys...`; a negative delay keeps xdotool's own.
void pressKeys(const QStringList& keys, int delayMs = -1);
// The same key `n` times, for building key sequences.
QStringList repeated(const QString& key, int n);
// Runs a sequence of keys and clicks: "click:X,Y" moves the pointer to X, Y
// (relative to `origin`, the window's client area) and clicks the left
// button, as a person does; anything else is a key for xdotool.
void pressAndClick(const QStringList& steps, QPoint origin, int delayMs = -1);

// The first visible window whose name matches `titleRegex`, waiting for it
// up to `timeoutMs`; 0 when none appeared.
unsigned long waitForWindow(const QString& titleRegex, int timeoutMs = 20000);
// Whether a visible window whose name matches `titleRegex` exists right now.
bool visibleWindowExists(const QString& titleRegex);
// Waits until the window holds the keyboard focus, so keys are not lost.
bool waitForFocus(unsigned long window, int timeoutMs = 10000);
// The window's client area in screen coordinates.
QRect windowGeometry(unsigned long window);
// `xprop -id window property`, the text after " = " (empty when unset).
QString windowProperty(unsigned long window, const QString& property);

// The program under test, run on a drive folder of its own. Killed when it
// goes out of scope if it is still running.
class Program {
public:
    Program(const QString& path, const QString& driveDir);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void start();
    bool running();
    // True when it ended within the timeout; then exitCode() holds its status.
    bool waitForExit(int timeoutMs = 20000);
    int exitCode() const;
    QString standardError();
    // The line of standard error that mentions `needle` (Qt may add others).
    QString errorLineWith(const QString& needle);

private:
    QProcess process_;
    QString stderr_;
};

QImage grabScreen();

// Grabs the screen until `mismatch` finds nothing wrong with it (returns an
// empty string) or the timeout passes; returns the last complaint.
QString waitForScreen(const std::function<QString(const QImage&)>& mismatch, int timeoutMs = 10000);

}  // namespace e2e
