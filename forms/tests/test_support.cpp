/*
 * Gives tests a temporary folder published through FORMS_DRIVE_X, BMP files assembled in memory,
 * and helpers that drive a form's window. The BMP builders make the pixel data first, because the
 * headers in front of it hold its size, and return the whole file as a string. ScratchDrive and
 * ErrorRecorder change process-wide state for as long as they live, so they must outlive the code
 * under test. The key helpers need a window handle, so startForm comes before them.
 */
#include "test_support.h"

#include "core/program_state.h"
#include "window/surface_widget.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "window/dispatch.h"
#include "window/form_window.h"
#include "forms/form.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature above.
#define UNDER_ASAN 1
#endif
#ifdef UNDER_ASAN
// The sanitizer runtime's count of live heap bytes (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <stdexcept>

namespace forms::fixtures {

namespace fs = std::filesystem;

ScratchDrive::ScratchDrive()
{
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "forms-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    root_ = pattern;
    const char* previous = std::getenv("FORMS_DRIVE_X");
    // previous_ is "" both for an unset variable and for an empty one; only this flag tells the
    // destructor which to bring back.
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
    // Owner permissions are added first because a folder that lost them cannot be emptied. The
    // error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

fs::path ScratchDrive::write(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = root_ / fs::u8path(relative);
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

fs::path ScratchDrive::writeImage(const std::string& relative, const QImage& image,
                                  const char* format) const
{
    const fs::path path = root_ / fs::u8path(relative);
    fs::create_directories(path.parent_path());
    if (!image.save(QString::fromStdString(path.string()), format))
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

namespace {

// Low byte first, whatever the host's byte order.
void put16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xff);
    out += char(v >> 8 & 0xff);
}
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string headers(int width, int height, int bitCount, std::uint32_t compression,
                    std::uint32_t dataSize, int paletteSize)
{
    std::string out = "BM";
    // The pixels follow 54 header bytes and four bytes per palette entry: offset 54 without a
    // palette, 1078 with 256 entries.
    const std::uint32_t offset = 14 + 40 + std::uint32_t(paletteSize) * 4;
    put32(out, offset + dataSize);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, std::uint32_t(bitCount));
    put32(out, compression);
    put32(out, dataSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, std::uint32_t(paletteSize));
    put32(out, 0);
    for (int i = 0; i < paletteSize; ++i) {
        // Spreads the greys evenly from 0 to 255, so 16 entries step by 17; the single-entry case
        // avoids dividing by zero.
        const int grey = paletteSize == 1 ? 0 : i * 255 / (paletteSize - 1);
        out += char(grey);
        out += char(grey);
        out += char(grey);
        out += char(0);
    }
    return out;
}

}  // namespace

std::string bmpFile(int width, int height, int bitCount, bool topDown,
                    std::uint32_t (*pixels)(int x, int y))
{
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits and take 12 bytes.
    const int rowBytes = (width * bitCount + 31) / 32 * 4;
    std::string data;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        std::string line(std::size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixels(x, y);
            switch (bitCount) {
            // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 is bit 6 of byte 1.
            case 1: line[std::size_t(x / 8)] |= char((v & 1) << (7 - x % 8)); break;
            case 4: line[std::size_t(x / 2)] |= char((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: line[std::size_t(x)] = char(v); break;
            case 16: {  // 5-5-5
                // Keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, stored as
                // 0x7E00.
                const std::uint32_t p = (v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 | (v >> 3 & 31);
                line[std::size_t(2 * x)] = char(p & 0xff);
                line[std::size_t(2 * x + 1)] = char(p >> 8);
                break;
            }
            case 24:
            case 32: {
                const std::size_t at = std::size_t(x * bitCount / 8);
                line[at] = char(v & 0xff);
                line[at + 1] = char(v >> 8 & 0xff);
                line[at + 2] = char(v >> 16 & 0xff);
                if (bitCount == 32)
                    line[at + 3] = char(0xff);
                break;
            }
            }
        }
        data += line;
    }
    const int palette = bitCount <= 8 ? 1 << bitCount : 0;
    // A negative height is how a BMP marks its rows as top-down.
    return headers(width, topDown ? -height : height, bitCount, 0, std::uint32_t(data.size()), palette)
           + data;
}

std::string rle8File(int width, int height, std::uint8_t (*rowIndex)(int y))
{
    std::string data;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        int left = width;
        while (left > 0) {
            // A run's length is one byte, so a row of 300 pixels becomes runs of 255 and 45.
            const int run = std::min(left, 255);
            data += char(run);
            data += char(rowIndex(y));
            left -= run;
        }
        data += '\0';
        data += row == height - 1 ? '\1' : '\0';  // end of line, end of picture
    }
    return headers(width, height, 8, 1, std::uint32_t(data.size()), 256) + data;
}

QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (std::uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 8);
    return image;
}

QImage solidImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void startForm(Form& form)
{
    if (form.Load)
        form.Load();
    form.window().showForm();
    // A failed expectation is recorded but does not stop the test, so the caller's next steps
    // still run.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.window().windowHandle()));
}

void press(Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(form.window().windowHandle(), key, modifiers);
}

void holdKeys(Form& form, const HeldKeys& keys)
{
    for (const auto& [key, times] : keys)
        for (int i = 0; i < times; ++i) {
            QTest::keyPress(form.window().windowHandle(), key);
            QApplication::processEvents();
        }
}

std::int64_t memoryInUse()
{
#ifdef UNDER_ASAN
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream statm("/proc/self/statm");
    // The fields count pages, hence the page size below; if the file cannot be read the result is
    // 0.
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
#endif
}

// Only RuntimeError is caught; any other exception passes through to the test. When nothing is
// raised, the failure is recorded and a placeholder returned, so callers can still inspect a
// result.
RuntimeError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e;
    }
    ADD_FAILURE() << "no runtime error";
    return RuntimeError(ErrorCode::InvalidOperation, "(none raised)");
}

QImage shown(PictureBox& box)
{
    SurfaceWidget& widget = box.widget();
    const int b = widget.borderWidth();
    // The grab starts inside the border on both axes, and the fixed format lets callers compare
    // pixels without regard to the screen's.
    return widget.grab(QRect(QPoint(b, b), widget.innerSize())).toImage().convertToFormat(QImage::Format_RGB32);
}

ErrorRecorder::ErrorRecorder()
{
    // The reporter holds this object's address, so the recorder cannot be copied and its
    // destructor must replace the reporter.
    setErrorReporter([this](const RuntimeError& e) { errors.push_back(e.what()); });
    programState().failed = false;
}

ErrorRecorder::~ErrorRecorder()
{
    setErrorReporter({});
    programState().failed = false;
}

}  // namespace forms::fixtures
