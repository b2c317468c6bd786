// Every handler runs through dispatch(): a runtime error it raises is
// reported there and ends the program; it never crosses Qt's event loop.
#pragma once

#include <functional>

namespace forms {

class Form;

void dispatch(const std::function<void()>& handler);

// True once a runtime error has ended the program; later events are ignored.
bool programFailed();

// Raises Load, shows the form and runs the event loop on the application
// that exists; the exit status: 0 when the window was closed, 1 after a
// runtime error.
int runForm(Form& startup);
void resetProgramFailed();  // for tests that run several programs in-process

}  // namespace forms
