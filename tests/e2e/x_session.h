// The viewer fixture of the real-window tests on X11. The display, the
// program and the drive come from tests/support (see display.h there).
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>

#include <memory>

#include "x_display.h"

namespace e2e {

using support::Program;
using support::repeated;

// A viewer on the session's display with a fresh drive folder.
class ViewerTest : public ::testing::Test {
protected:
    explicit ViewerTest(const char* path);

    void SetUp() override { ASSERT_TRUE(drive.isValid()); }
    // A failed test may leave a modifier or arrow held for the next one.
    void TearDown() override { x.releaseKeys(); }

    // Starts the viewer and waits for its window, which must get the
    // keyboard; `window` and `origin` (its inside) then say where it is.
    void startAndWaitForWindow(const QString& titleRegex);

    support::XDisplay& x;
    QTemporaryDir drive;
    Program program;
    unsigned long window = 0;
    QPoint origin;
};

}  // namespace e2e
