#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/form.h"
#include "forms/picture.h"
#include "forms/keys.h"
#include "window/access.h"
#include "pictures/picture_data.h"
#include "window/picture_copies.h"
#include "window/surface.h"
#include "window/surface_widget.h"
#include "test_support.h"

using namespace forms;

namespace {

Picture pictureOf(const QImage& image)
{
    return Picture(std::make_shared<const PictureData>(image));
}

Picture solid(int w, int h, QColor color) { return pictureOf(fixtures::solidImage(w, h, color)); }

// A form with two borderless surfaces on top of each other, like a page flip.
struct FlipForm : Form {
    FlipForm()
        : Form({.Caption = "flip", .BackColor = Color::rgb(255, 255, 0), .Left = 0, .Top = 0,
                .Width = 3000, .Height = 3000})
        , Picture1(*this, {{.Index = 1, .Left = 240, .Top = 240, .Width = 1500, .Height = 1500,
                            .Visible = false, .BackColor = Color::rgb(0, 0, 255),
                            .BorderStyle = BorderStyles::None, .TabIndex = 1},
                           {.Index = 0, .Left = 240, .Top = 240, .Width = 1500, .Height = 1500,
                            .Visible = true, .BackColor = Color::rgb(255, 0, 0),
                            .BorderStyle = BorderStyles::None, .TabIndex = 0}})
    {
    }
    ControlArray Picture1;
};

QRgb surfacePixel(PictureBox& box, int x, int y) { return surfaceWidget(box).surface().image().pixel(x, y); }

}  // namespace

TEST(PictureBox, GeometryIsInTwipsAndTheInnerSizeLeavesOutTheBorder)
{
    Form form({});
    PictureBox plain(form, {.Left = 120, .Top = 120, .Width = 6015, .Height = 6015});
    PictureBox bare(form, {.Width = 11415, .Height = 7815, .BorderStyle = BorderStyles::None});
    EXPECT_EQ(surfaceWidget(plain).geometry(), QRect(8, 8, 401, 401));
    EXPECT_EQ(plain.ScaleWidth(), 399 * 15);
    EXPECT_EQ(plain.ScaleHeight(), plain.ScaleWidth());
    EXPECT_EQ(bare.ScaleWidth(), 11415);
    EXPECT_EQ(bare.ScaleHeight(), 7815);
    bare.setLeft(240);
    bare.setTop(240);
    EXPECT_EQ(surfaceWidget(bare).geometry(), QRect(16, 16, 761, 521));
    EXPECT_EQ(bare.Left(), 240);
}

