/*
 * Decides which messages of Qt and the image decoders reach standard error. One Qt message
 * handler, filter, is installed once and stays; listening and startingProgram tell it whether a
 * DecoderMessages or a PlatformStart is alive. The first collects what is said during decoding,
 * the second holds back platform warnings, which either explain a failed start or are passed on
 * when it ends. libpng's direct writes are caught by swapping stderr, and libtiff's handlers are
 * replaced so that its messages go through Qt as well.
 */
#include "messages.h"

#include <QByteArray>
#include <QString>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

// When the user asks for logging, decoder messages are printed as well as collected, and stderr is
// not swapped.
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
    // A message with another category of its own is not a decoder's; one without is judged by how
    // its text begins. The "libtiff" entry also matches what libtiffMessage writes.
    if (!category.isEmpty() && category != "default")
        return false;
    static const char* const starts[] = {"libpng", "libtiff", "QImage", "Corrupt JPEG", "Premature end of JPEG",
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

// The first warning held back usually says more than the fatal text, so that text, cut to its
// first line, serves only when there was no warning.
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
    // Leaves without running exit handlers or static destructors, and without returning to Qt,
    // which would abort after a fatal message.
    std::_Exit(1);
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (startingProgram) {
        if (type == QtFatalMsg)
            cannotOpenDisplay(message);
        if (context.category && QByteArray(context.category).startsWith("qt.qpa")) {
            platformWarnings << message;
            // Kept twice: platformWarnings supplies the reason if the start fails, heldBack is
            // replayed by ~PlatformStart if it does not.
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
    // The static initialiser runs once. A second installation would return filter itself as
    // upstream, and passOn would then call it without end.
    static const bool installed = [] {
        upstream = qInstallMessageHandler(filter);
        return true;
    }();
    (void)installed;
}

DecoderMessages::DecoderMessages()
{
    installMessageFilter();
    // One pointer serves all, and the destructor clears it rather than restoring an earlier value,
    // so only one DecoderMessages may be alive at a time.
    listening = &messages_;
}

DecoderMessages::~DecoderMessages() { listening = nullptr; }

namespace {

// Where stderr points while libpng's errors are held: kept for the whole
// run, since another thread may write through the pointer it took a moment
// after it is put back.
std::FILE* heldStream()
{
    static std::FILE* const stream = []() -> std::FILE* {
        const int fd = ::memfd_create("held standard error", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        std::FILE* held = ::fdopen(fd, "w+");
        if (!held)
            ::close(fd);
        return held;
    }();
    return stream;
}

}  // namespace

LibpngErrorsHeld::LibpngErrorsHeld()
{
    std::FILE* held = loggingAsked() ? nullptr : heldStream();
    if (!held)
        return;
    std::fflush(stderr);
    previous_ = stderr;
    stderr = held;  // in glibc a variable that may be set
}

LibpngErrorsHeld::~LibpngErrorsHeld()
{
    if (!previous_)
        return;
    // stderr is put back first, so new writers reach the real stream; the lock then keeps out a
    // thread that still has the old pointer while the text is taken and the file emptied.
    std::FILE* held = std::exchange(stderr, previous_);
    std::string text;
    ::flockfile(held);
    // pread goes past stdio's buffer, so that must be flushed first. A failing ftell or pread
    // counts as no text, and a short read shortens it.
    std::fflush(held);
    text.resize(std::size_t(std::max(0L, std::ftell(held))));
    text.resize(std::size_t(std::max<ssize_t>(0, ::pread(::fileno(held), text.data(), text.size(), 0))));
    // The stream lives on for the next use. Truncated without rewinding, it would write on at the
    // old offset and leave a gap of zero bytes before it.
    std::rewind(held);
    (void)!::ftruncate(::fileno(held), 0);
    ::funlockfile(held);
    std::string passed;
    for (std::size_t at = 0; at < text.size();) {
        // Each line keeps its line break: one at index 4 gives end 5. Without one, find returns
        // npos and the minimum makes end the size of the text. The loop runs only on text that is
        // not empty, so size - 1 cannot wrap.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string_view line(text.data() + at, end - at);
        if (!line.starts_with("libpng "))
            passed += line;
        at = end;
    }
    std::fputs(passed.c_str(), stderr);
    std::fflush(stderr);
}

namespace {

void libtiffMessage(const char* module, const char* format, va_list arguments)
{
    // Longer messages are cut to 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qWarning("libtiff: %s: %s", module ? module : "", text);
}

}  // namespace

void routeLibtiffMessages()
{
    // Set only once the library was found, so calls made before it is loaded do nothing and a
    // later one can still succeed.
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
    // The pointer is kept, not the text: the string must outlive this object.
    startingProgram = program;
}

PlatformStart::~PlatformStart()
{
    startingProgram = nullptr;
    // Goes to passOn, not filter, so the warnings appear in the order they came. File, line and
    // function were not kept and are passed as null.
    for (const HeldBack& held : std::exchange(heldBack, {}))
        passOn(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category), held.message);
    platformWarnings.clear();
}

}  // namespace forms
