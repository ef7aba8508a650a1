/*
 * Builds the main menu bar from the menu table and then shows, hides, enables or resets its items
 * by name. Rows are read in order: a row followed by a deeper one becomes a menu, and every other
 * row becomes an action in the last menu opened one level up. Each action takes its row's name as
 * object name, so the later calls find it with item(). Top-level captions draw their Alt-letters
 * from the caller's shared string; lower levels draw theirs from a set that starts empty for each
 * new menu.
 */
#include "mainmenu.h"

#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace larendo;

namespace larendo::shell {

MainMenu::MainMenu(QMenuBar *bar, QString &mnemonics, const Chosen &chosen) : bar_(bar)
{
    const auto table = shell::menuTable();
    QMenu *parents[2] = {nullptr, nullptr};
    // Index 0 holds the letters of the top-level menu being filled, index 1 those of its current
    // submenu.
    QString usedIn[2]; // the shortcut letters taken in the submenu being built, by level below the bar
    for (size_t i = 0; i < table.size(); ++i) {
        const MenuEntry &e = table[i];
        // For example, rows at levels 0, 1, 1 make the first row a menu holding the other two.
        const bool hasChildren = i + 1 < table.size() && table[i + 1].level > e.level;
        // Every item gets an Alt-letter shortcut, unique in its menu; the bar's share the window's with the buttons.
        if (e.level == 1 && hasChildren)
            usedIn[1].clear();
        if (e.level == 0)
            usedIn[0].clear();
        const QString caption =
            desktop::withMnemonic(QString::fromUtf8(e.caption), e.level == 0 ? mnemonics : usedIn[e.level - 1]);
        const QIcon icon = e.icon ? QIcon(QString::fromLatin1(e.icon)) : QIcon();
        QAction *action = nullptr;
        if (hasChildren) {
            QMenu *menu = e.level == 0 ? bar->addMenu(caption) : parents[0]->addMenu(icon, caption);
            parents[e.level] = menu;
            action = menu->menuAction();
        } else if (e.level == 0) {
            action = bar->addAction(caption);
        } else {
            action = parents[e.level - 1]->addAction(icon, caption);
        }
        action->setObjectName(QString::fromLatin1(e.name));
        action->setVisible(e.visibleAtCreation);
        // Rows that open a menu only open it, so only leaf rows report a choice.
        if (!hasChildren)
            desktop::onSignal(action, &QAction::triggered, bar, [chosen, &e] { chosen(e); });
    }
    // The desktop's menu font, as menus are drawn there.
    bar->setFont(desktop::formFont("MS Sans Serif", 11));
    desktop::reachByAltKey(bar);
}

QAction *MainMenu::item(const char *name) const { return bar_->findChild<QAction *>(QString::fromLatin1(name)); }

void MainMenu::setShown(const char *name, bool shown)
{
    if (QAction *action = item(name))
        action->setVisible(shown);
}

// A key that matches no row changes nothing; the loop stops at the first row that matches.
void MainMenu::enable(const QList<QByteArray> &keys, bool enabled)
{
    // The table names menu items in lower case; an item's key is matched whatever its case.
    for (const QByteArray &key : keys) {
        for (const MenuEntry &entry : shell::menuTable()) {
            if (qstricmp(entry.name, key.constData()) == 0) {
                item(entry.name)->setEnabled(enabled);
                break;
            }
        }
    }
}

void MainMenu::showRole(bool administrator)
{
    using namespace larendo::shell::menu;
    for (const char *name : {kContents, kPractice, kCheckpoint, kAdministration, kProgress})
        setShown(name, true);
    for (const char *name : {kReports, kSettings, kEditTests, kGradeSheet, kTestAnalysis})
        setShown(name, administrator);
    // Once signed in, the way back to sign-in is hidden and switching user is shown instead.
    setShown(kBackToSignIn, false);
    setShown(kSwitchUser, true);
}

void MainMenu::reset()
{
    for (const MenuEntry &entry : shell::menuTable()) {
        QAction *action = item(entry.name);
        action->setVisible(entry.visibleAtCreation);
        action->setEnabled(true);
    }
}

void MainMenu::fitToWidth(int width)
{
    QStringList captions;
    for (const MenuEntry &entry : shell::menuTable()) {
        // The back-to-sign-in item is left out because a signed-in user never sees it (showRole
        // hides it).
        if (entry.level == 0 && qstrcmp(entry.name, shell::menu::kBackToSignIn) != 0)
            captions << QString::fromUtf8(entry.caption);
    }
    // The font size 11 is the same one the constructor gives the bar.
    desktop::fitMenuBarFont(bar_, captions, width, 11, 8);
}

} // namespace larendo::shell
