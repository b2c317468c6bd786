#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
