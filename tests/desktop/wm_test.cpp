// Both viewers under a real window manager (openbox): vantage fills the work
// area maximized and rests, whatever the manager grants later, and restored
// stands at its layout's normal place and size; glimpse opens at its layout
// size, comes back there from maximized, and can be resized without its
// surface moving or stretching.
#include <gtest/gtest.h>

#include <QImage>
#include <QThread>

#include <QRegularExpression>

#include <string>
#include <vector>

#include "cpu_time.h"
#include "desktop.h"
#include "scene.h"
#include "x_display.h"

using namespace desktop;
using e2e::boundingBox;
using e2e::describe;

namespace {

// Numbers out of text such as xprop's "0, 0, 1920, 1200".
std::vector<long> numbers(const QString& text)
{
    std::vector<long> out;
    static const QRegularExpression number("(0x[0-9a-fA-F]+|[0-9]+)");
    for (const QRegularExpressionMatch& m : number.globalMatch(text))
        out.push_back(m.captured().toLong(nullptr, 0));
    return out;
}

// Motif hints: flags, functions, decorations, as Qt sets them.
constexpr long hintFunctions = 1, hintDecorations = 2;
constexpr long functionAll = 1, functionResize = 2, functionMinimize = 8,
               functionMaximize = 0x10, functionClose = 0x20;
constexpr long decorationAll = 1, decorationMaximize = 0x40;

class WindowManager : public UnderWindowManager {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UnderWindowManager::SetUp());
        const QByteArray gradient = support::encoded(
            support::horizontalGradient(QSize(1000, 800), QColor(0, 0, 160), QColor(0, 200, 255)), "BMP");
        for (const char* backdrop : {"p.bmp", "p2.bmp"})
            support::writeFile(drive + "/" + backdrop, gradient);
        support::saveSolidBmp(drive + "/b.bmp", QSize(64, 64), QColor(220, 30, 30));
        writeZeroGrid(drive);
    }

    bool maximized(unsigned long window) const
    {
        const QString state = x.windowProperty(window, "_NET_WM_STATE");
        return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // The window with its frame, which must cover the work area exactly.
    QRect framed(unsigned long window) const
    {
        const std::vector<long> e = numbers(x.windowProperty(window, "_NET_FRAME_EXTENTS"));
        if (e.size() != 4)
            return {};
        return x.windowGeometry(window).adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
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

    // Restored as a title bar's restore button does, and settled there:
    // empty when the window stands at `layout` with all its frame on the
    // screen; else what it shows.
    QString restoredTo(unsigned long window, const QRect& layout) const
    {
        const QString id = QString::number(window);
        if (x.run("wmctrl", {"-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"}).exitCode != 0)
            return "wmctrl failed";
        const QRect screen(QPoint(0, 0), x.options().screen);
        const auto standing = [&] {
            return !maximized(window) && x.windowGeometry(window) == layout && screen.contains(framed(window));
        };
        if (support::waitUntil(standing, 5000))
            return {};
        return "state " + x.windowProperty(window, "_NET_WM_STATE") + ", inside "
               + describe(x.windowGeometry(window)) + ", framed " + describe(framed(window)) + ", screen "
               + describe(screen);
    }
};

TEST_F(WindowManager, VantageOpensMaximizedAndAsksForNoMaximizeButton)
{
    support::Program vantage = x.program(VANTAGE_PATH, drive);
    const unsigned long window = start(vantage, vantageTitle);
    ASSERT_NE(window, 0u) << vantage.standardError().toStdString();

    EXPECT_TRUE(support::waitUntil([&] { return fillsWorkArea(window); }))
        << "state " << x.windowProperty(window, "_NET_WM_STATE").toStdString() << ", framed "
        << describe(framed(window)).toStdString() << ", work area " << describe(workArea()).toStdString();

    // The surface shows its backdrop all over, not only the part the window
    // had room for before it was maximized (it is mapped at its normal size).
    const QPoint client = x.windowGeometry(window).topLeft();
    const auto surfaceShowsItsBackdrop = [&] {
        const QImage shot = x.grab();
        for (int y = 2; y < 521; y += 37)
            for (int xx = 2; xx < 761; xx += 41)
                if (qBlue(shot.pixel(client + QPoint(16 + xx, 16 + y))) < 150)
                    return false;
        return true;
    };
    EXPECT_TRUE(support::waitUntil(surfaceShowsItsBackdrop, 5000)) << "a part of the surface is not drawn";

    // The window asks for no maximize button through the Motif hints. openbox
    // heeds them only for "no decorations at all" and keeps its maximize
    // action and button, so what it allows says nothing here.
    const std::vector<long> hints = numbers(x.windowProperty(window, "_MOTIF_WM_HINTS"));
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
    support::Program vantage = x.program(VANTAGE_PATH, drive);
    const unsigned long window = start(vantage, vantageTitle);
    ASSERT_NE(window, 0u) << vantage.standardError().toStdString();
    ASSERT_TRUE(support::waitUntil([&] { return fillsWorkArea(window); }));
    EXPECT_EQ(x.keys({"Up"}, keyDelayMs).exitCode, 0);
    const qint64 pid = vantage.process().processId();
    EXPECT_LE(support::cpuUsedOver(pid, 2000), 60) << "ms of CPU in 2 s, maximized";

    const QString id = QString::number(window);
    ASSERT_EQ(x.run("wmctrl", {"-i", "-r", id, "-b", "toggle,maximized_vert,maximized_horz"}).exitCode, 0);
    ASSERT_TRUE(support::waitUntil([&] { return !maximized(window); }, 3000));
    // Settled: the window manager's answers are in.
    QThread::msleep(500);
    EXPECT_LE(support::cpuUsedOver(pid, 2000), 60) << "ms of CPU in 2 s, restored";
    EXPECT_FALSE(maximized(window)) << x.windowProperty(window, "_NET_WM_STATE").toStdString();
    EXPECT_TRUE(vantage.running());
}

// Taken out of the maximized state, vantage stands where its layout puts
// the form when it is not maximized: the inner area 6240 x 3015 twips, its
// corner 2970 from the left and 1395 from the top of the screen, at 15
// twips a pixel; the title bar on the screen, so the window can be moved
// and closed as any other.
TEST_F(WindowManager, VantageRestoredStandsAtItsLayoutWithItsWholeFrameOnScreen)
{
    support::Program vantage = x.program(VANTAGE_PATH, drive);
    const unsigned long window = start(vantage, vantageTitle);
    ASSERT_NE(window, 0u) << vantage.standardError().toStdString();
    ASSERT_TRUE(support::waitUntil([&] { return fillsWorkArea(window); }));

    const QString restored = restoredTo(window, QRect(198, 93, 416, 201));
    EXPECT_TRUE(restored.isEmpty()) << restored.toStdString();
    EXPECT_TRUE(vantage.running());
}

// glimpse's normal window the same way: opened, maximized and restored, it
// stands at its layout (6255 x 6285 twips at 2445, 1485) with its frame on
// the screen.
TEST_F(WindowManager, GlimpseRestoredFromMaximizedStandsAtItsLayout)
{
    support::Program glimpse = x.program(GLIMPSE_PATH, drive);
    const unsigned long window = start(glimpse, glimpseTitle);
    ASSERT_NE(window, 0u) << glimpse.standardError().toStdString();
    const QRect layout(163, 99, 417, 419);
    const QRect screen(QPoint(0, 0), x.options().screen);
    ASSERT_TRUE(support::waitUntil([&] { return x.windowGeometry(window) == layout; }))
        << describe(x.windowGeometry(window)).toStdString();
    EXPECT_TRUE(screen.contains(framed(window))) << describe(framed(window)).toStdString();

    const QString id = QString::number(window);
    ASSERT_EQ(x.run("wmctrl", {"-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"}).exitCode, 0);
    ASSERT_TRUE(support::waitUntil([&] { return fillsWorkArea(window); }))
        << describe(framed(window)).toStdString();
    const QString restored = restoredTo(window, layout);
    EXPECT_TRUE(restored.isEmpty()) << restored.toStdString();
}

TEST_F(WindowManager, GlimpseOpensAtItsSizeAndResizesAroundAFixedSurface)
{
    support::Program glimpse = x.program(GLIMPSE_PATH, drive);
    const unsigned long window = start(glimpse, glimpseTitle);
    ASSERT_NE(window, 0u) << glimpse.standardError().toStdString();
    const QRect layout(163, 99, 417, 419);
    EXPECT_TRUE(support::waitUntil([&] { return x.windowGeometry(window) == layout; }))
        << describe(x.windowGeometry(window)).toStdString();
    EXPECT_FALSE(maximized(window));

    const std::vector<long> hints = numbers(x.windowProperty(window, "_MOTIF_WM_HINTS"));
    if (hints.size() >= 2 && (hints[0] & hintFunctions) && !(hints[1] & functionAll)) {
        EXPECT_EQ(hints[1] & (functionResize | functionMaximize), functionResize | functionMaximize)
            << std::hex << hints[1];
    }
    const QString allowed = x.windowProperty(window, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_RESIZE")) << allowed.toStdString();
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_MAXIMIZE_HORZ")) << allowed.toStdString();

    // The surface with its border, 8 pixels in from the client's corner.
    const auto surfaceOf = [](const QImage& shot, QRect client) {
        return shot.copy(QRect(client.topLeft() + QPoint(8, 8), QSize(401, 401)));
    };
    QImage before;
    ASSERT_TRUE(support::waitUntil([&] {
        const QImage shot = x.grab();
        const QImage next = surfaceOf(shot, x.windowGeometry(window));
        const bool settled = !before.isNull() && next == before
                             && qBlue(next.pixel(200, 200)) > qRed(next.pixel(200, 200));
        before = next;
        return settled;
    })) << "the surface never showed its backdrop";

    ASSERT_EQ(x.run("wmctrl", {"-i", "-r", QString::number(window), "-e", "0,100,100,600,600"}).exitCode, 0);
    ASSERT_TRUE(support::waitUntil([&] { return x.windowGeometry(window).size() == QSize(600, 600); }))
        << describe(x.windowGeometry(window)).toStdString();

    // Same pixels at the same place in the window, and plain form around them.
    QImage after, shot;
    QRect client;
    EXPECT_TRUE(support::waitUntil([&] {
        shot = x.grab();
        client = x.windowGeometry(window);
        after = surfaceOf(shot, client);
        return after == before;
    })) << "the surface moved or changed when the window grew";
    const QRect grown(client.left() + 420, client.top() + 10, 170, 580);
    const QRect below(client.left() + 10, client.top() + 430, 400, 160);
    for (const QRect& area : {grown, below}) {
        const QRect notWhite = boundingBox(shot, area, [](QRgb p) { return p != qRgb(255, 255, 255); });
        EXPECT_TRUE(notWhite.isEmpty()) << "not the form's white: " << describe(notWhite).toStdString();
    }
}

}  // namespace
