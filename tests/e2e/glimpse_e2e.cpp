// glimpse on a real X server: the window at its designed place and size, the
// subject image moved and resized by the keys, and a grid file that is too
// short. Everything is judged from the screen as a user sees it.
#include <QDir>
#include <QRectF>

#include "frames.h"
#include "x_session.h"

using namespace e2e;

namespace {

const QString kTitleRegex = "^" + glimpse::kTitle + "$";
const QString kGrid = glimpse::kGrid;

QRectF placed(double distance) { return glimpse::placed(distance); }

class GlimpseE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(drive.isValid());
        glimpse::prepareDrive(drive.path());
    }

    // Starts glimpse and waits until its first frame shows and keys reach it.
    void startAndShowFirstFrame()
    {
        program.start();
        window = waitForWindow(kTitleRegex);
        ASSERT_NE(window, 0u) << "no glimpse window; stderr: " << program.standardError().toStdString();
        // Without a window manager nothing moves it, but judge from where it is.
        origin = windowGeometry(window).topLeft();
        ASSERT_TRUE(waitForFocus(window)) << "glimpse never got the keyboard focus";
        expectFrame(glimpse::designed());
    }

    void expectFrame(const QRectF& subject)
    {
        const QString complaint =
            waitForScreen([&](const QImage& screen) { return glimpse::frameMismatch(screen, origin, subject); });
        EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
    }

    QTemporaryDir drive;
    Program program{GLIMPSE_PATH, drive.path()};
    unsigned long window = 0;
    QPoint origin;
};

TEST_F(GlimpseE2E, OpensAtItsLayoutWithSubjectAtItsDesignedPlace)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    EXPECT_EQ(windowGeometry(window), QRect(163, 99, 417, 419));
    EXPECT_EQ(windowProperty(window, "_NET_WM_NAME").toStdString(), "\"Form1\"");
    EXPECT_FALSE(windowProperty(window, "_NET_WM_STATE").contains("MAXIMIZED"));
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

    pressAndClick(c.keys, origin, c.delayMs);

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
    pressKeys({"Up"});
    expectFrame(placed(9));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, GlimpseGridLineEnds, ::testing::Values("\r", "\n", "\r\n", "\n\r"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        return QByteArray(info.param).toHex().toStdString();
    });

TEST_F(GlimpseE2E, ShortGridFileShowsMessageBoxAndExitsWithStatusOne)
{
    writeGrid(drive.filePath(kGrid), 1599);
    program.start();

    const unsigned long box = waitForWindow("^glimpse$");
    ASSERT_NE(box, 0u) << "no message box; stderr: " << program.standardError().toStdString();
    EXPECT_FALSE(visibleWindowExists(kTitleRegex)) << "main window shown despite the failure";
    EXPECT_TRUE(program.running()) << "ended before the message was answered";

    ASSERT_TRUE(waitForFocus(box));
    pressKeys({"Return"});
    ASSERT_TRUE(program.waitForExit()) << "still running after Return";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.errorLineWith("tarn1.pic").toStdString(),
        "glimpse: input past end of file: x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic ("
            + QDir(drive.path()).filePath(kGrid).toStdString() + ")")
        << program.standardError().toStdString();
}

}  // namespace
