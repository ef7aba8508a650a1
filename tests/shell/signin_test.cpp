/*
 * GUI tests of the main window's sign-in view: keyboard navigation, registration and the names it
 * refuses, student and administrator sign-in, which gated menu items a student's grades lock,
 * removal, and what closing the window writes back to users.ini. The SignIn fixture sets fields
 * and clicks through ui(), then checks the recorded message boxes, the front view and the session.
 * Tests seed users.ini with student() before calling start(), so the window begins with those
 * students already on file. SignInBothStores runs its tests once for each kind of store.
 */
#include "access/userlist.h"
#include "support/bothstores.h"
#include "support/gui.h"

#include "access/cipher.h"
#include "access/userregistry.h"
#include "quiz/gating.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

using namespace larendo;

namespace {

// Four pairs of gated items, each expected to open once the test before it is passed; grades 5, 4,
// 3 open the first three pairs, as the GradesDecideWhatIsLocked cases show.
const char *const kLocked[] = {"N2", "test2", "N3", "test3", "N33", "test4", "N34", "test5"};

} // namespace

class SignIn : public GuiTest {
protected:
    // Sets the text directly, with no key events, so it does not depend on keyboard focus.
    void type(const QString &name, const QString &password)
    {
        ui().userNameEdit->setText(name);
        ui().passwordEdit->setText(password);
    }
    // Clicks "Далее>>" with whatever the fields hold.
    void signIn(const QString &name, const QString &password)
    {
        type(name, password);
        click(ui().signInButton);
    }
    // A student whose stored grades for tests 1, 2, ... are given; the rest "0".
    void student(const QByteArray &name, std::initializer_list<QByteArray> grades)
    {
        // Every seeded student gets the password "pw", which the tests below sign in with.
        access::registerUser(course(), name, "pw");
        // Grade keys are numbered from 1, so the first listed grade is test 1's.
        int n = 1;
        for (const QByteArray &g : grades)
            access::writeEncodedValue(name, larendo::access::testKey(n++), g, data(larendo::access::kUserRegistryFile));
    }
    // Reads the enabled state of the menu item found by its object name.
    bool enabled(const char *name) const { return item(name)->isEnabled(); }

    // Key presses go where the keyboard focus is, as a user's do.
    QWidget *focused() const { return mainWindow->focusWidget(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the focused widget, so a test only passes if focus really moved there.
        QTest::keyClick(focused(), key, modifiers);
    }
    void typeText(const QString &text)
    {
        // Key_unknown with the character as text lets Cyrillic letters reach the field, which
        // keyClick cannot type.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void startActive()
    {
        // The window must be active before focusWidget() and key presses give meaningful results.
        start();
        mainWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    }
};

// Signing in reads the same whichever store keeps the class.
class SignInBothStores : public InBothStores<SignIn> {};
LARENDO_BOTH_STORES(SignInBothStores);

TEST_P(SignInBothStores, KeyboardAloneRegistersAndSignsIn)
{
    startActive();
    ASSERT_EQ(focused(), ui().userNameEdit); // the name field waits for the name
    // Tab visits the fields and then every button, in the order they are read.
    for (QWidget *next : std::initializer_list<QWidget *>{ui().passwordEdit, ui().signInButton, ui().registerButton,
                                                          ui().removeUserButton, ui().userNameEdit}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << next->objectName().toStdString();
    }
    // After the full Tab cycle, focus is back on the name field.
    typeText(QStringLiteral("Иванов"));
    // Three Tabs pass the password field and "Далее>>" to reach "Новый пользователь".
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), ui().registerButton);
    press(Qt::Key_Space); // "Новый пользователь" with no password
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Warning);
    EXPECT_EQ(messages[0].text, QStringLiteral("Введите пароль."));
    // A refused registration creates neither the registry nor the user list.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users.ini"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users"))));

    // Shift+Tab twice steps back over "Далее>>" to the password field.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), ui().passwordEdit);
    typeText(QStringLiteral("пароль"));
    // From the password field, two Tabs land on the register button again.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Return); // Enter on a focused button presses it
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Пользователь зарегистрирован.Нажмите \"Далее>>\""));
    // Registering does not sign the student in.
    EXPECT_EQ(frontView(), View::SignIn);

    ui().passwordEdit->setFocus();
    press(Qt::Key_Return); // Enter in a field presses "Далее>>"
    // Still two boxes: a successful sign-in shows none.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(frontView(), View::Content);
    // The session keeps the name in the course's single-byte encoding, hence ansi().
    EXPECT_EQ(session->user(), ansi("Иванов"));
}

