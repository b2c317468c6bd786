// Both viewers under a real window manager (openbox): vantage fills the work
// area maximized and rests, whatever the manager grants later; glimpse opens at its layout size and can be
// resized without its surface moving or stretching.
#include <gtest/gtest.h>

#include <QImage>
#include <QThread>

#include <string>

#include "cpu_time.h"
#include "desktop_support.h"

using namespace desktop;

namespace {

constexpr const char* vantageTitle = "^Пробный виртуальный проект$";

// Motif hints: flags, functions, decorations, as Qt sets them.
constexpr long hintFunctions = 1, hintDecorations = 2;
constexpr long functionAll = 1, functionResize = 2, functionMinimize = 8,
               functionMaximize = 0x10, functionClose = 0x20;
constexpr long decorationAll = 1, decorationMaximize = 0x40;

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not take the screen";
        drive = x.scratch() + "/drive";
        for (const char* backdrop : {"p.bmp", "p2.bmp"})
            saveHorizontalGradient(drive + "/" + backdrop, QSize(1000, 800), QColor(0, 0, 160),
                                   QColor(0, 200, 255));
        saveSolid(drive + "/b.bmp", QSize(64, 64), QColor(220, 30, 30));
        saveGrid(drive);
    }

    bool maximized(unsigned long window) const
    {
        const std::string state = x.property(window, "_NET_WM_STATE");
        return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos
               && state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }

    // The window with its frame, which must cover the work area exactly.
    QRect framed(unsigned long window) const
    {
        const std::vector<long> e = numbers(x.property(window, "_NET_FRAME_EXTENTS"));
        if (e.size() != 4)
            return {};
        return x.geometry(window).adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }

    QRect workArea() const
    {
        const std::vector<long> a = numbers(x.rootProperty("_NET_WORKAREA"));
        return a.size() >= 4 ? QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])) : QRect();
    }

    bool fillsWorkArea(unsigned long window) const
    {
        return maximized(window) && framed(window) == workArea();
    }

    XServer x{QSize(1280, 800)};
    std::string drive;
};

TEST_F(WindowManager, VantageOpensMaximizedAndAsksForNoMaximizeButton)
{
    Process vantage = startViewer(x, DESKTOP_VANTAGE, drive);
    const unsigned long window = x.waitForWindow(vantageTitle);
    ASSERT_NE(window, 0u) << viewerLog(x, DESKTOP_VANTAGE);

    EXPECT_TRUE(waitUntil([&] { return fillsWorkArea(window); }))
        << "state " << x.property(window, "_NET_WM_STATE") << ", framed "
        << describe(framed(window)) << ", work area " << describe(workArea());

    // The window asks for no maximize button through the Motif hints. openbox
    // heeds them only for "no decorations at all" and keeps its maximize
    // action and button, so what it allows says nothing here.
    const std::vector<long> hints = numbers(x.property(window, "_MOTIF_WM_HINTS"));
    ASSERT_GE(hints.size(), 3u) << "no Motif hints";
    ASSERT_TRUE(hints[0] & hintFunctions);
    ASSERT_TRUE(hints[0] & hintDecorations);
    EXPECT_FALSE(hints[1] & (functionAll | functionMaximize)) << std::hex << hints[1];
    EXPECT_FALSE(hints[2] & (decorationAll | decorationMaximize)) << std::hex << hints[2];
    // Minimizing and closing stay.
    EXPECT_EQ(hints[1] & (functionMinimize | functionClose), functionMinimize | functionClose);
}

// The window asks to be maximized once; what the window manager grants
// stands, even a restore the hints asked it not to offer. Asking again on
// every answer spins with a manager that never grants it.
TEST_F(WindowManager, VantageTakesWhatTheWindowManagerGrantsAndRests)
{
    Process vantage = startViewer(x, DESKTOP_VANTAGE, drive);
    const unsigned long window = x.waitForWindow(vantageTitle);
    ASSERT_NE(window, 0u) << viewerLog(x, DESKTOP_VANTAGE);
    ASSERT_TRUE(waitUntil([&] { return fillsWorkArea(window); }));
    EXPECT_TRUE(x.keys({"Up"}));
    EXPECT_LE(support::cpuUsedOver(vantage.pid(), 2000), 60) << "ms of CPU in 2 s, maximized";

    const std::string id = std::to_string(window);
    ASSERT_EQ(x.tool({"wmctrl", "-i", "-r", id, "-b", "toggle,maximized_vert,maximized_horz"}).status, 0);
    ASSERT_TRUE(waitUntil([&] { return !maximized(window); }, 3000));
    // Settled: the window manager's answers are in.
    QThread::msleep(500);
    EXPECT_LE(support::cpuUsedOver(vantage.pid(), 2000), 60) << "ms of CPU in 2 s, restored";
    EXPECT_FALSE(maximized(window)) << x.property(window, "_NET_WM_STATE");
    EXPECT_TRUE(vantage.running());
}

TEST_F(WindowManager, GlimpseOpensAtItsSizeAndResizesAroundAFixedSurface)
{
    Process glimpse = startViewer(x, DESKTOP_GLIMPSE, drive);
    const unsigned long window = x.waitForWindow("^Form1$");
    ASSERT_NE(window, 0u) << viewerLog(x, DESKTOP_GLIMPSE);
    const QRect layout(163, 99, 417, 419);
    EXPECT_TRUE(waitUntil([&] { return x.geometry(window) == layout; }))
        << describe(x.geometry(window));
    EXPECT_FALSE(maximized(window));

    const std::vector<long> hints = numbers(x.property(window, "_MOTIF_WM_HINTS"));
    if (hints.size() >= 2 && (hints[0] & hintFunctions) && !(hints[1] & functionAll)) {
        EXPECT_EQ(hints[1] & (functionResize | functionMaximize), functionResize | functionMaximize)
            << std::hex << hints[1];
    }
    const std::string allowed = x.property(window, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
    EXPECT_NE(allowed.find("_NET_WM_ACTION_MAXIMIZE_HORZ"), std::string::npos) << allowed;

    // The surface with its border, 8 pixels in from the client's corner.
    const auto surfaceOf = [](const QImage& shot, QRect client) {
        return shot.copy(QRect(client.topLeft() + QPoint(8, 8), QSize(401, 401)));
    };
    QImage before;
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = x.grab();
        const QImage next = surfaceOf(shot, x.geometry(window));
        const bool settled = !before.isNull() && next == before
                             && qBlue(next.pixel(200, 200)) > qRed(next.pixel(200, 200));
        before = next;
        return settled;
    })) << "the surface never showed its backdrop";

    ASSERT_EQ(x.tool({"wmctrl", "-i", "-r", std::to_string(window), "-e", "0,100,100,600,600"}).status, 0);
    ASSERT_TRUE(waitUntil([&] { return x.geometry(window).size() == QSize(600, 600); }))
        << describe(x.geometry(window));

    // Same pixels at the same place in the window, and plain form around them.
    QImage after, shot;
    QRect client;
    EXPECT_TRUE(waitUntil([&] {
        shot = x.grab();
        client = x.geometry(window);
        after = surfaceOf(shot, client);
        return after == before;
    })) << "the surface moved or changed when the window grew";
    const QRect grown(client.left() + 420, client.top() + 10, 170, 580);
    const QRect below(client.left() + 10, client.top() + 430, 400, 160);
    for (const QRect& area : {grown, below}) {
        const QRect notWhite = boundingBox(shot, area, [](QRgb p) { return p != qRgb(255, 255, 255); });
        EXPECT_TRUE(notWhite.isEmpty()) << "not the form's white: " << describe(notWhite);
    }
}

}  // namespace
