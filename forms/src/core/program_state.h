// The state of the program that runs, all of it: whether a runtime error has
// ended it, how its errors are reported, which program it is, and what each
// room keeps for as long as the program runs (the pictures in use, who
// listens to Qt's messages, the open files, the translations, the error
// box, the watch on its window). The application (forms::Application) owns
// it, made before Qt's application and gone after it; the runtime used
// in-process without one (tests, benchmarks, fuzzers) runs on the process's
// own. A room's part is its own type, made by the room when first needed.
// Internal to the runtime: tests reach it here, viewers never do.
#pragma once

#include <memory>

#include "forms/error.h"

namespace forms {

struct Program;
struct PicturesInUse;   // the pictures room's (pictures/picture_share.cpp)
struct MessageRoutes;   // the pictures room's (pictures/messages.cpp)
struct OpenFiles;       // the files room's (files/textinput.cpp)
struct Translations;    // the files room's (files/translator.cpp)
struct WindowWatch;     // the desktop room's (desktop/window_gone.cpp)

struct ProgramState {
    // Once a runtime error has ended the program, later events are ignored.
    bool failed = false;
    // A test's own; empty: one line on standard error and the error box.
    ErrorReporter reporter;
    // Whose files the error box explains; none: it explains nothing.
    const Program* program = nullptr;
    // Whether the error box is up: a second error is then written only.
    bool showingErrorBox = false;
    // Made by the pictures room when it first keeps one.
    std::shared_ptr<PicturesInUse> pictures;
    // Who hears the decoders' messages, and what is held back while the
    // platform starts.
    std::shared_ptr<MessageRoutes> messages;
    // The files opened for input, by file number.
    std::shared_ptr<OpenFiles> openFiles;
    // The runtime's and Qt's translations (installed into Qt's
    // application, which they outlive).
    std::shared_ptr<Translations> translations;
    // What ends the program when its window is destroyed by another.
    std::shared_ptr<WindowWatch> windowWatch;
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
