// What the desktop tests share: the viewers' titles, the pace of their keys,
// the grid file glimpse reads at start-up, and a display with a window manager.
#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include "drive.h"
#include "x_display.h"

namespace desktop {

inline const QString vantageTitle = "^Пробный виртуальный проект$";
inline const QString glimpseTitle = "^Form1$";

// Between keys, as a quick typist leaves them.
constexpr int keyDelayMs = 40;

// The grid file, all zeros.
inline void writeZeroGrid(const QString& driveDir)
{
    support::writeGrid(driveDir + "/" + support::kGridFile, 1600, "\r\n", [](int) { return QByteArray("0"); });
}

// A display of the test's own under a window manager (openbox), and a drive.
class UnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failure = x.start({.windowManager = true});
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        drive = x.newFolder("drive");
    }

    // Starts `viewer` and waits for its window; 0 when none came.
    unsigned long start(support::Program& viewer, const QString& title) const
    {
        return viewer.start() ? x.waitForWindow(title) : 0;
    }

    support::XDisplay x;
    QString drive;
};

}  // namespace desktop
