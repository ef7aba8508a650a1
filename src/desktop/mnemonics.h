#pragma once
// Alt-letters whatever the keyboard layout: the captions underline Cyrillic
// letters, and with the English layout active (the default on most class
// computers) Alt and the key that carries the letter sends a Latin one. The
// key is read as the Russian layout places its letter, and the control marked
// with that letter acts as with the Russian layout. On either layout the
// letter acts as a key press in its turn, never ahead of the keys typed before
// it, and a menu it opens has its first item lit. Also: a field that a label
// names (its buddy) is named by that label for screen readers, whatever the
// field shows (a list's chosen item, a typed text).
#include <QChar>
#include <QString>

class QWidget;

namespace larendo::desktop {

// Once per program; the windows made before and after are served alike.
void installMnemonicsOnAnyLayout();

// The Cyrillic letter (upper case) the Russian layout places on the key of a
// Qt key code (Qt::Key_C gives 'С'); null for a key that carries none.
QChar russianLetterOfKey(int key);

// The letter a caption marks with "&" (upper case); null when none.
QChar mnemonicOf(const QString &caption);

// Does what Alt with the letter does in window: presses the button, focuses
// the field a label names, opens the menu with its first item lit. False when
// no control there has it.
bool triggerMnemonic(QWidget *window, QChar letter);

} // namespace larendo::desktop
