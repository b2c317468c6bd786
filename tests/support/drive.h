// What the tests, the benchmarks and the fuzz targets put on a program's
// drive: pictures and grid files, in a folder of the caller's or in a
// scratch drive x: of this process.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
// Each column one colour, from `from` at the left to `to` at the right.
QImage horizontalGradient(QSize size, QColor from, QColor to);

// A grid file's text: `items` items, 40 to a line ending in `lineEnd`.
// `item` spells the k-th item; by default small numbers.
QByteArray gridText(int items, const QByteArray& lineEnd = "\r\n",
                    const std::function<QByteArray(int)>& item = {});
void writeGrid(const QString& path, int items, const QByteArray& lineEnd = "\r\n",
               const std::function<QByteArray(int)>& item = {});

// A fresh temporary folder that drive x: maps onto (FORMS_DRIVE_X) in this
// process for the life of the object; removed with it.
class ScratchDrive {
public:
    explicit ScratchDrive(const char* prefix = "forms-test");
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The file `relative` below the root, with the folders on the way made.
    std::filesystem::path write(const std::string& relative, std::string_view bytes) const;
    std::filesystem::path writeImage(const std::string& relative, const QImage& image,
                                     const char* format = "BMP") const;
    // glimpse's grid file; see gridText.
    std::filesystem::path writeGrid(int items, const QByteArray& lineEnd = "\r\n",
                                    const std::function<QByteArray(int)>& item = {}) const;

private:
    std::filesystem::path root_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace support
