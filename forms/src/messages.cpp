#include "messages.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "forms/error.h"
#include "translation.h"

namespace forms {

namespace {

QtMessageHandler upstream = nullptr;
QStringList* listening = nullptr;  // a DecoderMessages that is alive
const char* startingProgram = nullptr;  // a PlatformStart that is alive
struct HeldBack {
    QtMsgType type;
    const char* category;  // categories' names are static
    QString message;
};
QList<HeldBack> heldBack;
QStringList platformWarnings;

bool loggingAsked()
{
    return !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
}

// Messages about the pixels of a file or of an image in memory.
bool isDecoderMessage(const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (category.startsWith("qt.gui.imageio"))
        return true;
    if (!category.isEmpty() && category != "default")
        return false;
    static const char* const starts[] = {"libpng", "QImage", "Corrupt JPEG", "Premature end of JPEG",
                                         "Invalid JPEG", "Unsupported JPEG", "QPainter::begin"};
    for (const char* start : starts)
        if (message.startsWith(QLatin1String(start)))
            return true;
    return false;
}

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (upstream) {
        upstream(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(stderr);
}

[[noreturn]] void cannotOpenDisplay(const QString& fatal)
{
    std::string reason;
    const QByteArray display = qgetenv("DISPLAY");
    if (!platformWarnings.isEmpty() && platformWarnings.first().contains("connect to display"))
        reason = display.isEmpty()
                     ? translatedText(QT_TRANSLATE_NOOP("forms", "DISPLAY is not set"))
                     : translatedText(QT_TRANSLATE_NOOP("forms", "no X server accepts a client at DISPLAY=%1"),
                                      printable(display.toStdString()));
    else if (!platformWarnings.isEmpty())
        reason = printable(platformWarnings.first().toStdString());
    else
        reason = printable(fatal.section('\n', 0, 0).toStdString());
    const std::string line =
        translatedText(QT_TRANSLATE_NOOP("forms", "%1: cannot open the display: %2"), startingProgram, reason) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (startingProgram) {
        if (type == QtFatalMsg)
            cannotOpenDisplay(message);
        if (context.category && QByteArray(context.category).startsWith("qt.qpa")) {
            platformWarnings << message;
            heldBack.append({type, context.category, message});
            return;
        }
    }
    // Whatever is said while a picture is decoded is the decoder's.
    if (listening || isDecoderMessage(context, message)) {
        if (listening)
            listening->append(message);
        if (!loggingAsked())
            return;
    }
    passOn(type, context, message);
}

}  // namespace

void installMessageFilter()
{
    static const bool installed = [] {
        upstream = qInstallMessageHandler(filter);
        return true;
    }();
    (void)installed;
}

DecoderMessages::DecoderMessages()
{
    installMessageFilter();
    listening = &messages_;
    // libpng writes its errors to standard error itself, past Qt.
    if (!loggingAsked()) {
        std::fflush(stderr);
        savedStandardError_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (savedStandardError_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
}

DecoderMessages::~DecoderMessages()
{
    listening = nullptr;
    if (savedStandardError_ >= 0) {
        std::fflush(stderr);
        ::dup2(savedStandardError_, STDERR_FILENO);
        ::close(savedStandardError_);
    }
}

bool DecoderMessages::contains(const char* text) const
{
    for (const QString& message : messages_)
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

PlatformStart::PlatformStart(const char* program)
{
    installMessageFilter();
    startingProgram = program;
}

PlatformStart::~PlatformStart()
{
    startingProgram = nullptr;
    for (const HeldBack& held : std::exchange(heldBack, {}))
        passOn(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category), held.message);
    platformWarnings.clear();
}

}  // namespace forms
