// vantage on a real display, X11 and Wayland alike: the subject at its
// apparent size after each key with the two surfaces taking turns, clicks
// that leave the keys with the surface, and nothing of a frame left behind.
// Everything is judged from the screen as a user sees it; how each backend
// places the window is in windows_x11.cpp and windows_wayland.cpp, start-up
// failures are rows of the bad-input table (tests/bad_input).
#include <optional>

#include "rows.h"
#include "viewers.h"

using namespace scenarios;
using support::repeated;

namespace {

// A scenario on each backend.
class VantageScenario : public Vantage, public ::testing::WithParamInterface<Backend> {
protected:
    VantageScenario() : Vantage(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(On, VantageScenario, ::testing::ValuesIn(kBackends), nameOfBackend);

// Image1 holds the subject and lies under the surfaces: a subject larger
// than its rectangle must not show in the yellow form beside them.
TEST_P(VantageScenario, LargeSubjectNeverShowsOutsideTheSurface)
{
    support::saveSolidBmp(drive + "/b.bmp", QSize(1500, 1200), Qt::red);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());  // no red anywhere
    pressKeys({"Up"});
    expectFrame(1, 9.75);
    pressKeys(repeated("Up", 35));
    expectFrame(36, 1.0);
}

// With a backdrop that fills them the surfaces differ only in their
// subjects, and a frame repaints only there: walking away, no part of the
// larger subjects before may stay behind.
TEST_P(VantageScenario, WalkingAwayLeavesNothingOfEarlierFrames)
{
    e2e::vantage::prepareDriveWithFullBackdrop(drive);
    ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow());
    pressKeys(repeated("Up", 30));
    pressKeys(repeated("Down", 12));
    expectScreen([&](const QImage& screen) { return e2e::vantage::fullBackdropMismatch(screen, origin, 5.5); });
}

// A row of keys and clicks, on the backends it names.
struct KeyCase {
    const char* name;
    QStringList steps;  // keys, and "click:X,Y" inside the window
    int presses;        // every press flips the surfaces, modifiers included
    double distance;
    int delayMs = kOwnPace;  // 1: a held key's burst
    Backends on = kBoth;
};

class VantageKeys : public Vantage, public ::testing::WithParamInterface<OnBackend<KeyCase>> {
protected:
    VantageKeys() : Vantage(GetParam().backend) {}
};

TEST_P(VantageKeys, SubjectShowsAtTheDistanceReached)
{
    const KeyCase& c = GetParam().row;
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    ASSERT_NO_FATAL_FAILURE(pressAndClick(c.steps, c.delayMs));

    expectFrame(c.presses, c.distance);
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

QStringList downAndLetter(int times)
{
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys << "Down" << "a";
    return keys;
}

const Backends kWaylandOnly{Backend::Wayland};

// Each row ends on a picture the sequence shows nowhere earlier (size and
// surface together), so a match means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, VantageKeys,
    ::testing::ValuesIn(onTheirBackends<KeyCase>({
        {"AnyKeyDrawsFromTheStartDistance", {"a"}, 1, 10.0},
        {"UpStepsAQuarterNearer", {"Up"}, 1, 9.75},
        {"DownStepsAQuarterAway", {"Down"}, 1, 10.25},
        {"ThirtySixUpsFillTheSurface", repeated("Up", 36), 36, 1.0, kOwnPace, kX11Only},
        {"UpStopsAtOne", repeated("Up", 41) << "Down", 42, 1.25},
        {"ShiftUpActsLikeUp", {"shift+Up"}, 2, 9.75},
        {"CtrlDownActsLikeDown", {"ctrl+Down"}, 2, 10.25},
        {"HeldUpBurst", repeated("Up", 20), 20, 5.0, 1, kX11Only},
        {"HundredFlipsKeepWorking", repeated("Down", 99) << "a", 100, 34.75, kOwnPace, kWaylandOnly},
        {"TwoHundredFlipsKeepWorking", downAndLetter(100), 200, 35.0, 5, kX11Only},
    })),
    rowName<KeyCase>);

// A click on the yellow form leaves the keys with the visible surface, and
// a click on that surface keeps them there; a click is no key press.
INSTANTIATE_TEST_SUITE_P(Clicks, VantageKeys,
    ::testing::ValuesIn(onTheirBackends<KeyCase>({
        {"ClickOnTheYellowRightThenUp", {"Up", "click:1000,700", "Up", "Up"}, 3, 9.25},
        {"ClickOnTheYellowMarginThenDown", {"click:5,400", "Down"}, 1, 10.25, kOwnPace, kX11Only},
        {"ClickOnTheSurfaceThenUp", {"Up", "click:400,300", "Up"}, 2, 9.5},
        {"ClickWhereImage1LiesThenUp", {"click:360,60", "Up"}, 1, 9.75, kOwnPace, kX11Only},
    })),
    rowName<KeyCase>);

}  // namespace
