// Both viewers under a real window manager (openbox), used with the pointer
// and the keyboard as a person does: the keys stay with the surface that had
// them through clicks, focus changes, minimizing and covering; what was
// shown stays shown, and vantage's page flip goes on throughout.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>

#include "desktop.h"
#include "scene.h"
#include "x_display.h"

using namespace desktop;
using e2e::boundingBox;
using e2e::describe;

namespace {
constexpr QRgb surfaceColour[2] = {qRgb(180, 180, 180), qRgb(0xf4, 0xf7, 0xfc)};
constexpr QRgb yellow = qRgb(255, 255, 0);
constexpr QRgb white = qRgb(255, 255, 255);
// In client coordinates: vantage's two surfaces, glimpse's surface inside.
const QRect vantageSurface(16, 16, 761, 521);
const QRect glimpseInner(9, 9, 399, 399);

double apparent(double distance) { return 4 * std::atan(1 / distance) / 3.1415; }
using e2e::isRed;

bool near(const QRect& found, const QRectF& want)
{
    return !found.isNull() && std::abs(found.x() - want.x()) <= 2 && std::abs(found.y() - want.y()) <= 2
           && std::abs(found.width() - want.width()) <= 2 && std::abs(found.height() - want.height()) <= 2;
}

class WindowManagerFocus : public UnderWindowManager {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UnderWindowManager::SetUp());
        for (const char* backdrop : {"p.bmp", "p2.bmp"})
            support::saveSolidBmp(drive + "/" + backdrop, QSize(200, 100), QColor(0, 90, 200));
        support::saveSolidBmp(drive + "/b.bmp", QSize(64, 48), QColor(220, 30, 30));
        writeZeroGrid(drive);
    }

    bool active(unsigned long window) const { return x.waitUntilActive(window); }
    bool press(const QStringList& keys) const { return x.keys(keys, keyDelayMs).exitCode == 0; }
    bool clickAt(QPoint at) const { return x.click(at).exitCode == 0; }
    // An xdotool or wmctrl command on the window.
    int windowCommand(const QString& tool, QStringList args, unsigned long window) const
    {
        args.replaceInStrings("WINDOW", QString::number(window));
        return x.run(tool, args).exitCode;
    }

    // vantage's frame after `presses` key presses that reached `distance`:
    // the surface of that parity shown, the subject at its size, centred,
    // yellow around. Empty when the screen shows it.
    std::string vantageMismatch(unsigned long window, int presses, double distance) const
    {
        const QImage shot = x.grab();
        const QRect client = x.windowGeometry(window);
        const QRect surface = vantageSurface.translated(client.topLeft());
        if (shot.pixel(client.topLeft() + QPoint(5, 400)) != yellow)
            return "the margin is not yellow";
        if (shot.pixel(surface.bottomRight() - QPoint(3, 3)) != surfaceColour[presses % 2])
            return "surface " + std::to_string(presses % 2) + " is not the one shown";
        const double f = apparent(distance);
        const QRectF want(surface.x() + surface.width() * (1 - f) / 2,
                          surface.y() + surface.height() * (1 - f) / 2, surface.width() * f,
                          surface.height() * f);
        const QRect red = boundingBox(shot, client, isRed);
        if (!near(red, want))
            return "the subject is at " + describe(red).toStdString() + ", not where distance "
                   + std::to_string(distance) + " puts it";
        return {};
    }

    void expectVantage(unsigned long window, int presses, double distance) const
    {
        std::string last;
        EXPECT_TRUE(support::waitUntil([&] { return (last = vantageMismatch(window, presses, distance)).empty(); }, 10000))
            << last;
    }

    void expectGlimpse(unsigned long window, int distance) const
    {
        std::string last;
        EXPECT_TRUE(support::waitUntil(
            [&] {
                const QImage shot = x.grab();
                const QRect client = x.windowGeometry(window);
                if (shot.pixel(client.topLeft() + QPoint(3, 200)) != white) {
                    last = "the margin is not white";
                    return false;
                }
                const QRect inner = glimpseInner.translated(client.topLeft());
                const double side = inner.width() * apparent(distance);
                const QRectF want(inner.x() + (inner.width() - side) / 2,
                                  inner.y() + (inner.width() - side) / 2, side, side);
                const QRect red = boundingBox(shot, inner, isRed);
                last = "the subject is at " + describe(red).toStdString();
                return near(red, want);
            },
            10000))
            << last << ", not where distance " << distance << " puts it";
    }
};

