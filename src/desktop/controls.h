#pragma once
// Controls made as the forms placed them: panels with bevels, labels and
// pictures at fixed places, flat picture buttons, combo items and menu-bar fonts.
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QToolButton>

class QMenuBar;

namespace larendo::desktop {

// A panel with a raised inner and a lowered outer bevel.
QFrame *makePanel(QWidget *parent, const char *name, const QColor &color);
// Gives a frame made elsewhere (a view of its own class) the panel's name and look.
void setPanelLook(QFrame *panel, const char *name, const QColor &color);

// A label at a fixed place; width and height 0 size it to its text.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font, const QColor &color, int x,
                  int y, int w = 0, int h = 0);

// Replaces the items of a combo box by texts: a list of 100,000 names takes
// milliseconds, where adding items one by one takes a noticeable pause.
void setComboItems(QComboBox *combo, const QStringList &texts);

// Sets the menu bar's font to the largest pixel size, from largest down to
// smallest, at which the top-level items of those captions fit side by side
// in width (a menu bar puts what does not fit out of sight).
void fitMenuBarFont(QMenuBar *menuBar, const QStringList &captions, int width, int largest, int smallest);

// The caption with an Alt-letter shortcut: "&" before its first letter not in
// used (compared without regard to case), which is then added to used. A
// caption whose letters are all used keeps none.
QString withMnemonic(const QString &caption, QString &used);

// A PNG picture of the program's own, read by the built-in reader alone: an
// image read the usual way loads every image-format plugin to ask it first,
// which is most of what the title screen's two pictures cost.
QPixmap ownPicture(const QString &file);

// A picture (ownPicture) stretched to its box.
QLabel *makePicture(QWidget *parent, const char *name, const char *file, int x, int y, int w, int h);

// A flat button with a picture beside its caption. It takes keyboard focus
// from Tab, shows it by a frame, and Space or Enter presses it.
QToolButton *makeFlatButton(QWidget *parent, const char *name, const QString &caption, const char *picture,
                            const QFont &font, int x, int y, int w, int h);

} // namespace larendo::desktop
