// Test runs and the progress view in the real main window: a student signs in
// through the sign-in view, answers by double-clicking, and finds the grade on
// screen, in users.ini and in the test log.
#include "access/userlist.h"
#include "support/bothstores.h"
#include "support/gui.h"

#include "access/cipher.h"
#include "access/userregistry.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "quiz/pendinggrades.h"
#include "quiz/test.h"
#include "quiz/testfile.h"
#include "quiz/testrun.h"
#include "shell/reviewdialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>

using larendo::shell::ReviewDialog;

using namespace larendo;
namespace tests = larendo::quiz;

class TestRun : public GuiTest {
protected:
    void TearDown() override
    {
        larendo::platform::setClock({});
        QStandardPaths::setTestModeEnabled(false);
        GuiTest::TearDown();
    }

    // A test file of the course built from a UTF-8 source text.
    void writeTest(const char *name, const char *utf8Source)
    {
        QDir().mkpath(path(QStringLiteral("data/tests")));
        const tests::BuildResult built = tests::buildTestFile(larendo::platform::splitLines(ansi(utf8Source)),
                                                              course().path(tests::testFileOf(name)));
        ASSERT_TRUE(built.ok) << built.problemText().toStdString();
    }

    void typeInto(QLineEdit *field, const QString &text)
    {
        field->clear();
        // One key press per character, Cyrillic included (keyClicks knows Latin keys only).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ASSERT_EQ(field->text(), text);
    }

    void signIn(const QString &name, const QString &password)
    {
        typeInto(ui().userNameEdit, name);
        typeInto(ui().passwordEdit, password);
        click(ui().signInButton);
    }

    // "Новый пользователь", then "Далее>>" with the same entries.
    void registerAndSignIn(const QString &name, const QString &password)
    {
        typeInto(ui().userNameEdit, name);
        typeInto(ui().passwordEdit, password);
        click(ui().registerButton);
        click(ui().signInButton);
        ASSERT_EQ(frontView(), View::Content) << "sign-in failed";
    }

    // A real double-click on the caption of answer button i (1 = A ... 5 = E).
    void answer(int i)
    {
        auto *button = ui().answerButtons[i];
        ASSERT_TRUE(button->isVisible()) << "answer " << i;
        const QPoint inWindow = button->mapTo(mainWindow.get(), QPoint(80, button->height() / 2));
        QTest::mouseDClick(mainWindow->windowHandle(), Qt::LeftButton, {}, inWindow);
    }

    QString question() const { return ui().questionText->toPlainText(); }
    QString caption(int i) const { return ui().answerButtons[i]->text(); }
    bool answerShown(int i) const
    {
        const bool button = !ui().answerButtons[i]->isHidden();
        const bool letter = !ui().answerLetters[i]->isHidden();
        EXPECT_EQ(button, letter) << "answer " << i;
        return button;
    }
    // The grade shown in the progress view's row of test k.
    QString gradeShown(int k) const { return ui().gradeLabels[k]->text(); }
    QStringList gradesShown() const
    {
        QStringList all;
        for (int k = 1; k <= 12; ++k)
            all << gradeShown(k);
        return all;
    }
    QByteArray stored(const QString &user, const char *key) const
    {
        return access::readEncodedValue(larendo::platform::toAnsi(user), key, data(larendo::access::kUserRegistryFile));
    }
    bool menuShown(const char *name) const { return item(name)->isVisible(); }