TEST_P(SignInBothStores, EnterInTheNameFieldSignsInAndAWrongPasswordSaysSo)
{
    student("s", {});
    startActive();
    typeText(QStringLiteral("s"));
    // The password is still empty while "s" was stored with "pw", so the sign-in is refused.
    press(Qt::Key_Enter); // the keypad's Enter as well
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Проверьте правильность имени и пароля!"));
    // Tab moves from the name field to the password field.
    press(Qt::Key_Tab);
    typeText(QStringLiteral("pw"));
    press(Qt::Key_Return);
    EXPECT_EQ(frontView(), View::Content);
}

TEST_F(SignIn, FieldsAndButtonsHaveAccessibleNamesAndPasswordsShowStars)
{
    start();
    const std::pair<QWidget *, const char *> names[] = {
        {ui().userNameEdit, "Пользователь:"},
        {ui().passwordEdit, "Пароль:"},
        {ui().signInButton, "Далее>>"},
        {ui().registerButton, "Новый пользователь"},
        {ui().removeUserButton, "Удалить пользователя"},
        {ui().adminLoginEdit, "Введите логин администратора:"},
        {ui().adminPasswordEdit, "Введите пароль администратора"},
        {ui().questionText, "Вопрос:"},
        {ui().progressBackButton, "<<Назад"},
    };
    // Each accessible name must equal the text of the label beside the control, including the
    // colon.
    for (const auto &[control, name] : names) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), std::string(name));
    }
    for (QLineEdit *edit : {ui().passwordEdit, ui().adminPasswordEdit, ui().adminPasswordAgainEdit}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << edit->objectName().toStdString();
        // The star is asked of each password field's own style with the widget passed in.
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), u'*');
    }
    // Asked without a widget, the name field's style must give some other character, so the star
    // belongs to the password fields alone.
    EXPECT_NE(ui().userNameEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), u'*');
}

TEST_F(SignIn, AStudentRegisteredWithoutAPasswordStillSignsIn)
{
    access::registerUser(course(), "old",
                         ""); // the registry's own write: only the check of typed passwords refuses it now
    start();
    // An empty typed password matches the empty one stored for "old".
    signIn(QStringLiteral("old"), QString());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(frontView(), View::Content);
}

TEST_F(SignIn, RegisterThenSignInAsTheNewStudent)
{
    start();
    type(QStringLiteral("Иванов"), QStringLiteral("пароль"));
    click(ui().registerButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Information);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Информация"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Пользователь зарегистрирован.Нажмите \"Далее>>\""));
    // The chooser lists the new student at index 0.
    EXPECT_EQ(ui().userChooser->itemText(0), QStringLiteral("Иванов"));
    EXPECT_EQ(frontView(), View::SignIn); // registration signs nobody in

    // Names are compared without regard to letter case, so "иВАНОВ" counts as a duplicate even
    // with another password.
    type(QStringLiteral("иВАНОВ"), QStringLiteral("x"));
    click(ui().registerButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].kind, larendo::desktop::MessageKind::Warning);
    EXPECT_EQ(messages[1].text, QStringLiteral("Пользователь с таким именем уже зарегистрирован."));

    signIn(QStringLiteral("Иванов"), QStringLiteral("пароль"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(frontView(), View::Content);
    // A student sees this menu: no sign-in item, and sign-out plus the course sections.
    EXPECT_EQ(visibleMenu(),
              (QStringList{QStringLiteral("Содержание"), QStringLiteral("Практические занятия"),
                           QStringLiteral("Рубежный контроль"), QStringLiteral("Методические материалы"),
                           QStringLiteral("Презентации"), QStringLiteral("Книги"), QStringLiteral("Администрирование"),
                           QStringLiteral("Сменить пользователя"), QStringLiteral("Помощь"), QStringLiteral("Выход")}));
    EXPECT_TRUE(item("Ni")->isVisible());
    for (const char *hidden : {"notch", "Ntun", "nred"})
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(ui().userChooser->isHidden());
    // A new student has only lecture 1 and test 1 open.
    EXPECT_TRUE(enabled("n1") && enabled("test1"));
    for (const char *locked : kLocked)
        EXPECT_FALSE(enabled(locked)) << locked;
    // A newly registered student's test 1 entry holds 1.
    EXPECT_EQ(session->grades()[1], 1);
}

TEST_F(SignIn, ARefusedNameIsToldWhy)
{
    start();
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("Введите имя пользователя.")},
        {QStringLiteral(" a"), QStringLiteral("Имя пользователя не должно начинаться или заканчиваться пробелом.")},
        {QStringLiteral("a]"), QStringLiteral("Имя пользователя не может содержать символ «]».")},
        {QStringLiteral("a\U0001F600"),
         QStringLiteral("Имя пользователя не может содержать символ «\U0001F600»: его нельзя "
                        "сохранить в файлах курса (кодировка Windows-1251).")},
        {QStringLiteral("a|b"), QStringLiteral("Имя пользователя не может содержать символ «|».")},
        {QString(65, u'a'), QStringLiteral("Имя пользователя слишком длинное: допускается не более 64 символов.")},
        {QStringLiteral("ADMIN"),
         QStringLiteral("Это имя администратора: студент с таким именем не сможет войти. Выберите другое имя.")},
    };
    // Each case is tried with a password, so only the name can cause the refusal.
    for (const auto &[name, why] : cases) {
        // Clearing first makes each case produce exactly one box.
        messages.clear();
        type(name, QStringLiteral("p"));
        click(ui().registerButton);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, why);
    }
    // No refused name leaves either file behind.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users.ini"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users"))));
}

