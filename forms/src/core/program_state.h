// The state of the program that runs: whether a runtime error has ended it,
// how its errors are reported, which program it is and the pictures it has
// in use. The application (forms::Application) owns it; the runtime used
// in-process without one (tests, benchmarks, fuzzers) runs on the process's
// own. Internal to the runtime: tests reach it here, viewers never do.
#pragma once

#include <memory>

#include "forms/error.h"

namespace forms {

struct Program;
struct PicturesInUse;  // the pictures room's (pictures/picture_share.cpp)

struct ProgramState {
    // Once a runtime error has ended the program, later events are ignored.
    bool failed = false;
    // A test's own; empty: one line on standard error and the error box.
    ErrorReporter reporter;
    // Whose files the error box explains; none: it explains nothing.
    const Program* program = nullptr;
    // Made by the pictures room when it first keeps one.
    std::shared_ptr<PicturesInUse> pictures;
};

// The state of the program running now.
ProgramState& programState();

// A state that is the program's for as long as it lives; the one before
// comes back after it. The application holds one.
class OwnedProgramState {
public:
    OwnedProgramState();
    ~OwnedProgramState();
    OwnedProgramState(const OwnedProgramState&) = delete;
    OwnedProgramState& operator=(const OwnedProgramState&) = delete;

    ProgramState state;

private:
    ProgramState* previous_;
};

}  // namespace forms
