// The runtime error: the one way anything in the system fails.
// Nothing in a viewer catches it; the runtime reports it and ends the program.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace forms {

enum class ErrorCode {
    FileNotFound,
    PathNotFound,
    NotAPicture,
    PictureTooLarge,
    InputPastEndOfFile,
    BadFileNumber,
    FileAlreadyOpen,
    DivisionByZero,
    Overflow,
    InvalidOperation,
    OutOfMemory,
    PermissionDenied,
    ItemTooLong,
    TooManyOpenFiles,
    DiskFull,
};

// The reason in words, as the message shows it ("file not found", ...).
const char* reasonText(ErrorCode code);

class RuntimeError : public std::runtime_error {
public:
    // `what` names the object that failed: a program path with its host path,
    // or the operation. The full message is "<reason>: <what>".
    RuntimeError(ErrorCode code, std::string what);

    ErrorCode code() const { return code_; }
    const std::string& subject() const { return subject_; }

private:
    ErrorCode code_;
    std::string subject_;
};

[[noreturn]] void raise(ErrorCode code, std::string what);

// How a caught runtime error is shown before the program ends. The default
// writes "<program>: <message>" to standard error and, on a real display,
// shows a message box. Tests install their own to record the error.
using ErrorReporter = std::function<void(const RuntimeError&)>;
void setErrorReporter(ErrorReporter reporter);  // empty restores the default
void reportError(const RuntimeError& error);

}  // namespace forms