    QWidget *focused() const { return mainWindow->focusWidget(); }
    void press(int key, const QString &text = QString())
    {
        QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(key), text, Qt::NoModifier);
    }
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            press(Qt::Key_unknown, QString(c));
    }
    bool anyMarked() const
    {
        for (int i = 1; i <= 5; ++i) {
            if (ui().answerButtons[i]->isChecked())
                return true;
        }
        return false;
    }
    // What the review after a run showed.
    int reviewed = 0;
    QString reviewText;
    // The views in front whenever a message was shown.
    std::vector<View> frontAtMessage;
    void watchMessages()
    {
        larendo::desktop::setMessageHandler([this](QWidget *, const larendo::desktop::Message &m) {
            messages.push_back(m);
            frontAtMessage.push_back(frontView());
            if (answers.empty())
                return larendo::desktop::MessageAnswer::Ok;
            const larendo::desktop::MessageAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
    }

    // A student in test 1 (kShortTest) whose grade users.ini will refuse: a
    // folder stands in its place, which can be neither read nor replaced.
    // Gives the file as it was.
    QByteArray runWhoseGradeTheCourseRefuses()
    {
        writeTest("test1", kShortTest);
        start();
        registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
        trigger("test1");
        const QByteArray registry = readFile(QStringLiteral("users.ini"));
        EXPECT_TRUE(QFile::remove(path(QStringLiteral("users.ini"))));
        EXPECT_TRUE(QDir().mkpath(path(QStringLiteral("users.ini"))));
        return registry;
    }

    // Two questions: the first with only three answers, B correct in the second.
    static constexpr const char *kShortTest = "Первый вопрос?\r\nA) верно*\r\nB) нет\r\nC) тоже нет\r\n********\r\n"
                                              "Второй вопрос?\r\nA) a\r\nB) b*\r\nC) c\r\nD) d\r\nE) e\r\n********\r\n";
};

// A run reads the same whichever store keeps the class.
class TestRunBothStores : public InBothStores<TestRun> {};
LARENDO_BOTH_STORES(TestRunBothStores);

TEST_P(TestRunBothStores, NewStudentTakesTheBundledFirstTest)
{
    const QString root = QStringLiteral(LARENDO_SOURCE_DIR);
    QDir().mkpath(path(QStringLiteral("data/tests")));
    ASSERT_TRUE(QFile::copy(root + QStringLiteral("/course/data/tests/test1.ini"),
                            path(QStringLiteral("data/tests/test1.ini"))));
    QList<QByteArray> questions;
    for (const QByteArray &line :
         larendo::platform::splitLines(larendo::platform::readWholeFile(root + QStringLiteral("/testsrc/test1.txt")))) {
        if (!line.isEmpty() && line != "********" && !(line.size() > 1 && line[1] == ')'))
            questions << line;
    }
    const QDateTime at(QDate(2010, 2, 1), QTime(12, 30, 5));
    larendo::platform::setClock([at] { return at; });

    start();
    registerAndSignIn(QStringLiteral("Сидоров"), QStringLiteral("пароль1"));
    EXPECT_FALSE(item("N2")->isEnabled());
    EXPECT_FALSE(item("test2")->isEnabled());
    trigger("test1");
    EXPECT_EQ(frontView(), View::Test);
    EXPECT_FALSE(menuShown("N0"));
    EXPECT_FALSE(menuShown("Ni"));

    // Nine of twelve right: 75 %, grade 4.
    const larendo::quiz::TestRead read = larendo::quiz::readTest(course().path(tests::testFileOf("test1")), "test1");
    ASSERT_TRUE(read.test) << read.problem.toStdString();
    for (int k = 1; k <= questions.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(frontView(), View::Test);
        EXPECT_EQ(question(), larendo::platform::fromAnsi(questions[k - 1]));
        const int right = read.test->question(k).correct;
        answer(k <= 9 ? right : right % 5 + 1);
    }
    EXPECT_EQ(frontView(), View::Progress);
    EXPECT_EQ(ui().progressUserLabel->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(gradeShown(1), QStringLiteral("4"));
    EXPECT_TRUE(item("N2")->isEnabled());
    EXPECT_TRUE(item("test2")->isEnabled());
    EXPECT_FALSE(item("test3")->isEnabled());
    EXPECT_EQ(keptGrade(QStringLiteral("Сидоров"), 1), QByteArray("4"));
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    if (onServer()) // the server's clock writes the time
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Сидоров | ")) && log[0].endsWith(QStringLiteral(" | test1 | 4")))
            << log[0].toStdString();
    else
        EXPECT_EQ(log[0], QStringLiteral("Сидоров | 12:30:05 | 01.02.2010 | test1 | 4"));
    EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("log.txt"))), !onServer());
    ASSERT_EQ(messages.size(), 2u); // the registration's, then the result
    EXPECT_EQ(messages[1].kind, larendo::desktop::MessageKind::Information);
    // The server tells which were wrong only for a test that shows its review.
    EXPECT_EQ(messages[1].text, QStringLiteral("Тестирование №1: правильных ответов 9 из 12 (75\u00a0%). Оценка: 4.")
                                    + (onServer() ? QString() : QStringLiteral(" Ошибки в вопросах: 10, 11, 12.")));

    click(ui().progressBackButton);
    EXPECT_EQ(frontView(), View::Content);
    EXPECT_TRUE(menuShown("N0"));
    EXPECT_TRUE(menuShown("Ni"));
}

