// Form1 of vantage on the offscreen platform: start-up, the redraw with its
// page flip, and the keys, driven through the window as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "form1.h"
#include "window/access.h"
#include "forms/error.h"
#include "window/surface_widget.h"
#include "test_support.h"

using namespace forms;

namespace {

// The 100 by 80 pixel backdrop reaches pixel (5, 5) but not the centre of a 761 by 521 surface, so
// this grey is what shows there until a subject is painted.
constexpr QRgb activeBorder = 0xffb4b4b4;

// Each test gets its own scratch drive and its own form. The form is constructed but not loaded
// until start() or loadError(), so a test can look at the state before loading, or damage a
// picture file first.
class Vantage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Backdrop and subject differ in colour, so a single pixel tells which of them was painted
        // there.
        drive.writeImage("p2.bmp", fixtures::solidImage(100, 80, Qt::green));
        drive.writeImage("b.bmp", fixtures::solidImage(16, 16, Qt::red));
    }

    void start() { fixtures::startForm(form); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        fixtures::press(form, key, modifiers);
    }

    // Reading surface 0 alone is enough because exactly one surface is visible at a time: c()
    // exchanges the two flags and never sets them independently.
    int visibleIndex() { return isTrue(form.Picture1(0).Visible()) ? 0 : 1; }

    // The last subject painted on a surface, in twips.
    QRectF painted(std::int16_t index)
    {
        // back() needs at least one drawn entry, so ask only for a surface that c() has already
        // painted.
        const QRectF r = surfaceWidget(form.Picture1(index)).surface().drawn().back();
        // A pixel is 15 twips here: the width of 11415 twips is 761 pixels.
        return QRectF(r.x() * 15, r.y() * 15, r.width() * 15, r.height() * 15);
    }

    // Declared before the form, so the drive exists before the form is built and is destroyed
    // after it.
    fixtures::ScratchDrive drive;
    vantage::Form1 form;
};

RuntimeError loadError(vantage::Form1& form)
{
    return fixtures::errorOf([&] { form.Load(); });
}

}  // namespace

