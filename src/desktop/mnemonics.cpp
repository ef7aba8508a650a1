#include "mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace larendo::desktop {

namespace {

// The Russian layout (ЙЦУКЕН) over the English one, key by key.
constexpr struct {
    int key;
    char16_t letter;
} kRussianKeys[] = {
    {Qt::Key_Q, u'Й'},         {Qt::Key_W, u'Ц'},         {Qt::Key_E, u'У'},           {Qt::Key_R, u'К'},
    {Qt::Key_T, u'Е'},         {Qt::Key_Y, u'Н'},         {Qt::Key_U, u'Г'},           {Qt::Key_I, u'Ш'},
    {Qt::Key_O, u'Щ'},         {Qt::Key_P, u'З'},         {Qt::Key_BracketLeft, u'Х'}, {Qt::Key_BracketRight, u'Ъ'},
    {Qt::Key_A, u'Ф'},         {Qt::Key_S, u'Ы'},         {Qt::Key_D, u'В'},           {Qt::Key_F, u'А'},
    {Qt::Key_G, u'П'},         {Qt::Key_H, u'Р'},         {Qt::Key_J, u'О'},           {Qt::Key_K, u'Л'},
    {Qt::Key_L, u'Д'},         {Qt::Key_Semicolon, u'Ж'}, {Qt::Key_Apostrophe, u'Э'},  {Qt::Key_Z, u'Я'},
    {Qt::Key_X, u'Ч'},         {Qt::Key_C, u'С'},         {Qt::Key_V, u'М'},           {Qt::Key_B, u'И'},
    {Qt::Key_N, u'Т'},         {Qt::Key_M, u'Ь'},         {Qt::Key_Comma, u'Б'},       {Qt::Key_Period, u'Ю'},
    {Qt::Key_QuoteLeft, u'Ё'},
};

bool usable(const QWidget *w) { return w->isVisible() && w->isEnabled(); }

QString withoutMarks(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

// The letter a key gives Alt: a Cyrillic key its own, a key of the English layout the Russian one's.
QChar letterOfKey(int key)
{
    if ((key >= 0x410 && key <= 0x42F) || key == 0x401) // Qt names a letter's key by its upper case
        return QChar(key);
    return russianLetterOfKey(key);
}

// Lights the first item an arrow key would light, as a menu opened from the
// keyboard shows: Enter then chooses it, and a screen reader names it.
void lightFirstItem(QMenu *menu)
{
    if (!menu->isVisible() || menu->activeAction())
        return;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &down);
}

// What Alt with the letter does in window; empty when no control there has it.
std::function<void()> mnemonicAction(QWidget *window, QChar letter)
{
    letter = letter.toUpper();
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (!usable(bar))
            continue;
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || !action->isEnabled() || mnemonicOf(action->text()) != letter)
                continue;
            if (!action->menu())
                return [action] { action->trigger(); }; // a command of the bar itself
            return [bar, action] {
                bar->setActiveAction(action); // opens it
                lightFirstItem(action->menu());
            };
        }
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (usable(button) && mnemonicOf(button->text()) == letter) {
            return [button] {
                button->setFocus(Qt::ShortcutFocusReason);
                if (qobject_cast<QCheckBox *>(button) || button->isCheckable())
                    button->click();
                else
                    button->animateClick();
            };
        }
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (usable(label) && label->buddy() && usable(label->buddy()) && mnemonicOf(label->text()) == letter)
            return [field = label->buddy()] { field->setFocus(Qt::ShortcutFocusReason); };
    }
    for (QGroupBox *group : window->findChildren<QGroupBox *>()) {
        if (!usable(group) || mnemonicOf(group->title()) != letter)
            continue;
        for (QWidget *child : group->findChildren<QWidget *>()) {
            if (usable(child) && child->focusPolicy() != Qt::NoFocus)
                return [child] { child->setFocus(Qt::ShortcutFocusReason); };
        }
    }
    return {};
}

class AnyLayout : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *label = qobject_cast<QLabel *>(watched);
                label && label->buddy() && label->buddy()->accessibleName().isEmpty())
                label->buddy()->setAccessibleName(withoutMarks(label->text()));
        } else if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
                   && watched->isWidgetType()) {
            auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
            const QChar letter = letterOfKey(key->key());
            if (letter.isNull())
                return false;
            // An open menu takes its items' letters without Alt.
            if (auto *menu = qobject_cast<QMenu *>(watched);
                menu && event->type() == QEvent::KeyPress && mods == Qt::NoModifier) {
                for (QAction *action : menu->actions()) {
                    if (action->isVisible() && action->isEnabled() && mnemonicOf(action->text()) == letter) {
                        // Chosen as Return chooses it: the menus close, or its submenu opens.
                        menu->setActiveAction(action);
                        QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QCoreApplication::sendEvent(menu, &choose);
                        return true;
                    }
                }
            }
            if (mods != Qt::AltModifier || QApplication::activePopupWidget())
                return false;
            const std::function<void()> act = mnemonicAction(static_cast<QWidget *>(watched)->window(), letter);
            if (!act)
                return false;
            // Not as a shortcut, which acts at once: as a key press, in its turn after
            // the keys before it. A screen reader's bridge holds key presses, not
            // shortcuts, until the reader lets them go; the held Alt of this very
            // Alt+letter would then reach the menu just opened and close it.
            if (event->type() == QEvent::ShortcutOverride)
                key->accept();
            else
                act();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installMnemonicsOnAnyLayout()
{
    static AnyLayout *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new AnyLayout(qApp);
    qApp->installEventFilter(filter);
}

QChar russianLetterOfKey(int key)
{
    for (const auto &k : kRussianKeys) {
        if (k.key == key)
            return QChar(k.letter);
    }
    return {};
}

QChar mnemonicOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

bool triggerMnemonic(QWidget *window, QChar letter)
{
    const std::function<void()> act = mnemonicAction(window, letter);
    if (act)
        act();
    return bool(act);
}

} // namespace larendo::desktop
