// How each viewer's window opens on X11 without a window manager: vantage
// maximized and yellow, asking for no maximize button, nothing drawn yet;
// glimpse at its layout's place and size. Read from the X server itself.
#include "viewers.h"
#include "x_display.h"

using namespace scenarios;

namespace {

// The Motif hint lists what is allowed, or with its first bit set, what is not.
bool motifAllows(unsigned value, unsigned bit) { return (value & 1) ? !(value & bit) : (value & bit); }

class VantageX11 : public Vantage {
protected:
    VantageX11() : Vantage(Backend::X11) {}
};

TEST_F(VantageX11, OpensMaximizedAndYellowWithoutMaximizeButtonAndNothingDrawn)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const support::XDisplay& x = x11Display();
    const unsigned long window = x.waitForWindow("^" + title + "$");
    EXPECT_EQ(x.windowGeometry(window), QRect(0, 0, 1280, 800));
    const std::string quoted = QString("\"%1\"").arg(title).toStdString();
    EXPECT_EQ(x.windowProperty(window, "_NET_WM_NAME").toStdString(), quoted);
    EXPECT_EQ(x.windowProperty(window, "WM_NAME").toStdString(), quoted);
    const QString state = x.windowProperty(window, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") && state.contains("_NET_WM_STATE_MAXIMIZED_VERT"))
        << state.toStdString();

    // flags, functions, decorations, ...: maximize is function 0x10, decoration 0x40.
    const QStringList hints = x.windowProperty(window, "_MOTIF_WM_HINTS").split(", ");
    ASSERT_GE(hints.size(), 3) << hints.join(", ").toStdString();
    const unsigned flags = hints[0].toUInt(nullptr, 16);
    const unsigned functions = hints[1].toUInt(nullptr, 16);
    const unsigned decorations = hints[2].toUInt(nullptr, 16);
    ASSERT_TRUE(flags & 1) << "no functions in _MOTIF_WM_HINTS";
    EXPECT_FALSE(motifAllows(functions, 0x10)) << "maximize allowed: " << hints.join(", ").toStdString();
    if (flags & 2) {
        EXPECT_FALSE(motifAllows(decorations, 0x40)) << "maximize button: " << hints.join(", ").toStdString();
    }
}

// A tool that destroys the window rather than asking it to close leaves no
// window to show and no close to act on: the program ends as after a close,
// instead of waiting for ever with no window.
TEST_F(VantageX11, AWindowDestroyedByAnotherProgramEndsItAsAClose)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());
    const unsigned long window = x11Display().waitForWindow("^" + title + "$");
    pressKeys({"Up"});
    const support::ToolResult destroyed = support::runTool("xdotool", {"windowclose", QString::number(window)});
    ASSERT_EQ(destroyed.exitCode, 0) << destroyed.err.toStdString();
    ASSERT_TRUE(program.waitForExit(10000)) << "still running with its window gone";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.standardError().toStdString(), "");
}

class GlimpseX11 : public Glimpse {
protected:
    GlimpseX11() : Glimpse(Backend::X11) {}
};

TEST_F(GlimpseX11, OpensAtItsLayoutWithSubjectAtItsDesignedPlace)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const support::XDisplay& x = x11Display();
    const unsigned long window = x.waitForWindow("^" + title + "$");
    EXPECT_EQ(x.windowGeometry(window), QRect(163, 99, 417, 419));
    EXPECT_EQ(x.windowProperty(window, "_NET_WM_NAME").toStdString(), "\"Form1\"");
    EXPECT_FALSE(x.windowProperty(window, "_NET_WM_STATE").contains("MAXIMIZED"));
    EXPECT_TRUE(program.running());
}

}  // namespace
