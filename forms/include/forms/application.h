// Starting a program: the runtime builds the start-up form, raises Load,
// shows the window, gives the focus to the first control that can take it
// and runs the event loop until the window is closed.
#pragma once

#include <memory>
#include <optional>

#include "forms/program.h"

namespace forms {

class Form;

// Answers --help (or -h) and --version on standard output and returns 0 for
// them; refuses any other argument with one line on standard error and
// returns 2; nothing for an empty command line, on which the program runs.
std::optional<int> answerCommandLine(int argc, char** argv, const Program& program);

class Application {
public:
    Application(int& argc, char** argv, const Program& program);
    ~Application();

    // Returns the exit status: 0 when the window was closed, non-zero after
    // a runtime error (which has been reported by then).
    int run(Form& startup);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole entry point of a program whose start-up object is F.
template <typename F>
int start(int argc, char** argv, const Program& program)
{
    if (const std::optional<int> status = answerCommandLine(argc, argv, program))
        return *status;
    Application app(argc, argv, program);
    // On the heap: a form's members (a grid of items) can outgrow a small
    // stack, and the program would crash before it could say so.
    const auto form = std::make_unique<F>();
    return app.run(*form);
}

}  // namespace forms
