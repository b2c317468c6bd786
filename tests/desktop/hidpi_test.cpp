// Both viewers on a real X server at scale factors 1 and 2: at 2 the window
// and the surface take twice the device pixels, and the subject is painted
// at device resolution, with edges as sharp as at 1.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>
#include <tuple>

#include "desktop.h"
#include "frames.h"
#include "scene.h"
#include "x_display.h"

using namespace desktop;
using e2e::boundingBox;
using e2e::describe;
using support::XDisplay;

namespace {

// The pictures of e2e::hidpi: a checkered backdrop and a subject with a
// shade of red of its own in every column.
using e2e::hidpi::isBackdrop;
using e2e::hidpi::isSubject;

struct Viewer {
    const char* name;
    const char* program;
    QString title;
    const char* backdrop;  // the file the surface shows
    QRect window;          // logical; empty: the whole screen
    QRect surface;         // logical, in screen coordinates, inside any border
};

std::ostream& operator<<(std::ostream& out, const Viewer& v) { return out << v.name; }

const Viewer viewers[] = {
    {"vantage", VANTAGE_PATH, vantageTitle, "p2.bmp", QRect(), QRect(16, 16, 761, 521)},
    {"glimpse", GLIMPSE_PATH, glimpseTitle, "p.bmp", QRect(163, 99, 417, 419), QRect(163 + 9, 99 + 9, 399, 399)},
};

QRect scaled(const QRect& r, int scale)
{
    return QRect(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
}

// How the colour changes along a line of pixels that crosses the subject's
// edge from outside: "" when it goes from backdrop to subject through at most
// one pixel that is neither, else what was seen.
std::string edgeProblem(const QImage& image, QPoint outside, QPoint step, int length)
{
    int blended = 0;
    int phase = 0;  // 0 backdrop, 1 in the blend, 2 subject
    std::string seen;
    for (int i = 0; i < length; ++i) {
        const QRgb p = image.pixel(outside + step * i);
        seen += isBackdrop(p) ? 'b' : isSubject(p) ? 's' : '.';
        if (isBackdrop(p)) {
            if (phase != 0)
                return "backdrop after the edge: " + seen;
        } else if (isSubject(p)) {
            phase = 2;
        } else {
            if (phase == 2)
                return "blend inside the subject: " + seen;
            phase = 1;
            ++blended;
        }
    }
    if (phase != 2 || blended > 1)
        return "edge not sharp: " + seen;
    return {};
}

struct Measured {
    QRect window, surface, subject;
};

class HiDpi : public ::testing::TestWithParam<Viewer> {
protected:
    static constexpr QSize screen{1920, 1200};

    // Starts the viewer on a display of scale `scale`, checks what it shows
    // before and after the first key, and returns where things were, in
    // device pixels.
    Measured measure(int scale)
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Viewer& v = GetParam();
        Measured m;
        XDisplay x;
        const QString failure = x.start({.screen = screen, .scale = double(scale)});
        if (!failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return m;
        }
        const QString drive = x.newFolder("drive");
        e2e::hidpi::savePictures(drive, v.backdrop);
        writeZeroGrid(drive);
        support::Program viewer = x.program(v.program, drive);
        if (!viewer.start()) {
            ADD_FAILURE() << "cannot start " << v.name;
            return m;
        }
        const unsigned long window = x.waitForWindow(v.title);
        if (!window) {
            ADD_FAILURE() << v.name << (viewer.running() ? " showed no window" : " ended early")
                          << "; its errors:\n" << viewer.standardError().toStdString();
            return m;
        }
        m.window = x.windowGeometry(window);

        // The backdrop fills the surface once it is painted.
        QImage shot;
        const QRect expectedSurface = scaled(v.surface, scale);
        support::waitUntil([&] {
            shot = x.grab();
            m.surface = boundingBox(shot, expectedSurface.adjusted(-8, -8, 8, 8), isBackdrop);
            return m.surface == expectedSurface;
        });
        EXPECT_EQ(describe(m.surface).toStdString(), describe(expectedSurface).toStdString()) << "the surface";
        // The backdrop at its own size: each of its pixels a crisp block.
        EXPECT_EQ(e2e::checkerMismatch(shot, expectedSurface.topLeft(), scale).toStdString(), "");

        // Any key paints the subject from the starting distance; wait for two
        // grabs that agree, so the picture is complete.
        EXPECT_EQ(x.keys({"space"}, keyDelayMs).exitCode, 0);
        m.subject = e2e::hidpi::steadySubject(x, m.surface, shot);
        if (m.subject.isEmpty()) {
            ADD_FAILURE() << "no subject at rest on the surface";
            return m;
        }
        EXPECT_TRUE(m.surface.contains(m.subject)) << describe(m.subject).toStdString();

        // Across the left and the top edge, through the middle of the subject.
        const QPoint middle = m.subject.center();
        EXPECT_EQ(edgeProblem(shot, QPoint(m.subject.left() - 6, middle.y()), QPoint(1, 0), 12), "")
            << "left edge at " << describe(m.subject).toStdString();
        EXPECT_EQ(edgeProblem(shot, QPoint(middle.x(), m.subject.top() - 6), QPoint(0, 1), 12), "")
            << "top edge at " << describe(m.subject).toStdString();

        // Every device column of the subject has its own shade of red.
        EXPECT_EQ(e2e::hidpi::lowResolution(shot, m.subject).toStdString(), "");
        return m;
    }
};

TEST_P(HiDpi, TwiceTheDevicePixelsAndSharpAtScaleTwo)
{
    const Viewer& v = GetParam();
    const Measured one = measure(1);
    const Measured two = measure(2);

    const QRect fullScreen(QPoint(0, 0), screen);
    EXPECT_EQ(describe(one.window).toStdString(), describe(v.window.isEmpty() ? fullScreen : v.window).toStdString());
    EXPECT_EQ(describe(two.window).toStdString(), describe(v.window.isEmpty() ? fullScreen : scaled(v.window, 2)).toStdString());

    // The subject is where it was and twice as large, give or take the
    // rounding of its edges to device pixels.
    const QRect expected = scaled(one.subject, 2);
    for (auto [got, want, what] : {std::tuple{two.subject.left(), expected.left(), "left"},
                                   std::tuple{two.subject.top(), expected.top(), "top"},
                                   std::tuple{two.subject.width(), expected.width(), "width"},
                                   std::tuple{two.subject.height(), expected.height(), "height"}})
        EXPECT_NEAR(got, want, 2) << what << ": " << describe(two.subject).toStdString() << " at scale 2, "
                                  << describe(one.subject).toStdString() << " at scale 1";
}

INSTANTIATE_TEST_SUITE_P(Viewers, HiDpi, ::testing::ValuesIn(viewers),
                         [](const auto& info) { return std::string(info.param.name); });

// Scaled so far that glimpse's layout position puts the window's lower part
// below the screen, though there is room above: the window moves up onto
// it. Its surface's border is whole at both scales, the outer corners too.
TEST(GlimpseScaled, KeepsTheWindowOnTheScreenAndItsBorderWhole)
{
    const struct {
        double scale;
        QSize screen;
    } rows[] = {{1.5, QSize(1024, 720)}, {2, QSize(1280, 900)}};
    const auto isBorder = [](QRgb p) { return qRed(p) == 100 && qGreen(p) == 100 && qBlue(p) == 100; };
    for (const auto& row : rows) {
        SCOPED_TRACE("scale " + std::to_string(row.scale));
        XDisplay x;
        const QString failure = x.start({.screen = row.screen, .scale = row.scale});
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QString drive = x.newFolder("drive");
        support::saveSolidBmp(drive + "/p.bmp", QSize(1000, 800), QColor(0, 0, 255));
        support::saveSolidBmp(drive + "/b.bmp", QSize(64, 64), QColor(0, 128, 0));
        writeZeroGrid(drive);
        support::Program glimpse = x.program(GLIMPSE_PATH, drive);
        ASSERT_TRUE(glimpse.start());
        const unsigned long window = x.waitForWindow(glimpseTitle);
        ASSERT_NE(window, 0u) << glimpse.standardError().toStdString();

        const QRect placed = x.windowGeometry(window);
        // Logical pixels at 1.5 round to device pixels either way: one over.
        const int rounding = row.scale == 2 ? 0 : 1;
        EXPECT_TRUE(QRect(QPoint(0, 0), row.screen + QSize(rounding, rounding)).contains(placed))
            << describe(placed).toStdString();

        // The border: the box of its grey, painted in full at every corner.
        QImage shot;
        QRect border;
        ASSERT_TRUE(support::waitUntil([&] {
            shot = x.grab();
            border = shot.isNull() ? QRect() : boundingBox(shot, placed, isBorder);
            return !border.isEmpty() && qBlue(shot.pixel(border.center())) == 255;
        })) << "the surface never showed its backdrop";
        for (const QPoint corner : {border.topLeft(), border.topRight(), border.bottomLeft(),
                                    border.bottomRight()})
            EXPECT_TRUE(isBorder(shot.pixel(corner)))
                << "corner " << corner.x() << "," << corner.y() << " is " << std::hex
                << shot.pixel(corner) << " in border " << describe(border).toStdString();
    }
}

}  // namespace
