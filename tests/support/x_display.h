// The X11 backend of the display harness (see display.h): a private Xvfb,
// driven by xdotool, read by xprop and grabbed through Qt.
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

    // Starts the server and points this process's DISPLAY at it, so that its
    // tools and Qt reach it. Empty when it is up; else why it is not.
    QString start(QSize screen = QSize(1280, 800));
    void stop();
    const QString& display() const { return display_; }

    // The environment of a program on this display: no session bus, a
    // runtime folder of its own.
    QProcessEnvironment environment() const;
    // A program on this display with `driveDir` as its drive x:.
    Program program(const QString& path, const QString& driveDir) const;

    ToolResult keys(const QStringList& keys, int delayMs = -1) const override;
    ToolResult click(QPoint at) const override;
    // Needs a QGuiApplication on this display.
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
    // The window's inside in screen coordinates.
    QRect windowGeometry(unsigned long window) const;
    // `xprop -id window property`, the text after " = " (empty when unset).
    QString windowProperty(unsigned long window, const QString& property) const;

private:
    QProcess xvfb_;
    QTemporaryDir runtime_;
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
