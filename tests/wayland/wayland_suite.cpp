#include "wayland_suite.h"

#include <QDir>

namespace wayland {

namespace {
Session* g_session = nullptr;
int g_drives = 0;
}

void SuiteSession::SetUp()
{
    Session::Options options;
    // sway tiles windows; glimpse is a normal window and keeps its own size.
    options.config << "for_window [app_id=\"glimpse\"] floating enable";
    session_ = std::make_unique<Session>(options);
    g_session = session_.get();
}

void SuiteSession::TearDown()
{
    g_session = nullptr;
    session_.reset();
}

Session& SuiteSession::session() { return *g_session; }

ViewerTest::ViewerTest(const char* program, const char* driveName)
    : session(SuiteSession::session())
    , drive(session.newFolder(QString("%1-drive-%2").arg(driveName).arg(++g_drives)))
    , program(session, program, drive)
{
}

void ViewerTest::startAndWaitForWindow(const QString& title)
{
    ASSERT_TRUE(program.start());
    const auto found = session.waitForWindow([&](const Window& w) { return w.title == title; });
    ASSERT_TRUE(found) << "no window titled " << title.toStdString()
                       << "; stderr: " << program.standardError().toStdString();
    ASSERT_TRUE(session.waitForFocus(title)) << "the window never got the keyboard focus";
    window = *session.waitForWindow([&](const Window& w) { return w.title == title; });
}

void ViewerTest::pressKeys(const QStringList& keys, int delayMs) { session.pressKeys(keys, delayMs); }

void ViewerTest::pressAndClick(const QStringList& steps) { session.pressAndClick(steps, window.rect.topLeft(), 0); }

void ViewerTest::answerBox()
{
    // A box the compositor has focused may not have taken the keyboard in
    // the program yet; another Return does no harm once it is gone.
    for (int tries = 0; tries < 3; ++tries) {
        ASSERT_NO_FATAL_FAILURE(pressKeys({"Return"}));
        if (program.waitForExit(5000))
            return;
    }
    FAIL() << "still running after Return";
}

}  // namespace wayland
