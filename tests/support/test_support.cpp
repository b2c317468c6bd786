/*
 * Drives forms through their real windows, makes pictures, measures and limits the process's
 * memory, and catches runtime errors. Form helpers go through formWindow and Qt's test events, so
 * a form has to be started before keys are sent to it. The error helpers share the program's
 * failed flag and the one error reporter, and put both back when they go.
 */
#include "test_support.h"

#include "core/program_state.h"
#include "window/surface_widget.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "window/dispatch.h"
#include "window/access.h"
#include "forms/form.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The conditions are nested because a compiler without __has_feature could not parse the call in
// the same line.
#define UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#endif
#ifdef UNDER_ASAN
// The sanitizer runtime's count of live heap bytes (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <stdexcept>

namespace forms::fixtures {

QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The odd multiplier scatters neighbouring sums over 32 bits, and the shift keeps the top 24
    // as the colour: pixel (1, 0) becomes 0x360D5A.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (std::uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 8);
    return image;
}

QImage solidImage(int width, int height, QColor color) { return support::solid(QSize(width, height), color); }

void startForm(Form& form)
{
    if (form.Load)
        form.Load();
    formWindow(form).showForm();
    // A non-fatal check, so the test carries on after a failure.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(formWindow(form).windowHandle()));
}

void press(Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(formWindow(form).windowHandle(), key, modifiers);
}

void holdKeys(Form& form, const HeldKeys& keys)
{
    for (const auto& [key, times] : keys)
        for (int i = 0; i < times; ++i)
            holdKey(form, key);
}

void holdKey(Form& form, Qt::Key key)
{
    QTest::keyPress(formWindow(form).windowHandle(), key);
    // Handles the press and its repaint now, so that repaints of successive presses are not merged
    // into one.
    QApplication::processEvents();
}

std::int64_t memoryInUse()
{
#ifdef UNDER_ASAN
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    // statm counts in pages: the whole mapped size first, then the resident part.
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
#endif
}

std::int64_t addressSpaceMapped()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    statm >> size;
    return size * ::sysconf(_SC_PAGESIZE);
}

void leaveAddressSpace(std::int64_t bytes)
{
    // Read first so that the hard limit is passed back unchanged. The lowered soft limit stays in
    // force after the return.
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(addressSpaceMapped() + bytes);
    ::setrlimit(RLIMIT_AS, &limit);
}

RuntimeError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e;
    }
    // Other exceptions pass through to the caller. The failure is non-fatal, so a placeholder
    // error is returned.
    ADD_FAILURE() << "no runtime error";
    return RuntimeError(ErrorCode::InvalidOperation, "(none raised)");
}

QImage shown(PictureBox& box)
{
    SurfaceWidget& widget = surfaceWidget(box);
    const int b = widget.borderWidth();
    return widget.grab(QRect(QPoint(b, b), widget.innerSize())).toImage().convertToFormat(QImage::Format_RGB32);
}

NotFailed::NotFailed() { programState().failed = false; }

NotFailed::~NotFailed() { programState().failed = false; }

ErrorRecorder::ErrorRecorder()
{
    // The reporter holds `this`, so it must be taken out before the recorder goes. The notFailed
    // member resets the flag before this body runs and after the destructor's.
    setErrorReporter([this](const RuntimeError& e) { errors.push_back(e.what()); });
}

ErrorRecorder::~ErrorRecorder() { setErrorReporter({}); }

}  // namespace forms::fixtures
