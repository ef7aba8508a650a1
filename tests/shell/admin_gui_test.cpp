/*
 * Drives the administrator's side of the desktop program through its widgets: the settings view,
 * the test-log view, the authoring window, the grade sheet, the live class view and the settings
 * that exist only with the server store. Every fixture builds on Admin, which signs in through the
 * sign-in view as a user would, and swaps the file and print dialogs for handlers that record each
 * request and answer it from a queue. Modal windows are driven by a zero-delay timer queued before
 * the action that opens them, so the steps run inside the modal loop and then close it. Fixtures
 * wrapped in InBothStores are parameterised over the store, and their tests branch on onServer()
 * where the course folder and the class server behave differently.
 */
#include "support/bothstores.h"
#include "support/gui.h"

#include "access/cipher.h"
#include "access/userregistry.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/mnemonics.h"
#include "desktop/placement.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "quiz/testfile.h"
#include "shell/classnowview.h"
#include "shell/gradesheetdialog.h"
#include "shell/testauthoringdialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using larendo::shell::ClassNowView;
using larendo::shell::GradeSheetDialog;

using larendo::access::readEncodedValue;

namespace {

// Two questions in the usual form of a source text.
const char kTwoQuestions[] = "1. Первый вопрос?\r\n"
                             "A) один\r\n"
                             "B) два*\r\n"
                             "********\r\n"
                             "2. Второй вопрос?\r\n"
                             "A) да*\r\n"
                             "B) нет\r\n";

// Resolves links and relative parts, so two spellings of one folder compare equal; for a path that
// does not exist QDir::canonicalPath gives an empty string.
QString canonical(const QString &path) { return QDir(path).canonicalPath(); }

} // namespace

// The administrator, signed in through the sign-in view as a user does it.
class Admin : public GuiTest {
protected:
    // Installs the dialog handlers after the base setup, so file requests made through
    // larendo::desktop in this fixture are recorded in fileRequests and answered from fileAnswers
    // instead of being shown.
    void SetUp() override
    {
        GuiTest::SetUp();
        // Each request takes the front of fileAnswers, which is used once; with the queue empty
        // the handler returns an empty optional, and the import test below shows that an empty
        // answer counts as a cancelled dialog.
        larendo::desktop::setFileRequestHandler([this](QWidget *, const larendo::desktop::FileRequest &request) {
            fileRequests.push_back(request);
            std::optional<QString> answer;
            if (!fileAnswers.empty()) {
                answer = fileAnswers.front();
                fileAnswers.pop_front();
            }
            return answer;
        });
        // By default a print dialog answers false, which the grade-sheet test treats as cancelled;
        // a test that wants output installs its own handler for the clicks it needs.
        larendo::desktop::setPrintDialogHandler([](QWidget *, QPrinter &) { return false; });
    }
    // The file handler captures this, so both handlers are cleared before the base teardown; one
    // left installed would reach a destroyed fixture at the next dialog.
    void TearDown() override
    {
        larendo::desktop::setFileRequestHandler({});
        larendo::desktop::setPrintDialogHandler({});
        GuiTest::TearDown();
    }
    // Every file request in the order it was made, with its kind and suggested path, for tests to
    // check what the program asked.
    std::vector<larendo::desktop::FileRequest> fileRequests;
    // Queued answers, oldest first; an entry holding std::nullopt answers its request as a cancel.
    std::deque<std::optional<QString>> fileAnswers;
    // The placeholder the source-file field shows while it holds no path.
    static QString kSourcePromptText() { return QStringLiteral("Щелкните здесь мышкой и выберите файл теста"); }

    // Starts the program and types admin and secret into the sign-in fields key by key; the ASSERT
    // is the only check that the administrator's menu was reached, and inside a helper it returns
    // from the helper only, so the calling test goes on.
    void signInAsAdministrator()
    {
        start();
        QTest::keyClicks(ui().userNameEdit, QStringLiteral("admin"));
        QTest::keyClicks(ui().passwordEdit, QStringLiteral("secret"));
        click(ui().signInButton);
        ASSERT_TRUE(item("Nadm")->isVisible()) << "the administrator is not signed in";
    }
    // A relative path handed to the writeFile and readFile helpers; the tests show its one line as
    // login|password|log path followed by CRLF.
    QString settingsFile() const { return QStringLiteral("data/info/tumb.db"); }
    // Sets the four fields with setText, with no key events, so nothing is selected or typed over;
    // the order is login, password, repeated password, log path, the same order fields() returns.
    void fillSettings(const QString &login, const QString &password, const QString &repeated, const QString &log)
    {
        ui().adminLoginEdit->setText(login);
        ui().adminPasswordEdit->setText(password);
        ui().adminPasswordAgainEdit->setText(repeated);
        ui().testLogPathEdit->setText(log);
    }
    std::vector<QString> fields() const
    {
        return {ui().adminLoginEdit->text(), ui().adminPasswordEdit->text(), ui().adminPasswordAgainEdit->text(),
                ui().testLogPathEdit->text()};
    }
};

// ---- settings view

TEST_F(Admin, SettingsAreSavedForTheNextStartOnly)
{
    // Each case types four fields, then checks the file's bytes after apply and what the four
    // fields read after a fresh start.
    struct Case {
        const char *name;
        const char *typed[4];    // UTF-8: login, password, repeated, log path
        QByteArray line;         // the file afterwards
        const char *nextRead[4]; // the fields at the next start
    } cases[] = {
        {"changed",
         {"Админ", "новый", "новый", "data\\log2.txt"},
         ansi("Админ|новый|data\\log2.txt\r\n"),
         {"Админ", "новый", "новый", "data\\log2.txt"}},
        {"empty-passwords", {"admin", "", "", "log.txt"}, "admin||log.txt\r\n", {"admin", "", "", "log.txt"}},
        {"empty-login", {"", "pw", "pw", "log.txt"}, "|pw|log.txt\r\n", {"", "pw", "pw", "log.txt"}},
        {"separator-shifts", {"ad|min", "pw", "pw", "log.txt"}, "ad|min|pw|log.txt\r\n", {"ad", "min", "min", "pw"}},
    };
    // Each case rewrites the settings file with a second line, plus both log files, so every case
    // starts from the same state; the save must leave one line and drop the second.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        writeFile(settingsFile(), "admin|secret|log.txt\r\nsecond line\r\n");
        writeFile(QStringLiteral("log.txt"), "old log\r\n");
        writeFile(QStringLiteral("data/log2.txt"), "new log\r\n");
        // Signing in calls start(), so each case runs in a program that read the admin|secret line
        // at start-up.
        signInAsAdministrator();
        trigger("Ntun");
        EXPECT_EQ(frontView(), View::Settings);
        fillSettings(QString::fromUtf8(c.typed[0]), QString::fromUtf8(c.typed[1]), QString::fromUtf8(c.typed[2]),
                     QString::fromUtf8(c.typed[3]));
        click(ui().applySettingsButton);
        click(ui().applySettingsButton); // twice: still the one line
        // Both clicks give the same information message and the file still holds one line, so a
        // repeated apply overwrites the file rather than appending to it.
        ASSERT_EQ(messages.size(), 2u);
        for (const larendo::desktop::Message &m : messages) {
            EXPECT_EQ(m.kind, larendo::desktop::MessageKind::Information);
            EXPECT_EQ(m.text,
                      QStringLiteral("Настройки сохранены. Они вступят в силу при следующем запуске программы."));
        }
        messages.clear();
        // The saved line has only the login, the password and the log path; the repeated password
        // is not written.
        EXPECT_EQ(readFile(settingsFile()), c.line);
        EXPECT_EQ(frontView(), View::Settings);
        EXPECT_EQ(ui().adminLoginEdit->text(), QString::fromUtf8(c.typed[0])); // the fields stay as typed

        // This run keeps the log and the administrator it read at start-up.
        click(ui().settingsBackButton);
        // After the save, N30 still shows old log, the content of log.txt this run read at
        // start-up, and not data\log2.txt.
        trigger("N30");
        EXPECT_EQ(ui().testLogText->text(), QStringLiteral("old log"));
        // The old credentials admin and secret still reach the Content view in this run, even in
        // cases that saved another login or password.
        trigger("NaFormuAvtorizazii");
        ui().userNameEdit->setText(QStringLiteral("admin"));
        ui().passwordEdit->setText(QStringLiteral("secret"));
        click(ui().signInButton);
        EXPECT_EQ(frontView(), View::Content);
        EXPECT_TRUE(messages.empty()); // a student's sign-in would have failed with a message

        // start() reads the saved line by splitting it at '|': for separator-shifts the line
        // ad|min|pw|log.txt gives login ad, password min, the repeated field min again and log
        // path pw, and log.txt is not read.
        start(); // the next start reads the saved line
        EXPECT_EQ(fields(), (std::vector<QString>{QString::fromUtf8(c.nextRead[0]), QString::fromUtf8(c.nextRead[1]),
                                                  QString::fromUtf8(c.nextRead[2]), QString::fromUtf8(c.nextRead[3])}));
    }
}

