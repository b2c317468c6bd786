// Marks a text for translation without Qt: lupdate finds the texts by this
// name. The same definition as Qt's, so a file that includes both is fine.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
