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

using e2e::hidpi::isBackdrop;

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
    ASSERT_NO_FATAL_FAILURE(e2e::hidpi::savePictures(drive, v.backdrop));
    ASSERT_NO_FATAL_FAILURE(e2e::writeGrid(QDir(drive).filePath(e2e::glimpse::kGrid), 1600));

    support::Program program = session.program(v.program, drive);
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
    QImage shot;
    const QRect subject = e2e::hidpi::steadySubject(session, surface, shot);
    ASSERT_FALSE(subject.isEmpty()) << "no subject at rest on the surface";

    // Every device column of the subject has its own shade of red.
    EXPECT_EQ(e2e::hidpi::lowResolution(shot, subject).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Viewers, HiDpiWayland,
    ::testing::Values(Viewer{"vantage", VANTAGE_PATH, e2e::vantage::kTitle, "p2.bmp", QRect(16, 16, 761, 521)},
                      Viewer{"glimpse", GLIMPSE_PATH, e2e::glimpse::kTitle, "p.bmp", QRect(9, 9, 399, 399)}),
    [](const ::testing::TestParamInfo<Viewer>& info) { return std::string(info.param.name); });

}  // namespace
