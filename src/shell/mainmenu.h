#pragma once
// The main menu, built from the menu table into the window's menu bar: one
// action per row, named after it, each caption with an Alt-letter of its own.
#include "menutable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenuBar;

namespace larendo::shell {

class MainMenu {
public:
    using Chosen = std::function<void(const larendo::shell::MenuEntry &)>;

    // mnemonics: takes the Alt-letters of the top-level items, which the views' controls then leave to them.
    MainMenu(QMenuBar *bar, QString &mnemonics, const Chosen &chosen);

    // The item of that object name (exact), or nullptr.
    QAction *item(const char *name) const;
    void setShown(const char *name, bool shown);
    // Enables or disables the items of those keys, whatever the letter case of the key.
    void enable(const QList<QByteArray> &keys, bool enabled);
    // The items of a signed-in person, the administrator's only to the administrator.
    void showRole(bool administrator);
    // Every item as at creation: shown as the table says, and enabled.
    void reset();
    // A smaller font where a narrow window could not show every top-level item of a signed-in user.
    void fitToWidth(int width);

private:
    QMenuBar *bar_;
};

} // namespace larendo::shell
