#include "files/program_end.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/program_state.h"

namespace forms {

void endOnError()
{
    programState().failed = true;
    endRun(1);
}

// Both ends of the process are here and only here. The one that needs
// nothing (a write and _Exit, both safe anywhere) is for where Qt is not up
// or is failing; the others let Qt's event loop return.
void endAtOnceOnError(std::string_view line)
{
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

void endRun(int status) { QCoreApplication::exit(status); }

void endWithoutTeardown(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace forms