TEST(PictureBox, ClsKeepsTheBackdropAndErasesTheDrawing)
{
    Form form({});
    PictureBox box(form, {.Width = 1500, .Height = 1500, .BackColor = Color::rgb(0, 0, 255),
                          .BorderStyle = BorderStyles::None});
    box.setPicture(solid(40, 40, Qt::green));
    EXPECT_EQ(surfacePixel(box, 10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(surfacePixel(box, 60, 60), qRgb(0, 0, 255));  // beyond the backdrop

    box.PaintPicture(solid(4, 4, Qt::red), 300, 300, 600, 600);  // 20..60 px
    EXPECT_EQ(surfacePixel(box, 30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(surfacePixel(box, 50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(surfacePixel(box, 10, 10), qRgb(0, 255, 0));

    box.Cls();
    EXPECT_EQ(surfacePixel(box, 30, 30), qRgb(0, 255, 0));
    EXPECT_EQ(surfacePixel(box, 50, 50), qRgb(0, 0, 255));
}

// What Cls erased is put back at the next drawing except where that picture
// covers it: drawn over part of the old subject, at any place and pixel
// ratio, the new one leaves not a pixel of the old, exactly as on a surface
// that never held it.
TEST(PictureBox, APictureDrawnAfterClsLeavesNoTraceOfTheOldOne)
{
    const Picture backdrop = solid(100, 100, Qt::green);
    const Picture old = solid(4, 4, Qt::red), next = solid(4, 4, Qt::yellow);
    const QRectF places[] = {{20.3, 20.7, 30.4, 30.2}, {9.5, 9.5, 61, 61}, {-5.2, 30, 40.6, 9.9}};
    for (const qreal ratio : {1.0, 1.5, 2.0})
        for (const QRectF& place : places) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", at " << place.x() << ", " << place.y());
            PictureCopies copies;
            Surface drawnOn(Qt::blue, copies), fresh(Qt::blue, copies);
            for (Surface* surface : {&drawnOn, &fresh}) {
                surface->setSize(QSize(100, 100), ratio);
                surface->setBackdrop(backdrop.data());
            }
            drawnOn.paintPicture(*old.data(), QRectF(10, 10, 60, 60));
            drawnOn.cls();
            drawnOn.paintPicture(*next.data(), place);
            fresh.paintPicture(*next.data(), place);
            EXPECT_EQ(drawnOn.image(), fresh.image());
        }
}

// A photo larger than the screens is kept reduced, but a backdrop
// shows at its own size: its corner must be as sharp as the file.
TEST(PictureBox, ABackdropLargerThanEveryScreenShowsSharp)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize size = screen * 2 + QSize(333, 217);
    QImage detail(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            detail.setPixel(x, y, qRgb((x * 37) & 0xff, (y * 91) & 0xff, (x ^ y) & 0xff));
    const struct {
        const char* name;
        const char* format;
        int tolerance;  // per channel
    } rows[] = {{"BMP", "BMP", 0}, {"PNG", "PNG", 0}, {"JPEG", "JPEG", 60}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::ScratchDrive drive;
        drive.writeImage("p2.bmp", detail, row.format);
        const Picture picture = LoadPicture("x:\\p2.bmp");
        ASSERT_TRUE(picture.data()->keepsReduced());
        FlipForm form;
        for (std::int16_t i = 0; i <= 1; ++i)
            form.Picture1(i).setPicture(picture);
        PictureBox& box = form.Picture1(0);
        // One corner for both surfaces, so a page flip still sees them alike.
        EXPECT_EQ(surfaceWidget(box).surface().image().size(), QSize(100, 100));
        int worst = 0;
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(57, 33), QPoint(98, 99)}) {
            const QRgb shown = surfacePixel(box, p.x(), p.y()), file = detail.pixel(p);
            worst = std::max({worst, std::abs(qRed(shown) - qRed(file)), std::abs(qGreen(shown) - qGreen(file)),
                              std::abs(qBlue(shown) - qBlue(file))});
        }
        EXPECT_LE(worst, row.tolerance);
        const PictureData* corner = surfaceWidget(box).surface().backdrop();
        EXPECT_NE(corner, picture.data());
        EXPECT_EQ(corner, surfaceWidget(form.Picture1(1)).surface().backdrop());
    }
}

// The backdrop at its own size, one picture pixel to one logical pixel: at a
// whole-number scale each becomes a crisp block, at a fractional one it is
// smoothed rather than dropped or doubled unevenly.
TEST(PictureBox, ABackdropIsCrispAtAWholeScaleAndSmoothAtAFractionalOne)
{
    QImage checker(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const PictureData backdrop(checker);
    for (const qreal ratio : {1.0, 2.0, 3.0, 1.5}) {
        SCOPED_TRACE(ratio);
        PictureCopies copies;
        Surface surface(Qt::red, copies);
        surface.setSize(QSize(16, 16), ratio);
        surface.setBackdrop(&backdrop);
        const QImage& image = surface.image();
        int greys = 0, wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb shown = image.pixel(x, y);
                const QRgb picture = checker.pixel(int(x / ratio), int(y / ratio));
                greys += qRed(shown) > 0 && qRed(shown) < 255;
                wrong += shown != picture;
            }
        if (ratio == std::round(ratio))
            EXPECT_EQ(wrong, 0) << "device pixels unlike their picture pixel";
        else
            EXPECT_GT(greys, 0) << "a fractional scale shows some pixels wider than others";
    }
}

TEST(PictureBox, PaintPictureStretchesAndClipsAtNegativeEdges)
{
    Form form({});
    PictureBox box(form, {.Width = 1500, .Height = 1500, .BackColor = Color::rgb(0, 0, 0),
                          .BorderStyle = BorderStyles::None});
    box.PaintPicture(solid(2, 2, Qt::white), -300, -150, 900, 450);  // -20..40, -10..20 px
    EXPECT_EQ(surfacePixel(box, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(surfacePixel(box, 38, 18), qRgb(255, 255, 255));
    EXPECT_EQ(surfacePixel(box, 41, 5), qRgb(0, 0, 0));
    EXPECT_EQ(surfacePixel(box, 5, 21), qRgb(0, 0, 0));
}

TEST(PictureBox, SystemColoursHaveFixedDistinctValues)
{
    EXPECT_NE(Color::system(10).toRgb(), Color::system(11).toRgb());
    EXPECT_EQ(Color::rgb(255, 255, 0).toRgb(), 0xffff00u);
}

TEST(Image, OnASurfaceItIsStretchedAboveTheBackdropAndClipped)
{
    Form form({});
    PictureBox box(form, {.Width = 1500, .Height = 1500, .BackColor = Color::rgb(0, 0, 0),
                          .BorderStyle = BorderStyles::FixedSingle});
    box.setPicture(solid(100, 100, Qt::blue));
    Image image(box, {.Left = 150, .Top = 150, .Width = 300, .Height = 300, .Stretch = true});
    image.setPicture(solid(3, 7, Qt::red));
    EXPECT_EQ(image.Width(), 300);  // stretching keeps the control's size

    QImage shown = fixtures::shown(box);
    EXPECT_EQ(shown.pixel(15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 0, 255));

    image.setLeft(-150);
    image.setTop(1200);
    image.setWidth(3000);
    shown = fixtures::shown(box);
    EXPECT_EQ(shown.pixel(0, 90), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(97, 97), qRgb(255, 0, 0));
    EXPECT_EQ(shown.size(), QSize(98, 98));
}

// A picture larger than its unstretched Image stays inside the Image's
// rectangle at its own size; a smaller one leaves the rest to the container.
TEST(Image, WithoutStretchingThePictureIsShownAtItsOwnSizeClippedToTheControl)
{
    Form form({.BackColor = Color::rgb(255, 255, 0), .Width = 3000, .Height = 3000});
    Image large(form, {.Left = 150, .Top = 150, .Width = 735, .Height = 855});
    Image small(form, {.Left = 1500, .Top = 1500, .Width = 735, .Height = 855});
    QImage quadrants(400, 400, QImage::Format_RGB32);
    quadrants.fill(Qt::blue);
    QPainter(&quadrants).fillRect(0, 0, 20, 20, Qt::red);
    large.setPicture(pictureOf(quadrants));
    small.setPicture(solid(10, 10, Qt::green));
    EXPECT_EQ(large.Width(), 735);
    EXPECT_EQ(large.Height(), 855);

    formWindow(form).show();
    const QImage shown = formWindow(form).grab().toImage();
    formWindow(form).hide();
    EXPECT_EQ(shown.pixel(10 + 19, 10 + 19), qRgb(255, 0, 0));  // own size: 20 px of red
    EXPECT_EQ(shown.pixel(10 + 21, 10 + 21), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(10 + 48, 10 + 56), qRgb(0, 0, 255));  // the rectangle's last pixel
    EXPECT_EQ(shown.pixel(10 + 49, 10 + 30), qRgb(255, 255, 0));  // and past it, the form
    EXPECT_EQ(shown.pixel(10 + 30, 10 + 57), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(100 + 9, 100 + 9), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(100 + 11, 100 + 11), qRgb(255, 255, 0));
}

TEST(Form, PrintWritesNumbersDownFromTheTopLeftAndClsStartsOver)
{
    Form form({.BackColor = Color::rgb(255, 255, 255), .Width = 3000, .Height = 3000});
    formWindow(form).show();
    form.Print(0);
    form.Print(-12);
    QImage shown = formWindow(form).grab().toImage();
    const auto inkIn = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(shown.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(QRect(0, 0, 30, 16)));
    EXPECT_TRUE(inkIn(QRect(0, 16, 30, 20)));
    form.Cls();
    form.Print(1);
    shown = formWindow(form).grab().toImage();
    EXPECT_TRUE(inkIn(QRect(0, 0, 30, 16)));
    EXPECT_FALSE(inkIn(QRect(0, 18, 60, 30)));
    formWindow(form).hide();
}

// Qt starts its accessibility bridge, waiting for the session bus, when the
// first widget is shown: the window goes on the screen before its controls,
// as a window without any would. What the layout hides stays hidden.
TEST(Form, ItsWindowIsShownBeforeItsControls)
{
    struct ShowOrder : QObject {
        std::vector<QObject*> shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->isWidgetType())
                shown.push_back(watched);
            return false;
        }
    } order;
    FlipForm form;
    qApp->installEventFilter(&order);
    formWindow(form).showForm();
    qApp->removeEventFilter(&order);

    ASSERT_FALSE(order.shown.empty());
    EXPECT_EQ(order.shown.front(), &formWindow(form));
    EXPECT_NE(std::find(order.shown.begin(), order.shown.end(), &surfaceWidget(form.Picture1(0))), order.shown.end());
    EXPECT_TRUE(surfaceWidget(form.Picture1(0)).isVisible());
    EXPECT_FALSE(surfaceWidget(form.Picture1(1)).isVisible());
    EXPECT_EQ(formWindow(form).focusWidget(), &surfaceWidget(form.Picture1(0)));
    formWindow(form).hide();
}

TEST(KeyDown, KeysKeepArrivingAcrossAnyNumberOfPageFlips)
{
    FlipForm form;
    std::vector<std::int16_t> indexes;
    std::vector<std::int16_t> codes;
    std::vector<std::int16_t> shifts;
    form.Picture1.KeyDown = [&](std::int16_t& Index, std::int16_t& KeyCode, std::int16_t& Shift) {
        indexes.push_back(Index);
        codes.push_back(KeyCode);
        shifts.push_back(Shift);
        const std::int16_t bred = std::int16_t(form.Picture1(0).Visible());
        form.Picture1(0).setVisible(form.Picture1(1).Visible());
        form.Picture1(1).setVisible(Boolean{bred});
    };
    formWindow(form).showForm();
    QWindow* window = formWindow(form).windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    for (int i = 0; i < 50; ++i)
        QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_A);

    // The Shift key itself is a key press too.
    ASSERT_EQ(indexes.size(), 53u);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], std::int16_t(i % 2)) << "press " << i;
    EXPECT_EQ(codes[0], KeyCodes::Up);
    EXPECT_EQ(std::vector(codes.begin() + 50, codes.end()),
              (std::vector<std::int16_t>{KeyCodes::Shift, KeyCodes::Down, 65}));
    EXPECT_EQ(std::vector(shifts.begin() + 49, shifts.end()),
              (std::vector<std::int16_t>{0, ShiftMask::Shift, ShiftMask::Shift, 0}));
    formWindow(form).hide();
}

