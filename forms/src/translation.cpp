#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>

#include "installed.h"

namespace forms {

namespace {

// Loaded for the locale in force, again if it changes (QLocale::setDefault).
QTranslator& formsTranslator()
{
    static QTranslator translator;
    static std::optional<QString> loadedFor;
    const QLocale locale;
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

void installTranslations()
{
    if (!formsTranslator().isEmpty())
        QCoreApplication::installTranslator(&formsTranslator());
    static QTranslator qt;
    if (qt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}

}  // namespace forms
