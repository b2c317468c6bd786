// The runtime error: its reasons and how it is raised (the box that reports
// it is the window's).
#include "forms/error.h"

#include "core/translatable.h"

namespace forms {

// Gives the English text: QT_TRANSLATE_NOOP only marks the literal for the translators, so a
// caller that shows it looks up the translation itself.
const char* reasonText(ErrorCode code)
{
    switch (code) {
    case ErrorCode::FileNotFound: return QT_TRANSLATE_NOOP("forms", "file not found");
    case ErrorCode::PathNotFound: return QT_TRANSLATE_NOOP("forms", "path not found");
    case ErrorCode::NotAPicture: return QT_TRANSLATE_NOOP("forms", "not a picture");
    case ErrorCode::PictureTooLarge: return QT_TRANSLATE_NOOP("forms", "picture too large");
    case ErrorCode::InputPastEndOfFile: return QT_TRANSLATE_NOOP("forms", "input past end of file");
    case ErrorCode::BadFileNumber: return QT_TRANSLATE_NOOP("forms", "bad file number");
    case ErrorCode::FileAlreadyOpen: return QT_TRANSLATE_NOOP("forms", "file already open");
    case ErrorCode::DivisionByZero: return QT_TRANSLATE_NOOP("forms", "division by zero");
    case ErrorCode::Overflow: return QT_TRANSLATE_NOOP("forms", "overflow");
    case ErrorCode::InvalidOperation: return QT_TRANSLATE_NOOP("forms", "invalid operation");
    case ErrorCode::OutOfMemory: return QT_TRANSLATE_NOOP("forms", "out of memory");
    case ErrorCode::PermissionDenied: return QT_TRANSLATE_NOOP("forms", "permission denied");
    case ErrorCode::ItemTooLong: return QT_TRANSLATE_NOOP("forms", "item too long");
    case ErrorCode::TooManyOpenFiles: return QT_TRANSLATE_NOOP("forms", "too many open files");
    case ErrorCode::DiskFull: return QT_TRANSLATE_NOOP("forms", "disk full");
    }
    // Reached only by a value outside the enumerators listed; with no default label the compiler
    // can warn about a code left out.
    return "error";
}

// FileNotFound with "a.bmp" reads "file not found: a.bmp"; an empty subject leaves out the colon.
// The base is built before the members, so the text is joined before `what` is moved into
// subject_.
RuntimeError::RuntimeError(ErrorCode code, std::string what)
    : std::runtime_error(std::string(reasonText(code)) + (what.empty() ? "" : ": " + what))
    , code_(code)
    , subject_(std::move(what))
{
}

// Does not return: callers go on after it without an else, counting on the throw.
void raise(ErrorCode code, std::string what)
{
    throw RuntimeError(code, std::move(what));
}

}  // namespace forms