TEST_F(TestRun, TwoRunsInARowCountOnlyTheirOwnAnswers)
{
    writeTest("test1", kShortTest);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));

    trigger("test1");
    EXPECT_EQ(question(), QStringLiteral("Первый вопрос?"));
    // The file's mark of the correct answer, a trailing blank, is neither shown nor told.
    EXPECT_EQ(caption(1), QStringLiteral("A) верно"));
    // Moving to an answer tells its question with it.
    QAccessibleInterface *firstAnswer = QAccessible::queryAccessibleInterface(ui().answerButtons[1]);
    ASSERT_TRUE(firstAnswer);
    EXPECT_EQ(firstAnswer->text(QAccessible::Name), QStringLiteral("A) верно"));
    EXPECT_EQ(firstAnswer->text(QAccessible::Description), QStringLiteral("Вопрос 1 из 2: Первый вопрос?"));
    EXPECT_EQ(caption(3), QStringLiteral("C) тоже нет"));
    EXPECT_TRUE(answerShown(3));
    EXPECT_FALSE(answerShown(4)); // the question has no D) and E)
    EXPECT_FALSE(answerShown(5));
    answer(1);
    EXPECT_EQ(question(), QStringLiteral("Второй вопрос?"));
    EXPECT_TRUE(answerShown(4));
    EXPECT_TRUE(answerShown(5));
    answer(2);
    EXPECT_EQ(gradeShown(1), QStringLiteral("5"));
    click(ui().progressBackButton);

    // One of two right this time: 50 % is a 3, whatever the run before scored.
    trigger("test1");
    EXPECT_EQ(question(), QStringLiteral("Первый вопрос?"));
    answer(1);
    answer(5);
    EXPECT_EQ(frontView(), View::Progress);
    EXPECT_EQ(gradeShown(1), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("3"));
    const QList<QByteArray> log = larendo::platform::splitLines(readFile(QStringLiteral("log.txt")));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(" | test1 | 5"));
    EXPECT_TRUE(log[1].endsWith(" | test1 | 3"));
}

TEST_F(TestRun, ATestThatCannotBeTakenIsNotBegun)
{
    struct Case {
        const char *name;
        const char *vsego; // nullptr: no test file at all
        const char *problem;
    };
    const Case cases[] = {
        {"missing-file", nullptr, "не найден"},
        {"zero-questions", "0", "число вопросов равно 0, а должно быть не меньше 1"},
        {"total-not-a-number", "x", "число вопросов не является целым числом"},
    };
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("data/tests/test1.ini")));
        if (c.vsego) {
            writeTest("test1", kShortTest);
            access::writeEncodedValue("inf", "vsego", c.vsego, course().path(tests::testFileOf("test1")));
        }
        messages.clear();
        trigger("test1");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Error);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("test1.ini"))) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.problem))) << messages[0].text.toStdString();
        EXPECT_EQ(frontView(), View::Content);
        EXPECT_TRUE(menuShown("N0"));
        EXPECT_TRUE(menuShown("Ni"));
    }
}

TEST_F(TestRun, ARunLeftForAnotherViewIsAbandoned)
{
    writeTest("test1", kShortTest);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    // A document hides the test view; "Назад" of the materials covers it with the content view.
    // Either asks first, as leaving the program does; cancelled, the run goes on.
    for (const char *leave : {"N13", "N17"}) {
        SCOPED_TRACE(leave);
        trigger("test1");
        answer(1);
        messages.clear();
        answers = {larendo::desktop::MessageAnswer::Cancel};
        trigger(leave);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Покинуть тест? Идет тест: он будет прерван без оценки, ответы не "
                                                   "будут учтены, а попытка будет засчитана."));
        EXPECT_EQ(frontView(), View::Test);
        EXPECT_EQ(question(), QStringLiteral("Второй вопрос?"));
        trigger(leave);
        EXPECT_EQ(frontView(), View::Content);
        EXPECT_TRUE(menuShown("N0"));
        EXPECT_TRUE(menuShown("Ni"));
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("log.txt"))));
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("1"));

    // A new run starts afresh and counts only its own answers.
    trigger("test1");
    EXPECT_EQ(question(), QStringLiteral("Первый вопрос?"));
    answer(2);
    answer(2);
    EXPECT_EQ(gradeShown(1), QStringLiteral("3"));
}

// A log that cannot be written does not hold the student: the grade is saved,
// the run ends as ever, and one box names the log.
TEST_F(TestRun, ALogThatCannotBeWrittenDoesNotTrapTheStudent)
{
    writeFile(QStringLiteral("data/info/tumb.db"), "admin|secret|nofolder\\log.txt\r\n");
    writeTest("test1", kShortTest);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    trigger("test1");
    answer(1);
    answer(2);
    // The result first, then the log's one warning.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Тестирование №1: правильных ответов")))
        << messages[1].text.toStdString();
    EXPECT_EQ(messages[2].kind, larendo::desktop::MessageKind::Warning);
    EXPECT_TRUE(
        messages[2].text.startsWith(QStringLiteral("Не удалось записать строку в журнал тестов \"%1\"")
                                        .arg(QDir::toNativeSeparators(path(QStringLiteral("nofolder/log.txt"))))))
        << messages[2].text.toStdString();
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("5"));
    EXPECT_EQ(frontView(), View::Progress);
    EXPECT_EQ(gradeShown(1), QStringLiteral("5"));
    EXPECT_TRUE(item("test2")->isEnabled());
    click(ui().progressBackButton);
    EXPECT_TRUE(menuShown("N0"));
    EXPECT_FALSE(QDir().exists(path(QStringLiteral("nofolder"))));
}

