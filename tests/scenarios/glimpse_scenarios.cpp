// glimpse on a real display, X11 and Wayland alike: the subject image moved
// and resized by the keys, clicks that leave the keys with the surface, and
// grid files with any line ends. Everything is judged from the screen as a
// user sees it; how each backend places the window is in windows_x11.cpp and
// windows_wayland.cpp, start-up failures are rows of the bad-input table
// (tests/bad_input).
#include <QRectF>

#include "rows.h"
#include "viewers.h"

using namespace scenarios;
using support::repeated;

namespace {

QRectF placed(double distance) { return e2e::glimpse::placed(distance); }

// A scenario on each backend: glimpse has none of its own yet beyond the
// tables below, and the fixture waits for the first.
class GlimpseScenario : public Glimpse, public ::testing::WithParamInterface<Backend> {
protected:
    GlimpseScenario() : Glimpse(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(On, GlimpseScenario, ::testing::ValuesIn(kBackends), nameOfBackend);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GlimpseScenario);

// A row of keys and clicks, on the backends it names.
struct KeyCase {
    const char* name;
    QStringList steps;  // keys, and "click:X,Y" inside the window
    int distance;
    int delayMs = kOwnPace;  // 1: a held key's burst
    Backends on = kBoth;
};

class GlimpseKeys : public Glimpse, public ::testing::WithParamInterface<OnBackend<KeyCase>> {
protected:
    GlimpseKeys() : Glimpse(GetParam().backend) {}
};

TEST_P(GlimpseKeys, SubjectIsPlacedForTheDistanceReached)
{
    const KeyCase& c = GetParam().row;
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    ASSERT_NO_FATAL_FAILURE(pressAndClick(c.steps, c.delayMs));

    expectFrame(placed(c.distance));
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

// Each row ends on a size the sequence shows nowhere earlier, so a match
// means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, GlimpseKeys,
    ::testing::ValuesIn(onTheirBackends<KeyCase>({
        {"AnyKeyPlacesSubjectForTheStartDistance", {"a"}, 10},
        {"UpStepsOneNearer", {"Up"}, 9, kOwnPace, kX11Only},
        {"NineUpsFillTheSurfaceClipped", repeated("Up", 9), 1},
        {"UpStopsAtOne", repeated("Up", 15) + repeated("Down", 20), 21},
        {"FortyDownsReachFifty", repeated("Down", 40), 50, kOwnPace, kX11Only},
        {"DownStopsAtFifty", repeated("Down", 45) + repeated("Up", 45), 5},
        {"ShiftDownActsLikeDown", {"shift+Down"}, 11},
        {"HeldDownBurst", repeated("Down", 20), 30, 1, kX11Only},
    })),
    rowName<KeyCase>);

// A click on the white form, or on the subject, leaves the keys with the
// surface: the form's own handler, with its step of 4, never runs. Clicks at
// distance 4 and 48 are where a step of 4 would have ended the program or
// gone past 50.
INSTANTIATE_TEST_SUITE_P(Clicks, GlimpseKeys,
    ::testing::ValuesIn(onTheirBackends<KeyCase>({
        {"ClickOnTheFormAtFourThenUp", repeated("Up", 6) << "click:3,200" << "Up", 3},
        {"ClickBelowTheSurfaceAtFortyEightThenDownAndUp",
         repeated("Down", 38) << "click:200,414" << repeated("Down", 3) << repeated("Up", 20), 30, kOwnPace, kX11Only},
        {"ClickOnTheSubjectThenUp", {"Up", "click:200,200", "Up"}, 8},
        {"ClickOnTheSurfaceThenDown", {"click:20,20", "Down"}, 11, kOwnPace, kX11Only},
    })),
    rowName<KeyCase>);

// Older editors end lines with a bare CR; no item may be lost to it.
struct LineEnd {
    std::string name;  // the line end's bytes in hex
    QByteArray bytes;
    Backends on = kX11Only;
};

LineEnd lineEnd(const QByteArray& bytes) { return {bytes.toHex().toStdString(), bytes}; }

class GlimpseGridLineEnds : public Glimpse, public ::testing::WithParamInterface<OnBackend<LineEnd>> {
protected:
    GlimpseGridLineEnds() : Glimpse(GetParam().backend) {}
};

TEST_P(GlimpseGridLineEnds, GridFileOfFortyLinesIsReadWhole)
{
    support::writeGrid(drive + "/" + e2e::glimpse::kGrid, 1600, GetParam().row.bytes);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());
    pressKeys({"Up"});
    expectFrame(placed(9));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, GlimpseGridLineEnds,
    ::testing::ValuesIn(onTheirBackends<LineEnd>(
        {lineEnd("\r"), lineEnd("\n"), lineEnd("\r\n"), lineEnd("\n\r")})),
    rowName<LineEnd>);

class GlimpseHeld : public Glimpse, public ::testing::WithParamInterface<OnBackend<HeldCase>> {
protected:
    GlimpseHeld() : Glimpse(GetParam().backend) {}
};

// Down held for 3 s walks from 10 to the bound 50 in 40 presses; on X11,
// whose server makes the presses and reports the drawing, each of those is
// drawn. (How soon each frame follows its key is measured by
// scripts/bench-x.)
TEST_P(GlimpseHeld, HeldDownWalksToTheBoundDrawingEveryStep)
{
    const support::KeyRepeat repeat{.delayMs = kRepeatDelayMs, .perSecond = GetParam().row.perSecond};
    const int made = pressesWhileHeld(kHeldMs, repeat);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    const support::HeldKey held = holdKey("Down", kHeldMs, repeat);
    ASSERT_TRUE(held.failure.isEmpty());

    if (held.watched) {
        EXPECT_NEAR(int(held.presses.size()), made, made / 10);
        EXPECT_GE(held.worstDelay(40), 0) << "a press that was never drawn";
    }
    expectFrame(placed(50));
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Autorepeat, GlimpseHeld, ::testing::ValuesIn(onTheirBackends<HeldCase>(kHeldRates)),
                         rowName<HeldCase>);

}  // namespace