// The keyboard focus in the view left goes on as by Tab to the view in front:
// the login takes it with its text selected, to be typed over.
TEST_F(Admin, TheLoginTakesTheFocusWithItsTextSelected)
{
    signInAsAdministrator();
    // Keyboard focus only lands in an active window, so the test waits for activation before it
    // checks which widget holds the focus.
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    // Both N13 and N30 are tried as the view left, and the login's selection is cleared each time,
    // so the selection seen after Ntun comes from this switch and not from an earlier one.
    for (const char *from : {"N13", "N30"}) { // a document, the test log
        SCOPED_TRACE(from);
        click(ui().settingsBackButton);
        trigger(from);
        ui().adminLoginEdit->deselect();
        trigger("Ntun");
        EXPECT_EQ(QApplication::focusWidget(), ui().adminLoginEdit);
        EXPECT_EQ(ui().adminLoginEdit->selectedText(), QStringLiteral("admin"));
    }
}

TEST_F(Admin, RefusedSettingsWriteNothingAndKeepTheFields)
{
    // The settings file as the course setup leaves it, which every refused apply must keep byte
    // for byte.
    const QByteArray before = "admin|secret|log.txt\r\n";
    // password-case shows the passwords are compared with case, Secret against secret being
    // refused; an empty repeat is refused the same way; the third case puts into the log path a
    // character that, as its name says, has no code-page byte, and gets a warning instead of an
    // error.
    struct Case {
        const char *name;
        const char *typed[4];
        larendo::desktop::MessageKind kind;
        const char *caption;
        const char *inText;
    } cases[] = {
        {"password-case",
         {"admin", "Secret", "secret", "log.txt"},
         larendo::desktop::MessageKind::Error,
         "Ошибка",
         "Проверьте пароль!"},
        {"password-missing-repeat",
         {"admin", "secret", "", "log.txt"},
         larendo::desktop::MessageKind::Error,
         "Ошибка",
         "Проверьте пароль!"},
        {"no-code-page-byte",
         {"admin", "pw", "pw", "log\xF0\x9F\x98\x80.txt"},
         larendo::desktop::MessageKind::Warning,
         "Предупреждение",
         "Имя файла отчета"},
    };
    // Signed in once: the cases run one after another in the same view, and fillSettings
    // overwrites whatever the previous case left in the fields.
    signInAsAdministrator();
    trigger("Ntun");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const std::vector<QString> typed = {QString::fromUtf8(c.typed[0]), QString::fromUtf8(c.typed[1]),
                                            QString::fromUtf8(c.typed[2]), QString::fromUtf8(c.typed[3])};
        fillSettings(typed[0], typed[1], typed[2], typed[3]);
        click(ui().applySettingsButton);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, c.kind);
        EXPECT_EQ(messages[0].caption, QString::fromUtf8(c.caption));
        // Only part of the text is checked, and the whole text is printed on failure.
        EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.inText))) << messages[0].text.toStdString();
        EXPECT_EQ(readFile(settingsFile()), before);
        // The refused values stay in the fields exactly as typed.
        EXPECT_EQ(fields(), typed);
        EXPECT_EQ(frontView(), View::Settings);
    }
}

