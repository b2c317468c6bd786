// What the real-window tests put on a viewer's drive and how they read a
// screen image, whatever display server showed it.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include "drive.h"

namespace e2e {

// Pictures and files on the drive.
using support::saveSolidBmp;
using support::writeGrid;

inline bool isRed(QRgb p) { return qRed(p) >= 200 && qGreen(p) <= 60 && qBlue(p) <= 60; }
inline bool isDark(QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; }

// The bounding box of the pixels in `area` that satisfy `match` (null when none).
QRect boundingBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match);

QString describe(const QRect& r);
QString describe(QRgb p);

}  // namespace e2e
