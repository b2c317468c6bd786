// The runtime error and how it is reported.
#include "forms/error.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

#include "program_files.h"
#include "room_for_the_box.h"
#include "translation.h"

namespace forms {

// The text comes back in English, only marked for translation: RuntimeError puts it into what() as
// it is, and defaultReport() translates it for the user.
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
    // Reached only by a value that matches no case; without a default label, compilers can warn
    // when a new code is left out above.
    return "error";
}

// The base class is initialised before the members, so `what` is still whole when the message is
// built and is moved into subject_ last. Overflow with "x" reads "overflow: x"; with an empty
// subject it is just "overflow".
RuntimeError::RuntimeError(ErrorCode code, std::string what)
    : std::runtime_error(std::string(reasonText(code)) + (what.empty() ? "" : ": " + what))
    , code_(code)
    , subject_(std::move(what))
{
}

void raise(ErrorCode code, std::string what)
{
    throw RuntimeError(code, std::move(what));
}

// Makes control characters visible and keeps every other byte, so UTF-8 text passes through. A
// backslash is not doubled, so the result cannot be turned back with certainty.
std::string printable(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would wrongly count as below
        // 0x20. The unsigned value also gives the two hex digits: 0x1b is written as \x1b.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\0')
            shown += "\\0";
        else if (ch == '\n')
            shown += "\\n";
        else if (ch == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            shown += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        else
            shown += ch;
    }
    return shown;
}

namespace {

// A local static is built on first use, so a reporter can be set even during static
// initialisation. The reference lets setErrorReporter() replace it in place.
ErrorReporter& installedReporter()
{
    static ErrorReporter reporter;
    return reporter;
}

bool onRealDisplay()
{
    // The cast gives null both when there is no application and when it is one without widgets; a
    // message box needs a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

void defaultReport(const RuntimeError& error)
{
    const QString program = QCoreApplication::instance()
                                ? QCoreApplication::applicationName()
                                : QStringLiteral("forms");
    // The subject goes out as its bytes: a host name need not be UTF-8.
    const QString reason = translated(reasonText(error.code()));
    const std::string& subject = error.subject();
    std::fprintf(stderr, "%s: %s%s%s\n", program.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData(), subject.empty() ? "" : ": ", subject.c_str());
    // Flushed before the box is tried, so the message is out even if showing the box fails or the
    // user leaves it open.
    std::fflush(stderr);

    // A second error while the box is up (or while the program ends) is
    // written to standard error only: the box must not stack or loop.
    static bool showingBox = false;
    if (showingBox || !onRealDisplay())
        return;
    // The destructor clears the flag on every way out of the function, an exception included, so a
    // later error can show its box.
    struct Showing {
        Showing() { showingBox = true; }
        ~Showing() { showingBox = false; }
    } showing;
    // The box needs a QString, so here the subject is decoded as UTF-8 and odd bytes show as
    // replacement characters.
    QString message = reason;
    if (!subject.empty())
        message += ": " + QString::fromUtf8(subject.data(), qsizetype(subject.size()));
    if (const QString advice = adviceFor(error); !advice.isEmpty())
        message += "\n\n" + advice;
    giveRoomForTheBox();
    QMessageBox::critical(nullptr, program, message);
}

}  // namespace

void setErrorReporter(ErrorReporter reporter)
{
    installedReporter() = std::move(reporter);
}

// An installed reporter replaces the default entirely: nothing is written to standard error and no
// box appears unless it does so itself. Setting an empty one brings the default back.
void reportError(const RuntimeError& error)
{
    if (installedReporter())
        installedReporter()(error);
    else
        defaultReport(error);
}

}  // namespace forms
