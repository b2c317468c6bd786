// vantage as a native Wayland client of a real compositor: the window fills
// the output, the subject shows at its apparent size after each key with the
// two surfaces taking turns.
#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>

#include "frames.h"
#include "scene.h"
#include "wayland_suite.h"
#include "x_display.h"

using namespace wayland;

namespace {

const QString kTitle = e2e::vantage::kTitle;

class VantageWayland : public ViewerTest {
protected:
    VantageWayland() : ViewerTest(VANTAGE_PATH, "vantage") {}

    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(e2e::vantage::prepareDrive(drive));
    }

    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow(kTitle));
        expectFrame(0, std::nullopt);
    }

    void expectFrame(int presses, std::optional<double> distance)
    {
        const QPoint origin = window.rect.topLeft();
        const QString complaint = session.waitForScreen(
            [&](const QImage& screen) { return e2e::vantage::frameMismatch(screen, origin, presses, distance); });
        EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
    }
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

    EXPECT_EQ(window.shell.toStdString(), "xdg_shell");
    EXPECT_EQ(window.appId.toStdString(), "vantage");
    EXPECT_FALSE(window.floating);
    EXPECT_EQ(e2e::describe(window.rect), e2e::describe(QRect(QPoint(0, 0), session.options().screen)));
}

struct KeyCase {
    const char* name;
    QStringList keys;
    int presses;  // every press flips the surfaces, modifiers included
    double distance;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class VantageWaylandKeys : public VantageWayland, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(VantageWaylandKeys, SubjectShowsAtTheDistanceReached)
{
    const KeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    ASSERT_NO_FATAL_FAILURE(pressAndClick(c.keys));

    expectFrame(c.presses, c.distance);
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

QStringList times(const QString& key, int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << key;
    return keys;
}

// Each row ends on a picture the sequence shows nowhere earlier (size and
// surface together), so a match means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, VantageWaylandKeys,
    ::testing::Values(
        KeyCase{"AnyKeyDrawsFromTheStartDistance", {"a"}, 1, 10.0},
        KeyCase{"UpStepsAQuarterNearer", {"Up"}, 1, 9.75},
        KeyCase{"DownStepsAQuarterAway", {"Down"}, 1, 10.25},
        KeyCase{"UpStopsAtOne", times("Up", 41) << "Down", 42, 1.25},
        KeyCase{"ShiftUpActsLikeUp", {"shift+Up"}, 2, 9.75},
        KeyCase{"CtrlDownActsLikeDown", {"ctrl+Down"}, 2, 10.25},
        KeyCase{"HundredFlipsKeepWorking", times("Down", 99) << "a", 100, 34.75}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A click on the yellow form leaves the keys with the visible surface, and
// a click on that surface keeps them there; a click is no key press.
INSTANTIATE_TEST_SUITE_P(Clicks, VantageWaylandKeys,
    ::testing::Values(
        KeyCase{"ClickOnTheYellowRightThenUp", {"Up", "click:1000,700", "Up", "Up"}, 3, 9.25},
        KeyCase{"ClickOnTheSurfaceThenUp", {"Up", "click:400,300", "Up"}, 2, 9.5}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
