// How each viewer's window opens as a native Wayland client of a real
// compositor: vantage filling the output even with an X display to use
// instead, glimpse floating at its layout size. Read from the compositor.
#include <QProcess>

#include <optional>

#include "scene.h"
#include "session.h"
#include "viewers.h"
#include "x_display.h"

using namespace scenarios;

namespace {

// What the compositor says of the viewer's window.
wayland::Window windowTitled(const QString& title)
{
    const auto found = waylandSession().waitForWindow([&](const wayland::Window& w) { return w.title == title; });
    return found.value_or(wayland::Window{});
}

class VantageWayland : public Vantage {
protected:
    VantageWayland() : Vantage(Backend::Wayland) {}
};

TEST_F(VantageWayland, OpensNativelyFillingTheOutputEvenWithAnXDisplaySet)
{
    // An X server the program could use instead, as XWayland is on a desktop.
    QProcess xvfb;
    QString why;
    const QString display = support::startXvfb(xvfb, QSize(640, 480), &why);
    ASSERT_FALSE(display.isEmpty()) << why.toStdString();
    program.setEnv("DISPLAY", display);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const wayland::Window window = windowTitled(title);
    EXPECT_EQ(window.shell.toStdString(), "xdg_shell");
    EXPECT_EQ(window.appId.toStdString(), "vantage");
    EXPECT_FALSE(window.floating);
    EXPECT_EQ(e2e::describe(window.rect), e2e::describe(QRect(QPoint(0, 0), waylandSession().options().screen)));
}

class GlimpseWayland : public Glimpse {
protected:
    GlimpseWayland() : Glimpse(Backend::Wayland) {}
};

TEST_F(GlimpseWayland, OpensNativelyAtItsLayoutSize)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const wayland::Window window = windowTitled(title);
    EXPECT_EQ(window.shell.toStdString(), "xdg_shell");
    EXPECT_EQ(window.appId.toStdString(), "glimpse");
    EXPECT_TRUE(window.floating);
    EXPECT_EQ(window.rect.size(), QSize(417, 419));
    EXPECT_TRUE(program.running());
}

}  // namespace