TEST_F(TestRun, AdministratorPicksAUserAndSeesTheirGrades)
{
    const auto student = [&](const char *utf8Name, std::initializer_list<const char *> grades) {
        const QByteArray name = ansi(utf8Name);
        access::registerUser(course(), name, "pw");
        int k = 1;
        for (const char *g : grades)
            access::writeEncodedValue(name, larendo::access::testKey(k++), g, data(larendo::access::kUserRegistryFile));
    };
    student("Первый", {});
    student("Иванов", {"5", "4", "3", "260"});
    student("Петров", {"2", "2", "0", "0", "1"});
    student("Испорченный", {"3", "3", "x"});
    start();
    signIn(QStringLiteral("admin"), QStringLiteral("secret"));
    trigger("Ni");
    EXPECT_EQ(frontView(), View::Progress);
    auto *chooser = ui().userChooser;
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(ui().progressUserLabel->text(), QStringLiteral("admin"));

    // Nobody is chosen and no grades are shown until a name is picked, by the keyboard as well.
    EXPECT_EQ(chooser->currentIndex(), -1);
    const QStringList none(12, QString());
    EXPECT_EQ(gradesShown(), none);
    // A test never taken shows as a dash: test1's stored 1 with no run in the log as well.
    const QStringList first = QStringLiteral("— — — — — — — — — — — —").split(u' ');
    const QStringList ivanov = QStringLiteral("5 4 3 4 — — — — — — — —").split(u' ');
    const QStringList petrov = QStringLiteral("2 2 — — 1 — — — — — — —").split(u' ');
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("Первый"));
    EXPECT_EQ(gradesShown(), first);
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("Иванов"));
    EXPECT_EQ(gradesShown(), ivanov);
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(gradesShown(), petrov);

    click(ui().progressBackButton);
    EXPECT_EQ(frontView(), View::Content);
    EXPECT_TRUE(menuShown("N0"));
    EXPECT_TRUE(menuShown("Ni"));
    // The list is read anew at every opening: a student registered meanwhile on another computer is there.
    student("Новый", {});
    trigger("Ni");
    EXPECT_EQ(chooser->currentIndex(), -1);
    EXPECT_EQ(gradesShown(), none);
    EXPECT_EQ(chooser->count(), 5);
    EXPECT_EQ(chooser->itemText(4), QStringLiteral("Новый"));
    EXPECT_EQ(ui().progressUserLabel->text(), QStringLiteral("admin"));

    // A grade that is no number stops the load: no grades beside that name.
    chooser->setCurrentIndex(3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].text.startsWith(QStringLiteral("'x' is not a valid integer value. В файле пользователей у ")))
        << messages[0].text.toStdString();
    EXPECT_EQ(gradesShown(), none);
}

// Five questions whose correct answers are A, B, C, D, E in turn.
static constexpr const char *kFiveQuestions = "Q1\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n********\r\n"
                                              "Q2\r\nA) a\r\nB) b*\r\nC) c\r\nD) d\r\nE) e\r\n********\r\n"
                                              "Q3\r\nA) a\r\nB) b\r\nC) c*\r\nD) d\r\nE) e\r\n********\r\n"
                                              "Q4\r\nA) a\r\nB) b\r\nC) c\r\nD) d*\r\nE) e\r\n********\r\n"
                                              "Q5\r\nA) a\r\nB) b\r\nC) c\r\nD) d\r\nE) e*\r\n********\r\n";