TEST_F(Vantage, LayoutBeforeLoad)
{
    EXPECT_EQ(formWindow(form).windowTitle(), QString::fromUtf8("Пробный виртуальный проект"));
    EXPECT_EQ(formWindow(form).settings().WindowState, WindowStates::Maximized);
    EXPECT_FALSE(formWindow(form).windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(isTrue(form.Picture1(0).Visible()));
    EXPECT_FALSE(isTrue(form.Picture1(1).Visible()));
    // The position from before loading; Form_Load later moves both surfaces to 240.
    EXPECT_EQ(form.Picture1(1).Left(), 2880);
    EXPECT_EQ(form.x, 0);
    EXPECT_EQ(form.dimmenx, 0);
    EXPECT_EQ(form.bred, 0);
}

TEST_F(Vantage, StartUpEnlargesBothSurfacesAndDrawsNoSubject)
{
    start();
    for (std::int16_t i = 0; i <= 1; ++i) {
        // The twips of Form_Load divided by 15: 240 gives 16, 11415 gives 761 and 7815 gives 521.
        EXPECT_EQ(surfaceWidget(form.Picture1(i)).geometry(), QRect(16, 16, 761, 521)) << i;
        EXPECT_EQ(surfaceWidget(form.Picture1(i)).surface().image().pixel(5, 5), qRgb(0, 255, 0)) << i;
    }
    EXPECT_EQ(form.x, 10);
    EXPECT_EQ(form.dimmenx, 11415);
    EXPECT_EQ(form.dimmeny, 7815);
    EXPECT_EQ(form.Image1.Picture().pixelWidth(), 16);
    // The centre shows the surface's own colour: no subject yet.
    EXPECT_EQ(surfaceWidget(form.Picture1(0)).surface().image().pixel(380, 260), activeBorder);
    EXPECT_EQ(visibleIndex(), 0);
    // Yellow in the margin the surfaces leave (the real window's geometry is
    // checked on a real X server).
    EXPECT_EQ(formWindow(form).grab().toImage().pixel(3, 3), qRgb(255, 255, 0));
}

TEST_F(Vantage, SubjectSizeAndEdgesFollowTheDistance)
{
    start();
    // The factor is 4 * Atn(1 / distance) / 3.1415 and the edge is (1 - factor) / 2. At 1.25 that
    // is 0.8591322 and (1 - 0.8591322) / 2 = 0.070434.
    const struct {
        float distance;
        double factor;
        double edge;  // left edge / dimmenx, equal to top edge / dimmeny
    } rows[] = {
        {1, 1.0000295, -0.0000148},
        {1.25, 0.8591322, 0.070434},
        {10, 0.1269058, 0.436547},
        {500, 0.0025466, 0.498727},
    };
    for (const auto& row : rows) {
        form.c(row.distance);
        // c() has just flipped, so the visible surface is the one it painted.
        const QRectF r = painted(std::int16_t(visibleIndex()));
        EXPECT_NEAR(r.width() / 11415, row.factor, 5e-8) << row.distance;
        EXPECT_NEAR(r.height() / 7815, row.factor, 5e-8) << row.distance;
        EXPECT_NEAR(r.left() / 11415, row.edge, 5e-7) << row.distance;
        EXPECT_NEAR(r.top() / 7815, row.edge, 5e-7) << row.distance;
    }
    form.c(1.0f);
    // Since 3.1415 is a little less than pi, the subject at distance 1 slightly overhangs the
    // surface: 11415 * -0.0000148 is about -0.168 twips.
    EXPECT_NEAR(painted(std::int16_t(visibleIndex())).left(), -0.168, 0.001);
    EXPECT_NEAR(painted(std::int16_t(visibleIndex())).top(), -0.115, 0.001);
}

TEST_F(Vantage, EachRedrawPaintsTheHiddenSurfaceAndFlips)
{
    start();
    std::vector<int> visible;
    for (int i = 0; i < 4; ++i) {
        const int hiddenBefore = 1 - visibleIndex();
        form.c(form.x);
        EXPECT_EQ(visibleIndex(), hiddenBefore);
        // bred keeps the visibility surface 0 had before the exchange, and True is -1. It is
        // therefore -1 when surface 1 was the hidden one.
        EXPECT_EQ(form.bred, hiddenBefore == 1 ? -1 : 0);
        visible.push_back(visibleIndex());
        const QImage& shown = surfaceWidget(form.Picture1(std::int16_t(visibleIndex()))).surface().image();
        EXPECT_EQ(shown.pixel(380, 260), qRgb(255, 0, 0));  // the subject, centred
        EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 255, 0));      // over the backdrop
    }
    EXPECT_EQ(visible, (std::vector<int>{1, 0, 1, 0}));

    // The previous subject is erased: a far smaller frame leaves none of it.
    form.x = 500;
    form.c(form.x);
    const QImage& shown = surfaceWidget(form.Picture1(std::int16_t(visibleIndex()))).surface().image();
    // At distance 10 the subject is about 97 pixels wide and covers this point, 30 pixels left of
    // the centre; at 500 it is about 2 pixels wide. Red here would be left over from the earlier
    // frame on the same surface.
    EXPECT_NE(shown.pixel(380 - 30, 260), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(380, 260), qRgb(255, 0, 0));
}

// The division comes first in c(), so the error leaves before a surface is cleared or flipped. The
// keys cannot bring the distance here, as Up stops at 1.
TEST_F(Vantage, ADistanceOfZeroIsTheDivisionByZeroError)
{
    start();
    try {
        form.c(0.0f);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::DivisionByZero);
    }
}

