#include "drive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace support {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        ADD_FAILURE() << "cannot encode " << format;
    return bytes;
}

void saveSolidBmp(const QString& path, QSize size, QColor colour)
{
    writeFile(path, encoded(solid(size, colour), "BMP"));
}

QByteArray gridText(int items, const QByteArray& lineEnd, const std::function<QByteArray(int)>& item)
{
    QByteArray text;
    for (int i = 0; i < items; ++i) {
        text += item ? item(i) : QByteArray::number(i % 7);
        text += (i % 40 == 39 || i == items - 1) ? lineEnd : QByteArray(",");
    }
    return text;
}

void writeGrid(const QString& path, int items, const QByteArray& lineEnd)
{
    writeFile(path, gridText(items, lineEnd));
}

}  // namespace support
