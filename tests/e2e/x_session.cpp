#include "x_session.h"

namespace e2e {

ViewerTest::ViewerTest(const char* path)
    : x(support::XSession::display()), program(x.program(path, drive.path()))
{
}

void ViewerTest::startAndWaitForWindow(const QString& titleRegex)
{
    ASSERT_TRUE(program.start()) << "cannot start: " << program.errorString().toStdString();
    window = x.waitForWindow(titleRegex);
    ASSERT_NE(window, 0u) << "no window " << titleRegex.toStdString()
                          << "; stderr: " << program.standardError().toStdString();
    // Without a window manager nothing moves it, but judge from where it is.
    origin = x.windowGeometry(window).topLeft();
    ASSERT_TRUE(x.waitForFocus(window)) << "the window never got the keyboard focus";
}

}  // namespace e2e
