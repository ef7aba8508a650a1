// The keyboard in every window. Every window walked: every button with a
// letter, no Alt-letter twice among the controls seen together, every field a
// label names and every button named for a screen reader by its label. Alt with
// a key of the English layout does what the Russian letter on that key does;
// Alt-letters act in their turn when a screen reader holds the keys; a menu
// opened by its letter lights its first item; the test log opens with the
// focus in its text.
#include "support/bothstores.h"
#include "support/gui.h"

#include "desktop/mnemonics.h"
#include "shell/gradesheetdialog.h"
#include "shell/reviewdialog.h"
#include "shell/testanalysisdialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using larendo::shell::GradeSheetDialog;
using larendo::shell::ReviewDialog;
using larendo::shell::TestAnalysisDialog;

using larendo::desktop::mnemonicOf;

namespace {

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

#ifdef Q_OS_UNIX
bool labelledBy(QWidget *field, QLabel *label)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field);
    if (!a)
        return false;
    for (const auto &[other, relation] : a->relations(QAccessible::Label)) {
        if (other->object() == label)
            return true;
    }
    return false;
}
#endif

QString plain(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    return caption.replace(u'\x01', u'&');
}

// The view of a stack of views a control is on, never seen together with
// another view of that stack; null for a control seen with every view.
const QWidget *viewOf(const QWidget *w)
{
    for (; w && w->parentWidget(); w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

// The letters of one window and who has them; a child window is a window of its own.
void checkWindow(QWidget *window)
{
    SCOPED_TRACE(window->objectName().toStdString());
    window->ensurePolished();
    struct User {
        QString who;
        const QWidget *view;
    };
    QMap<QChar, QList<User>> users;
    const auto mark = [&](const QString &caption, const QString &who, const QWidget *w) {
        if (const QChar letter = mnemonicOf(caption); !letter.isNull())
            users[letter] << User{who, viewOf(w)};
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window)
            continue;
        w->ensurePolished();
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            mark(button->text(), button->objectName(), button);
            if (!button->text().isEmpty()) {
                EXPECT_FALSE(mnemonicOf(button->text()).isNull())
                    << "no letter: " << button->text().toStdString() << " " << button->objectName().toStdString();
                EXPECT_EQ(accessibleName(button), plain(button->text())) << button->objectName().toStdString();
            }
        } else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy()) {
            mark(label->text(), label->objectName(), label);
#ifdef Q_OS_UNIX
            // Qt names a list box by its chosen item here, by design: a screen reader takes its
            // name from the label it is labelled by.
            if (qobject_cast<QComboBox *>(label->buddy())) {
                EXPECT_TRUE(labelledBy(label->buddy(), label)) << label->buddy()->objectName().toStdString();
                continue;
            }
#endif
            EXPECT_EQ(accessibleName(label->buddy()), plain(label->text()))
                << label->buddy()->objectName().toStdString();
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            mark(group->title(), group->objectName(), group);
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : bar->actions())
                mark(a->text(), a->objectName(), bar);
        }
    }
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        const QList<User> &list = *it;
        for (qsizetype i = 0; i < list.size(); ++i) {
            for (qsizetype j = i + 1; j < list.size(); ++j) {
                const bool seenTogether = !list[i].view || !list[j].view || list[i].view == list[j].view;
                EXPECT_FALSE(seenTogether) << "«" << QString(it.key()).toStdString() << "» in "
                                           << list[i].who.toStdString() << " and " << list[j].who.toStdString();
            }
        }
    }
}

