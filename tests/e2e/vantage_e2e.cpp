// vantage on a real X server: the maximized yellow window, the subject at its
// apparent size after each key with the two surfaces taking turns. Everything
// is judged from the screen as a user sees it; start-up failures are rows of
// the bad-input table (tests/bad_input).
#include <optional>

#include "frames.h"
#include "x_session.h"

using namespace e2e;
using support::saveSolidBmp;

namespace {

const QString kTitleRegex = "^" + vantage::kTitle + "$";

// The Motif hint lists what is allowed, or with its first bit set, what is not.
bool motifAllows(unsigned value, unsigned bit) { return (value & 1) ? !(value & bit) : (value & bit); }

class VantageE2E : public ViewerTest {
protected:
    VantageE2E() : ViewerTest(VANTAGE_PATH) {}

    void SetUp() override
    {
        ViewerTest::SetUp();
        vantage::prepareDrive(drive.path());
    }

    // Starts vantage and waits until its first frame shows and keys reach it.
    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow(kTitleRegex));
        expectFrame(0, std::nullopt);
    }

    void expectFrame(int presses, std::optional<double> distance)
    {
        const QString complaint = x.waitForScreen(
            [&](const QImage& screen) { return vantage::frameMismatch(screen, origin, presses, distance); });
        EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
    }
};

TEST_F(VantageE2E, OpensMaximizedAndYellowWithoutMaximizeButtonAndNothingDrawn)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    EXPECT_EQ(x.windowGeometry(window), QRect(0, 0, 1280, 800));
    const std::string quoted = QString("\"%1\"").arg(vantage::kTitle).toStdString();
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

TEST_F(VantageE2E, FirstKeyPrintsIndexAndShowsSubjectCentredOnOtherSurface)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    x.pressKeys({"a"});

    // x = 10: about 96.6 x 66.1 px around (396.5, 276.5), on surface 1.
    expectFrame(1, 10.0);
}

struct KeyCase {
    const char* name;
    QStringList keys;
    int delayMs;   // -1: xdotool's own pace; 1: a held key's burst
    int presses;   // every press flips the surfaces, modifiers included
    double distance;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class VantageKeys : public VantageE2E, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(VantageKeys, SubjectShowsAtTheDistanceReached)
{
    const KeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    x.pressAndClick(c.keys, origin, c.delayMs);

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

// Each row ends on a picture the sequence shows nowhere earlier (size and
// surface together), so a match means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, VantageKeys,
    ::testing::Values(
        KeyCase{"UpStepsAQuarterNearer", {"Up"}, -1, 1, 9.75},
        KeyCase{"DownStepsAQuarterAway", {"Down"}, -1, 1, 10.25},
        KeyCase{"ThirtySixUpsFillTheSurface", repeated("Up", 36), -1, 36, 1.0},
        KeyCase{"UpStopsAtOne", repeated("Up", 41) << "Down", -1, 42, 1.25},
        KeyCase{"ShiftUpActsLikeUp", {"shift+Up"}, -1, 2, 9.75},
        KeyCase{"CtrlDownActsLikeDown", {"ctrl+Down"}, -1, 2, 10.25},
        KeyCase{"HeldUpBurst", repeated("Up", 20), 1, 20, 5.0},
        KeyCase{"TwoHundredFlipsKeepWorking", downAndLetter(100), 5, 200, 35.0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A click on the yellow form leaves the keys with the visible surface, and
// a click on that surface keeps them there; a click is no key press.
INSTANTIATE_TEST_SUITE_P(Clicks, VantageKeys,
    ::testing::Values(
        KeyCase{"ClickOnTheYellowRightThenUp", QStringList{"Up", "click:1000,700", "Up", "Up"}, -1, 3, 9.25},
        KeyCase{"ClickOnTheYellowMarginThenDown", QStringList{"click:5,400", "Down"}, -1, 1, 10.25},
        KeyCase{"ClickOnTheSurfaceThenUp", QStringList{"Up", "click:400,300", "Up"}, -1, 2, 9.5},
        KeyCase{"ClickWhereImage1LiesThenUp", QStringList{"click:360,60", "Up"}, -1, 1, 9.75}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Image1 holds the subject and lies under the surfaces: a subject larger
// than its rectangle must not show in the yellow form beside them.
TEST_F(VantageE2E, LargeSubjectNeverShowsOutsideTheSurface)
{
    saveSolidBmp(drive.filePath("b.bmp"), QSize(1500, 1200), Qt::red);
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());  // no red anywhere
    x.pressKeys({"Up"});
    expectFrame(1, 9.75);
    x.pressKeys(repeated("Up", 35));
    expectFrame(36, 1.0);
}

// With a backdrop that fills them the surfaces differ only in their
// subjects, and a frame repaints only there: walking away, no part of the
// larger subjects before may stay behind.
TEST_F(VantageE2E, WalkingAwayLeavesNothingOfEarlierFrames)
{
    vantage::prepareDriveWithFullBackdrop(drive.path());
    ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow(kTitleRegex));
    x.pressKeys(repeated("Up", 30));
    x.pressKeys(repeated("Down", 12));
    const QString complaint = x.waitForScreen(
        [&](const QImage& screen) { return vantage::fullBackdropMismatch(screen, origin, 5.5); });
    EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
}

}  // namespace
