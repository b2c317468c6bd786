// Where a scenario runs: the same test on X11 (Xvfb, xdotool) and on Wayland
// (a headless sway, wtype, grim), chosen by a GoogleTest value parameter.
//
// A scenario that runs on both is one TEST_P on a fixture derived from
// ViewerScenario (viewers.h) and instantiated over kBackends, as
// VantageScenario and GlimpseScenario are in the viewers' scenario files:
//
//   TEST_P(VantageScenario, HeldUpWalksNearer)
//   {
//       ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());
//       holdKey("Up", 1500);                  // or pressKeys, pressAndClick
//       expectScreen([&](const QImage& screen) { return ...; });  // or expectFrame
//   }
//
// Each backend's display is started when a test first needs it and serves
// the rest of the run; test names carry the backend's name, so that
// --gtest_filter=*X11* or *Wayland* runs one backend.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <string>

#include "display.h"

namespace support {
class XDisplay;
}
namespace wayland {
class Session;
}

namespace scenarios {

enum class Backend { X11, Wayland };
inline constexpr Backend kBackends[] = {Backend::X11, Backend::Wayland};

std::string backendName(Backend backend);
// Names the tests of an INSTANTIATE_TEST_SUITE_P over kBackends.
inline std::string nameOfBackend(const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); }

// Keys at the backend's own pace.
inline constexpr int kOwnPace = -1;
void PrintTo(Backend backend, std::ostream* os);

// One backend's display for the whole run.
class Stage {
public:
    virtual ~Stage() = default;
    // Started on first use.
    static Stage& of(Backend backend);
    // Ends every display started; at the end of the run.
    static void stopAll();

    // Empty when the display is up; else why it is not.
    virtual QString failure() const = 0;
    virtual const support::Display& display() const = 0;
    // A fresh folder the programs on this display can read.
    virtual QString newDrive() = 0;
    virtual support::Program program(const QString& path, const QString& drive) const = 0;
    // Waits for the window titled `title` to show and hold the keyboard;
    // its inside on the screen, or empty with `why` set.
    virtual QRect waitForFocusedWindow(const QString& title, QString* why) const = 0;
    // The delay between keys the backend's key tool keeps by default.
    virtual int ownPace() const = 0;
    // Tidies up after a test, failed or not.
    virtual void afterTest() const {}
};

// The displays themselves, for tests of one backend only.
support::XDisplay& x11Display();
wayland::Session& waylandSession();

// A viewer on one backend's display with a drive folder of its own.
class ViewerScenario : public ::testing::Test {
protected:
    ViewerScenario(Backend backend, const char* path, const QString& title);

    void SetUp() override;
    void TearDown() override;

    // Starts the viewer and waits for its window, which must get the
    // keyboard; `origin` then says where its inside is on the screen.
    void startAndWaitForWindow();
    void pressKeys(const QStringList& keys, int delayMs = kOwnPace);
    // `key` held down for `ms`, the autorepeat pressing it meanwhile as
    // `repeat` says; what the display saw of it.
    support::HeldKey holdKey(const QString& key, int ms, support::KeyRepeat repeat = {});
    // Keys and clicks in turn: "click:X,Y" clicks the left button at X, Y of
    // the window's inside, anything else is a key.
    void pressAndClick(const QStringList& steps, int delayMs = kOwnPace);
    // Fails the test unless the screen comes to satisfy `mismatch` (which
    // says what is wrong, or nothing) in time.
    void expectScreen(const std::function<QString(const QImage&)>& mismatch);

    const Backend backend;
    Stage& stage;
    const QString title;
    const QString drive;
    support::Program program;
    QPoint origin;
};

}  // namespace scenarios
