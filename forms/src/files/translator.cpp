#include "files/translator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>

#include "core/installed.h"
#include "core/program_state.h"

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

}  // namespace

// The running program's: the runtime's messages, and Qt's own.
struct Translations {
    QTranslator forms;
    std::optional<QString> formsLoadedFor;
    QTranslator qt;
};

namespace {

Translations& translations()
{
    std::shared_ptr<Translations>& made = programState().translations;
    if (!made)
        made = std::make_shared<Translations>();
    return *made;
}

// Loaded for the locale in force, again if it changes (QLocale::setDefault).
QTranslator& formsTranslator()
{
    Translations& all = translations();
    const QLocale locale = messagesLocale();
    if (all.formsLoadedFor != locale.name()) {
        all.formsLoadedFor = locale.name();
        // Nothing to load (English, or no file) leaves it empty: the text as it is.
        (void)all.forms.load(locale, QStringLiteral("forms"), QStringLiteral("_"),
                             QString::fromStdString((installedData() / "translations").string()));
    }
    return all.forms;
}

// Core's texts are looked up here from the start: every program that shows a
// message links this file (the error box, --help use translated()).
std::string lookUp(const char* text) { return translated(text).toStdString(); }
[[maybe_unused]] const bool lookUpSet = (setTextLookup(&lookUp), true);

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
    QTranslator& qt = translations().qt;
    if (qt.load(messagesLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}

}  // namespace forms
