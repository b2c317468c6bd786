// Every handler runs through dispatch(): a runtime error it raises is
// reported there and ends the program; it never crosses Qt's event loop.
#pragma once

#include <functional>

namespace forms {

class Form;

void dispatch(const std::function<void()>& handler);

// Raises Load, shows the form and runs the event loop on the application
// that exists; the exit status: 0 when the window was closed, 1 after a
// runtime error.
// Whether it has failed is the program's state (core/program_state.h).
int runForm(Form& startup);

}  // namespace forms