TEST_P(TestRunBothStores, KeyboardAloneSignsInAndTakesATest)
{
    writeTest("test1", kFiveQuestions);
    access::registerUser(course(), "student", "pw");
    watchMessages();
    start();
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    ASSERT_EQ(focused(), ui().userNameEdit);
    typeText(QStringLiteral("student"));
    press(Qt::Key_Tab);
    typeText(QStringLiteral("pw"));
    press(Qt::Key_Return);
    ASSERT_EQ(frontView(), View::Content);

    trigger("test1");
    // Each step: what the student presses, and whether that answers the question rightly.
    struct Step {
        const char *name;
        std::function<void()> keys;
        bool right;
    };
    const Step steps[] = {
        {"digit-1", [&] { press(Qt::Key_1, QStringLiteral("1")); }, true},
        {"russian-es-is-C", [&] { press(0x0421, QStringLiteral("с")); }, false},
        {"latin-c", [&] { press(Qt::Key_C, QStringLiteral("c")); }, true},
        {"arrows-then-space",
         [&] {
             press(Qt::Key_Down);
             press(Qt::Key_Down);
             press(Qt::Key_Down);
             press(Qt::Key_Space);
         },
         true},
        {"russian-u-is-E", [&] { press(0x0423, QStringLiteral("у")); }, true},
    };
    int number = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ++number;
        ASSERT_EQ(frontView(), View::Test);
        EXPECT_EQ(question(), QStringLiteral("Q%1").arg(number));
        EXPECT_EQ(ui().questionCountLabel->text(), QStringLiteral("Вопрос %1 из 5").arg(number));
        EXPECT_FALSE(anyMarked()); // nothing chosen from the question before
        EXPECT_EQ(focused(), ui().answerButtons[1]);
        if (number == 2) // a click marks, and the mark does not travel to the next question
            QTest::mouseClick(ui().answerButtons[4], Qt::LeftButton, {}, QPoint(80, 20));
        step.keys();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Тестирование №1: правильных ответов 4 из 5 (80\u00a0%). Оценка: 5.")
                                    + (onServer() ? QString() : QStringLiteral(" Ошибки в вопросах: 2.")));
    EXPECT_EQ(frontAtMessage[0], View::Test); // before the progress view takes over
    EXPECT_EQ(frontView(), View::Progress);
    EXPECT_EQ(focused(), ui().progressBackButton);
    EXPECT_EQ(keptGrade(QStringLiteral("student"), 1), QByteArray("5"));
    press(Qt::Key_Return); // "<<Назад"
    EXPECT_EQ(frontView(), View::Content);
}

TEST_F(TestRun, AKeyAnswersOnlyWhatTheQuestionOffers)
{
    writeTest("test1", kShortTest); // question 1 has no D) and E)
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    trigger("test1");
    messages.clear();
    press(Qt::Key_5, QStringLiteral("5"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(focused(), &down);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true); // repeats: one answer
    QApplication::sendEvent(focused(), &held);
    EXPECT_EQ(question(), QStringLiteral("Второй вопрос?"));
    EXPECT_EQ(ui().questionCountLabel->text(), QStringLiteral("Вопрос 2 из 2"));
    answer(1); // the double-click answers as before
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Тестирование №1: правильных ответов 1 из 2 (50\u00a0%). Оценка: 3. "
                                               "Ошибки в вопросах: 2."));
}

TEST_F(TestRun, AGradeBelowThreeSaysTheNextLectureStaysClosed)
{
    writeTest("test1", kFiveQuestions);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    trigger("test1");
    for (int i = 0; i < 5; ++i)
        answer(1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Тестирование №1: правильных ответов 1 из 5 (20\u00a0%). Оценка: 2. "
                                               "Ошибки в вопросах: 2, 3, 4, 5.\nСледующая лекция останется закрытой, "
                                               "пока тест не будет сдан на оценку 3 или выше."));
    EXPECT_FALSE(item("N2")->isEnabled());
}

