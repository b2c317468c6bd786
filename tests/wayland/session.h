// A private Wayland session for the real-window tests: a headless sway with
// one output, the programs under test run in it, keys typed into it, windows
// read from its tree and the output read back as an image.
//
// sway refuses to run as root, so when the tests are root the compositor and
// everything started in it run as an unprivileged user, with a runtime folder
// of that user's own.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

#include "display.h"

namespace wayland {

using support::ToolResult;

// A top-level window as the compositor reports it.
struct Window {
    QString title;
    QString appId;
    QString shell;     // "xdg_shell" for a native Wayland client
    QRect rect;        // the window's inside, in output coordinates
    bool focused = false;
    bool floating = false;
    qint64 pid = 0;
};

// The Wayland backend of the display harness (tests/support/display.h).
class Session : public support::Display {
public:
    // The screen is the output, in device pixels; a compositor always
    // manages the windows.
    struct Options : support::DisplayOptions {
        // More lines for the compositor's configuration.
        QStringList config;
    };

    explicit Session(const Options& options);
    Session();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Empty when the compositor is up; else why it is not.
    const QString& failure() const { return failure_; }
    const Options& options() const { return options_; }

    // The environment of a program in the session: its Wayland display and
    // runtime folder, a home of its own, no X display and no session bus.
    QProcessEnvironment environment() const;
    // Makes `process` run in the session, as the session's user.
    void prepare(QProcess& process) const;

    // A folder the session's user can read, for drives and the like.
    QString newFolder(const QString& name) const;
    // `program` where the session's user can run it: a build folder under a
    // folder that user cannot enter is copied out first.
    QString reachable(const QString& program) const;

    // A program under test run in the session as the session's user, with
    // `driveDir` as its drive x:.
    support::Program program(const QString& path, const QString& driveDir) const;

    // A tool run to its end in the session.
    ToolResult run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;
    ToolResult run(const QString& program, const QStringList& args, int timeoutMs,
                   const QProcessEnvironment& env) const;

    // All top-level windows, or the first one matching `match`, waiting for
    // it up to `timeoutMs`.
    std::vector<Window> windows() const;
    std::optional<Window> waitForWindow(const std::function<bool(const Window&)>& match,
                                        int timeoutMs = 20000) const;
    bool waitForFocus(const QString& title, int timeoutMs = 10000) const;

    // Keys as xkb names ("Up", "a", "Return"), each optionally with modifiers
    // ("shift+Up", "ctrl+Down"), typed in one go by one virtual keyboard.
    ToolResult keys(const QStringList& keys, int delayMs = 0) const override;
    support::HeldKey holdKey(const QString& key, int ms, support::KeyRepeat repeat) const override;

    // A left click at `at`, in logical pixels of the output.
    ToolResult click(QPoint at) const override;

    // The whole output, one pixel per device pixel.
    QImage grab() const override;

private:
    void start();

    Options options_;
    QString failure_;
    QTemporaryDir scratch_;
    QString runtimeDir_;
    QString home_;
    QString display_;
    QString swaySocket_;
    QProcess sway_;
};

}  // namespace wayland
