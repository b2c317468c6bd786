// What each viewer must show, judged from a screen image: the drive both the
// X11 and the Wayland suites give it, and the frame expected after some keys.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <optional>

#include "display.h"
#include "drive.h"

namespace e2e {

// A blue backdrop of `size` with a one-pixel black-and-white checkerboard
// in it, for scaled displays, where a soft backdrop turns it grey.
void saveCheckeredBackdrop(const QString& path, QSize size);
// Empty when the checkerboard shows crisp on `screen` at a whole-number
// `scale`: each of its pixels one block of scale x scale device pixels,
// black or white. `surface` is the surface's top-left in device pixels.
QString checkerMismatch(const QImage& screen, QPoint surface, int scale);

// Scaled displays, X11's and Wayland's alike: a blue backdrop larger than any
// surface with the checkerboard in it, and a subject whose red channel
// climbs one step per column, so that a picture painted at half resolution
// and stretched shows pairs of equal columns.
namespace hidpi {

// `backdrop` and b.bmp in `driveDir`.
void savePictures(const QString& driveDir, const char* backdrop);
bool isBackdrop(QRgb p);
bool isSubject(QRgb p);
// Grabs until two screens in a row show the subject in the same place on
// `surface`: the picture is complete. Its box (empty when it never came to
// rest), and that screen in `screen`.
QRect steadySubject(const support::Display& display, const QRect& surface, QImage& screen);
// Empty when every device column of `subject` has its own shade of red.
QString lowResolution(const QImage& screen, const QRect& subject);

}  // namespace hidpi

namespace vantage {

inline const QString kTitle = "Пробный виртуальный проект";

// p2.bmp (backdrop) and b.bmp (a red subject) in `driveDir`.
void prepareDrive(const QString& driveDir);

// What the screen must show after `presses` key presses that brought the
// distance to `distance` (no distance: before any key, nothing drawn yet),
// with the window's inside at `origin`. Empty when it matches.
QString frameMismatch(const QImage& screen, QPoint origin, int presses, std::optional<double> distance);

// The same drive with a backdrop that fills the surfaces, so that the two
// differ only where their subjects are; and what the screen must show then:
// the subject at `distance` and the backdrop everywhere else on the surface.
void prepareDriveWithFullBackdrop(const QString& driveDir);
QString fullBackdropMismatch(const QImage& screen, QPoint origin, double distance);

}  // namespace vantage

namespace glimpse {

inline const QString kTitle = "Form1";
inline const QString kGrid = support::kGridFile;

// p.bmp, b.bmp (red) and a full grid file in `driveDir`.
void prepareDrive(const QString& driveDir);

// The subject's rectangle in the window as seen from `distance`, and where
// the layout puts it before any key.
QRectF placed(double distance);
QRectF designed();

// What the window at `origin` must show with the subject at `expected`.
QString frameMismatch(const QImage& screen, QPoint origin, const QRectF& expected);

}  // namespace glimpse

}  // namespace e2e
