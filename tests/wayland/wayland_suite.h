// What the Wayland tests of both viewers share: one compositor for the whole
// run, glimpse floating at its own size as on a stacking desktop, and the
// viewer started on a drive of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "session.h"

namespace wayland {

class SuiteSession : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static Session& session();

private:
    std::unique_ptr<Session> session_;
};

// A viewer in the suite's session with a fresh drive folder.
class ViewerTest : public ::testing::Test {
protected:
    ViewerTest(const char* program, const char* driveName);

    void SetUp() override { ASSERT_TRUE(session.failure().isEmpty()) << session.failure().toStdString(); }

    // Starts the viewer and waits for its main window, which must get the
    // keyboard; `window` holds what the compositor says of it.
    void startAndWaitForWindow(const QString& title);
    void pressKeys(const QStringList& keys, int delayMs = 0);
    // Keys and clicks in turn: "click:X,Y" clicks the left button at X, Y of
    // the window's inside, anything else is a key.
    void pressAndClick(const QStringList& steps);
    // Return to the focused message box until the program ends.
    void answerBox();

    Session& session;
    QString drive;
    Program program;
    Window window;
};

}  // namespace wayland