TEST_F(TestRun, SwitchingUserHandsTheComputerToTheNextStudent)
{
    writeTest("test1", kFiveQuestions);
    access::registerUser(course(), ansi("Второй"), "pw2");
    start();
    registerAndSignIn(QStringLiteral("Первый"), QStringLiteral("pw1"));
    EXPECT_FALSE(menuShown("NaFormuAvtorizazii"));
    EXPECT_TRUE(menuShown("NSmena"));
    trigger("test1");
    for (int i = 1; i <= 5; ++i)
        answer(i); // all right: 5, which opens lecture 2 and test 2
    EXPECT_TRUE(item("N2")->isEnabled());
    // Grades changed behind the session's back (the teacher, another computer): the switch keeps them.
    access::writeEncodedValue(ansi("Первый"), "test1", "2", data(larendo::access::kUserRegistryFile));
    access::writeEncodedValue(ansi("Первый"), "test7", "4", data(larendo::access::kUserRegistryFile));

    answers = {larendo::desktop::MessageAnswer::Cancel};
    messages.clear();
    trigger("NSmena");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].buttons, larendo::desktop::MessageButtons::OkCancel);
    EXPECT_EQ(messages[0].text, QStringLiteral("Завершить работу пользователя \"Первый\"? Оценки будут сохранены."));
    EXPECT_EQ(frontView(), View::Progress); // Cancel changes nothing
    EXPECT_TRUE(session->signedIn());
    EXPECT_EQ(stored(QStringLiteral("Первый"), "test1"), QByteArray("2"));

    trigger("NSmena");
    EXPECT_EQ(stored(QStringLiteral("Первый"), "test1"), QByteArray("2"));
    EXPECT_EQ(stored(QStringLiteral("Первый"), "test7"), QByteArray("4"));
    // As when the window was first shown.
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_FALSE(shown(View::Progress));
    EXPECT_EQ(visibleMenu(), (QStringList{QStringLiteral("Методические материалы"), QStringLiteral("Презентации"),
                                          QStringLiteral("Книги"), QStringLiteral("На форму авторизации"),
                                          QStringLiteral("Помощь"), QStringLiteral("Выход")}));
    for (const char *gated : {"n1", "test1", "N2", "test2", "N3", "test3", "N33", "test4", "N34", "test5"})
        EXPECT_TRUE(item(gated)->isEnabled()) << gated;
    EXPECT_TRUE(ui().userNameEdit->text().isEmpty());
    EXPECT_TRUE(ui().passwordEdit->text().isEmpty());
    EXPECT_EQ(mainWindow->focusWidget(), ui().userNameEdit);
    EXPECT_FALSE(session->signedIn());
    EXPECT_TRUE(session->user().isEmpty());

    // The next student finds only their own grades and their own locks.
    signIn(QStringLiteral("Второй"), QStringLiteral("pw2"));
    EXPECT_EQ(frontView(), View::Content);
    EXPECT_FALSE(item("N2")->isEnabled());
    EXPECT_FALSE(item("test2")->isEnabled());
    trigger("Ni");
    EXPECT_EQ(ui().progressUserLabel->text(), QStringLiteral("Второй"));
    EXPECT_EQ(gradesShown(), QStringLiteral("— — — — — — — — — — — —").split(u' ')); // nothing taken yet
    EXPECT_EQ(stored(QStringLiteral("Второй"), "test1"), QByteArray("1"));
}

// Switching users in the middle of a test says that the test is dropped, and
// it is; the settings read at start-up hold until the next start.
TEST_F(TestRun, SwitchingDuringATestAsksToAbandonItAndKeepsTheSettingsOfTheStart)
{
    writeTest("test1", kShortTest);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    trigger("test1");
    answer(1);
    writeFile(QStringLiteral("data/info/tumb.db"), "boss|new|log.txt\r\n"); // saved in the settings view meanwhile
    answers = {larendo::desktop::MessageAnswer::Cancel};
    messages.clear();
    trigger("NSmena");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Завершить работу пользователя \"student\"? Идет тест: он будет прерван без оценки, "
                             "ответы не будут учтены, а попытка будет засчитана. Оценки будут сохранены."));
    EXPECT_EQ(frontView(), View::Test); // Cancel: the test goes on
    answers = {larendo::desktop::MessageAnswer::Ok};
    trigger("NSmena");
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("1")); // the dropped run is not graded
    EXPECT_EQ(stored(QStringLiteral("student"), "runs1"), QByteArray("1")); // but counted
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("log.txt")))) << "nor logged";
    EXPECT_EQ(session->adminSettings().login, QByteArray("admin"));
    signIn(QStringLiteral("admin"), QStringLiteral("secret"));
    EXPECT_EQ(session->role(), larendo::session::Role::Administrator);
}

TEST_F(TestRun, SwitchingFromTheAdministratorHidesTheChooser)
{
    start();
    signIn(QStringLiteral("admin"), QStringLiteral("secret"));
    trigger("Ntun");
    messages.clear();
    trigger("NSmena");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, QStringLiteral("Завершить работу пользователя \"admin\"?")); // no grades to save
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_FALSE(shown(View::Settings));
    EXPECT_TRUE(ui().userChooser->isHidden());
    EXPECT_FALSE(menuShown("Nadm"));
    EXPECT_FALSE(menuShown("Ntun"));
}