TEST_F(Admin, BackWithoutApplySavesNothingAndTheTypedTextStays)
{
    signInAsAdministrator();
    // Two ways out are tried, the view's own back button and the N17 action; the second pass
    // reopens a view still holding the first pass's text before fillSettings types over it.
    for (const char *back : {"settings-back-button", "N17"}) {
        SCOPED_TRACE(back);
        trigger("Ntun");
        fillSettings(QStringLiteral("new"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
        if (QLatin1String(back) == QLatin1String("N17"))
            trigger(back);
        else
            click(ui().settingsBackButton);
        EXPECT_EQ(frontView(), View::Content);
        EXPECT_FALSE(shown(View::Settings));
        trigger("Ntun");
        // Reopening shows what was typed and not the saved values, so opening the view does not
        // reload the fields.
        EXPECT_EQ(fields(), (std::vector<QString>{QStringLiteral("new"), QStringLiteral("x"), QStringLiteral("y"),
                                                  QStringLiteral("z")}));
    }
    // Checked once after both passes: neither way out touched the file, and leaving showed no
    // message.
    EXPECT_EQ(readFile(settingsFile()), QByteArray("admin|secret|log.txt\r\n"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Admin, FailedSaveIsReportedAndUnreadSettingsLeaveTheFieldsEmpty)
{
    signInAsAdministrator();
    trigger("Ntun");
    // Removing data/info takes away the settings file's folder, so the write on apply fails with
    // the error text Path not found.
    ASSERT_TRUE(QDir(path(QStringLiteral("data/info"))).removeRecursively());
    fillSettings(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("c"));
    click(ui().applySettingsButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Error);
    EXPECT_EQ(messages[0].text, QStringLiteral("Path not found."));
    EXPECT_EQ(fields(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"),
                                              QStringLiteral("c")}));

    messages.clear();
    // A fresh start cannot read the settings either: one message is shown and all four fields come
    // up empty, not holding what was typed before.
    start(); // the settings cannot be read now
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(fields(), (std::vector<QString>{QString(), QString(), QString(), QString()}));
}

// ---- test-log view

TEST_F(Admin, TestLogIsReadAnewAtEveryOpening)
{
    // An empty log gives an empty memo and no error.
    writeFile(QStringLiteral("log.txt"), "");
    signInAsAdministrator();
    auto *memo = ui().testLogText;
    trigger("N30");
    EXPECT_EQ(frontView(), View::TestLog);
    EXPECT_EQ(memo->text(), QString());

    writeFile(QStringLiteral("log.txt"), ansi("Иванов test1 5\r\n")); // as another program adds it
    trigger("N30");
    // The memo shows CRLF lines joined by \n, with the final line break dropped.
    EXPECT_EQ(memo->text(), QStringLiteral("Иванов test1 5"));
    // Text typed into the memo is not written back: the file check at the end expects exactly the
    // two lines written by the test.
    QTest::keyClicks(memo, QStringLiteral(" typed"));
    click(ui().testLogBackButton);
    EXPECT_EQ(frontView(), View::Content);
    EXPECT_FALSE(shown(View::TestLog));

    // The new line is appended to the bytes on disk while the view is closed, so the reopened memo
    // must show both lines and none of the typed text.
    writeFile(QStringLiteral("log.txt"), readFile(QStringLiteral("log.txt")) + ansi("Петров test2 3\r\n"));
    trigger("N30");
    EXPECT_EQ(memo->text(), QStringLiteral("Иванов test1 5\nПетров test2 3"));
    EXPECT_EQ(readFile(QStringLiteral("log.txt")), ansi("Иванов test1 5\r\nПетров test2 3\r\n"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Admin, MissingTestLogIsReportedWithTheViewAlreadyShown)
{
    writeFile(QStringLiteral("log.txt"), "earlier\r\n");
    signInAsAdministrator();
    trigger("N30");
    click(ui().testLogBackButton);
    // The file is removed while the view is closed; the next opening reports an error yet still
    // brings the view to the front with the text of the last successful read.
    QFile::remove(path(QStringLiteral("log.txt")));
    trigger("N30");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Error);
    // The message starts with the native-separator path in quotes and ends with a full stop; the
    // words between are not fixed, so only the two ends are checked.
    const QString expected =
        QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(path(QStringLiteral("log.txt"))));
    EXPECT_TRUE(messages[0].text.startsWith(expected)) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(u'.'));
    EXPECT_EQ(frontView(), View::TestLog);
    EXPECT_EQ(ui().testLogText->text(), QStringLiteral("earlier"));
}

TEST_F(Admin, LongLogLinesWrapInTheMemo)
{
    // The phrase is 15 characters, so 40 copies make a 600-character line broken by blanks; the
    // second line is 600 x characters with no blank, so the memo has to wrap it inside a word.
    const QByteArray words = QByteArray("Иванов test1 5 ").repeated(40);
    const QByteArray blankless = QByteArray("x").repeated(600);
    writeFile(QStringLiteral("log.txt"), ansi(words.constData()) + "\r\n" + blankless + "\r\n");
    signInAsAdministrator();
    trigger("N30");
    auto *memo = ui().testLogText;
    // Lets pending events run before the wrapped rows are counted.
    QTest::qWait(0);
    // Wrapping changes rows, not lines: two logical lines each take more than one row, and the
    // file keeps the bytes written.
    ASSERT_EQ(memo->lines().size(), 2);
    EXPECT_GT(memo->rowCount(0), 1);
    EXPECT_GT(memo->rowCount(1), 1);
    EXPECT_EQ(readFile(QStringLiteral("log.txt")), ansi(words.constData()) + "\r\n" + blankless + "\r\n");
}

TEST_F(Admin, ALongLogIsWholeAtOnceScrollsByKeysAndCopies)
{
    QByteArray log;
    // Five thousand lines numbered 1 to 5000, so the memo's line index i holds the number i + 1.
    for (int i = 1; i <= 5000; ++i)
        log += ansi("Иванов") + " | 12:30:05 | 01.02.2010 | test1 | " + QByteArray::number(i) + "\r\n";
    writeFile(QStringLiteral("log.txt"), log);
    signInAsAdministrator();
    auto *memo = ui().testLogText;
    trigger("N30");
    // The memo text has no final line break, so one is added before comparing it with the file's
    // text with CRLF turned into \n.
    EXPECT_EQ(memo->text() + u'\n',
              larendo::platform::fromAnsi(log).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(memo->firstLineInSight(), 0);

    memo->setFocus();
    QCoreApplication::processEvents();                   // a scroll area shows its bar after the range has changed
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible()); // the log goes on below
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_EQ(memo->caretLine(), 1);
    QTest::keyClick(memo, Qt::Key_PageDown);
    EXPECT_GT(memo->caretLine(), 2);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(memo->caretLine(), 4999);
    EXPECT_EQ(memo->lastLineInSight(), 4999);
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    QTest::keyClick(memo, Qt::Key_Down); // no further than the end
    EXPECT_EQ(memo->lastLineInSight(), 4999);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(memo->firstLineInSight(), 0);
    memo->verticalScrollBar()->setValue(100); // the scroll bar scrolls by lines
    EXPECT_EQ(memo->firstLineInSight(), 100);
    QTest::keyClick(memo, Qt::Key_Down); // the caret brings the view back to itself
    EXPECT_EQ(memo->firstLineInSight(), 1);

    // Assistive technology reads the line at the caret and the whole text.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(memo);
    // The test stops if the memo exposes no text interface, since every check below goes through
    // it.
    ASSERT_TRUE(a11y && a11y->textInterface());
    QAccessibleTextInterface *text = a11y->textInterface();
    EXPECT_EQ(text->characterCount(), memo->text().size());
    EXPECT_EQ(text->text(0, text->characterCount()), memo->text());
    // The caret is on line index 1 from the Down above, so the line at it ends with 2 and the line
    // after it with 3; both keep their \n, while the last line, number 5000, has none.
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Иванов | 12:30:05 | 01.02.2010 | test1 | 2\n"));
    EXPECT_EQ(text->textAfterOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Иванов | 12:30:05 | 01.02.2010 | test1 | 3\n"));
    // Moving the cursor through the accessible interface to the end moves the memo's caret to the
    // last line.
    text->setCursorPosition(text->characterCount());
    EXPECT_EQ(memo->caretLine(), 4999);
    EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Иванов | 12:30:05 | 01.02.2010 | test1 | 5000"));
    // The interface reports the memo as read-only, which the typing check below relies on.
    EXPECT_TRUE(a11y->state().readOnly);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);

    // Ctrl+A then Ctrl+C copy the whole text, equal to what the memo shows.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), memo->text());
    // A double-click takes one line; typing changes nothing.
    const QPoint firstLine(20, memo->viewport()->fontMetrics().height() / 2 + 4);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, firstLine);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), larendo::platform::fromAnsi(log.left(log.indexOf("\r\n"))));
    // The typed x leaves the count at 5000 lines, and no message was shown in the whole test.
    QTest::keyClicks(memo, QStringLiteral("x"));
    EXPECT_EQ(memo->lines().size(), 5000);
    EXPECT_TRUE(messages.empty());
}

// ---- authoring window

class AuthoringWindow : public Admin {
protected:
    // Runs steps inside the modal authoring window, then leaves it with "Выход".
    void inAuthoringWindow(const std::function<void()> &steps)
    {
        // The timer is queued before trigger("nred") opens the modal window; it fires inside the
        // window's own event loop, runs the steps and closes the window, which lets trigger
        // return, and ran stays false if it never fired.
        bool ran = false;
        // Using authoring.get() as the timer's context drops the call if that object is destroyed
        // before the timer fires.
        QTimer::singleShot(0, authoring.get(), [&] {
            ran = true;
            steps();
            // A step may already have closed the window, so Выход is clicked only while it is
            // still visible.
            if (authoring->isVisible())
                authoring->ui().closeButton->click();
        });
        trigger("nred");
        EXPECT_TRUE(ran);
        EXPECT_FALSE(authoring->isVisible());
    }
    // selectAll makes typing replace the whole field; an empty name types nothing, so Delete
    // clears the selection instead.
    void typeName(const QString &name)
    {
        authoring->ui().testNameEdit->selectAll();
        if (name.isEmpty())
            QTest::keyClick(authoring->ui().testNameEdit, Qt::Key_Delete);
        else
            QTest::keyClicks(authoring->ui().testNameEdit, name);
    }
    void chooseInDialog(const QString &file)
    {
        // The answer is queued before the click, because the click on the source field opens the
        // file dialog at once and that dialog takes its answer from dialogAnswers.
        dialogAnswers.push_back(QDir::toNativeSeparators(file));
        QTest::mouseClick(authoring->ui().sourceFileEdit, Qt::LeftButton);
    }
    void build() { authoring->ui().buildButton->click(); }
    // Gives an empty string when no message was recorded, so checks on it fail instead of calling
    // back() on an empty list.
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }
};

