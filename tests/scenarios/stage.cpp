/*
 * Runs viewer tests against X11 or Wayland through one Stage interface, so that a scenario need
 * not know which server shows its window. A stage starts on first request and is then shared by
 * later tests until stopAll. Each ViewerScenario takes its own drive folder and program from the
 * stage, checks in SetUp that the display came up, then starts the viewer. Starting it records the
 * window's origin, which clicks rely on, so startAndWaitForWindow comes before pressAndClick.
 */
#include "stage.h"

#include <memory>

#include "session.h"
#include "x_display.h"

namespace scenarios {

namespace {

// Xvfb with a Qt application on it, so that the screen is read through Qt.
class X11Stage : public Stage {
public:
    X11Stage() : session_("scenarios")
    {
        // The session is a plain member, so its SetUp and TearDown are called by hand. A fatal
        // failure in it counts against the test that first asked for the stage; the text kept in
        // failure_ makes later X11 tests fail in their own SetUp too.
        session_.SetUp();
        if (::testing::Test::HasFatalFailure())
            failure_ = "the X server did not start";
    }
    ~X11Stage() override { session_.TearDown(); }

    support::XDisplay& x() const { return support::XSession::display(); }

    QString failure() const override { return failure_; }
    const support::Display& display() const override { return x(); }
    // The counter goes up first, so folders run drive-1, drive-2 and so on, and no test on this
    // stage meets another's pictures.
    QString newDrive() override { return x().newFolder(QString("drive-%1").arg(++drives_)); }
    support::Program program(const QString& path, const QString& drive) const override
    {
        return x().program(path, drive);
    }
    QRect waitForFocusedWindow(const QString& title, QString* why) const override
    {
        // The anchors ask for the whole title, so that a longer one containing it is not taken for
        // the viewer.
        const unsigned long window = x().waitForWindow("^" + title + "$");
        if (!window) {
            *why = "no window " + title + " among " + x().visibleWindowNames().join(", ");
            return {};
        }
        // Without a window manager nothing moves it, but judge from where it is.
        const QRect inside = x().windowGeometry(window);
        if (!x().waitForFocus(window)) {
            *why = "the window never got the keyboard focus";
            return {};
        }
        return inside;
    }
    int ownPace() const override { return -1; }
    // A failed test may leave a modifier or arrow held for the next one.
    void afterTest() const override { x().releaseKeys(); }

private:
    support::XSession session_;
    QString failure_;
    int drives_ = 0;
};

// A headless sway, glimpse floating at its own size as on a stacking desktop.
class WaylandStage : public Stage {
public:
    WaylandStage() : session_(options()) {}

    // Static because it is called while session_ is still being built.
    static wayland::Session::Options options()
    {
        wayland::Session::Options options;
        // sway tiles windows; glimpse is a normal window and keeps its own size.
        options.config << "for_window [app_id=\"glimpse\"] floating enable";
        return options;
    }

    wayland::Session& session() { return session_; }

    QString failure() const override { return session_.failure(); }
    const support::Display& display() const override { return session_; }
    QString newDrive() override { return session_.newFolder(QString("drive-%1").arg(++drives_)); }
    support::Program program(const QString& path, const QString& drive) const override
    {
        return session_.program(path, drive);
    }
    QRect waitForFocusedWindow(const QString& title, QString* why) const override
    {
        const auto named = [&](const wayland::Window& w) { return w.title == title; };
        if (!session_.waitForWindow(named)) {
            *why = "no window titled " + title;
            return {};
        }
        if (!session_.waitForFocus(title)) {
            *why = "the window never got the keyboard focus";
            return {};
        }
        // Where it is once focused: the compositor may have placed it anew.
        return session_.waitForWindow(named)->rect;
    }
    int ownPace() const override { return 0; }

private:
    wayland::Session session_;
    int drives_ = 0;
};

std::unique_ptr<X11Stage> g_x11;
std::unique_ptr<WaylandStage> g_wayland;

}  // namespace

std::string backendName(Backend backend) { return backend == Backend::X11 ? "X11" : "Wayland"; }

void PrintTo(Backend backend, std::ostream* os) { *os << backendName(backend); }

// Nothing starts until a scenario asks for it, so a run filtered to X11 tests never launches sway.
Stage& Stage::of(Backend backend)
{
    if (backend == Backend::X11) {
        if (!g_x11)
            g_x11 = std::make_unique<X11Stage>();
        return *g_x11;
    }
    if (!g_wayland)
        g_wayland = std::make_unique<WaylandStage>();
    return *g_wayland;
}

// Resetting a stage that was never started does nothing. References from Stage::of are dead after
// this.
void Stage::stopAll()
{
    g_x11.reset();
    g_wayland.reset();
}

// The cast holds because Stage::of returns nothing but an X11Stage for Backend::X11. Calling this
// starts that stage if none is running.
support::XDisplay& x11Display()
{
    return static_cast<X11Stage&>(Stage::of(Backend::X11)).x();
}

wayland::Session& waylandSession() { return static_cast<WaylandStage&>(Stage::of(Backend::Wayland)).session(); }

// The drive and the program both come from the stage, so it has to be initialised before them. A
// display that failed to start is reported in SetUp, since gtest's ASSERT macros cannot be used in
// a constructor.
ViewerScenario::ViewerScenario(Backend backend, const char* path, const QString& title)
    : backend(backend)
    , stage(Stage::of(backend))
    , title(title)
    , drive(stage.newDrive())
    , program(stage.program(path, drive))
{
}

void ViewerScenario::SetUp()
{
    ASSERT_TRUE(stage.failure().isEmpty()) << stage.failure().toStdString();
}

void ViewerScenario::TearDown() { stage.afterTest(); }

void ViewerScenario::startAndWaitForWindow()
{
    ASSERT_TRUE(program.start()) << "cannot start: " << program.errorString().toStdString();
    QString why;
    const QRect inside = stage.waitForFocusedWindow(title, &why);
    // A null rectangle is how either stage reports failure, with the reason in why. The assertion
    // leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_FALSE(inside.isNull()) << why.toStdString() << "; stderr: " << program.standardError().toStdString();
    origin = inside.topLeft();
}

void ViewerScenario::pressKeys(const QStringList& keys, int delayMs)
{
    // kOwnPace is replaced by the stage's own value, -1 on X11 and 0 on Wayland; another delay,
    // such as 1 for a burst, passes through unchanged.
    stage.display().pressKeys(keys, delayMs == kOwnPace ? stage.ownPace() : delayMs);
}

support::HeldKey ViewerScenario::holdKey(const QString& key, int ms, support::KeyRepeat repeat)
{
    support::HeldKey held = stage.display().holdKey(key, ms, repeat);
    // EXPECT, because ASSERT cannot leave a function that returns a value; a caller that must stop
    // checks held.failure itself.
    EXPECT_TRUE(held.failure.isEmpty()) << "holding " << key.toStdString() << ": " << held.failure.toStdString();
    return held;
}

void ViewerScenario::pressAndClick(const QStringList& steps, int delayMs)
{
    stage.display().pressAndClick(steps, origin, delayMs == kOwnPace ? stage.ownPace() : delayMs);
}

void ViewerScenario::expectScreen(const std::function<QString(const QImage&)>& mismatch)
{
    // The mismatch function returns an empty string for a matching screen, and otherwise the
    // complaint that becomes the failure message.
    const QString complaint = stage.display().waitForScreen(mismatch);
    EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
}

}  // namespace scenarios
