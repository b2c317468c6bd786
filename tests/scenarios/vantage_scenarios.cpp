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

class VantageHeld : public Vantage, public ::testing::WithParamInterface<OnBackend<HeldCase>> {
protected:
    VantageHeld() : Vantage(GetParam().backend) {}
};

// Down held for 3 s: every repeat is handled, so the screen ends where the
// presses took the distance. On X11 the server makes the presses and
// reports the drawing: each press is drawn, and the screen shows exactly as
// many presses as the server sent. On Wayland the program repeats the key
// itself, and one that fell behind would repeat it fewer times. (How soon
// each frame follows its key is measured by scripts/bench-x.)
TEST_P(VantageHeld, EveryRepeatIsFollowedWithoutFallingBehind)
{
    const support::KeyRepeat repeat{.delayMs = kRepeatDelayMs, .perSecond = GetParam().row.perSecond};
    const int made = pressesWhileHeld(kHeldMs, repeat);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const support::HeldKey held = holdKey("Down", kHeldMs, repeat);
    ASSERT_TRUE(held.failure.isEmpty());

    const auto distance = [](int presses) { return 10 + 0.25 * presses; };
    if (held.watched) {
        const int presses = int(held.presses.size());
        EXPECT_NEAR(presses, made, made / 10);
        EXPECT_GE(held.worstDelay(held.presses.size()), 0) << "a press that was never drawn";
        expectFrame(presses, distance(presses));
    } else {
        // Near 50 a press changes the subject by less than a pixel, so the
        // screen tells the count within a few presses: it must be within a
        // tenth of what the rate makes, not the fraction of a slow program.
        const int fewest = made * 9 / 10, most = made * 11 / 10 + 1;
        expectScreen([&](const QImage& screen) {
            for (int n = fewest; n <= most; ++n)
                if (e2e::vantage::frameMismatch(screen, origin, n, distance(n)).isEmpty())
                    return QString();
            return QString("the frame of none of %1 to %2 presses").arg(fewest).arg(most);
        });
    }
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Autorepeat, VantageHeld, ::testing::ValuesIn(onTheirBackends<HeldCase>(kHeldRates)),
                         rowName<HeldCase>);

}  // namespace
