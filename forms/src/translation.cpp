#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "installed.h"

namespace forms {

namespace {

QTranslator& formsTranslator()
{
    static QTranslator translator;
    static const bool loaded [[maybe_unused]] = translator.load(
        QLocale(), QStringLiteral("forms"), QStringLiteral("_"),
        QString::fromStdString((installedData() / "translations").string()));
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
