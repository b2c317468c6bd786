// Every handler runs through dispatch(): a runtime error it raises is
// reported there and ends the program; it never crosses Qt's event loop.
#pragma once

#include <functional>

namespace forms {

void dispatch(const std::function<void()>& handler);

// True once a runtime error has ended the program; later events are ignored.
bool programFailed();
void resetProgramFailed();  // for tests that run several programs in-process

}  // namespace forms
