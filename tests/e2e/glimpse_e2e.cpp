// glimpse on a real X server: the window at its designed place and size, the
// subject image moved and resized by the keys, and a grid file that is too
// short. Everything is judged from the screen as a user sees it.
#include <QDir>
#include <QRectF>

#include <cmath>

#include "x_session.h"

using namespace e2e;

namespace {

const QString kTitleRegex = "^Form1$";
const QString kGrid = "Игровые проекты/Rockpool/library/tarn1.pic";

// The surface's inside, where the subject lives, in window coordinates.
const QRect kInner(9, 9, 399, 399);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBackdrop = qRgb(0, 90, 200);

double apparent(double distance) { return 4 * std::atan(1 / distance) / 3.1415; }

// The subject's rectangle in the window as seen from `distance`: a square
// centred on the inside, clipped by it.
QRectF placed(double distance)
{
    const double side = kInner.width() * apparent(distance);
    const double edge = kInner.width() / 2.0 - side / 2;
    return QRectF(kInner.x() + edge, kInner.y() + edge, side, side).intersected(QRectF(kInner));
}

// Before any key: where the layout put it, 57 x 57 px.
const QRectF kDesigned(kInner.x() + 168, kInner.y() + 224, 57, 57);

QString frameMismatch(const QImage& screen, QPoint origin, const QRectF& expected)
{
    for (const QPoint margin : {QPoint(3, 200), QPoint(413, 200), QPoint(200, 414)}) {
        const QRgb p = screen.pixel(origin + margin);
        if (p != kWhite)
            return QString("margin at (%1, %2) is %3, not white").arg(margin.x()).arg(margin.y()).arg(describe(p));
    }
    const QRect inner = kInner.translated(origin);
    const QRgb backdrop = screen.pixel(inner.topLeft() + QPoint(3, 3));
    if (!expected.contains(QPointF(kInner.topLeft() + QPoint(3, 3))) && backdrop != kBackdrop)
        return "backdrop corner is " + describe(backdrop);

    const QRect red = boundingBox(screen, screen.rect(), isRed);
    const QRectF want = expected.translated(origin);
    const bool fits = !red.isNull() && inner.contains(red) && std::abs(red.x() - want.x()) <= 1
        && std::abs(red.y() - want.y()) <= 1 && std::abs(red.width() - want.width()) <= 1
        && std::abs(red.height() - want.height()) <= 1;
    if (!fits)
        return QString("subject is %1, expected %2x%3 at (%4, %5) inside the surface")
            .arg(describe(red))
            .arg(want.width(), 0, 'f', 1)
            .arg(want.height(), 0, 'f', 1)
            .arg(want.x(), 0, 'f', 1)
            .arg(want.y(), 0, 'f', 1);
    // Close up the subject must cover the inside, not merely span it.
    if (expected == QRectF(kInner) && !boundingBox(screen, inner, [](QRgb p) { return !isRed(p); }).isNull())
        return "subject spans the surface but leaves gaps";
    return {};
}

class GlimpseE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(drive.isValid());
        writeGrid(drive.filePath(kGrid), 1600);
        saveSolidBmp(drive.filePath("p.bmp"), QSize(100, 100), kBackdrop);
        saveSolidBmp(drive.filePath("b.bmp"), QSize(32, 32), Qt::red);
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
        expectFrame(kDesigned);
    }

    void expectFrame(const QRectF& subject)
    {
        const QString complaint =
            waitForScreen([&](const QImage& screen) { return frameMismatch(screen, origin, subject); });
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
