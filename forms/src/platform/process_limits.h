// The least a program needs of its process limits: checked before Qt
// starts, so that a limit too tight for a window ends the program with one
// line and status 1, not with an abort deep inside a library or a wait for
// a thread that never started.
#pragma once

namespace forms {

// Open files and stack (raised as far as the hard limit allows where the
// soft one is too low) and address space. Writes "<program>: <reason>: <what is short>" and ends
// the program with status 1 when one is too tight.
void requireProcessLimits(const char* program);

}  // namespace forms
