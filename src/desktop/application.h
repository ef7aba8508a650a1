#pragma once
// Application set-up: what must hold before and right after the application
// object exists.

namespace larendo::desktop {

// What must hold before the application object exists: the browser's sandbox
// refuses to start for root (a class computer may run us so), and the browser
// wants shared OpenGL contexts.
void prepareApplication();

// Maps the forms' font families to fonts a Linux desktop has.
void installFontSubstitutes();

// The interface is Russian whatever the desktop's language: Qt's own dialogs
// and the browser's menus through their translations, the browser's error
// pages through its locale. The locale is set by prepareApplication.
void installRussianTexts();

} // namespace larendo::desktop
