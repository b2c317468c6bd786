// The runtime's messages in the user's language: Russian when the locale
// asks for it (LANG, LC_MESSAGES, LC_ALL, LANGUAGE), English otherwise.
#pragma once

#include <QString>

namespace forms {

// `text` (marked with QT_TRANSLATE_NOOP("forms", ...)) in the user's language.
// Works before any application object exists, for --help.
QString translated(const char* text);

// Installs the runtime's and Qt's own translations (the buttons of the
// error box) into the running application.
void installTranslations();

}  // namespace forms