TEST_F(SignIn, GradesDecideWhatIsLocked)
{
    struct Case {
        const char *name;
        std::initializer_list<QByteArray> grades;
        // Gated items expected enabled; every other item of kLocked must be disabled.
        std::vector<const char *> open; // of the gated items
    } cases[] = {
        {"passed-three", {"5", "4", "3"}, {"N2", "test2", "N3", "test3", "N33", "test4"}},
        {"five-two-zero", {"5", "2", "0"}, {"N2", "test2"}},
        {"260-acts-as-4", {"260", "2"}, {"N2", "test2"}},
        {"all-passed", {"5", "5", "5", "5", "5"}, {"N2", "test2", "N3", "test3", "N33", "test4", "N34", "test5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing both files makes each case start with only this student on file.
        QFile::remove(path(QStringLiteral("users.ini")));
        QFile::remove(path(QStringLiteral("users")));
        student("s", c.grades);
        start();
        // The stored "s" is matched by "S", and the session then keeps the spelling that was
        // typed.
        signIn(QStringLiteral("S"), QStringLiteral("pw")); // other letter case signs in
        EXPECT_EQ(session->user(), QByteArray("S"));
        for (const char *name : kLocked) {
            // qstrcmp compares contents, since the pointers of the two arrays differ.
            const bool open =
                std::find_if(c.open.begin(), c.open.end(), [&](const char *o) { return qstrcmp(o, name) == 0; })
                != c.open.end();
            EXPECT_EQ(enabled(name), open) << name;
        }
    }
}

TEST_F(SignIn, AdministratorByExactLoginAndPassword)
{
    start();
    signIn(QStringLiteral("admin"), QStringLiteral("wrong"));
    // Unlike a student's refusal, no box appears.
    EXPECT_TRUE(messages.empty()); // a wrong administrator password is answered by nothing
    EXPECT_EQ(frontView(), View::SignIn);

    signIn(QStringLiteral("ADMIN"), QStringLiteral("secret")); // other case: a student without a section
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Проверьте правильность имени и пароля!"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка"));

    signIn(QStringLiteral("admin"), QStringLiteral("secret"));
    EXPECT_EQ(frontView(), View::Content);
    // The administrator sees items hidden from students, and the grade chooser.
    for (const char *visible : {"N0", "Nadm", "Ni", "notch", "Ntun", "nred"})
        EXPECT_TRUE(item(visible)->isVisible()) << visible;
    EXPECT_FALSE(item("NaFormuAvtorizazii")->isVisible());
    EXPECT_FALSE(ui().userChooser->isHidden());
    // For the administrator, nothing is locked.
    for (const char *name : kLocked)
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_EQ(session->role(), larendo::session::Role::Administrator);
}

TEST_F(SignIn, WithoutSettingsNobodyIsAdministrator)
{
    // Without the settings file no administrator login exists, so even empty entries are refused.
    QFile::remove(path(QStringLiteral("data/info/tumb.db")));
    start();
    // Clearing first makes only the sign-in's box count.
    messages.clear();
    signIn(QString(), QString());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Проверьте правильность имени и пароля!"));
    EXPECT_FALSE(session->signedIn());
}