// users.ini refuses the grade at the end of a test and at exit: the student is
// asked, may retry, and leaving keeps the grade on this computer for the next
// start, which writes it and says so. Nothing holds the window open.
TEST_F(TestRun, AGradeTheCourseRefusesIsRetriedOrKeptAndNeverTrapsTheStudent)
{
    QStandardPaths::setTestModeEnabled(true); // the recovery file of a test home, not the user's
    const QString kept = larendo::quiz::pendingGradesFile();
    QFile::remove(kept);
    const QByteArray registry = runWhoseGradeTheCourseRefuses();
    messages.clear();
    using larendo::desktop::MessageAnswer;
    answers = {MessageAnswer::Ok, MessageAnswer::Ok,
               MessageAnswer::Cancel}; // the result; «Повторить»; «Продолжить»: no second box after it
    answer(1);
    answer(2);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Тестирование №1")));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(messages[i].buttons, larendo::desktop::MessageButtons::RetryContinue);
        EXPECT_EQ(messages[i].caption, QStringLiteral("Оценки не сохранены"));
        EXPECT_TRUE(messages[i].text.startsWith(QStringLiteral("Оценки не записаны в папку курса: ")))
            << messages[i].text.toStdString();
    }
    const QList<larendo::quiz::PendingGrade> pending = larendo::quiz::readPendingGrades(kept);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].courseFolder, course().root());
    EXPECT_EQ(pending[0].user, QByteArray("student"));
    EXPECT_EQ(pending[0].testName, QByteArray("test1"));
    EXPECT_EQ(pending[0].grade, 5);
    EXPECT_EQ(frontView(), View::Progress);

    // A run that cannot be counted does not begin: it could not be held to the course's rules.
    messages.clear();
    answers = {MessageAnswer::Ok};
    click(ui().progressBackButton);
    trigger("test1");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Тест не начат: попытку не удалось записать.")))
        << messages[0].text.toStdString();
    EXPECT_NE(frontView(), View::Test);

    // At exit nothing is asked: the grade is kept on this computer.
    mainWindow->show();
    messages.clear();
    answers = {MessageAnswer::Ok}; // «Вы действительно хотите выйти»
    mainWindow->close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(mainWindow->isVisible());

    // The next start, with the course writable again, writes the kept grade and says so.
    ASSERT_TRUE(QDir().rmdir(path(QStringLiteral("users.ini"))));
    writeFile(QStringLiteral("users.ini"), registry);
    const QString note = session->writeKeptGrades();
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("5"));
    EXPECT_TRUE(note.contains(QStringLiteral("student — тест 1, оценка 5"))) << note.toStdString();
    EXPECT_FALSE(QFile::exists(kept));
}

// Neither the course nor this computer took the grade at the end of the test:
// leaving tries it again, asking «Повторить» or «Выйти без сохранения», and a
// retry once the file can be written stores it; the window is never trapped.
TEST_F(TestRun, AGradeNothingTookIsTriedAgainOnLeaving)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString kept = larendo::quiz::pendingGradesFile();
    QFile::remove(kept);
    ASSERT_TRUE(QDir().mkpath(kept)); // this computer cannot keep it either
    const QByteArray registry = runWhoseGradeTheCourseRefuses();
    messages.clear();
    using larendo::desktop::MessageAnswer;
    answers = {MessageAnswer::Ok, MessageAnswer::Cancel, MessageAnswer::Cancel}; // the result; leave; leave
    answer(1);
    answer(2);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[2].text.contains(QStringLiteral("не сохранены на этом компьютере")))
        << messages[2].text.toStdString();

    int failures = 0;
    larendo::desktop::setMessageHandler([&](QWidget *, const larendo::desktop::Message &m) {
        messages.push_back(m);
        if (m.buttons == larendo::desktop::MessageButtons::RetryLeave && ++failures == 2) {
            QDir().rmdir(path(QStringLiteral("users.ini"))); // back before the second retry
            writeFile(QStringLiteral("users.ini"), registry);
        }
        return MessageAnswer::Ok; // «Вы действительно…»: OK; then «Повторить»
    });
    messages.clear();
    mainWindow->close();
    ASSERT_EQ(messages.size(), 3u); // the question, then the failure twice
    EXPECT_EQ(messages[1].buttons, larendo::desktop::MessageButtons::RetryLeave);
    // A folder in the place of the file is named, and it is not read.
    EXPECT_TRUE(messages[1].text.contains(native(path(QStringLiteral("users.ini"))))) << messages[1].text.toStdString();
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("не обычный файл"))) << messages[1].text.toStdString();
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("5"));
    QDir(kept).removeRecursively();
}

