#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <optional>

#include "installed.h"

namespace forms {

namespace {

// The locale messages are in. As with gettext, LANGUAGE is not looked at
// when the locale is C: LC_ALL=C gives English whatever LANGUAGE says.
QLocale messagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        if (value == "C" || value == "POSIX" || value.startsWith("C."))
            return QLocale(QLocale().name());  // its own language only
        break;
    }
    return QLocale();
}

// Loaded for the locale in force, again if it changes (QLocale::setDefault).
QTranslator& formsTranslator()
{
    static QTranslator translator;
    static std::optional<QString> loadedFor;
    const QLocale locale = messagesLocale();
    if (loadedFor != locale.name()) {
        loadedFor = locale.name();
        // Nothing to load (English, or no file) leaves it empty: the text as it is.
        (void)translator.load(locale, QStringLiteral("forms"), QStringLiteral("_"),
                              QString::fromStdString((installedData() / "translations").string()));
    }
    return translator;
}

}  // namespace

QString translated(const char* text)
{
    const QString found = formsTranslator().translate("forms", text);
    return found.isEmpty() ? QString::fromUtf8(text) : found;
}

std::string detail::filledIn(const char* text, const std::vector<std::string>& arguments)
{
    const QByteArray pattern = translated(text).toUtf8();
    std::string filled;
    filled.reserve(std::size_t(pattern.size()));
    // One pass: an argument that holds "%2" is not filled in again.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t number = std::size_t(next - '0');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && number <= arguments.size()) {
            filled += arguments[number - 1];
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

// The system's reason in the user's language. strerror would follow the C
// locale, which the program never sets, and a machine need not have the
// system's Russian messages; these are the reasons opening, reading and
// copying a file give.
std::string systemReason(int error)
{
    switch (error) {
    case ELOOP: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many levels of symbolic links"));
    case ENAMETOOLONG: return translatedText(QT_TRANSLATE_NOOP("forms", "File name too long"));
    case EMFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files"));
    case ENFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files in system"));
    case EIO: return translatedText(QT_TRANSLATE_NOOP("forms", "Input/output error"));
    case ENOMEM: return translatedText(QT_TRANSLATE_NOOP("forms", "Cannot allocate memory"));
    case EOVERFLOW: return translatedText(QT_TRANSLATE_NOOP("forms", "Value too large for defined data type"));
    case EPERM: return translatedText(QT_TRANSLATE_NOOP("forms", "Operation not permitted"));
    case ENODEV: return translatedText(QT_TRANSLATE_NOOP("forms", "No such device"));
    case EAGAIN: return translatedText(QT_TRANSLATE_NOOP("forms", "Resource temporarily unavailable"));
    case EACCES: return translatedText(QT_TRANSLATE_NOOP("forms", "Permission denied"));
    case ENOSPC: return translatedText(QT_TRANSLATE_NOOP("forms", "No space left on device"));
    case EDQUOT: return translatedText(QT_TRANSLATE_NOOP("forms", "Disk quota exceeded"));
    case EFBIG: return translatedText(QT_TRANSLATE_NOOP("forms", "File too large"));
    case EROFS: return translatedText(QT_TRANSLATE_NOOP("forms", "Read-only file system"));
    }
    return std::strerror(error);
}

void installTranslations()
{
    if (!formsTranslator().isEmpty())
        QCoreApplication::installTranslator(&formsTranslator());
    static QTranslator qt;
    if (qt.load(messagesLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}

}  // namespace forms