TEST_F(AuthoringWindow, TestFileLandsBesideTheChosenSourceAndTheDirectoryStays)
{
    // The source sits two folders below the course folder; the build must write Test1.ini beside
    // it, and neither in the course folder nor in the working directory.
    writeFile(QStringLiteral("sources/deep/source.txt"), ansi(kTwoQuestions));
    signInAsAdministrator();
    // The working directory is taken once and compared after the dialogs and builds, which must
    // leave it where it was.
    const QString workDir = QDir::currentPath();
    inAuthoringWindow([&] {
        EXPECT_TRUE(authoring->windowFlags() & Qt::FramelessWindowHint);
        const QRect screen = mainWindow->screen()->availableGeometry();
        // The window's centre must lie within 2 pixels, x and y distances added, of the centre of
        // the screen's available area.
        EXPECT_LE((authoring->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        // The hints are placeholders: the fields start empty, titled and named for a screen reader.
        EXPECT_EQ(authoring->ui().testNameEdit->text(), QString());
        EXPECT_EQ(authoring->ui().testNameEdit->placeholderText(),
                  QStringLiteral("Введите название теста (Test1-Test10)"));
        EXPECT_EQ(authoring->ui().sourceFileEdit->placeholderText(),
                  QStringLiteral("Щелкните здесь мышкой и выберите файл теста"));
        EXPECT_FALSE(authoring->windowTitle().isEmpty());
        EXPECT_FALSE(authoring->ui().testNameEdit->accessibleName().isEmpty());

        typeName(QStringLiteral("Test1"));
        chooseInDialog(path(QStringLiteral("sources/deep/source.txt")));
        // The click opened exactly one file dialog, and the helper recorded the folder it opened
        // in.
        ASSERT_EQ(dialogFolders.size(), 1u);
        EXPECT_EQ(canonical(dialogFolders[0]), canonical(dir())); // the file dialog opens in the course folder
        EXPECT_EQ(authoring->ui().sourceFileEdit->text(),
                  QDir::toNativeSeparators(path(QStringLiteral("sources/deep/source.txt"))));
        EXPECT_EQ(QDir::currentPath(), workDir); // the file dialog moves nothing
        build();
        // One information message names the file written and its question count, 2 for the
        // two-question source.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Information);
        // Where the file went and how many questions it holds.
        EXPECT_TRUE(messages[0].text.startsWith(
            QStringLiteral("Создание тестов успешно завершено.\nФайл: %1\nВопросов: 2\n")
                .arg(QDir::toNativeSeparators(path(QStringLiteral("sources/deep/Test1.ini"))))))
            << messages[0].text.toStdString();
        // The label shows the number of the last question built.
        EXPECT_EQ(authoring->ui().questionCountLabel->text(), QStringLiteral("Вопрос №2"));
        EXPECT_TRUE(authoring->isVisible()); // further builds are possible
    });
    EXPECT_EQ(QDir::currentPath(), workDir);
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("sources/deep/Test1.ini"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Test1.ini"))));
    const QString file = data("\\sources\\deep\\Test1.ini");
    // In the built file, section 2 key q is the second question's text; section 1 key a2 is the
    // second answer, whose '*' marking it right is stored as a blank; section 1 key ap is 2, the
    // number of that marked answer, B.
    EXPECT_EQ(readEncodedValue("2", "q", file), ansi("2. Второй вопрос?"));
    EXPECT_EQ(readEncodedValue("1", "a2", file), ansi("B) два "));
    EXPECT_EQ(readEncodedValue("1", "ap", file), QByteArray("2"));

    // The name and the path are still there at the next opening; the file dialog opens in the course
    // folder again, and a build writes beside the source still.
    inAuthoringWindow([&] {
        EXPECT_EQ(authoring->ui().testNameEdit->text(), QStringLiteral("Test1"));
        EXPECT_EQ(authoring->ui().sourceFileEdit->text(),
                  QDir::toNativeSeparators(path(QStringLiteral("sources/deep/source.txt"))));
        EXPECT_EQ(authoring->ui().questionCountLabel->text(), QStringLiteral("Вопрос №2"));
        QTest::mouseClick(authoring->ui().sourceFileEdit, Qt::LeftButton); // cancelled
        // After a build the next dialog still opens in the course folder and not in the source's
        // folder.
        EXPECT_EQ(canonical(dialogFolders.back()), canonical(dir()));
        build();
        EXPECT_TRUE(
            messages.back().text.contains(QDir::toNativeSeparators(path(QStringLiteral("sources/deep/Test1.ini")))))
            << messages.back().text.toStdString();
    });
    // The second build also wrote only beside the source.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Test1.ini"))));
}

TEST_F(AuthoringWindow, TypedPathBuildsBesideItsSourceAndLeavesTheDirectoryWhereItIs)
{
    const QString workDir = QDir::currentPath();
    writeFile(QStringLiteral("sources/source.txt"), ansi(kTwoQuestions));
    signInAsAdministrator();
    inAuthoringWindow([&] {
        typeName(QStringLiteral("test2"));
        // The path is put into the field directly, with no dialog, and the build reads it as
        // typed.
        authoring->ui().sourceFileEdit->setText(QDir::toNativeSeparators(path(QStringLiteral("sources/source.txt"))));
        build();
        EXPECT_TRUE(lastText().startsWith(QStringLiteral("Создание тестов успешно завершено.")))
            << lastText().toStdString();
        // A cancelled dialog changes nothing either.
        QTest::mouseClick(authoring->ui().sourceFileEdit, Qt::LeftButton);
        EXPECT_EQ(authoring->ui().sourceFileEdit->text(),
                  QDir::toNativeSeparators(path(QStringLiteral("sources/source.txt"))));
        EXPECT_EQ(QDir::currentPath(), workDir);
    });
    // The built file takes the name exactly as typed, lower-case test2, beside its source.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("sources/test2.ini"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("test2.ini"))));
}

TEST_F(AuthoringWindow, ShorterSecondBuildKeepsTheLongerTestsHigherSections)
{
    // Three one-answer questions, then a single question, built under one name: the second build
    // writes into a file that already holds three question sections.
    writeFile(QStringLiteral("three.txt"), ansi("Q1\r\nA) a*\r\nQ2\r\nA) b*\r\nQ3\r\nA) c*\r\n"));
    writeFile(QStringLiteral("one.txt"), ansi("Новый\r\nA) новый*\r\n"));
    signInAsAdministrator();
    inAuthoringWindow([&] {
        typeName(QStringLiteral("test1"));
        chooseInDialog(path(QStringLiteral("three.txt")));
        build();
        // The second source is chosen in the same window, where the name field still holds test1.
        chooseInDialog(path(QStringLiteral("one.txt")));
        build();
        EXPECT_EQ(authoring->ui().questionCountLabel->text(), QStringLiteral("Вопрос №1"));
    });
    // The second build asked before it wrote into the file of the first.
    ASSERT_EQ(messages.size(), 3u);
    // The messages are the first build's report, the question asked before overwriting, which has
    // OK and Cancel, and the second build's report.
    EXPECT_EQ(messages[1].buttons, larendo::desktop::MessageButtons::OkCancel);
    EXPECT_TRUE(messages[1].text.contains(QDir::toNativeSeparators(path(QStringLiteral("test1.ini")))));
    // Section 1 holds the new question and inf/vsego holds 1, yet section 3 still holds Q3 from
    // the first build, so the build writes its sections without clearing the file first.
    EXPECT_EQ(readEncodedValue("1", "q", data("\\test1.ini")), ansi("Новый"));
    EXPECT_EQ(readEncodedValue("inf", "vsego", data("\\test1.ini")), QByteArray("1"));
    EXPECT_EQ(readEncodedValue("3", "q", data("\\test1.ini")), QByteArray("Q3"));
}

TEST_F(AuthoringWindow, RefusalsWriteNothingAndKeepTheWindowOpen)
{
    writeFile(QStringLiteral("good.txt"), ansi(kTwoQuestions));
    writeFile(QStringLiteral("unmarked.txt"), ansi("Вопрос\r\nA) один\r\nB) два\r\n"));
    // A null testName or source leaves the prompt that the steps set as the field's real text.
    struct Case {
        const char *name;
        const char *testName; // UTF-8; nullptr: the prompt as it stands
        const char *source;   // in the working directory; nullptr: the prompt as it stands
        larendo::desktop::MessageKind kind;
        const char *inText;
    } cases[] = {
        {"prompt-as-name", nullptr, "good.txt", larendo::desktop::MessageKind::Warning,
         "Введите название теста (Test1-Test10)"},
        {"empty-name", "", "good.txt", larendo::desktop::MessageKind::Warning, "Введите название теста (Test1-Test10)"},
        {"folder-in-name", "..\\test1", "good.txt", larendo::desktop::MessageKind::Warning,
         "Введите название теста (Test1-Test10)"},
        {"slash-in-name", "data/test1", "good.txt", larendo::desktop::MessageKind::Warning,
         "Введите название теста (Test1-Test10)"},
        {"no-source-chosen", "test1", nullptr, larendo::desktop::MessageKind::Error, "File not found."},
        {"missing-source", "test1", "none.txt", larendo::desktop::MessageKind::Error, "File not found."},
        {"unmarked-question", "test1", "unmarked.txt", larendo::desktop::MessageKind::Error, "Строка 1"},
    };
    signInAsAdministrator();
    // Name refusals are the prompt itself, an empty name and names holding a backslash or a slash,
    // all with one warning; source refusals are the prompt as a path and a missing file, both File
    // not found., and a question with no '*' answer, named by its line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        inAuthoringWindow([&] {
            // The prompt texts are set as real text, not as placeholders, so the build sees them
            // as typed values; the label gets a known text so the test can show that a refusal
            // leaves it alone.
            authoring->ui().testNameEdit->setText(QStringLiteral("Введите название теста (Test1-Test10)"));
            authoring->ui().sourceFileEdit->setText(QStringLiteral("Щелкните здесь мышкой и выберите файл теста"));
            authoring->ui().questionCountLabel->setText(QStringLiteral("Номера вопросов"));
            if (c.testName)
                typeName(QString::fromUtf8(c.testName));
            if (c.source)
                authoring->ui().sourceFileEdit->setText(QString::fromLatin1(c.source));
            build();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, c.kind);
            EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.inText))) << messages[0].text.toStdString();
            EXPECT_TRUE(authoring->isVisible());
            EXPECT_EQ(authoring->ui().questionCountLabel->text(), QStringLiteral("Номера вопросов"));
        });
        // After each case there is no .ini in the course folder and none in its parent, where
        // ..\test1 would have led.
        const QStringList written = QDir(dir()).entryList({QStringLiteral("*.ini")}, QDir::Files);
        EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("../test1.ini"))));
    }
}

