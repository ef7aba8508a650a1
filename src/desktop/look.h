#pragma once
// The look the forms were drawn with: their colours, their fonts by family and
// character height, and the style details Qt's own style lacks.
#include <QColor>
#include <QFont>

class QLineEdit;
class QMenuBar;
class QStyle;
class QWidget;

namespace larendo::desktop {

namespace colors {
inline const QColor SkyBlue(166, 202, 240);
inline const QColor Teal(0, 128, 128);
inline const QColor BtnFace(240, 240, 240);
inline const QColor ScrollBar(200, 200, 200);
inline const QColor Silver(192, 192, 192);
inline const QColor Red(255, 0, 0);
inline const QColor Blue(0, 0, 255);
inline const QColor Black(0, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Yellow(255, 255, 0);
inline const QColor GradientActiveCaption(185, 209, 234);
} // namespace colors

// A font by the family the forms were drawn with and its character height in
// pixels; families missing here are mapped to metric-compatible ones at start-up.
QFont formFont(const char *family, int pixelHeight, bool bold = false, bool italic = false);

// Sets a widget's background colour (and makes it paint it).
void setBackground(QWidget *widget, const QColor &color);

// Shows a one-line edit's text as "*" for every character, as the forms did.
// A screen reader hears a star for each character typed, too.
void showAsStars(QLineEdit *edit);

// Alt alone takes the keyboard to the menu bar, as on the desktop the forms were drawn for.
void reachByAltKey(QMenuBar *menuBar);

// Draws the keyboard focus of a control: a frame that shows on any background.
void drawFocusFrame(QWidget *widget);

} // namespace larendo::desktop
