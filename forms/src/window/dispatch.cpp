#include "window/dispatch.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "core/program_state.h"
#include "files/program_end.h"
#include "forms/error.h"
#include "forms/form.h"
#include "window/access.h"

namespace forms {

namespace {

// Never throws: whatever goes wrong while the error is reported, the
// program still ends with a failure and the reason reaches standard error.
void fail(const RuntimeError& error) noexcept
{
    // At once: the error box runs an event loop of its own, whose events
    // must be ignored.
    programState().failed = true;
    try {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        reportError(error);
    } catch (...) {
        std::fprintf(stderr, "%s\n", error.what());
        std::fflush(stderr);
    }
    endOnError();
}

// For failures that are not runtime errors yet; building one needs memory.
void failWith(ErrorCode code, const char* what) noexcept
{
    try {
        fail(RuntimeError(code, what));
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", reasonText(code), what);
        std::fflush(stderr);
        endOnError();
    }
}
// The reason of `caught` as one line in `line`: for where nothing more
// can be allocated.
template <std::size_t N>
std::string_view lineOf(const std::exception_ptr& caught, char (&line)[N]) noexcept
{
    const char* what = reasonText(ErrorCode::OutOfMemory);
    try {
        std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    const int length = std::snprintf(line, N, "%s\n", what);
    return {line, length < 0 ? 0 : std::min(std::size_t(length), N - 1)};
}

}  // namespace

void dispatch(const std::function<void()>& handler)
{
    if (programState().failed || !handler)
        return;
    // Nothing may cross Qt's event loop: it would end the program without
    // a word. Anything a handler lets out becomes the runtime error.
    try {
        handler();
    } catch (const RuntimeError& error) {
        fail(error);
    } catch (const std::bad_alloc&) {
        failWith(ErrorCode::OutOfMemory, "");
    } catch (const std::exception& error) {
        failWith(ErrorCode::InvalidOperation, error.what());
    } catch (...) {
        failWith(ErrorCode::InvalidOperation, "an unknown failure");
    }
}

void dispatchWhilePainting(const std::function<void()>& work)
{
    if (programState().failed || !work)
        return;
    try {
        work();
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        // Each caught here is queued; the first ends the program, and the
        // others find it failed and are ignored, as in dispatch().
        try {
            QTimer::singleShot(0, qApp, [caught] { dispatch([&caught] { std::rethrow_exception(caught); }); });
        } catch (...) {
            // Not even the queueing could be had: the line, and the end, at
            // once, with nothing more allocated (the box could not be).
            char line[512];
            endAtOnceOnError(lineOf(caught, line));
        }
    }
}

int runForm(Form& startup)
{
    dispatch(startup.Load);
    if (programState().failed)
        return 1;
    formWindow(startup).showForm();
    const int status = QApplication::exec();
    return programState().failed ? 1 : status;
}

}  // namespace forms