// A test built from a bundled source text saved as UTF-8, put into the course
// from the authoring window, is taken by a student.
// A test installed goes where the class's runs come from: the course folder, or
// the class server (and then into no file a student could read).
class AuthoringBothStores : public InBothStores<AuthoringWindow> {};
LARENDO_BOTH_STORES(AuthoringBothStores);

TEST_P(AuthoringBothStores, BuiltTestIsTakenByAStudent)
{
    // LARENDO_SOURCE_DIR is joined to the literal at compile time, so the path points at the
    // bundled test text in the source tree.
    const QString source = QStringLiteral(LARENDO_SOURCE_DIR "/testsrc/test1.txt");
    const QList<QByteArray> lines = larendo::platform::splitLines(larendo::platform::readWholeFile(source));
    ASSERT_FALSE(lines.isEmpty());
    QDir().mkpath(path(QStringLiteral("data/tests")));
    // The bundled bytes are converted with fromAnsi and written back as UTF-8, so the build reads
    // a UTF-8 copy of the same text; lines keeps the bundled first line for the check at the end.
    writeFile(QStringLiteral("build/test1.txt"),
              larendo::platform::fromAnsi(larendo::platform::readWholeFile(source)).toUtf8());
    signInAsAdministrator();
    inAuthoringWindow([&] {
        EXPECT_FALSE(authoring->ui().installButton->isEnabled()); // nothing built yet
        typeName(QStringLiteral("Test1"));
        chooseInDialog(path(QStringLiteral("build/test1.txt")));
        build();
        EXPECT_TRUE(lastText().contains(QStringLiteral("UTF-8"))) << lastText().toStdString();
        EXPECT_EQ(authoring->ui().courseTestChooser->currentIndex(), 0); // the name says which test it is
        authoring->ui().installButton->click();
        // The install report names Тестирование №1, the course slot the name chose.
        EXPECT_TRUE(lastText().contains(QStringLiteral("Тестирование №1"))) << lastText().toStdString();
    });
    // A course folder gets a byte-for-byte copy of the built file under data/tests; the server
    // store leaves no such file.
    if (onServer())
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data/tests/test1.ini"))));
    else
        EXPECT_TRUE(readFile(QStringLiteral("data/tests/test1.ini")) == readFile(QStringLiteral("build/Test1.ini")));

    // A new student registers, signs in and opens test1; the Test view's question must be the
    // bundled source's first line.
    trigger("NaFormuAvtorizazii");
    ui().userNameEdit->setText(QStringLiteral("Студент"));
    ui().passwordEdit->setText(QStringLiteral("пароль"));
    click(ui().registerButton);
    click(ui().signInButton);
    trigger("test1");
    EXPECT_EQ(frontView(), View::Test);
    EXPECT_EQ(ui().questionText->toPlainText(), larendo::platform::fromAnsi(lines.first()));
}

// The teacher's round: a UTF-8 source built, installed over test 2 (kept as
// .bak), and the installed test opened back as text that builds the same file.
TEST_F(AuthoringWindow, InstallOverAnExistingTestAndOpenItBackAsText)
{
    writeFile(QStringLiteral("sources/new.txt"), QByteArray(kTwoQuestions));
    writeFile(QStringLiteral("data/tests/test2.ini"), "old test");
    signInAsAdministrator();
    const QString course = dir();
    const QString workDir = QDir::currentPath();
    inAuthoringWindow([&] {
        typeName(QStringLiteral("new"));
        // With no answer queued, the first Space opens the dialog and it is cancelled: the source
        // field stays empty and shows its placeholder.
        QTest::keyClick(authoring->ui().chooseSourceButton, Qt::Key_Space); // the keyboard way to the file dialog
        EXPECT_EQ(authoring->ui().sourceFileEdit->placeholderText(), kSourcePromptText());
        // With an answer queued, the second Space fills the source field with the chosen path.
        dialogAnswers.push_back(QDir::toNativeSeparators(path(QStringLiteral("sources/new.txt"))));
        authoring->ui().chooseSourceButton->setFocus();
        QTest::keyClick(authoring->ui().chooseSourceButton, Qt::Key_Space);
        EXPECT_EQ(authoring->ui().sourceFileEdit->text(),
                  QDir::toNativeSeparators(path(QStringLiteral("sources/new.txt"))));
        // The build writes new.ini beside the source, in sources.
        build();
        // Index 1 of the course test chooser is test 2, whose file already exists.
        authoring->ui().courseTestChooser->setCurrentIndex(1);
        messages.clear();
        answers = {larendo::desktop::MessageAnswer::Cancel}; // keep the old test first
        authoring->ui().installButton->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].buttons, larendo::desktop::MessageButtons::OkCancel);
        // The question names the backup test2.ini.bak; answering Cancel leaves the old test as it
        // was.
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("test2.ini.bak"))) << messages[0].text.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("data/tests/test2.ini")), QByteArray("old test"));
        authoring->ui().installButton->click(); // and now replace it
        // The second click goes ahead: the old bytes move to test2.ini.bak and test2.ini becomes a
        // copy of new.ini.
        EXPECT_EQ(readFile(QStringLiteral("data/tests/test2.ini.bak")), QByteArray("old test"));
        EXPECT_TRUE(readFile(QStringLiteral("data/tests/test2.ini")) == readFile(QStringLiteral("sources/new.ini")));

        // Back to text: the test chosen, then where its text goes.
        fileAnswers.push_back(QDir::toNativeSeparators(path(QStringLiteral("data/tests/test2.ini"))));
        fileAnswers.push_back(QDir::toNativeSeparators(path(QStringLiteral("sources/test2.txt"))));
        authoring->ui().openTestButton->click();
        ASSERT_EQ(fileRequests.size(), 2u);
        EXPECT_EQ(fileRequests[0].kind, larendo::desktop::FileDialogKind::Open);
        // The open dialog suggests the course's data/tests folder.
        EXPECT_EQ(QDir(fileRequests[0].suggested).canonicalPath(),
                  QDir(path(QStringLiteral("data/tests"))).canonicalPath());
        EXPECT_EQ(fileRequests[1].kind, larendo::desktop::FileDialogKind::Save);
        EXPECT_EQ(messages.back().kind, larendo::desktop::MessageKind::Information);
        EXPECT_TRUE(messages.back().text.contains(QStringLiteral("Вопросов: 2"))) << messages.back().text.toStdString();
        // After the export the window takes the test's name from its file and the written text as
        // its source.
        EXPECT_EQ(authoring->ui().testNameEdit->text(), QStringLiteral("test2"));
        EXPECT_EQ(authoring->ui().sourceFileEdit->text(),
                  QDir::toNativeSeparators(path(QStringLiteral("sources/test2.txt"))));
    });
    EXPECT_EQ(QDir::currentPath(), workDir) << "no dialog moves the current directory";
    // The text is written in the ansi() form though the source was UTF-8, and every question, the
    // last included, ends with a ******** line.
    EXPECT_EQ(readFile(QStringLiteral("sources/test2.txt")),
              ansi("1. Первый вопрос?\r\nA) один\r\nB) два*\r\n********\r\n2. Второй вопрос?\r\nA) да*\r\nB) "
                   "нет\r\n********\r\n"));
}

