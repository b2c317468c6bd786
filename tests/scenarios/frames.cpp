/*
 * Makes the pictures the viewers load and judges screenshots of what they drew from them. The
 * prepare and save functions write bitmaps in known colours and sizes, and the mismatch functions
 * look for those same colours and sizes, so each pair must change together. A mismatch function
 * returns its first complaint as text, and an empty string when the picture is right, which lets
 * tests repeat it through `waitForScreen` while the viewer is still painting. Both viewers'
 * subject sizes come from one formula, `apparent`; positions are window coordinates that each
 * check shifts by the window's `origin`.
 */
#include "frames.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene.h"

namespace e2e {

namespace {

// Fraction of the surface the subject spans. 3.1415 is a little less than pi, so distance 1 gives
// about 1.00003: callers must clip the size to the surface, and `f >= 1` holds there. Distance 10
// gives 0.127.
double apparent(double distance) { return 4 * std::atan(1 / distance) / 3.1415; }

// Compared exactly, unlike the pure blue of the checkered backdrop, which `hidpi::isBackdrop`
// accepts within a tolerance; that test rejects this colour for its green of 90.
constexpr QRgb kBackdrop = qRgb(0, 90, 200);

// Where the checkerboard lies in the backdrop: clear of the subject at
// the starting distance in either viewer.
const QRect kChecker(100, 100, 32, 32);

}  // namespace

// `size` must reach past the checkerboard, which ends at pixel 131 both ways. Cells are single
// pixels, black where x + y is even, so smoothing or a shift by one pixel changes them.
void saveCheckeredBackdrop(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = kChecker.top(); y <= kChecker.bottom(); ++y)
        for (int x = kChecker.left(); x <= kChecker.right(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Saving does not create folders, so the parent must exist first. A failed write is recorded
    // as a test failure but does not stop the caller.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "BMP"))
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

// `surface` is the backdrop's top-left corner in device pixels. Each picture pixel must appear as
// a block of `scale` by `scale` equal device pixels: at scale 2, picture pixel (100, 100) is black
// on offsets 200 and 201 both ways.
QString checkerMismatch(const QImage& screen, QPoint surface, int scale)
{
    for (int y = kChecker.top(); y <= kChecker.bottom(); ++y)
        for (int x = kChecker.left(); x <= kChecker.right(); ++x) {
            const QRgb want = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const QPoint at = surface + QPoint(x * scale + dx, y * scale + dy);
                    // Drops the alpha byte, so only colour is compared and the message prints six
                    // hex digits.
                    const QRgb got = screen.pixel(at) & 0xffffff;
                    if (got != (want & 0xffffff))
                        return QString("checkerboard pixel %1,%2 shows %3 at device pixel %4,%5")
                            .arg(x).arg(y).arg(got, 6, 16, QChar('0')).arg(at.x()).arg(at.y());
                }
        }
    return {};
}

namespace hidpi {

// The subject's green and blue are the same at both ends and only red runs, over 256 columns.
// `isSubject` can therefore ignore red, while `lowResolution` uses it to tell neighbouring columns
// apart.
void savePictures(const QString& driveDir, const char* backdrop)
{
    saveCheckeredBackdrop(driveDir + "/" + backdrop, QSize(1000, 800));
    const QImage subject = support::horizontalGradient(QSize(256, 256), QColor(0, 128, 0), QColor(255, 128, 0));
    support::writeFile(driveDir + "/b.bmp", support::encoded(subject, "BMP"));
}

bool isBackdrop(QRgb p) { return qRed(p) <= 16 && qGreen(p) <= 16 && qBlue(p) >= 239; }
bool isSubject(QRgb p) { return std::abs(qGreen(p) - 128) <= 16 && qBlue(p) <= 16; }

// Accepts the subject only when two shots in a row give the same non-empty bounds, so a
// half-painted frame is not measured. `screen` is left holding the last shot, the one the returned
// rectangle was measured on. A null rectangle means it never settled.
QRect steadySubject(const support::Display& display, const QRect& surface, QImage& screen)
{
    QRect subject, previous;
    const QString unsteady = display.waitForScreen([&](const QImage& shot) {
        screen = shot;
        previous = subject;
        subject = boundingBox(shot, surface, isSubject);
        // The first shot can never pass, since `previous` is still null then.
        return !subject.isEmpty() && subject == previous ? QString() : "subject at " + describe(subject);
    });
    return unsteady.isEmpty() ? subject : QRect();
}

QString lowResolution(const QImage& screen, const QRect& subject)
{
    // A picture painted at logical resolution repeats each column.
    const int y = subject.center().y();
    int repeats = 0, pairs = 0;
    // Two columns at each end are left out, where the edge may be blended. `pairs` counts the
    // comparisons made.
    for (int x = subject.left() + 2; x < subject.right() - 2; ++x, ++pairs)
        repeats += qRed(screen.pixel(x, y)) == qRed(screen.pixel(x + 1, y));
    // Up to a tenth may repeat by chance or rounding. A subject 40 columns wide gives 35 pairs, so
    // 3 repeats pass and 4 fail; doubled columns would repeat in about half the pairs.
    if (repeats * 10 <= pairs)
        return {};
    return QString("%1 of %2 neighbouring columns alike: painted at low resolution").arg(repeats).arg(pairs);
}

}  // namespace hidpi

namespace vantage {

namespace {

// Both surfaces lie on this rectangle of the window.
const QRect kSurface(16, 16, 761, 521);
// The surfaces' background colours, told apart to see which one is shown.
constexpr QRgb kSurfaceColour[2] = {qRgb(180, 180, 180), qRgb(0xf4, 0xf7, 0xfc)};
constexpr QRgb kYellow = qRgb(255, 255, 0);
// Smaller than the surface on purpose of the checks below: the surface's own colour stays visible
// at its bottom-right corner and to the right of the backdrop.
const QSize kBackdropSize(200, 100);

}  // namespace

// Where the red subject must be: its apparent size `f` of the surface,
// centred, and nothing red anywhere else on the screen.
QString subjectMismatch(const QImage& screen, const QRect& surface, double f)
{
    // Searches the whole screen, so a stray red pixel outside the surface stretches the box and
    // fails `surface.contains`.
    const QRect red = boundingBox(screen, screen.rect(), isRed);
    // At distance 5.5, `f` is 0.229 and the subject about 174.3 x 119.3 pixels; the clamp matters
    // at distance 1.
    const double width = std::min(surface.width() * f, double(surface.width()));
    const double height = std::min(surface.height() * f, double(surface.height()));
    const QPointF centre = QPointF(surface.x() + surface.width() / 2.0, surface.y() + surface.height() / 2.0);
    const QPointF redCentre(red.x() + red.width() / 2.0, red.y() + red.height() / 2.0);
    const bool fits = !red.isNull() && surface.contains(red) && std::abs(red.width() - width) <= 2
        && std::abs(red.height() - height) <= 2 && std::abs(redCentre.x() - centre.x()) <= 2
        && std::abs(redCentre.y() - centre.y()) <= 2;
    if (!fits)
        return QString("subject is %1, expected %2x%3 centred at (%4, %5) inside the surface")
            .arg(describe(red))
            .arg(width, 0, 'f', 1)
            .arg(height, 0, 'f', 1)
            .arg(centre.x())
            .arg(centre.y());
    // Close up the subject must cover the surface, not merely span it.
    if (f >= 1 && !boundingBox(screen, surface, [](QRgb p) { return !isRed(p); }).isNull())
        return "subject spans the surface but leaves gaps";
    return {};
}

void prepareDrive(const QString& driveDir)
{
    saveSolidBmp(QDir(driveDir).filePath("p2.bmp"), kBackdropSize, kBackdrop);
    saveSolidBmp(QDir(driveDir).filePath("b.bmp"), QSize(64, 48), Qt::red);
}

// `presses` counts every key press, as each one flips the surfaces; no `distance` means that no
// subject may show yet.
QString frameMismatch(const QImage& screen, QPoint origin, int presses, std::optional<double> distance)
{
    const QRect surface = kSurface.translated(origin);
    const QRgb margin = screen.pixel(origin + QPoint(5, 400));
    if (margin != kYellow)
        return "margin is " + describe(margin) + ", not yellow";

    // The strip above the surfaces holds the printed index once a key came.
    const QRect indexStrip = QRect(origin, QSize(kSurface.width(), kSurface.top()));
    const bool printed = !boundingBox(screen, indexStrip, isDark).isNull();
    if (printed != (presses > 0))
        return printed ? "text in the top-left margin before any key" : "no index printed in the top-left margin";

    // With no distance, 0 keeps both background checks below switched on.
    const double f = distance ? apparent(*distance) : 0;
    // From 0.99 up the subject reaches the sampled corner and hides the surface's colour. Even
    // presses show surface 0, odd ones surface 1.
    if (f < 0.99) {
        const QRgb corner = screen.pixel(surface.bottomRight() - QPoint(3, 3));
        if (corner != kSurfaceColour[presses % 2])
            return QString("surface corner is %1, expected surface %2 shown").arg(describe(corner)).arg(presses % 2);
    }
    if (f < 0.5) {
        const QRgb backdrop = screen.pixel(surface.topLeft() + QPoint(5, 5));
        if (backdrop != kBackdrop)
            return "backdrop corner is " + describe(backdrop);
        // Three pixels past the backdrop's 200: finding its colour here means it was stretched or
        // tiled.
        const QRgb pastBackdrop = screen.pixel(surface.topLeft() + QPoint(kBackdropSize.width() + 3, 5));
        if (pastBackdrop == kBackdrop)
            return "backdrop drawn wider than its own size";
    }

    if (!distance) {
        const QRect red = boundingBox(screen, screen.rect(), isRed);
        return red.isNull() ? QString() : "subject drawn before any key: " + describe(red);
    }

    return subjectMismatch(screen, surface, f);
}

// The second save replaces the small `p2.bmp`, so it must follow `prepareDrive`. `frameMismatch`
// does not suit this drive, because the backdrop covers the corner that tells the surfaces apart.
void prepareDriveWithFullBackdrop(const QString& driveDir)
{
    prepareDrive(driveDir);
    saveSolidBmp(QDir(driveDir).filePath("p2.bmp"), kSurface.size(), kBackdrop);
}

QString fullBackdropMismatch(const QImage& screen, QPoint origin, double distance)
{
    const QRect surface = kSurface.translated(origin);
    // Checked first, so that the red box measured next is known to be the subject in its right
    // place.
    if (const QString subject = subjectMismatch(screen, surface, apparent(distance)); !subject.isEmpty())
        return subject;
    const QRect red = boundingBox(screen, surface, isRed);
    const auto stray = [&](QRgb p) { return p != kBackdrop && !isRed(p); };
    // The subject's smoothed edge is neither red nor backdrop: look outside it.
    QRect other;
    // Cuts the subject's box, grown by 2 pixels, out of the surface and searches the remaining
    // rectangles, uniting what they find. If nothing remains, there is nothing to complain of.
    for (const QRect& band : QRegion(surface).subtracted(red.adjusted(-2, -2, 2, 2)))
        other |= boundingBox(screen, band, stray);
    return other.isNull() ? QString() : "the surface outside the subject is not all backdrop: " + describe(other);
}

}  // namespace vantage

namespace glimpse {

namespace {

// The surface's inside, where the subject lives, in window coordinates.
const QRect kInner(9, 9, 399, 399);
constexpr QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

void prepareDrive(const QString& driveDir)
{
    writeGrid(QDir(driveDir).filePath(kGrid), 1600);
    saveSolidBmp(QDir(driveDir).filePath("p.bmp"), QSize(100, 100), kBackdrop);
    saveSolidBmp(QDir(driveDir).filePath("b.bmp"), QSize(32, 32), Qt::red);
}

// A square centred on the inside, clipped by it.
QRectF placed(double distance)
{
    // At distance 10 the side is 50.6 and the square starts at 183.2. At distance 1 the side is
    // 399.01, and clipping gives exactly `kInner`, the equality `frameMismatch` relies on to look
    // for gaps.
    const double side = kInner.width() * apparent(distance);
    const double edge = kInner.width() / 2.0 - side / 2;
    return QRectF(kInner.x() + edge, kInner.y() + edge, side, side).intersected(QRectF(kInner));
}

// 57 x 57 px at the layout's place.
QRectF designed() { return QRectF(kInner.x() + 168, kInner.y() + 224, 57, 57); }

// `expected` is in window coordinates, as `placed` and `designed` return it, not in screen
// coordinates.
QString frameMismatch(const QImage& screen, QPoint origin, const QRectF& expected)
{
    // Points left of, right of and below the surface.
    for (const QPoint margin : {QPoint(3, 200), QPoint(413, 200), QPoint(200, 414)}) {
        const QRgb p = screen.pixel(origin + margin);
        if (p != kWhite)
            return QString("margin at (%1, %2) is %3, not white").arg(margin.x()).arg(margin.y()).arg(describe(p));
    }
    const QRect inner = kInner.translated(origin);
    const QRgb backdrop = screen.pixel(inner.topLeft() + QPoint(3, 3));
    // Compared before shifting by `origin`, as both sides are in window coordinates. Of the whole
    // distances only 1 covers this point; at 2 the subject still starts 81.7 pixels in.
    if (!expected.contains(QPointF(kInner.topLeft() + QPoint(3, 3))) && backdrop != kBackdrop)
        return "backdrop corner is " + describe(backdrop);

    const QRect red = boundingBox(screen, screen.rect(), isRed);
    const QRectF want = expected.translated(origin);
    // Red is measured in whole pixels while the expected place is fractional, hence the tolerance
    // of 1 on each value.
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

}  // namespace glimpse

}  // namespace e2e
