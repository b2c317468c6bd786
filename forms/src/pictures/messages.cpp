#include "pictures/messages.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/printable.h"
#include "core/program_state.h"
#include "core/translation.h"
#include "files/program_end.h"
#include "forms/error.h"

namespace forms {

namespace {

// What the libraries the runtime configures itself say (libtiff's words
// for Qt's TIFF reader).
Q_LOGGING_CATEGORY(libraryWords, "forms.pictures.library")

struct HeldBack {
    QtMsgType type;
    const char* category;  // categories' names are static
    QString message;
};

}  // namespace

// The running program's: where Qt's messages go besides standard error.
// Made by DecoderMessages and PlatformStart, on the thread that loads and
// starts; the filter, on any thread, only reads it.
struct MessageRoutes {
    QStringList* listening = nullptr;       // a DecoderMessages that is alive
    const char* startingProgram = nullptr;  // a PlatformStart that is alive
    QList<HeldBack> heldBack;
    QStringList platformWarnings;
};

namespace {

// Qt's handler before the filter. Qt has one handler for the whole process,
// which outlives any program's state: so does what it replaced.
QtMessageHandler upstream = nullptr;

MessageRoutes& routes()
{
    std::shared_ptr<MessageRoutes>& made = programState().messages;
    if (!made)
        made = std::make_shared<MessageRoutes>();
    return *made;
}


bool loggingAsked()
{
    return !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
}

// Messages about the pixels of a file or of an image in memory. Whatever
// is said while a picture loads is caught by DecoderMessages; these are
// also said outside a load, on another thread or while painting, where only
// what they say tells them.
bool isDecoderMessage(const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (category.startsWith("qt.gui.imageio") || category == libraryWords().categoryName())
        return true;
    if (!category.isEmpty() && category != "default")
        return false;
    // Qt's own, which it says in no category: an image that could not be
    // allocated ("QImage: out of memory, returning null image") and a
    // painter on such an image.
    static const char* const starts[] = {"QImage", "QPainter::begin"};
    for (const char* start : starts)
        if (message.startsWith(QLatin1String(start)))
            return true;
    return false;
}

// Qt's notice that XDG_RUNTIME_DIR is unset (a root shell, a service), said
// when the platform starts. Qt falls back to a folder of its own there, as
// the base directory convention asks; the programs keep nothing in it and
// the user has nothing to do, so the notice is not theirs to pass on.
bool isRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    return type == QtWarningMsg && (!context.category || qstrcmp(context.category, "default") == 0)
           && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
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

[[noreturn]] void cannotOpenDisplay(const char* startingProgram, const QStringList& platformWarnings,
                                    const QString& fatal)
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
    // Said from inside Qt's handler of its fatal message: Qt is not to be
    // touched again.
    endAtOnceOnError(
        translatedText(QT_TRANSLATE_NOOP("forms", "%1: cannot open the display: %2"), startingProgram, reason) + "\n");
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Not made yet: nothing listens, no platform is starting.
    MessageRoutes* made = programState().messages.get();
    if (made && made->startingProgram) {
        if (type == QtFatalMsg)
            cannotOpenDisplay(made->startingProgram, made->platformWarnings, message);
        if (context.category && QByteArray(context.category).startsWith("qt.qpa")) {
            made->platformWarnings << message;
            made->heldBack.append({type, context.category, message});
            return;
        }
    }
    QStringList* listening = made ? made->listening : nullptr;
    if (isRuntimeFolderNotice(type, context, message) && !loggingAsked())
        return;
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

DecoderMessages::DecoderMessages() : outer_(routes().listening)
{
    installMessageFilter();
    routes().listening = &messages_;
}

DecoderMessages::~DecoderMessages()
{
    if (outer_)
        outer_->append(messages_);
    routes().listening = outer_;
}

namespace {

void libtiffMessage(const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCWarning(libraryWords, "libtiff: %s: %s", module ? module : "", text);
}

}  // namespace

void routeLibtiffMessages()
{
    // libtiff's handlers are its own globals, shared with the copy Qt's
    // TIFF reader loads (the same library): set once, before any read.
    static const bool routed = [] {
        TIFFSetErrorHandler(libtiffMessage);
        TIFFSetWarningHandler(libtiffMessage);
        return true;
    }();
    (void)routed;
}

PlatformStart::PlatformStart(const char* program)
{
    installMessageFilter();
    routes().startingProgram = program;
}

PlatformStart::~PlatformStart()
{
    MessageRoutes& started = routes();
    started.startingProgram = nullptr;
    for (const HeldBack& held : std::exchange(started.heldBack, {}))
        passOn(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category), held.message);
    started.platformWarnings.clear();
}

}  // namespace forms