TEST_F(WindowManagerFocus, KeysStayWithTheSurfacesThroughClicksFocusChangesMinimizingAndCovering)
{
    support::Program vantage = x.program(VANTAGE_PATH, drive);
    const unsigned long v = start(vantage, vantageTitle);
    ASSERT_NE(v, 0u) << vantage.standardError().toStdString();
    ASSERT_TRUE(active(v));
    ASSERT_TRUE(press({"Up"}));
    expectVantage(v, 1, 9.75);

    // A click on the yellow form: the keys stay with the surface.
    const auto onVantage = [&](QPoint p) { return x.windowGeometry(v).topLeft() + p; };
    ASSERT_TRUE(clickAt(onVantage(QPoint(1000, 600))));
    ASSERT_TRUE(press({"Up"}));
    expectVantage(v, 2, 9.5);

    // Another window takes the focus and covers vantage's subject.
    support::Program glimpse = x.program(GLIMPSE_PATH, drive);
    const unsigned long g = start(glimpse, glimpseTitle);
    ASSERT_NE(g, 0u) << glimpse.standardError().toStdString();
    ASSERT_TRUE(active(g));
    ASSERT_TRUE(press({"Down", "Down"}));
    expectGlimpse(g, 12);

    // A click on vantage's form brings it back with its frame whole, and its
    // keys to its surface.
    ASSERT_TRUE(clickAt(onVantage(QPoint(1000, 600))));
    ASSERT_TRUE(active(v));
    expectVantage(v, 2, 9.5);
    ASSERT_TRUE(press({"Up"}));
    expectVantage(v, 3, 9.25);

    // Switching by the keyboard's way (the window manager activates).
    ASSERT_EQ(windowCommand("xdotool", {"windowactivate", "--sync", "WINDOW"}, g), 0);
    ASSERT_TRUE(active(g));
    ASSERT_TRUE(press({"Up"}));
    expectGlimpse(g, 11);
    ASSERT_EQ(windowCommand("xdotool", {"windowactivate", "--sync", "WINDOW"}, v), 0);
    ASSERT_TRUE(active(v));
    ASSERT_TRUE(press({"Up"}));
    expectVantage(v, 4, 9.0);

    // Minimized and restored: the frame is kept, the flip goes on.
    ASSERT_EQ(windowCommand("xdotool", {"windowminimize", "--sync", "WINDOW"}, v), 0);
    ASSERT_EQ(windowCommand("wmctrl", {"-i", "-a", "WINDOW"}, v), 0);
    ASSERT_TRUE(active(v));
    expectVantage(v, 4, 9.0);
    ASSERT_TRUE(press({"Up"}));
    expectVantage(v, 5, 8.75);

    // glimpse, brought back and clicked on its white margin, takes its keys
    // on its surface alone: one step, not the form's four.
    ASSERT_EQ(windowCommand("xdotool", {"windowactivate", "--sync", "WINDOW"}, g), 0);
    ASSERT_TRUE(active(g));
    ASSERT_TRUE(clickAt(x.windowGeometry(g).topLeft() + QPoint(3, 200)));
    ASSERT_TRUE(press({"Up"}));
    expectGlimpse(g, 10);
    EXPECT_TRUE(vantage.running()) << vantage.standardError().toStdString();
    EXPECT_TRUE(glimpse.running()) << glimpse.standardError().toStdString();
}

// Near the bounds a click that took the keys to the form would step by 4:
// to 0 (division by zero) or past 50.
TEST_F(WindowManagerFocus, GlimpseClickedNearItsBoundsStepsByOne)
{
    support::Program glimpse = x.program(GLIMPSE_PATH, drive);
    const unsigned long g = start(glimpse, glimpseTitle);
    ASSERT_NE(g, 0u) << glimpse.standardError().toStdString();
    ASSERT_TRUE(active(g));
    ASSERT_TRUE(press({"Up", "Up", "Up", "Up", "Up", "Up"}));
    expectGlimpse(g, 4);
    ASSERT_TRUE(clickAt(x.windowGeometry(g).topLeft() + QPoint(200, 414)));
    ASSERT_TRUE(press({"Up", "Up", "Up", "Up"}));
    expectGlimpse(g, 1);
    EXPECT_TRUE(glimpse.running()) << glimpse.standardError().toStdString();
}

}  // namespace
