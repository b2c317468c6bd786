// The window's name in WM_NAME, the property older tools read. Qt writes it
// in the locale's encoding, and under LANG=C a Cyrillic title becomes UTF-8
// bytes labelled Latin-1. Written here as compound text, which names its
// character sets and reads the same in every locale; _NET_WM_NAME (UTF-8)
// stays as Qt writes it.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace forms {

// `title` as compound text: ASCII, Latin-1 and Cyrillic (as ISO 8859-5)
// characters; anything else becomes '?'.
QByteArray compoundText(const QString& title);

// Writes WM_NAME of `window`'s native window (which it creates), on X only.
void writeWindowName(QWidget& window);

}  // namespace forms