TEST_F(AuthoringWindow, ACyrillicAnswerLetterIsNamed)
{
    // The source uses LF line ends and, on its second line, a Cyrillic А where a Latin answer
    // letter is expected.
    writeFile(QStringLiteral("source.txt"), QByteArray("Вопрос?\nА) кириллица*\nB) латиница\n"));
    signInAsAdministrator();
    inAuthoringWindow([&] {
        typeName(QStringLiteral("t"));
        authoring->ui().sourceFileEdit->setText(QStringLiteral("source.txt"));
        build();
    });
    // The refusal is the only message, its whole text names the line, and no t.ini is written.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Тест не создан: исправьте исходный текст.\n"
                                               "Строка 2: буква ответа должна быть латинской (A–E)"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("t.ini"))));
}

// ---- settings that explain themselves

TEST_F(Admin, ALogPathThatCannotBeWrittenIsNamedBeforeSaving)
{
    signInAsAdministrator();
    trigger("Ntun");
    // The folder nofolder does not exist, so the log path cannot be written there.
    fillSettings(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("pw"),
                 QStringLiteral("nofolder\\log.txt"));
    // Cancel at the warning leaves the settings file as it was.
    answers = {larendo::desktop::MessageAnswer::Cancel};
    click(ui().applySettingsButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, larendo::desktop::MessageKind::Warning);
    EXPECT_EQ(messages[0].buttons, larendo::desktop::MessageButtons::OkCancel);
    // The warning names the full native path that the relative log path resolves to.
    EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(path(QStringLiteral("nofolder/log.txt")))))
        << messages[0].text.toStdString();
    EXPECT_EQ(readFile(settingsFile()), QByteArray("admin|secret|log.txt\r\n"));

    click(ui().applySettingsButton); // confirmed this time
    // Three messages in all: the first warning, then on the second apply the warning again and the
    // saved notice.
    ASSERT_EQ(messages.size(), 3u);
    // The saved line keeps the log path as typed, relative and with its backslash.
    EXPECT_EQ(readFile(settingsFile()), QByteArray("admin|pw|nofolder\\log.txt\r\n"));
    EXPECT_TRUE(messages[2].text.contains(QStringLiteral("при следующем запуске")));
}

// ---- the grade sheet

class GradeSheetWindow : public Admin {
protected:
    // Registers a student with password pw and saves the grades as tests 1, 2, 3 in order: {3, 5}
    // gives test 1 grade 3 and test 2 grade 5, and an empty list leaves a student with no grades.
    void student(const char *utf8Name, std::initializer_list<int> grades)
    {
        const QByteArray name = ansi(utf8Name);
        ASSERT_EQ(larendo::access::registerUser(course(), name, "pw").status,
                  larendo::access::Registration::Registered);
        int k = 1;
        for (const int g : grades)
            larendo::access::saveGrade(course(), name, k++, g);
    }
    // Runs steps inside the modal grade sheet, then closes it.
    void inGradeSheet(const std::function<void(GradeSheetDialog *)> &steps)
    {
        // As with the authoring window, the timer runs the steps inside the modal sheet that Nved
        // opens, found by its object name; a failed ASSERT returns from the lambda before ran is
        // set, so EXPECT_TRUE(ran) fails too.
        bool ran = false;
        QTimer::singleShot(0, mainWindow.get(), [&] {
            auto *sheet = mainWindow->findChild<GradeSheetDialog *>(QStringLiteral("GradeSheet"));
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(sheet);
            sheet->ui().closeButton->click();
        });
        trigger("Nved");
        EXPECT_TRUE(ran);
    }
    // The table as the administrator sees it, row by row, cells joined by "|".
    static QStringList rowsOf(const GradeSheetDialog *sheet)
    {
        // Reads each cell's display text in the order the table's model gives; with seven columns,
        // user, tests 1 to 5 and a note, a row such as Петров|3|5|—|—|— ends with an empty note
        // after the last |.
        QStringList rows;
        const QAbstractItemModel *m = sheet->ui().table->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
};

// The sheet reads the same whichever store keeps the class.
class GradeSheetBothStores : public InBothStores<GradeSheetWindow> {};
LARENDO_BOTH_STORES(GradeSheetBothStores);

TEST_P(GradeSheetBothStores, ShowsTheClassSortsExportsAndPrints)
{
    // Three students: two with grades and one with none.
    student("Петров", {3, 5});
    student("Андреева", {5, 4, 4});
    student("Новичок", {});
    // A line that names nobody (a removal cut short) has no row.
    writeFile(QStringLiteral("users"), readFile(QStringLiteral("users")) + ansi("Потерянный\r\n"));
    signInAsAdministrator();
    EXPECT_TRUE(item("Nved")->isVisible());
    // Means count only grades present: test 1 is (3 + 5) / 2 = 4,00, test 2 is (5 + 4) / 2 = 4,50,
    // test 3 has only 4, so 4,00, and tests 4 and 5 have no grade and an empty mean.
    inGradeSheet([&](GradeSheetDialog *sheet) {
        // A test never taken shows as a dash and stays out of the means.
        EXPECT_EQ(rowsOf(sheet), (QStringList{
                                     QStringLiteral("Петров|3|5|—|—|—|"),
                                     QStringLiteral("Андреева|5|4|4|—|—|"),
                                     QStringLiteral("Новичок|—|—|—|—|—|"),
                                     QStringLiteral("Средний балл|4,00|4,50|4,00|||"),
                                 }));
        // Sorted from the keyboard, both ways: the means stay last.
        QComboBox *sortBy = sheet->ui().sortColumn;
        sortBy->setFocus();
        QTest::keyClick(sortBy, Qt::Key_Down); // "Пользователь"
        // Sorted by name, Андреева comes first and the means row stays at index 3, after the three
        // students.
        EXPECT_TRUE(rowsOf(sheet)[0].startsWith(QStringLiteral("Андреева")));
        EXPECT_TRUE(rowsOf(sheet)[3].startsWith(QStringLiteral("Средний балл")));
        QTest::keyClick(sortBy, Qt::Key_Down); // "Тест №1"
        // Space checks descending; by test 1, best first, Андреева 5 is row 0, Петров 3 row 1,
        // Новичок with no grade row 2, and the means row 3.
        QTest::keyClick(sheet->ui().descending, Qt::Key_Space);
        EXPECT_TRUE(rowsOf(sheet)[0].startsWith(QStringLiteral("Андреева")));
        EXPECT_TRUE(rowsOf(sheet)[1].startsWith(QStringLiteral("Петров")));
        EXPECT_TRUE(rowsOf(sheet)[3].startsWith(QStringLiteral("Средний балл")));
        // Tab leaves the table for the controls below it.
        sheet->ui().table->setFocus();
        QTest::keyClick(sheet->ui().table, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), sheet->ui().table);
        // The names stay in sight over the scrolled tests.
        auto *names = sheet->findChild<QTableView *>(QStringLiteral("NameColumn"));
        ASSERT_TRUE(names);
        // Scrolled fully right, the name view is still shown at the table's frame edge.
        sheet->ui().table->horizontalScrollBar()->setValue(sheet->ui().table->horizontalScrollBar()->maximum());
        EXPECT_TRUE(names->isVisible());
        EXPECT_EQ(names->x(), sheet->ui().table->frameWidth());
        // A screen reader reads the table under them: its name, and the current cell as the keyboard moves it.
        QTableView *table = sheet->ui().table;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(table);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Table);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Ведомость"));
        table->setFocus();
        // From row 1, column 2, Left moves to column 1, test 1; the accessible focus child reports
        // that cell, and its name starts with the test's header.
        table->setCurrentIndex(table->model()->index(1, 2));
        QTest::keyClick(table, Qt::Key_Left);
        QAccessibleInterface *cell = read->focusChild();
        ASSERT_TRUE(cell && cell->tableCellInterface());
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 1);
        EXPECT_TRUE(cell->text(QAccessible::Name).startsWith(QStringLiteral("Тест №1: ")))
            << "the grade is said with its test: " << cell->text(QAccessible::Name).toStdString();

