// Both viewers on an output of scale 2: the surface takes twice the device
// pixels and the subject is painted at device resolution, not stretched from
// a picture of half the size.
#include <QDir>
#include <QImage>

#include "frames.h"
#include "scene.h"
#include "session.h"

#include <gtest/gtest.h>

using namespace wayland;

namespace {

// A blue backdrop larger than any surface, with a fine checkerboard that
// must stay black and white, and a subject whose red channel
// climbs one step per column: painted at half resolution and stretched, it
// shows pairs of equal columns.
bool isBackdrop(QRgb p) { return qRed(p) <= 16 && qGreen(p) <= 16 && qBlue(p) >= 239; }
bool isSubject(QRgb p) { return std::abs(qGreen(p) - 128) <= 16 && qBlue(p) <= 16; }

void saveGradient(const QString& path)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, 128, 0));
    ASSERT_TRUE(image.save(path, "BMP"));
}

struct Viewer {
    const char* name;
    const char* program;
    QString title;
    const char* backdrop;
    QRect surface;  // logical, in window coordinates, inside any border
};

void PrintTo(const Viewer& v, std::ostream* os) { *os << v.name; }

QRect doubled(const QRect& r) { return QRect(r.topLeft() * 2, r.size() * 2); }

class HiDpiWayland : public ::testing::TestWithParam<Viewer> {};

TEST_P(HiDpiWayland, SurfaceAtTwiceTheDevicePixelsAndSubjectSharp)
{
    const Viewer& v = GetParam();
    Session::Options options;
    options.screen = QSize(2560, 1600);
    options.scale = 2;
    options.config << "for_window [app_id=\"glimpse\"] floating enable";
    Session session(options);
    ASSERT_TRUE(session.failure().isEmpty()) << session.failure().toStdString();

    const QString drive = session.newFolder("drive");
    ASSERT_NO_FATAL_FAILURE(e2e::saveCheckeredBackdrop(QDir(drive).filePath(v.backdrop), QSize(1000, 800)));
    ASSERT_NO_FATAL_FAILURE(saveGradient(QDir(drive).filePath("b.bmp")));
    ASSERT_NO_FATAL_FAILURE(e2e::writeGrid(QDir(drive).filePath(e2e::glimpse::kGrid), 1600));

    Program program(session, v.program, drive);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(session.waitForFocus(v.title)) << "no focused window; stderr: " << program.standardError().toStdString();
    const auto window = session.waitForWindow([&](const Window& w) { return w.title == v.title; });
    ASSERT_TRUE(window);

    const QRect surface = doubled(v.surface.translated(window->rect.topLeft()));
    QRect found;
    const QString painted = session.waitForScreen([&](const QImage& shot) {
        found = e2e::boundingBox(shot, surface.adjusted(-8, -8, 8, 8), isBackdrop);
        return found == surface ? QString() : "backdrop covers " + e2e::describe(found);
    });
    ASSERT_TRUE(painted.isEmpty()) << painted.toStdString() << ", expected " << e2e::describe(surface).toStdString();
    // The backdrop at its own size: each of its pixels a crisp 2 x 2 block.
    const QString crisp = session.waitForScreen(
        [&](const QImage& shot) { return e2e::checkerMismatch(shot, surface.topLeft(), 2); });
    EXPECT_TRUE(crisp.isEmpty()) << crisp.toStdString();

    const ToolResult keys = session.keys({"space"});
    ASSERT_EQ(keys.exitCode, 0) << keys.err.toStdString();
    // Two grabs that agree: the picture is complete.
    QImage shot;
    QRect subject, previous;
    const QString steady = session.waitForScreen([&](const QImage& s) {
        shot = s;
        previous = subject;
        subject = e2e::boundingBox(s, surface, isSubject);
        return !subject.isEmpty() && subject == previous ? QString() : "subject at " + e2e::describe(subject);
    });
    ASSERT_TRUE(steady.isEmpty()) << steady.toStdString();

    // Every device column of the subject has its own shade of red.
    const int y = subject.center().y();
    int repeats = 0, pairs = 0;
    for (int x = subject.left() + 2; x < subject.right() - 2; ++x, ++pairs)
        repeats += qRed(shot.pixel(x, y)) == qRed(shot.pixel(x + 1, y));
    EXPECT_LE(repeats * 10, pairs) << repeats << " of " << pairs
                                   << " neighbouring columns alike: painted at low resolution";
}

INSTANTIATE_TEST_SUITE_P(Viewers, HiDpiWayland,
    ::testing::Values(Viewer{"vantage", VANTAGE_PATH, e2e::vantage::kTitle, "p2.bmp", QRect(16, 16, 761, 521)},
                      Viewer{"glimpse", GLIMPSE_PATH, e2e::glimpse::kTitle, "p.bmp", QRect(9, 9, 399, 399)}),
    [](const ::testing::TestParamInfo<Viewer>& info) { return std::string(info.param.name); });

}  // namespace
