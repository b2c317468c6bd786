// Every way the program ends, in one place: on an error (the one line on
// standard error is written by then, or here), when its window is gone, and
// on a platform whose teardown can hang. No other file of the runtime ends
// the process or stops the event loop (tests/scripts/architecture_names_every_file.sh
// checks it).
#pragma once

#include <string_view>

namespace forms {

// A runtime error has been reported: the program counts as failed (later
// events are ignored) and the event loop returns status 1 to runForm. With
// no loop running yet, runForm sees the failed state and returns 1 itself.
void endOnError();

// Where Qt may not run, yet or any more (the process limits, checked before
// Qt starts; Qt's fatal message while its platform starts, said from
// inside Qt's message handler): `line` goes out in one write and the
// process ends with status 1 at once, calling nothing of Qt or of C's
// stdio, so that it is safe from wherever it is reached.
[[noreturn]] void endAtOnceOnError(std::string_view line);

// The program's window is gone without a close (destroyed by another
// program): the event loop returns `status`, as after a close.
void endRun(int status);

// With its windows gone and its status known, the process ends without the
// teardown that follows (Qt's Wayland platform can wait for ever in it);
// what C's streams hold is written first.
[[noreturn]] void endWithoutTeardown(int status);

}  // namespace forms
