// The X11 backend of the display harness (see display.h): a private Xvfb,
// optionally with a window manager (openbox) on it, driven by xdotool, read
// by xprop and xwininfo, and grabbed through Qt or the capture tool.
#pragma once

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "display.h"

class QGuiApplication;

namespace support {

// Starts Xvfb on a free display (-displayfd); ":N", or empty with `why` set.
QString startXvfb(QProcess& xvfb, QSize screen, QString* why = nullptr);

class XDisplay : public Display {
public:
    XDisplay();
    ~XDisplay() override;
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts the server, and the window manager if asked, which has taken
    // the screen when this returns. Empty when all is up; else why it is not.
    QString start(const DisplayOptions& options = {});
    void stop();
    const QString& display() const { return display_; }
    const DisplayOptions& options() const { return options_; }

    // The environment of a program on this display: no session bus, a
    // runtime folder and settings of its own, scaled as the options say.
    QProcessEnvironment environment() const;
    // A program on this display with `driveDir` as its drive x:.
    Program program(const QString& path, const QString& driveDir) const;
    // A tool run to its end on this display, in a UTF-8 locale.
    ToolResult run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;
    // A folder of the display's scratch space, for drives and the like.
    QString newFolder(const QString& name) const;

    ToolResult keys(const QStringList& keys, int delayMs = -1) const override;
    HeldKey holdKey(const QString& key, int ms, KeyRepeat repeat) const override;
    ToolResult click(QPoint at) const override;
    // Through Qt when this process's QGuiApplication is on this display
    // (XSession), else through the capture tool.
    QImage grab() const override;
    // Lets go of keys a failed test may have left held for the next one.
    void releaseKeys() const;

    // The first visible window whose name matches, waiting for it up to
    // `timeoutMs`; 0 when none appeared.
    unsigned long waitForWindow(const QString& titleRegex, int timeoutMs = 20000) const;
    bool visibleWindowExists(const QString& titleRegex) const;
    // The names of all visible windows, for failure messages.
    QStringList visibleWindowNames() const;
    // Waits until the window holds the keyboard focus, so keys are not lost.
    bool waitForFocus(unsigned long window, int timeoutMs = 10000) const;
    // Waits until the window manager has made the window the active one.
    bool waitUntilActive(unsigned long window, int timeoutMs = 20000) const;
    // The window's inside in screen coordinates, inside any frame.
    QRect windowGeometry(unsigned long window) const;
    // `xprop -id window property`, the text after " = " (empty when unset).
    QString windowProperty(unsigned long window, const QString& property) const;
    // The same of the root window; a window-typed one reads "window id # 0x...".
    QString rootProperty(const QString& property) const;

private:
    QString startWindowManager();

    DisplayOptions options_;
    QProcess xvfb_;
    QProcess windowManager_;
    QTemporaryDir scratch_;
    QString display_;
};

// One X display for a whole test run, with a Qt application on it (so that
// grab() reads the real screen); both go away in TearDown, even after failures.
class XSession : public ::testing::Environment {
public:
    explicit XSession(const char* name);
    ~XSession() override;
    void SetUp() override;
    void TearDown() override;

    static XDisplay& display();

private:
    const char* name_;
    std::unique_ptr<XDisplay> display_;
    std::unique_ptr<QGuiApplication> app_;
};

}  // namespace support