// A page flip made by a handler looks and listens as the two boxes being
// shown and hidden: the keys go to the box on screen, the screen is
// repainted only where the two differ, and the boxes lie in the order they
// were made. Yet no widget is shown or hidden: on X11 each costs Qt a round
// trip to the display server at every press.
TEST(KeyDown, APageFlipRepaintsWhereTheSurfacesDifferAndTheKeysFollowTheShownOne)
{
    struct Watch : QObject {
        QRegion painted;
        int showsAndHides = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || widget->isWindow())
                return false;
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                ++showsAndHides;
            return false;
        }
    } watch;
    FlipForm form;
    // One backdrop on both, as a page flip has: the surfaces then differ
    // only where each was drawn on.
    const Picture backdrop = solid(100, 100, Qt::white);
    form.Picture1(0).setPicture(backdrop);
    form.Picture1(1).setPicture(backdrop);
    const Picture green = solid(4, 4, Qt::green);
    std::vector<std::int16_t> heard;
    int presses = 0;
    form.Picture1.KeyDown = [&](std::int16_t& Index, std::int16_t&, std::int16_t&) {
        heard.push_back(Index);
        ++presses;
        // A 10-pixel subject, one pixel further right at each press.
        PictureBox& hidden = isTrue(form.Picture1(0).Visible()) ? form.Picture1(1) : form.Picture1(0);
        hidden.Cls();
        hidden.PaintPicture(green, Single(float(15 * presses)), 150, 150, 150);
        const bool zeroWasVisible = isTrue(form.Picture1(0).Visible());
        form.Picture1(0).setVisible(form.Picture1(1).Visible());
        form.Picture1(1).setVisible(Boolean{zeroWasVisible});
        // The settings say at once what the handler made them.
        EXPECT_NE(isTrue(form.Picture1(0).Visible()), zeroWasVisible);
    };
    const auto focusedIsShown = [&] {
        const QWidget* focused = formWindow(form).focusWidget();
        return focused && focused->isVisible()
               && (focused == &surfaceWidget(form.Picture1(0)) || focused == &surfaceWidget(form.Picture1(1)));
    };
    formWindow(form).showForm();
    QWindow* window = formWindow(form).windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();

    qApp->installEventFilter(&watch);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(window, Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_TRUE(focusedIsShown()) << "press " << i;
    }
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(heard, (std::vector<std::int16_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(watch.showsAndHides, 0);
    // Only where the old and the new subject were, never the whole surface.
    EXPECT_EQ(watch.painted.boundingRect(), QRect(0, 9, 16, 12));

    // Box 1 is on screen with its subject at 5..14; box 0 holds 4..13.
    ASSERT_TRUE(isTrue(form.Picture1(1).Visible()));
    ASSERT_FALSE(isTrue(form.Picture1(0).Visible()));
    const auto greenAt = [&](int x) { return formWindow(form).grab().toImage().pixelColor(16 + x, 16 + 15) == Qt::green; };
    EXPECT_FALSE(greenAt(4));
    EXPECT_TRUE(greenAt(14));
    // Both shown: box 0 was made after box 1, so it lies on top.
    form.Picture1(0).setVisible(toBoolean(true));
    QApplication::processEvents();
    EXPECT_TRUE(greenAt(4));
    EXPECT_FALSE(greenAt(14));
    // Box 0 hidden again outside a handler: box 1 alone, and keys go to it.
    form.Picture1(0).setVisible(toBoolean(false));
    QApplication::processEvents();
    EXPECT_TRUE(greenAt(14));
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(heard.back(), 1);
    formWindow(form).hide();
}

// A click on the form itself, or on an Image, leaves the focus where it was;
// a click on a surface gives it the focus. Without preview the form's own
// handler never runs while a control can take the keys.
TEST(KeyDown, AClickOnTheFormLeavesTheKeysWithTheSurface)
{
    Form form({.Width = 6000, .Height = 6000});
    PictureBox left(form, {.Left = 150, .Top = 150, .Width = 1500, .Height = 1500, .TabIndex = 0});
    PictureBox right(form, {.Left = 3000, .Top = 150, .Width = 1500, .Height = 1500, .TabIndex = 1});
    Image onForm(form, {.Left = 150, .Top = 3000, .Width = 1500, .Height = 1500});
    onForm.setPicture(solid(10, 10, Qt::red));
    std::vector<std::string> heard;
    form.KeyDown = [&](std::int16_t&, std::int16_t&) { heard.push_back("form"); };
    left.KeyDown = [&](std::int16_t&, std::int16_t&) { heard.push_back("left"); };
    right.KeyDown = [&](std::int16_t&, std::int16_t&) { heard.push_back("right"); };
    formWindow(form).showForm();
    QWidget& window = formWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.windowHandle()));

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(380, 380));  // the form
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 250));  // the Image
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QTest::mouseClick(&surfaceWidget(right), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(380, 380));
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "left", "right", "right"}));

    // A key that reaches the form window while no widget has the focus goes
    // to the first control that can take it.
    surfaceWidget(right).clearFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(heard.back(), "left");
    EXPECT_TRUE(surfaceWidget(left).hasFocus());
    formWindow(form).hide();
}