        // The save dialog is answered with out/class.csv, and out is created first so the file can
        // be written there.
        fileAnswers.push_back(QDir::toNativeSeparators(path(QStringLiteral("out/class.csv"))));
        QDir().mkpath(path(QStringLiteral("out")));
        sheet->ui().exportButton->click();
        ASSERT_EQ(fileRequests.size(), 1u);
        EXPECT_EQ(fileRequests[0].kind, larendo::desktop::FileDialogKind::Save);
        EXPECT_TRUE(fileRequests[0].suggested.endsWith(QStringLiteral(".csv")))
            << fileRequests[0].suggested.toStdString();
        EXPECT_TRUE(messages.back().text.contains(QDir::toNativeSeparators(path(QStringLiteral("out/class.csv")))));

        // The print dialog's choice: a PDF file.
        const QString pdf = path(QStringLiteral("out/class.pdf"));
        // The handler turns printing into a PDF file at out/class.pdf; it captures pdf by
        // reference, and each replacement is installed before the click it serves.
        larendo::desktop::setPrintDialogHandler([&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        // First print writes the PDF; the second, with the cancelling handler, must write nothing,
        // which removing the file just before makes visible; the third writes it again for the
        // checks after the sheet closes.
        sheet->ui().printButton->click();
        larendo::desktop::setPrintDialogHandler(
            [](QWidget *, QPrinter &) { return false; }); // cancelled: nothing printed
        QFile::remove(pdf);
        sheet->ui().printButton->click();
        EXPECT_FALSE(QFile::exists(pdf));
        larendo::desktop::setPrintDialogHandler([&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        sheet->ui().printButton->click();
    });
    const QByteArray csv = readFile(QStringLiteral("out/class.csv"));
    // In the order the table showed: by test 1, best first.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               + QStringLiteral("Пользователь;Тест №1;Тест №2;Тест №3;Тест №4;Тест №5;Примечание\r\n"
                                                "Андреева;5;4;4;—;—;\r\nПетров;3;5;—;—;—;\r\n")
                                     .toUtf8()))
        << csv.toStdString();
    EXPECT_TRUE(csv.endsWith(QStringLiteral("Средний балл;4,00;4,50;4,00;;;\r\n").toUtf8())) << csv.toStdString();
    const QByteArray pdf = readFile(QStringLiteral("out/class.pdf"));
    // A PDF file starts with %PDF; the size check requires more than 1000 bytes.
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(20).toStdString();
    EXPECT_GT(pdf.size(), 1000);

    // A student's menu has no grade sheet.
    trigger("NaFormuAvtorizazii");
    ui().userNameEdit->setText(QStringLiteral("Петров"));
    ui().passwordEdit->setText(QStringLiteral("pw"));
    click(ui().signInButton);
    EXPECT_FALSE(item("Nved")->isVisible());
}

// A reset or a removal reads the sheet anew and leaves it as the teacher had
// it: the order (ties by name, whatever the list's order), the columns, the
// student selected; a removed student's row is gone and the selection goes to
// the row that took its place, or the one above the last. The removal's
// question answers Cancel to Enter, so that a second press removes nobody.
TEST_F(GradeSheetWindow, ResetAndRemovalKeepThePlace)
{
    // Test 1 grades are Петров 3, Андреева 5, Васильев 4 and Борисов 4; sorted by test 1
    // descending, the tie at 4 is broken by name, so Борисов comes before Васильев though Васильев
    // was registered first.
    student("Петров", {3, 5});
    student("Андреева", {5, 4, 4});
    student("Васильев", {4});
    student("Борисов", {4});
    signInAsAdministrator();
    // Every password prompt answers new, so the reset sets that password.
    larendo::desktop::setPasswordPromptHandler(
        [](QWidget *, const QString &, const QString &) { return std::optional<QString>(QStringLiteral("new")); });
    inGradeSheet([&](GradeSheetDialog *sheet) {
        QTableView *table = sheet->ui().table;
        sheet->ui().sortColumn->setCurrentIndex(2); // "Тест №1"
        sheet->ui().descending->setChecked(true);
        // A set column width lets the test see whether reading the sheet anew rebuilds the
        // columns.
        table->setColumnWidth(1, 140);
        // The rows before the reset, compared with the rows after it.
        const QStringList sorted = rowsOf(sheet);
        const auto names = [&] {
            QStringList first;
            for (const QString &row : rowsOf(sheet))
                first << row.section(u'|', 0, 0);
            return first.join(u' ');
        };
        ASSERT_EQ(names(), QStringLiteral("Андреева Борисов Васильев Петров Средний балл"));
        table->setCurrentIndex(table->model()->index(2, 1)); // Васильев
        messages.clear();
        // After the reset the sheet shows the same rows, sort column, direction, column width and
        // current cell, row 2, column 1.
        sheet->ui().resetPasswordButton->click();
        EXPECT_EQ(rowsOf(sheet), sorted);
        EXPECT_TRUE(sheet->ui().descending->isChecked());
        EXPECT_EQ(sheet->ui().sortColumn->currentIndex(), 2);
        EXPECT_EQ(table->columnWidth(1), 140);
        EXPECT_EQ(table->currentIndex().row(), 2);
        EXPECT_EQ(table->currentIndex().column(), 1);

        table->setCurrentIndex(table->model()->index(1, 1)); // Борисов
        messages.clear();
        // The confirmation is answered OK, though its default answer is Cancel, as checked next.
        answers = {larendo::desktop::MessageAnswer::Ok};
        sheet->ui().removeUserButton->click();
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Борисов"))) << messages[0].text.toStdString();
        EXPECT_EQ(messages[0].byDefault, larendo::desktop::MessageAnswer::Cancel);
        EXPECT_EQ(names(), QStringLiteral("Андреева Васильев Петров Средний балл"));
        EXPECT_EQ(table->currentIndex(), table->model()->index(1, 1)); // Васильев, in Борисов's place
        table->setCurrentIndex(table->model()->index(2, 1));           // Петров, the last
        sheet->ui().removeUserButton->click();
        EXPECT_EQ(names(), QStringLiteral("Андреева Васильев Средний балл"));
        EXPECT_EQ(table->currentIndex(), table->model()->index(1, 1)); // Васильев, above him
    });
    // The prompt handler is cleared after the sheet closes, so it does not outlive this test.
    larendo::desktop::setPasswordPromptHandler({});
    // Борисов's record has no password after the removal; Васильев's holds new from the reset.
    EXPECT_EQ(larendo::access::readUserRecord(course(), ansi("Борисов")).password, std::nullopt);
    EXPECT_EQ(larendo::access::readUserRecord(course(), ansi("Васильев")).password, std::optional<QByteArray>("new"));
}

// ---- the class now

class ClassNowBothStores : public InBothStores<Admin> {
protected:
    // Adds to the course the base writes a two-question test1 built straight into the course's
    // test file, with A marked in question 1 and B in question 2; an ASSERT here returns from
    // writeCourse only.
    void writeCourse() override
    {
        Admin::writeCourse();
        QDir().mkpath(path(QStringLiteral("data/tests")));
        const larendo::quiz::BuildResult built =
            larendo::quiz::buildTestFile(larendo::platform::splitLines(ansi(
                                             "Q1\r\nA) a*\r\nB) b\r\n********\r\nQ2\r\nA) a\r\nB) b*\r\n********\r\n")),
                                         course().path(larendo::quiz::testFileOf("test1")));
        ASSERT_TRUE(built.ok);
    }
    // Display text of one model cell.
    static QString cell(QTableView *table, int row, int column)
    {
        return table->model()->index(row, column).data().toString();
    }
};
LARENDO_BOTH_STORES(ClassNowBothStores);