// A screen reader's bridge as the accessibility bus has it on Linux: every
// key press and release is held until the reader has seen it, then handed on
// in its turn to the window it came to, which gives it to the open menu if
// there is one. What Qt takes as a shortcut is not held: it acts at once.
class HeldKeys : public QObject {
public:
    HeldKeys() { qApp->installEventFilter(this); }
    ~HeldKeys() override { qApp->removeEventFilter(this); }
    void letGo()
    {
        qApp->removeEventFilter(this);
        for (auto &[window, key] : held_) {
            if (window)
                QCoreApplication::sendEvent(window, key.get());
        }
        held_.clear();
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget || !event->spontaneous()
            || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        held_.emplace_back(widget->window()->windowHandle(),
                           std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QWindow>, std::unique_ptr<QKeyEvent>>> held_;
};

} // namespace

class Mnemonics : public GuiTest {};

// Over the class server's store too, whose settings view has controls of its own.
class EveryWindow : public InBothStores<GuiTest> {};
LARENDO_BOTH_STORES(EveryWindow);

TEST_P(EveryWindow, UsesEachLetterOnceAndNamesItsControlsByTheirLabels)
{
    start();
    GradeSheetDialog sheet(session->store(), mainWindow.get());
    TestAnalysisDialog analysis(mainWindow.get());
    ReviewDialog review(QStringLiteral("Вопросы с ошибками: 1."),
                        {{QStringLiteral("Вопрос 1"), QStringLiteral("Q"), QStringLiteral("Ваш ответ: a"), QString()}},
                        mainWindow.get());
    for (QWidget *window : std::initializer_list<QWidget *>{mainWindow.get(), authoring.get(), about.get(),
                                                            authorWindow.get(), &sheet, &analysis, &review})
        checkWindow(window);
}

// With the English layout active Alt+D is the key of «В»: it ticks «Перемешивать &вопросы».
TEST_F(Mnemonics, AltWithTheKeyOfALetterWorksOnTheEnglishLayout)
{
    EXPECT_EQ(larendo::desktop::russianLetterOfKey(Qt::Key_C), QChar(u'С'));
    EXPECT_EQ(larendo::desktop::russianLetterOfKey(Qt::Key_Comma), QChar(u'Б'));
    EXPECT_TRUE(larendo::desktop::russianLetterOfKey(Qt::Key_1).isNull());
    start();
    authoring->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(authoring.get()));
    auto *shuffle = authoring->findChild<QCheckBox *>(QStringLiteral("ShuffleQuestions"));
    ASSERT_TRUE(shuffle);
    const bool before = shuffle->isChecked();
    QTest::keyClick(authoring.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_NE(shuffle->isChecked(), before);
    EXPECT_EQ(QApplication::focusWidget(), shuffle);
    // A label's letter takes the focus to its field: «Время на тест, &мин:» is on the key V.
    QTest::keyClick(authoring.get(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(accessibleName(QApplication::focusWidget()), QStringLiteral("Время на тест, мин:"));
    authoring->hide();
}

// In the main window: Alt and the key of «и» (B) is «Сменить пользователя», a
// command of the menu bar itself; in an open menu the key of a letter alone
// chooses its item.
TEST_F(Mnemonics, MenuLettersWorkOnTheEnglishLayout)
{
    start();
    QTest::keyClicks(ui().userNameEdit, QStringLiteral("admin"));
    QTest::keyClicks(ui().passwordEdit, QStringLiteral("secret"));
    click(ui().signInButton);
    messages.clear();
    answers = {larendo::desktop::MessageAnswer::Cancel};
    QTest::keyClick(mainWindow.get(), Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Сменить пользователя"));
}

class Keyboard : public GuiTest {
protected:
    void signInAsAdministrator()
    {
        start();
        QTest::keyClicks(ui().userNameEdit, QStringLiteral("admin"));
        QTest::keyClicks(ui().passwordEdit, QStringLiteral("secret"));
        click(ui().signInButton);
        ASSERT_TRUE(item("Nadm")->isVisible()) << "the administrator is not signed in";
    }
};

// Alt+С opens «Содержание» on either layout (the key C of the English one), with or
// without a screen reader holding the keys, and lights its first item for Enter.
TEST_F(Keyboard, AnAltLetterOpensItsMenuWithTheFirstItemLit)
{
    signInAsAdministrator();
    mainWindow->activateWindow(); // a window's shortcuts act only in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    QMenu *contents = item("N0")->menu();
    ASSERT_TRUE(contents);
    const struct {
        const char *name;
        Qt::Key key;
        const char16_t *text;
        bool held;
    } cases[] = {
        {"russian", Qt::Key(u'С'), u"с", false},
        {"english", Qt::Key_C, u"c", false},
        {"russian-screen-reader", Qt::Key(u'С'), u"с", true},
        {"english-screen-reader", Qt::Key_C, u"c", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HeldKeys> reader;
        if (c.held)
            reader.emplace();
        QTest::sendKeyEvent(QTest::Click, mainWindow.get(), c.key, QString::fromUtf16(c.text), Qt::AltModifier);
        if (reader)
            reader->letGo();
        EXPECT_EQ(QApplication::activePopupWidget(), contents);
        EXPECT_EQ(contents->activeAction(), contents->actions().value(0));
        contents->close();
    }
}

// The log opens with the focus in its text, where Ctrl+End goes to the latest line;
// every "Назад" of the views has the same letter.
TEST_F(Keyboard, TheTestLogOpensWithTheFocusInItsText)
{
    QByteArray log;
    for (int i = 1; i <= 200; ++i)
        log += "student" + QByteArray::number(i) + " | test1 | 4\r\n";
    writeFile(QStringLiteral("log.txt"), log);
    signInAsAdministrator();
    trigger("N30");
    ASSERT_EQ(frontView(), View::TestLog);
    ASSERT_EQ(mainWindow->focusWidget(), ui().testLogText);
    QTest::keyClick(mainWindow->focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ui().testLogText->caretLine(), 199);
    EXPECT_EQ(ui().testLogText->lastLineInSight(), 199);

    for (QToolButton *back : {ui().progressBackButton, ui().testLogBackButton, ui().settingsBackButton})
        EXPECT_EQ(mnemonicOf(back->text()), QChar(u'З')) << back->objectName().toStdString();
    QTest::keyClick(mainWindow.get(), Qt::Key_P, Qt::AltModifier); // the key of «З»
    EXPECT_TRUE(waitUntil([&] { return frontView() == View::Content; }, 2000));
}