TEST_F(Vantage, ArrowsStepByAQuarterWithinStrictBounds)
{
    start();
    // Quarters are exact in a float, so the distances can be compared for equality.
    const struct {
        float from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float to;
        double factor;  // the apparent size at `to`, worked out by hand
    } rows[] = {
        {1.25f, Qt::Key_Up, {}, 1.0f, 1.0000295},       {1.0f, Qt::Key_Up, {}, 1.0f, 1.0000295},
        {499.75f, Qt::Key_Down, {}, 500.0f, 0.0025466}, {500.0f, Qt::Key_Down, {}, 500.0f, 0.0025466},
        {10.0f, Qt::Key_Left, {}, 10.0f, 0.1269058},    {10.0f, Qt::Key_A, {}, 10.0f, 0.1269058},
        {10.0f, Qt::Key_Up, Qt::ControlModifier, 9.75f, 0.1301375},
        {10.0f, Qt::Key_Down, Qt::ShiftModifier, 10.25f, 0.1238303},
    };
    for (const auto& row : rows) {
        form.x = row.from;
        const int visibleBefore = visibleIndex();
        press(row.key, row.modifiers);
        EXPECT_EQ(form.x, row.to) << row.from << " key " << row.key;
        // Every key redraws and flips; a modifier alone is a key as well.
        const int presses = row.modifiers ? 2 : 1;
        // With a modifier there are two key-downs and so two flips, which bring back the surface
        // that was visible before.
        EXPECT_EQ(visibleIndex(), (visibleBefore + presses) % 2) << row.key;
        EXPECT_NEAR(painted(std::int16_t(visibleIndex())).width() / 11415, row.factor, 1e-6);
    }
}

TEST_F(Vantage, EveryPressPrintsTheIndexOfTheSurfaceThatReceivedIt)
{
    start();
    for (int i = 0; i < 5; ++i) {
        // Read before the press, because the handler prints the index and then flips. Its Cls
        // removes the previous print, which leaves one text in the list.
        const int receiving = visibleIndex();
        press(Qt::Key_Up);
        EXPECT_EQ(formWindow(form).printedTexts(), QStringList{QString(" %1 ").arg(receiving)});
    }
}

TEST_F(Vantage, HeldKeysWalkTheWholeRangeWithEveryPressDrawn)
{
    start();
    for (int i = 0; i < 36; ++i)
        QTest::keyPress(formWindow(form).windowHandle(), Qt::Key_Up);  // auto-repeat: no release
    // 36 steps of 0.25 make 9, which takes the distance from 10 to exactly 1.
    EXPECT_EQ(form.x, 1.0f);
    EXPECT_EQ(visibleIndex(), 0);  // 36 flips
    for (int i = 0; i < 1999; ++i)
        QTest::keyPress(formWindow(form).windowHandle(), Qt::Key_Down);
    // From 1 to 500 takes 1996 steps; the last three presses change nothing but still redraw, so
    // 1999 flips, an odd number, end on surface 1.
    EXPECT_EQ(form.x, 500.0f);
    EXPECT_EQ(visibleIndex(), 1);
    EXPECT_NEAR(painted(1).width() / 11415, 0.0025466, 1e-6);
}

TEST_F(Vantage, MissingBackdropFailsAtTheFirstSurfaceAfterItWasResized)
{
    std::filesystem::remove(drive.root() / "p2.bmp");
    const RuntimeError e = loadError(form);
    EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
    EXPECT_NE(std::string(e.what()).find("x:\\p2.bmp"), std::string::npos);
    EXPECT_EQ(form.Picture1(0).Width(), 11415);
    // Form_Load sizes a surface before it loads the backdrop, one surface after the other. The
    // failure at surface 0 therefore leaves surface 1 at its earlier width and the distance unset.
    EXPECT_EQ(form.Picture1(1).Width(), 1845);
    EXPECT_EQ(form.x, 0);
}

TEST_F(Vantage, BrokenSubjectFailsAfterTheSurfacesAndSizesAreSet)
{
    drive.write("b.bmp", "not a picture");
    const RuntimeError e = loadError(form);
    EXPECT_EQ(e.code(), ErrorCode::NotAPicture);
    EXPECT_NE(std::string(e.what()).find("x:\\b.bmp"), std::string::npos);
    // The subject is loaded last in Form_Load, so the distance and sizes are already recorded when
    // it fails.
    EXPECT_EQ(form.x, 10);
    EXPECT_EQ(form.dimmenx, 11415);
}
