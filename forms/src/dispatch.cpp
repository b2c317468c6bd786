/*
 * Runs event handlers and turns a RuntimeError or a failed allocation into the end of the program:
 * the failure sets a flag shared by the functions here, hides the windows, is reported and asks
 * the event loop to exit.
 */
#include "dispatch.h"

#include <QApplication>
#include <QWidget>

#include <new>

#include "forms/error.h"

namespace forms {

namespace {
bool failed = false;

void fail(const RuntimeError& error)
{
    // Set before reporting, as a message box runs its own event loop and events delivered there
    // must find dispatch() already closed.
    failed = true;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    reportError(error);
    QCoreApplication::exit(1);
}
}  // namespace

void dispatch(const std::function<void()>& handler)
{
    if (failed || !handler)
        return;
    try {
        handler();
    } catch (const RuntimeError& error) {
        fail(error);
    } catch (const std::bad_alloc&) {
        fail(RuntimeError(ErrorCode::OutOfMemory, ""));
    }
}

bool programFailed() { return failed; }
void resetProgramFailed() { failed = false; }

}  // namespace forms
