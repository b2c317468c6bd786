// Every handler runs through dispatch(): a runtime error it raises is
// reported there and ends the program; it never crosses Qt's event loop.
#pragma once

#include <functional>

namespace forms {

class Form;

void dispatch(const std::function<void()>& handler);

// For work done while a window paints: the runtime error it raises is
// reported from the event loop once the painting is over. Reported at once,
// its box would hide the window under the painter, which then ends on
// pixels that are gone (a crash).
void dispatchWhilePainting(const std::function<void()>& work);

// Raises Load, shows the form and runs the event loop on the application
// that exists; the exit status: 0 when the window was closed, 1 after a
// runtime error.
// Whether it has failed is the program's state (core/program_state.h).
int runForm(Form& startup);

}  // namespace forms
