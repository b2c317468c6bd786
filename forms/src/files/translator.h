// The runtime's messages looked up in Qt's translations, and Qt's own (the
// buttons of the error box) installed into the running application.
#pragma once

#include <QString>

#include "core/translation.h"

namespace forms {

// `text` (marked with QT_TRANSLATE_NOOP("forms", ...)) in the user's language.
// Works before any application object exists, for --help.
QString translated(const char* text);

// Installs the runtime's and Qt's own translations into the running
// application.
void installTranslations();

}  // namespace forms