TEST(KeyDown, AFormWithoutControlsThatTakeTheFocusHearsTheKeysItself)
{
    Form form({.Width = 3000, .Height = 3000});
    std::vector<std::int16_t> codes;
    form.KeyDown = [&](std::int16_t& KeyCode, std::int16_t&) { codes.push_back(KeyCode); };
    formWindow(form).showForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formWindow(form).windowHandle()));
    QTest::mouseClick(&formWindow(form), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(formWindow(form).windowHandle(), Qt::Key_Up);
    EXPECT_EQ(codes, std::vector<std::int16_t>{KeyCodes::Up});
    formWindow(form).hide();
}

TEST(KeyDown, ThePreviewingFormHearsTheKeyFirst)
{
    Form form({.Width = 3000, .Height = 3000, .KeyPreview = true});
    PictureBox box(form, {.Width = 1500, .Height = 1500});
    std::vector<std::string> order;
    form.KeyDown = [&](std::int16_t&, std::int16_t&) { order.push_back("form"); };
    box.KeyDown = [&](std::int16_t&, std::int16_t&) { order.push_back("box"); };
    formWindow(form).showForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formWindow(form).windowHandle()));
    QTest::keyClick(formWindow(form).windowHandle(), Qt::Key_Tab);
    form.setKeyPreview(false);
    QTest::keyClick(formWindow(form).windowHandle(), Qt::Key_X);
    EXPECT_EQ(order, (std::vector<std::string>{"form", "box", "box"}));
    formWindow(form).hide();
}