TEST_P(ClassNowBothStores, TheTeacherWatchesAnotherComputersRunLive)
{
    signInAsAdministrator();
    EXPECT_EQ(item("NclassNow")->isVisible(), onServer()) << "a course folder has no live class to show";
#ifdef LARENDO_WITH_SERVER
    // Builds without LARENDO_WITH_SERVER keep only the visibility check; with it, the
    // course-folder run stops here.
    if (!onServer())
        return;
    trigger("NclassNow");
    auto *view = mainWindow->findChild<ClassNowView *>(QStringLiteral("ClassNow"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->isVisible());
    QTableView *runs = view->runsTable();
    QTableView *finished = view->finishedTable();
    EXPECT_EQ(runs->model()->rowCount(), 0);

    // Another computer of the class: each step it takes shows without anything asked of the view.
    // A long name: the columns must widen to what they show.
    static const char kLongName[] = "pupil-of-the-evening-group-number-seven";
    // A second store on the same server acts as another computer of the class; the view learns of
    // its steps without the test asking for a refresh, so each check waits up to 10000 for the
    // table to change.
    larendo::server::ServerStore pupil(database_->server());
    pupil.registerUser(kLongName, "pw");
    ASSERT_TRUE(pupil.signIn(kLongName, "pw"));
    ASSERT_TRUE(waitUntil([&] { return runs->model()->rowCount() == 1; }, 10000));
    EXPECT_EQ(cell(runs, 0, 0), QString::fromLatin1(kLongName));
    // Signed in but in no test, the test column shows a dash.
    EXPECT_EQ(cell(runs, 0, 1), QStringLiteral("—")) << "signed in, in no test";
    larendo::session::RunBegun begun =
        pupil.beginRun(kLongName, "test1", {}, larendo::quiz::systemRandom(), larendo::quiz::systemSteadyClock());
    ASSERT_TRUE(begun.run);
    // Once the run begins, the row shows the progress 1 из 2, then test1 and no time limit.
    ASSERT_TRUE(waitUntil([&] { return cell(runs, 0, 2) == QStringLiteral("1 из 2"); }, 10000));
    EXPECT_EQ(cell(runs, 0, 1), QStringLiteral("test1"));
    EXPECT_EQ(cell(runs, 0, 3), QStringLiteral("без ограничения"));
    // Each of the first three columns is at least as wide as its contents' size hint, checked with
    // the long name in column 0.
    for (int column = 0; column < 3; ++column)
        EXPECT_GE(runs->columnWidth(column), static_cast<QAbstractItemView *>(runs)->sizeHintForColumn(column))
            << "column " << column << " cut";
    // The answers 1 and 2 match the marked answers A and B of the built test, and the finished row
    // shows grade 5.
    begun.run->answer(1);
    ASSERT_TRUE(waitUntil([&] { return cell(runs, 0, 2) == QStringLiteral("2 из 2"); }, 10000));
    begun.run->answer(2);
    begun.run->finish(larendo::quiz::Ending::Answered);
    ASSERT_TRUE(waitUntil([&] { return finished->model()->rowCount() == 1; }, 10000));
    EXPECT_EQ(cell(finished, 0, 0), QString::fromLatin1(kLongName));
    EXPECT_EQ(cell(finished, 0, 2), QStringLiteral("5"));
    // After the finish the run row stays, with its test column back to a dash.
    EXPECT_EQ(cell(runs, 0, 1), QStringLiteral("—"));

    // Read by a screen reader, on a small screen, closed from the keyboard.
    for (QWidget *w : {static_cast<QWidget *>(runs), static_cast<QWidget *>(finished)})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    // The view fits within 1366 by 700 pixels, and Escape hides it.
    EXPECT_LE(view->width(), 1366);
    EXPECT_LE(view->height(), 700);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
#endif
}

// ---- the settings over either store

class SettingsBothStores : public InBothStores<Admin> {};
LARENDO_BOTH_STORES(SettingsBothStores);

TEST_P(SettingsBothStores, SavedSettingsSayWhenTheyHold)
{
    signInAsAdministrator();
    trigger("Ntun");
    fillSettings(QStringLiteral("teacher"), QStringLiteral("pw2"), QStringLiteral("pw2"), QStringLiteral("log.txt"));
    click(ui().applySettingsButton);
    ASSERT_FALSE(messages.empty());
    // On the course folder the notice says the settings hold from the next start and the file gets
    // the new line; on the server the notice lacks that wording, the file keeps the old line, and
    // the new login and password work at once.
    EXPECT_EQ(messages.back().text.contains(QStringLiteral("при следующем запуске")), !onServer())
        << messages.back().text.toStdString();
    if (!onServer()) {
        EXPECT_EQ(readFile(settingsFile()), QByteArray("teacher|pw2|log.txt\r\n"));
        return;
    }
    EXPECT_EQ(readFile(settingsFile()), QByteArray("admin|secret|log.txt\r\n")) << "the server keeps them";
    // The class's server asks the new password at once.
    trigger("NaFormuAvtorizazii");
    ui().userNameEdit->setText(QStringLiteral("teacher"));
    ui().passwordEdit->setText(QStringLiteral("pw2"));
    click(ui().signInButton);
    // Signing in as teacher with pw2 right away reaches the administrator's menu.
    EXPECT_TRUE(item("Nadm")->isVisible());
}

TEST_P(SettingsBothStores, OnTheServerRegistrationClosesAndAClassListComesIn)
{
    signInAsAdministrator();
    trigger("Ntun");
    // Both controls are found by object name, and both exist only with the server store.
    auto *chooser = mainWindow->findChild<QComboBox *>(QStringLiteral("Registration"));
    auto *import = mainWindow->findChild<QPushButton *>(QStringLiteral("ImportClassList"));
    EXPECT_EQ(chooser != nullptr, onServer()) << "a course folder cannot close its registration";
    EXPECT_EQ(import != nullptr, onServer());
#ifdef LARENDO_WITH_SERVER
    if (!onServer())
        return;
    // Registration starts open.
    EXPECT_EQ(chooser->currentText(), QStringLiteral("открыта"));
    // Both reached from the keyboard by letters no other control of the window has.
    auto *label = mainWindow->findChild<QLabel *>(QStringLiteral("RegistrationLabel"));
    ASSERT_TRUE(label);
    // Each mnemonic is taken from the control's own text: the label's letter moves focus to the
    // chooser, and the import button's letter opens the file dialog, which is cancelled because no
    // answer is queued.
    ASSERT_TRUE(larendo::desktop::triggerMnemonic(mainWindow.get(), larendo::desktop::mnemonicOf(label->text())));
    EXPECT_EQ(mainWindow->focusWidget(), chooser);
    ASSERT_TRUE(larendo::desktop::triggerMnemonic(mainWindow.get(), larendo::desktop::mnemonicOf(import->text())));
    ASSERT_TRUE(waitUntil([&] { return fileRequests.size() == 1; }, 5000)) << "the letter opens the file dialog";
    EXPECT_TRUE(messages.empty()) << "a dialog cancelled imports nothing";

    // A spreadsheet's list: two students come in; the row the server refuses and the one
    // without a password are named with their lines.
    writeFile(QStringLiteral("класс.csv"),
              ansi("Имя;Пароль\r\nИванов;первый\r\nADMIN;pw\r\nПетров;\r\nСидоров;второй\r\n"));
    fileAnswers.push_back(path(QStringLiteral("класс.csv")));
    click(import);
    ASSERT_EQ(messages.size(), 1u);
    const QString report = messages[0].text;
    EXPECT_TRUE(report.startsWith(QStringLiteral("Зарегистрировано учеников: 2 из 4."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Строка 3, «ADMIN»: "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Строка 4: у ученика «Петров» нет пароля."))) << report.toStdString();

    // Closed from the keyboard, at once and without the account's fields: a new name is refused at
    // any computer, the list's students sign in.
    chooser->setFocus();
    // One Down in the chooser closes registration at once and reports it, with no apply.
    QTest::keyClick(chooser, Qt::Key_Down);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Регистрация учеников закрыта")))
        << messages[1].text.toStdString();
    larendo::server::ServerStore pupil(database_->server());
    // A new name registered from the pupil's store is refused with the RegistrationClosed text,
    // while Сидоров from the imported list still signs in.
    EXPECT_EQ(messageOf([&] { pupil.registerUser(ansi("Новиков"), "pw"); }),
              larendo::access::refusalText({larendo::access::Refusal::RegistrationClosed}));
    EXPECT_TRUE(pupil.signIn(ansi("Сидоров"), ansi("второй")));
    trigger("Ntun");
    EXPECT_EQ(chooser->currentText(), QStringLiteral("закрыта")) << "read from the server when the view opens";
#endif
}