TEST_F(SignIn, NonIntegerGradeStopsTheSignInAndNothingIsSaved)
{
    // Test 2's grade "abc" is not an integer.
    student("s", {"5", "abc"});
    // Snapshot used to prove the failed sign-in and the close wrote nothing.
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    start();
    signIn(QStringLiteral("s"), QStringLiteral("pw"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("'abc' is not a valid integer value. В файле пользователей у «s» записана "
                             "оценка, которая не является числом: оценки этого пользователя "
                             "прочитать нельзя. Сообщите преподавателю: файл пользователей нужно "
                             "исправить."));
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_FALSE(session->signedIn());
    mainWindow->close();
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
}

// Every grade was written as its run ended: closing writes back nothing read
// at sign-in, which the teacher or another computer may have changed since.
TEST_F(SignIn, ClosingWritesNoGradeReadAtSignIn)
{
    student("s", {"5"});
    access::writeEncodedValue("s", "test11", "3", data(larendo::access::kUserRegistryFile)); // not loaded at sign-in
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    // A refused and an accepted sign-in must both leave the file untouched after closing.
    for (const QString &password : {QStringLiteral("bad"), QStringLiteral("pw")}) {
        // Each pass builds the window afresh.
        start();
        signIn(QStringLiteral("s"), password);
        mainWindow->close();
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
    }
}

// The administrator has no grades: closing writes none, neither under the
// login nor for the student last picked in the chooser.
TEST_F(SignIn, ClosingAfterTheAdministratorWritesNoGrades)
{
    student("s", {"5", "4"});
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    start();
    signIn(QStringLiteral("admin"), QStringLiteral("secret"));
    auto *chooser = ui().userChooser;
    // Only the seeded student is listed.
    ASSERT_EQ(chooser->count(), 1);
    // Opening the progress view lets the pick show grades.
    trigger("Ni");
    chooser->setCurrentIndex(0);
    EXPECT_EQ(ui().gradeLabels[2]->text(), QStringLiteral("4")); // the pick showed the student's grades
    mainWindow->close();
    // Closing asks an OK/Cancel question; with no answer queued the close goes ahead.
    EXPECT_TRUE(messages.size() >= 1 && messages.back().buttons == larendo::desktop::MessageButtons::OkCancel);
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
}

TEST_F(SignIn, RemovalFromTheSignInView)
{
    student("anna", {});
    // The list names the student in two spellings, so removal must drop both lines.
    writeFile(QStringLiteral("users"), "ANNA\r\nanna\r\n");
    start();
    // Removal checks the password as sign-in does.
    type(QStringLiteral("anna"), QStringLiteral("wrong"));
    click(ui().removeUserButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Проверьте правильность имени и пароля!"));
    type(QStringLiteral("anna"), QStringLiteral("pw"));
    click(ui().removeUserButton);
    // A successful removal adds no box.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ui().userChooser->count(), 0);
    EXPECT_EQ(readFile(QStringLiteral("users")), QByteArray()); // no line names a removed user
    // The registry entry is gone too, so the old password no longer signs in.
    EXPECT_FALSE(access::signInStudent(course(), "anna", "pw"));
    EXPECT_EQ(frontView(), View::SignIn);
}

TEST_F(SignIn, EnableSwitchesOnlyTheItemsOfItsTest)
{
    start();
    // Locking with test 1's set must affect only N2 and test2.
    mainWindow->enable(quiz::unlockedBy("test1"), false);
    EXPECT_FALSE(enabled("N2") || enabled("test2"));
    EXPECT_TRUE(enabled("N3") && enabled("test1") && enabled("n1"));
    mainWindow->enable(quiz::unlockedBy("test1"), true);
    EXPECT_TRUE(enabled("N2") && enabled("test2"));
    // Snapshot of every action's state, to show that the names below change nothing.
    const QList<QAction *> actions = mainWindow->findChildren<QAction *>();
    QList<bool> before;
    for (QAction *a : actions)
        before.append(a->isEnabled());
    // Names that gate nothing, including "Test1" in another letter case, must leave every action
    // as it was.
    for (const QByteArray name : {"test10", "test11", "test12", "Test1", "nothing"}) {
        mainWindow->enable(quiz::unlockedBy(name), false);
        for (qsizetype i = 0; i < actions.size(); ++i)
            EXPECT_EQ(actions[i]->isEnabled(), before[i])
                << name.constData() << " " << actions[i]->objectName().toStdString();
    }
}
