/*
 * Makes pictures and comma-separated grid text in memory and puts them on disk, either at a path
 * the caller gives or below a temporary folder. That folder belongs to a ScratchDrive, which
 * points FORMS_DRIVE_X at it and puts the variable back when it ends. The variable is shared by
 * the whole process, so nested ScratchDrives have to end in reverse order for each to restore what
 * it found.
 */
#include "drive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace support {

// The ASSERTs leave only this function, so after a failure the caller carries on with its next
// statement. A short write counts as a failure too.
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
        // Without `item` the values cycle through 0 to 6.
        text += item ? item(i) : QByteArray::number(i % 7);
        // The last item ends its line even when the line is not full: of 41 items, numbers 39 and
        // 40 are both followed by `lineEnd`. No items give an empty text.
        text += (i % 40 == 39 || i == items - 1) ? lineEnd : QByteArray(",");
    }
    return text;
}

void writeGrid(const QString& path, int items, const QByteArray& lineEnd, const std::function<QByteArray(int)>& item)
{
    writeFile(path, gridText(items, lineEnd, item));
}

QImage horizontalGradient(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGB32);
    // At least 1, because mix() divides by it; a picture one pixel wide then gets exactly `from`.
    const int last = std::max(1, size.width() - 1);
    for (int x = 0; x < size.width(); ++x) {
        // Adding last / 2 rounds to the nearest value instead of down. From 0 to 255 over 5
        // columns, column 1 is (255 + 2) / 4 = 64, where plain division would give 63.
        const auto mix = [&](int a, int b) { return (a * (last - x) + b * x + last / 2) / last; };
        const QRgb c = qRgb(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, c);
    }
    return image;
}

namespace fs = std::filesystem;

ScratchDrive::ScratchDrive(const char* prefix)
{
    // mkdtemp overwrites the six X's in place, so it needs a writable string; root_ is taken from
    // it afterwards.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    root_ = pattern;
    const char* previous = std::getenv("FORMS_DRIVE_X");
    // Kept apart from the value, so that a variable that was unset is not restored as an empty
    // one.
    hadPrevious_ = previous != nullptr;
    previous_ = previous ? previous : "";
    setenv("FORMS_DRIVE_X", root_.c_str(), 1);
}

ScratchDrive::~ScratchDrive()
{
    if (hadPrevious_)
        setenv("FORMS_DRIVE_X", previous_.c_str(), 1);
    else
        unsetenv("FORMS_DRIVE_X");
    std::error_code ec;
    // A test may have taken rights away from the root folder, which would stop its removal.
    // Passing `ec` keeps both calls from throwing file errors out of the destructor.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

fs::path ScratchDrive::write(const std::string& relative, std::string_view bytes) const
{
    const fs::path path = root_ / fs::u8path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

fs::path ScratchDrive::writeImage(const std::string& relative, const QImage& image, const char* format) const
{
    const fs::path path = root_ / fs::u8path(relative);
    fs::create_directories(path.parent_path());
    if (!image.save(QString::fromStdString(path.string()), format))
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

fs::path ScratchDrive::writeGrid(int items, const QByteArray& lineEnd, const std::function<QByteArray(int)>& item) const
{
    return write(kGridFile.toStdString(), gridText(items, lineEnd, item).toStdString());
}

}  // namespace support
