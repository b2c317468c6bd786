// Helpers shared by the runtime's tests: a scratch drive, files written byte
// by byte, and pictures.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/error.h"

namespace forms {
class Form;
class PictureBox;
}

namespace forms::fixtures {

// A fresh temporary folder that drive X maps onto for the life of the object.
class ScratchDrive {
public:
    ScratchDrive();
    ~ScratchDrive();
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::filesystem::path writeImage(const std::string& relative, const QImage& image,
                                     const char* format = "BMP") const;

private:
    std::filesystem::path root_;
    std::string previous_;
    bool hadPrevious_;
};

// A BMP file of the given bit depth written byte by byte (bottom-up unless
// topDown), with a grey palette for paletted depths; pixels(x, y) gives the
// stored value (a palette index or a 0xRRGGBB colour).
std::string bmpFile(int width, int height, int bitCount, bool topDown,
                    std::uint32_t (*pixels)(int x, int y));
// An 8-bit BMP with RLE8-compressed rows of one palette index each.
std::string rle8File(int width, int height, std::uint8_t (*rowIndex)(int y));

QImage solidImage(int width, int height, QColor color);
// Every pixel unlike its neighbours, the same every time: compressed data
// full of every byte, 0xFF included.
QImage noiseImage(int width, int height);

// Raises Load and shows the window as a program does; fails the test when
// the window is not exposed.
void startForm(Form& form);
// A key pressed and released through the window, as a user presses it.
void press(Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Keys held down: each pressed, never released (as auto-repeat sends them),
// and painted before the next.
using HeldKeys = std::vector<std::pair<Qt::Key, int>>;  // a key, how many times
void holdKeys(Form& form, const HeldKeys& keys);

// Memory in use, in bytes: resident memory, or under AddressSanitizer (whose
// quarantine keeps freed blocks resident a while) the live heap bytes.
std::int64_t memoryInUse();

// What a surface shows inside its border, the Images on it included, as the
// widget paints it.
QImage shown(PictureBox& box);

// Records what the runtime reports instead of showing it, for as long as it
// lives; the program counts as not failed before and after.
struct ErrorRecorder {
    ErrorRecorder();
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;
    std::vector<std::string> errors;  // each report's whole message
};

// The runtime error that `f` raises; a test failure when it raises none.
RuntimeError errorOf(const std::function<void()>& f);

}  // namespace forms::fixtures
