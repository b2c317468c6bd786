// glimpse on a real X server: the window at its designed place and size, the
// subject image moved and resized by the keys, and grid files with any line
// ends. Everything is judged from the screen as a user sees it; start-up
// failures are rows of the bad-input table (tests/bad_input).
#include <QRectF>

#include "frames.h"
#include "x_session.h"

using namespace e2e;
using support::writeGrid;

namespace {

const QString kTitleRegex = "^" + glimpse::kTitle + "$";
const QString kGrid = glimpse::kGrid;

QRectF placed(double distance) { return glimpse::placed(distance); }

class GlimpseE2E : public ViewerTest {
protected:
    GlimpseE2E() : ViewerTest(GLIMPSE_PATH) {}

    void SetUp() override
    {
        ViewerTest::SetUp();
        glimpse::prepareDrive(drive.path());
    }

    // Starts glimpse and waits until its first frame shows and keys reach it.
    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow(kTitleRegex));
        expectFrame(glimpse::designed());
    }

    void expectFrame(const QRectF& subject)
    {
        const QString complaint =
            x.waitForScreen([&](const QImage& screen) { return glimpse::frameMismatch(screen, origin, subject); });
        EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
    }
};

TEST_F(GlimpseE2E, OpensAtItsLayoutWithSubjectAtItsDesignedPlace)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    EXPECT_EQ(x.windowGeometry(window), QRect(163, 99, 417, 419));
    EXPECT_EQ(x.windowProperty(window, "_NET_WM_NAME").toStdString(), "\"Form1\"");
    EXPECT_FALSE(x.windowProperty(window, "_NET_WM_STATE").contains("MAXIMIZED"));
    EXPECT_TRUE(program.running());
}

struct KeyCase {
    const char* name;
    QStringList keys;
    int delayMs;  // -1: xdotool's own pace; 1: a held key's burst
    int distance;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GlimpseKeys : public GlimpseE2E, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GlimpseKeys, SubjectIsPlacedForTheDistanceReached)
{
    const KeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    x.pressAndClick(c.keys, origin, c.delayMs);

    expectFrame(placed(c.distance));
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

// Each row ends on a size the sequence shows nowhere earlier, so a match
// means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, GlimpseKeys,
    ::testing::Values(
        KeyCase{"AnyKeyPlacesSubjectForTheStartDistance", {"a"}, -1, 10},
        KeyCase{"UpStepsOneNearer", {"Up"}, -1, 9},
        KeyCase{"NineUpsFillTheSurfaceClipped", repeated("Up", 9), -1, 1},
        KeyCase{"UpStopsAtOne", repeated("Up", 15) + repeated("Down", 20), -1, 21},
        KeyCase{"FortyDownsReachFifty", repeated("Down", 40), -1, 50},
        KeyCase{"DownStopsAtFifty", repeated("Down", 45) + repeated("Up", 45), -1, 5},
        KeyCase{"ShiftDownActsLikeDown", {"shift+Down"}, -1, 11},
        KeyCase{"HeldDownBurst", repeated("Down", 20), 1, 30}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A click on the white form, or on the subject, leaves the keys with the
// surface: the form's own handler, with its step of 4, never runs. Clicks at
// distance 4 and 48 are where a step of 4 would have ended the program or
// gone past 50.
INSTANTIATE_TEST_SUITE_P(Clicks, GlimpseKeys,
    ::testing::Values(
        KeyCase{"ClickOnTheFormAtFourThenUp", repeated("Up", 6) << "click:3,200" << "Up", -1, 3},
        KeyCase{"ClickBelowTheSurfaceAtFortyEightThenDownAndUp",
                repeated("Down", 38) << "click:200,414" << repeated("Down", 3) << repeated("Up", 20), -1, 30},
        KeyCase{"ClickOnTheSubjectThenUp", QStringList{"Up", "click:200,200", "Up"}, -1, 8},
        KeyCase{"ClickOnTheSurfaceThenDown", QStringList{"click:20,20", "Down"}, -1, 11}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Older editors end lines with a bare CR; no item may be lost to it.
class GlimpseGridLineEnds : public GlimpseE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(GlimpseGridLineEnds, GridFileOfFortyLinesIsReadWhole)
{
    writeGrid(drive.filePath(kGrid), 1600, GetParam());
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());
    x.pressKeys({"Up"});
    expectFrame(placed(9));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, GlimpseGridLineEnds, ::testing::Values("\r", "\n", "\r\n", "\n\r"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        return QByteArray(info.param).toHex().toStdString();
    });

}  // namespace
