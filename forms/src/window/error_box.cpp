// How a runtime error is reported: one line on standard error and, on a
// real display, a message box; or what a test installed instead.
#include "forms/error.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

#include "core/program_state.h"
#include "core/room_for_the_box.h"
#include "files/translator.h"
#include "window/program_files.h"

namespace forms {

namespace {

bool onRealDisplay()
{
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
    std::fflush(stderr);

    // A second error while the box is up (or while the program ends) is
    // written to standard error only: the box must not stack or loop.
    bool& showingBox = programState().showingErrorBox;
    if (showingBox || !onRealDisplay())
        return;
    struct Showing {
        explicit Showing(bool& showing) : showing(showing) { showing = true; }
        ~Showing() { showing = false; }
        bool& showing;
    } showing(showingBox);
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
    programState().reporter = std::move(reporter);
}

void reportError(const RuntimeError& error)
{
    if (const ErrorReporter& installed = programState().reporter)
        installed(error);
    else
        defaultReport(error);
}

}  // namespace forms
