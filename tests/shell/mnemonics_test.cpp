// Every window walked: no Alt-letter used twice in one window, every field a
// label names and every button named for a screen reader by its label, and
// Alt with a key of the English layout doing what the Russian letter on that
// key does.
#include "support/bothstores.h"
#include "support/gui.h"

#include "desktop/mnemonics.h"
#include "shell/gradesheetdialog.h"
#include "shell/reviewdialog.h"
#include "shell/testanalysisdialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenuBar>
#include <QTest>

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

// The letters of one window and who has them; a child window is a window of its own.
void checkWindow(QWidget *window)
{
    SCOPED_TRACE(window->objectName().toStdString());
    window->ensurePolished();
    QMap<QChar, QStringList> users;
    const auto mark = [&](const QString &caption, const QString &who) {
        if (const QChar letter = mnemonicOf(caption); !letter.isNull())
            users[letter] << who;
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window)
            continue;
        w->ensurePolished();
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            mark(button->text(), button->objectName());
            if (!button->text().isEmpty()) {
                EXPECT_EQ(accessibleName(button), plain(button->text())) << button->objectName().toStdString();
            }
        } else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy()) {
            mark(label->text(), label->objectName());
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
            mark(group->title(), group->objectName());
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : bar->actions())
                mark(a->text(), a->objectName());
        }
    }
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        EXPECT_EQ(it->size(), 1) << "«" << QString(it.key()).toStdString() << "» in " << it->join(u' ').toStdString();
}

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
