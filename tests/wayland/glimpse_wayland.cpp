// glimpse as a native Wayland client of a real compositor: a floating window
// at its layout size, and the subject image moved and resized by the keys.
#include <QDir>
#include <QRectF>

#include "frames.h"
#include "scene.h"
#include "wayland_suite.h"

using namespace wayland;

namespace {

const QString kTitle = e2e::glimpse::kTitle;

class GlimpseWayland : public ViewerTest {
protected:
    GlimpseWayland() : ViewerTest(GLIMPSE_PATH, "glimpse") {}

    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(e2e::glimpse::prepareDrive(drive));
    }

    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow(kTitle));
        expectFrame(e2e::glimpse::designed());
    }

    void expectFrame(const QRectF& subject)
    {
        const QPoint origin = window.rect.topLeft();
        const QString complaint = session.waitForScreen(
            [&](const QImage& screen) { return e2e::glimpse::frameMismatch(screen, origin, subject); });
        EXPECT_TRUE(complaint.isEmpty()) << complaint.toStdString();
    }
};

TEST_F(GlimpseWayland, OpensNativelyAtItsLayoutSize)
{
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    EXPECT_EQ(window.shell.toStdString(), "xdg_shell");
    EXPECT_EQ(window.appId.toStdString(), "glimpse");
    EXPECT_TRUE(window.floating);
    EXPECT_EQ(window.rect.size(), QSize(417, 419));
    EXPECT_TRUE(program.running());
}

struct KeyCase {
    const char* name;
    QStringList keys;
    int distance;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GlimpseWaylandKeys : public GlimpseWayland, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GlimpseWaylandKeys, SubjectIsPlacedForTheDistanceReached)
{
    const KeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAndShowFirstFrame());

    ASSERT_NO_FATAL_FAILURE(pressAndClick(c.keys));

    expectFrame(e2e::glimpse::placed(c.distance));
    EXPECT_TRUE(program.running()) << program.standardError().toStdString();
}

QStringList times(const QString& key, int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << key;
    return keys;
}

// Each row ends on a size the sequence shows nowhere earlier, so a match
// means every key was handled.
INSTANTIATE_TEST_SUITE_P(Sequences, GlimpseWaylandKeys,
    ::testing::Values(
        KeyCase{"AnyKeyPlacesSubjectForTheStartDistance", {"a"}, 10},
        KeyCase{"NineUpsFillTheSurfaceClipped", times("Up", 9), 1},
        KeyCase{"UpStopsAtOne", times("Up", 15) + times("Down", 20), 21},
        KeyCase{"DownStopsAtFifty", times("Down", 45) + times("Up", 45), 5},
        KeyCase{"ShiftDownActsLikeDown", {"shift+Down"}, 11}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A click on the white form, or on the subject, leaves the keys with the
// surface: the form's own handler, with its step of 4, never runs. At
// distance 4 a step of 4 would have ended the program.
INSTANTIATE_TEST_SUITE_P(Clicks, GlimpseWaylandKeys,
    ::testing::Values(
        KeyCase{"ClickOnTheFormAtFourThenUp", times("Up", 6) << "click:3,200" << "Up", 3},
        KeyCase{"ClickOnTheSubjectThenUp", {"Up", "click:200,200", "Up"}, 8}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
