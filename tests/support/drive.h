// What the tests put on a program's drive: pictures and grid files.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace support {

// Where glimpse reads its grid, below the drive.
inline const QString kGridFile = "Игровые проекты/Rockpool/library/tarn1.pic";

// Writes `bytes`, making the folders on the way; fails the test if it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

QImage solid(QSize size, QColor colour);
// The bytes of `image` in `format` ("BMP", "PNG", ...).
QByteArray encoded(const QImage& image, const char* format);
// A 24-bit BMP of one colour.
void saveSolidBmp(const QString& path, QSize size, QColor colour);

// A grid file's text: `items` items, 40 to a line ending in `lineEnd`.
// `item` spells the k-th item; by default small numbers.
QByteArray gridText(int items, const QByteArray& lineEnd = "\r\n",
                    const std::function<QByteArray(int)>& item = {});
void writeGrid(const QString& path, int items, const QByteArray& lineEnd = "\r\n");

}  // namespace support
