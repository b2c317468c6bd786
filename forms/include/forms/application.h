// Starting a program: the runtime builds the start-up form, raises Load,
// shows the window, gives the focus to the first control that can take it
// and runs the event loop until the window is closed.
#pragma once

#include <memory>

namespace forms {

class Form;

class Application {
public:
    Application(int& argc, char** argv);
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
int start(int argc, char** argv)
{
    Application app(argc, argv);
    F form;
    return app.run(form);
}

}  // namespace forms