// A test with its own settings: three of five questions drawn and shuffled,
// the answers shuffled, a time limit shown, the review after the result box.
TEST_P(TestRunBothStores, ShuffledDrawnAndTimedRunEndsWithTheReview)
{
    writeTest("test1",
              "Q1\r\nA) a1*\r\nB) b1\r\nC) c1\r\nQ2\r\nA) a2\r\nB) b2*\r\nC) c2\r\nQ3\r\nA) a3\r\nB) b3\r\nC) c3*\r\n"
              "Q4\r\nA) a4*\r\nB) b4\r\nQ5\r\nA) a5\r\nB) b5*\r\n");
    larendo::access::writeEncodedValues(tests::testSettingsWrites({true, true, 3, 2, tests::Review::WrongWithCorrect}),
                                        course().path(tests::testFileOf("test1")));
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    watchMessages();
    trigger("test1");
    messages.clear();
    ASSERT_EQ(frontView(), View::Test);
    EXPECT_FALSE(ui().timeLabel->isHidden());
    EXPECT_TRUE(ui().timeLabel->text().startsWith(QStringLiteral("Осталось времени: ")))
        << ui().timeLabel->text().toStdString();
    // The first question right, the others wrong, by the key of the place where the answer stands.
    QList<int> asked;
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(ui().questionCountLabel->text(), QStringLiteral("Вопрос %1 из 3").arg(k));
        // The question as the student reads it: "Qn", its correct answer "a1", "b2", "c3", "a4" or "b5".
        const int number = question().mid(1).toInt();
        asked << number;
        const QString right = QString(QChar(u"abcab"[number - 1])) + QString::number(number);
        int correct = 0;
        int wrong = 0;
        for (int place = 1; place <= 5; ++place) {
            if (!answerShown(place))
                continue;
            EXPECT_TRUE(caption(place).startsWith(QChar(u'A' + place - 1))) << "lettered by place";
            (caption(place).endsWith(u' ' + right) ? correct : wrong) = place;
        }
        ASSERT_TRUE(correct > 0 && wrong > 0) << question().toStdString();
        const int chosen = k == 1 ? correct : wrong;
        if (k == 3) {
            // The review is modal: read it and close it by Enter, as a student would.
            QTimer::singleShot(0, [this] {
                auto *review = qobject_cast<ReviewDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(review);
                reviewed = review->list()->count();
                reviewText = review->list()->item(0)->data(Qt::AccessibleTextRole).toString();
                QTest::keyClick(review->list(), Qt::Key_Return);
            });
        }
        press(Qt::Key_1 + chosen - 1);
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("правильных ответов 1 из 3")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Ошибки в вопросах: 2, 3.")));
    EXPECT_EQ(reviewed, 2);
    EXPECT_TRUE(reviewText.startsWith(QStringLiteral("Вопрос 2."))) << reviewText.toStdString();
    EXPECT_TRUE(reviewText.contains(QStringLiteral("Правильный ответ:")));
    EXPECT_EQ(frontView(), View::Progress);
    EXPECT_TRUE(ui().timeLabel->isHidden() || frontView() != View::Test);
    // The teacher's answers file has the file's numbers in the order asked.
    const QStringList lines = answersLines();
    ASSERT_EQ(lines.size(), 1);
    QStringList numbers;
    for (const int n : asked)
        numbers << QString::number(n);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("| test1 | ") + numbers.join(u' ') + QStringLiteral(" | ")))
        << lines[0].toStdString();
}

// Leaving a run with a time limit finishes it: the time is not had again.
TEST_F(TestRun, LeavingATimedRunRecordsIt)
{
    writeTest("test1", kShortTest);
    larendo::access::writeEncodedValues(tests::testSettingsWrites({false, false, 0, 5, tests::Review::None}),
                                        course().path(tests::testFileOf("test1")));
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    watchMessages();
    trigger("test1");
    ASSERT_EQ(frontView(), View::Test);
    answer(1); // right
    messages.clear();
    trigger("NSmena");
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Идет тест с ограничением времени: он будет завершён, "
                                                         "вопросы без ответа засчитаются как неверные")))
        << messages[0].text.toStdString();
    EXPECT_EQ(frontView(), View::SignIn);
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("3")); // 1 of 2: 50 %
    EXPECT_EQ(larendo::access::readRunCount(course(), "student", 1), 1);
    EXPECT_TRUE(readFile(QStringLiteral("log.txt")).contains("student | "));
}

// The program killed in the middle of a test: the windows made anew (a new
// start) and the same student signed in again are told in one box how the
// run was finished, and the progress view shows its grade.
TEST_F(TestRun, ARunCutShortByAKilledProgramIsFinishedAtTheNextSignIn)
{
    writeTest("test1", kShortTest);
    start();
    registerAndSignIn(QStringLiteral("student"), QStringLiteral("pw"));
    trigger("test1");
    answer(1);      // right
    closeWindows(); // killed: nothing finishes the run
    messages.clear();
    start();
    typeInto(ui().userNameEdit, QStringLiteral("student"));
    typeInto(ui().passwordEdit, QStringLiteral("pw"));
    click(ui().signInButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Information);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Тест «Тестирование №1», начатый ")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("правильных ответов 1 из 2, оценка 3.")))
        << messages[0].text.toStdString();
    EXPECT_EQ(stored(QStringLiteral("student"), "test1"), QByteArray("3"));
    EXPECT_TRUE(item("test2")->isEnabled()) << "a pass opens what it opens";
    EXPECT_TRUE(readFile(QStringLiteral("log.txt")).contains("student | "));
}
