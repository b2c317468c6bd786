#include "pictures/messages.h"

#include <QByteArray>
#include <QString>

#include <dlfcn.h>
#include <png.h>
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

// Messages about the pixels of a file or of an image in memory.
bool isDecoderMessage(const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (category.startsWith("qt.gui.imageio"))
        return true;
    if (!category.isEmpty() && category != "default")
        return false;
    static const char* const starts[] = {"libpng", "libtiff", "QImage", "Corrupt JPEG", "Premature end of JPEG",
                                         "Invalid JPEG", "Unsupported JPEG", "QPainter::begin"};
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
    qWarning("libtiff: %s: %s", module ? module : "", text);
}

}  // namespace

void routeLibtiffMessages()
{
    static bool routed = false;
    if (routed)
        return;
    // Loaded with Qt's TIFF reader, not by the runtime: nothing to route
    // before then.
    void* libtiff = ::dlopen("libtiff.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!libtiff)
        return;
    using Handler = void (*)(const char*, const char*, va_list);
    using SetHandler = Handler (*)(Handler);
    for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"})
        if (const auto set = reinterpret_cast<SetHandler>(::dlsym(libtiff, name)))
            set(libtiffMessage);
    ::dlclose(libtiff);
    routed = true;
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

// Qt's PNG reader gives libpng no error function of its own, and libpng's
// default writes the error to C's stderr itself before it jumps back into
// Qt. The runtime, which every program links, defines this one in front of
// libpng's own (the program exports it, as libraries it links call it): a
// reader that gives no error function gets one that says the error through
// Qt's messages, where a decoder's words go (see DecoderMessages), and then
// jumps back as libpng's would. Standard error is never touched.
extern "C" void png_set_error_fn(png_structrp png, png_voidp errorPointer, png_error_ptr error,
                                 png_error_ptr warning)
{
    using SetErrorFn = void (*)(png_structrp, png_voidp, png_error_ptr, png_error_ptr);
    static const auto libpngs = reinterpret_cast<SetErrorFn>(::dlsym(RTLD_NEXT, "png_set_error_fn"));
    const png_error_ptr said = [](png_structp failed, png_const_charp message) {
        qWarning("libpng error: %s", message);
        png_longjmp(failed, 1);
    };
    if (libpngs)
        libpngs(png, errorPointer, error ? error : said, warning);
}
