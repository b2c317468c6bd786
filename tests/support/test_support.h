// Helpers shared by the runtime's and the viewers' tests and the benchmarks:
// a scratch drive, files written byte by byte, pictures, and a form started
// and keyed as a program does.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bmp_file.h"
#include "drive.h"
#include "forms/error.h"

namespace forms {
class Form;
class PictureBox;
}

namespace forms::fixtures {

// The scratch drive x: and the BMP writer are shared with the benchmarks and
// the fuzz targets.
using support::ScratchDrive;
using support::bmpFile;
using support::rle8File;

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
void holdKey(Form& form, Qt::Key key);

// Memory in use, in bytes: resident memory, or under AddressSanitizer (whose
// quarantine keeps freed blocks resident a while) the live heap bytes.
std::int64_t memoryInUse();

// Address space mapped, in bytes, as a limit on it counts it.
std::int64_t addressSpaceMapped();
// Sets the soft limit on the address space to what is mapped and `bytes`
// more.
void leaveAddressSpace(std::int64_t bytes);

// What a surface shows inside its border, the Images on it included, as the
// widget paints it.
QImage shown(PictureBox& box);

// The program counts as not failed when this is made and again when it
// goes: a runtime error a test raises on purpose (which ends the program,
// and makes it ignore every event after) is not left to the tests after it.
struct NotFailed {
    NotFailed();
    ~NotFailed();
    NotFailed(const NotFailed&) = delete;
    NotFailed& operator=(const NotFailed&) = delete;
};

// Records what the runtime reports instead of showing it, for as long as it
// lives; the program counts as not failed before and after.
struct ErrorRecorder {
    ErrorRecorder();
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;
    NotFailed notFailed;
    std::vector<std::string> errors;  // each report's whole message
};

// The runtime error that `f` raises; a test failure when it raises none.
RuntimeError errorOf(const std::function<void()>& f);

}  // namespace forms::fixtures
